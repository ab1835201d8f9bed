/*
 * Connects a VirtualCard to the vpcd driver over loopback TCP. The constructor starts a thread
 * that retries connecting for up to CONNECT_PATIENCE. It then reads frames made of two length
 * bytes, high byte first, followed by the payload. One-byte frames are control signals and longer
 * ones go to the card as commands; each answer goes back in the same framing. cardMutex_ is held
 * only while the card handles one frame. The destructor raises leaving_, shuts down the socket
 * published in socket_ so a blocked recv returns, and joins the thread.
 */
#include "vpcd_card.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace kavrol::host::card::test {

namespace {

// Control frames of one byte from the driver.
constexpr std::uint8_t POWER_OFF = 0x00;
constexpr std::uint8_t POWER_ON = 0x01;
constexpr std::uint8_t RESET = 0x02;
constexpr std::uint8_t GET_ATR = 0x04;

// Bounds the connect retries in serve; once it passes, the thread ends and the card never reaches
// the reader.
constexpr auto CONNECT_PATIENCE = std::chrono::seconds(10);

// Without delayed acknowledgements every frame costs a few tens of
// milliseconds; the driver waits for each answer.
void quickAck(int fd) {
  // On Linux TCP_QUICKACK does not stay set, so receiveAll applies it again before every recv.
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

// Loops because recv may return fewer bytes than asked for. It returns false on an error or an
// orderly close, which includes the shutdown done by the destructor.
bool receiveAll(int fd, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    quickAck(fd);
    const ssize_t n = recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool sendFrame(int fd, const Bytes& payload) {
  // A 258-byte answer, for example, gets the header 0x01 0x02.
  Bytes frame{static_cast<std::uint8_t>(payload.size() >> 8), static_cast<std::uint8_t>(payload.size())};
  frame.insert(frame.end(), payload.begin(), payload.end());
  // MSG_NOSIGNAL keeps a vanished driver from raising SIGPIPE. A short send counts as failure and
  // is not retried.
  return send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(frame.size());
}

int connectTo(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

}  // namespace

VpcdCard::VpcdCard(VirtualCard& card, std::mutex& cardMutex, std::uint16_t port)
    : card_(card), cardMutex_(cardMutex), thread_([this, port] { serve(port); }) {}

VpcdCard::~VpcdCard() {
  leaving_ = true;
  if (const int fd = socket_.load(); fd >= 0) shutdown(fd, SHUT_RDWR);
  thread_.join();
}

void VpcdCard::serve(std::uint16_t port) {
  const auto deadline = std::chrono::steady_clock::now() + CONNECT_PATIENCE;
  int fd = -1;
  while (fd < 0 && !leaving_ && std::chrono::steady_clock::now() < deadline) {
    fd = connectTo(port);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (fd < 0) return;
  socket_ = fd;
  // If the destructor ran after connect but before socket_ was set, it saw -1 and shut nothing
  // down. This check does it instead, so the read loop ends at once.
  if (leaving_) shutdown(fd, SHUT_RDWR);
  for (;;) {
    std::uint8_t header[2];
    if (!receiveAll(fd, header, sizeof header)) break;
    Bytes payload(static_cast<std::size_t>(header[0] << 8 | header[1]));
    if (!receiveAll(fd, payload.data(), payload.size())) break;
    std::optional<Bytes> answer;
    {
      std::lock_guard lock(cardMutex_);
      // Of the control frames only GET_ATR gets a reply. Power and reset frames just reset the
      // card, and continue releases the lock without sending anything.
      if (payload.size() == 1) {
        if (payload[0] == GET_ATR) answer = card_.atr();
        if (payload[0] == POWER_OFF || payload[0] == POWER_ON || payload[0] == RESET) card_.reset();
        if (!answer) continue;
      } else {
        answer = card_.transmit(payload);
        if (!answer) break;  // the card was taken away mid-command
      }
    }
    if (!sendFrame(fd, *answer)) break;
  }
  // socket_ is cleared before close so the destructor never shuts down a descriptor number that
  // close has released.
  socket_ = -1;
  close(fd);
}

}  // namespace kavrol::host::card::test
