/*
 * Sends a raw document to a network printer over one TCP connection. printTcp resolves the host
 * and connects to the first address through connectWithin, which bounds the connect by the clamped
 * time-out. It then sets the same time-out on sending and writes until every byte is accepted.
 * Socket and AddressList close the descriptor and free the address list on every return or throw.
 */
#include "print_tcp.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "failure.hpp"

namespace kavrol::host {

namespace {

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  Socket(const Socket&) = delete;
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct AddressList {
  addrinfo* list = nullptr;
  ~AddressList() {
    if (list != nullptr) freeaddrinfo(list);
  }
};

// Connects with a wait of at most `timeoutMs`; answers 0 or an errno.
int connectWithin(int fd, const addrinfo& address, std::int64_t timeoutMs) {
  // Non-blocking mode turns a slow connect into EINPROGRESS so poll can bound the wait; the
  // original flags are restored at the end so sends block again, limited by SO_SNDTIMEO.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return errno;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return errno;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      // Rounded up so that less than a millisecond left still polls once; recomputed on each pass
      // so a retry after EINTR never extends the total wait.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return ETIMEDOUT;
      pollfd waiting{.fd = fd, .events = POLLOUT, .revents = 0};
      const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX)));
      if (ready > 0) break;
      if (ready == 0) return ETIMEDOUT;
      if (errno != EINTR) return errno;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    if (error != 0) return error;
  }
  return fcntl(fd, F_SETFL, flags) < 0 ? errno : 0;
}

}  // namespace

// For example 0 gives 500, 3000 stays 3000 and 120000 gives 60000.
std::int64_t printTimeoutMs(std::int64_t requested) {
  return std::clamp(requested, PRINT_MIN_TIMEOUT_MS, PRINT_MAX_TIMEOUT_MS);
}

void printTcp(const PrintRequest& request) {
  const std::int64_t timeoutMs = printTimeoutMs(request.timeoutMs);

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  AddressList addresses;
  // EAI_SYSTEM means the reason is in errno rather than in the getaddrinfo code.
  const int resolved = getaddrinfo(request.host.c_str(), std::to_string(request.port).c_str(), &hints, &addresses.list);
  if (resolved != 0) {
    throw Failure("manzil topilmadi: " +
                  std::string(resolved == EAI_SYSTEM ? systemErrorText(errno) : gai_strerror(resolved)));
  }
  if (addresses.list == nullptr) throw Failure("manzil topilmadi");
  // Only the first address is tried.
  const addrinfo& address = *addresses.list;

  Socket socket(::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol));
  if (socket.fd() < 0) throw Failure("printerga ulanib bo'lmadi: " + systemErrorText(errno));
  if (const int error = connectWithin(socket.fd(), address, timeoutMs)) {
    throw Failure("printerga ulanib bo'lmadi: " + systemErrorText(error));
  }

  // Splits the milliseconds into the timeval: 2500 gives 2 seconds and 500000 microseconds.
  timeval sendTimeout{.tv_sec = static_cast<time_t>(timeoutMs / 1000),
                      .tv_usec = static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
  if (setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout) != 0) {
    throw Failure(systemErrorText(errno));
  }

  std::size_t sent = 0;
  // send may accept only part of the buffer, so the loop resumes after what was taken; a send that
  // hits the time-out returns a negative result and throws.
  while (sent < request.bytes.size()) {
    // MSG_NOSIGNAL: a printer that hangs up gives an error, not SIGPIPE.
    const ssize_t n = ::send(socket.fd(), request.bytes.data() + sent, request.bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Failure("printerga yozib bo'lmadi: " + systemErrorText(errno));
    if (n == 0) throw Failure("printerga yozib bo'lmadi: ulanish hech bir baytni qabul qilmadi");
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace kavrol::host
