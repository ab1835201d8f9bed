// print_tcp through the command table against loopback listeners.
#include "print_tcp.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <future>
#include <thread>

#include "commands.hpp"
#include "failure.hpp"

namespace kavrol::host {
namespace {

// A listening socket on 127.0.0.1 and a free port.
struct Listener {
  int fd = -1;
  std::uint16_t port = 0;

  // Binding port 0 lets the kernel pick a free port, which getsockname reads back. With listening
  // false the socket is bound but refuses connections, and a backlog of 0 serves the busy-listener
  // case.
  explicit Listener(int backlog = 8, bool listening = true) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind");
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    if (listening && ::listen(fd, backlog) != 0) throw std::runtime_error("listen");
  }
  Listener(const Listener&) = delete;
  ~Listener() { ::close(fd); }

  // Accepts one connection and reads until the peer closes.
  std::future<std::string> receiveOne() {
    // std::launch::async runs accept on its own thread, so the test thread can connect through
    // callCommand meanwhile.
    return std::async(std::launch::async, [this] {
      const int client = ::accept(fd, nullptr, nullptr);
      std::string data;
      char buffer[65536];
      // Reads until the sender closes, so the future is ready only after print_tcp has finished
      // and closed the socket.
      for (ssize_t n; (n = ::read(client, buffer, sizeof buffer)) > 0;)
        data.append(buffer, static_cast<std::size_t>(n));
      ::close(client);
      return data;
    });
  }

  // The socket is made non-blocking only for this accept, so an empty queue returns at once. The
  // flags are restored afterwards so receiveOne blocks again.
  bool hasPendingConnection() const {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const int client = ::accept(fd, nullptr, nullptr);
    fcntl(fd, F_SETFL, flags);
    if (client < 0) return false;
    ::close(client);
    return true;
  }
};

Json printArgs(std::uint16_t port, const Json& bytes, std::int64_t timeoutMs = 4000) {
  return {{"host", "127.0.0.1"}, {"port", port}, {"bytes", bytes}, {"timeoutMs", timeoutMs}};
}

Json byteArray(std::size_t size) {
  Json bytes = Json::array();
  // The i % 256 pattern lets each byte be checked against its position.
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(i % 256);
  return bytes;
}

TEST(PrintTcp, DeliversEveryByte) {
  Listener printer;
  HostContext host;
  // Zero bytes must still connect and close, otherwise received.get() would wait forever. 300000
  // bytes need several reads of the 65536-byte buffer.
  for (std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{300000}}) {
    auto received = printer.receiveOne();
    const Json bytes = byteArray(size);
    const CallOutcome outcome = callCommand(host, "print_tcp", printArgs(printer.port, bytes));
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.value, nullptr);
    const std::string data = received.get();
    ASSERT_EQ(data.size(), size);
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(static_cast<unsigned char>(data[i]), i % 256) << i;
  }
}

// A time-out far beyond any wait (up to the largest integer the page can
// send) is bounded, not turned into a deadline in the past.
TEST(PrintTcp, TimeOutIsBounded) {
  // printTimeoutMs clamps to the range 500 to 60000: 0 and 100 become 500, 60001 becomes 60000,
  // and INT64_MAX also becomes 60000 instead of overflowing into a past deadline.
  const std::pair<std::int64_t, std::int64_t> cases[] = {{0, 500},         {100, 500},       {4000, 4000},
                                                         {60'000, 60'000}, {60'001, 60'000}, {INT64_MAX, 60'000}};
  for (const auto& [requested, used] : cases) EXPECT_EQ(printTimeoutMs(requested), used) << requested;

  Listener printer;
  HostContext host;
  // 9'007'199'254'740'991 is 2^53 − 1. Both values must still deliver the two bytes.
  for (const std::int64_t timeoutMs : {std::int64_t{9'007'199'254'740'991}, INT64_MAX}) {
    auto received = printer.receiveOne();
    const CallOutcome outcome = callCommand(host, "print_tcp", printArgs(printer.port, {27, 64}, timeoutMs));
    EXPECT_TRUE(outcome.ok) << timeoutMs << ": " << outcome.error;
    EXPECT_EQ(received.get(), "\x1b@");
  }
}

TEST(PrintTcp, ConnectFailures) {
  HostContext host;
  {
    Listener closedPort(8, false);  // bound, not listening: the connection is refused
    const CallOutcome refused = callCommand(host, "print_tcp", printArgs(closedPort.port, {27, 64}));
    EXPECT_EQ(refused.error, "printerga ulanib bo'lmadi: Connection refused");
  }
  {
    // A listener that accepts nobody, its queue already full: the handshake
    // never completes and the connect times out.
    Listener busy(0);
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i) {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(busy.port);
      ::connect(c, reinterpret_cast<sockaddr*>(&address), sizeof address);
      queued.push_back(c);
    }
    // The requested 100 ms is raised to 500 ms by printTimeoutMs, as in the cases above.
    const CallOutcome timedOut = callCommand(host, "print_tcp", printArgs(busy.port, {27, 64}, 100));
    EXPECT_EQ(timedOut.error, "printerga ulanib bo'lmadi: Connection timed out");
    // The queued sockets stay open until after the call so the queue stays full during it.
    for (int c : queued) ::close(c);
  }
  const CallOutcome unresolved =
      callCommand(host, "print_tcp", {{"host", ""}, {"port", 9100}, {"bytes", {1}}, {"timeoutMs", 500}});
  // Only the prefix is checked; the rest of the text comes from the resolver.
  EXPECT_EQ(unresolved.error.rfind("manzil topilmadi: ", 0), 0u) << unresolved.error;
}

// Write-phase failures, with the document larger than what the loopback
// connection can buffer.
TEST(PrintTcp, WriteFailures) {
  // 32 << 20 is 33,554,432 bytes, far more than the loopback connection buffers, so the write is
  // still under way when the peer fails.
  const PrintRequest large{
      .host = "127.0.0.1", .port = 0, .bytes = std::vector<std::uint8_t>(32 << 20, 0x1b), .timeoutMs = 4000};
  // Answers "" on success, so an expected failure that does not happen shows up as a mismatch.
  const auto failureOf = [](const PrintRequest& request) -> std::string {
    try {
      printTcp(request);
      return "";
    } catch (const Failure& e) {
      return e.what();
    }
  };
  {
    // A printer that hangs up in the middle of the document: the write fails
    // (and the process lives on).
    Listener printer;
    auto hangUp = std::async(std::launch::async, [&] {
      const int client = ::accept(printer.fd, nullptr, nullptr);
      char first[1024];
      [[maybe_unused]] const ssize_t n = ::read(client, first, sizeof first);
      // A zero linger makes close send a reset instead of an orderly close, so the sender's next
      // writes fail.
      linger reset{.l_onoff = 1, .l_linger = 0};
      setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      ::close(client);
    });
    PrintRequest request = large;
    request.port = printer.port;
    const std::string error = failureOf(request);
    // Waiting here makes sure the accepting thread has finished with printer.fd before the
    // Listener is destroyed.
    hangUp.get();
    EXPECT_EQ(error.rfind("printerga yozib bo'lmadi: ", 0), 0u) << error;
  }
  {
    // A printer that accepts but never reads: the send time-out ends the write.
    Listener printer;
    PrintRequest request = large;
    request.port = printer.port;
    request.timeoutMs = 500;
    EXPECT_EQ(failureOf(request), "printerga yozib bo'lmadi: Resource temporarily unavailable");
  }
}

TEST(PrintTcp, MalformedArgumentsAreRefusedBeforeConnecting) {
  Listener printer;
  HostContext host;
  struct Case {
    Json args;
    const char* message;
  };
  Json withoutTimeout = printArgs(printer.port, {1});
  // Removing timeoutMs checks that the field is required rather than defaulted.
  withoutTimeout.erase("timeoutMs");
  const Case cases[] = {
      {printArgs(printer.port, {1, 256}), "bytes[1]: expected a byte 0..255, got 256"},
      {printArgs(printer.port, {-1}), "bytes[0]: expected a byte 0..255, got -1"},
      {printArgs(printer.port, {1.5}), "bytes[0]: expected an integer"},
      {printArgs(printer.port, "1b40"), "bytes: expected an array, got string"},
      {withoutTimeout, "timeoutMs: missing required field"},
      {printArgs(printer.port, {1}, -5), "timeoutMs: expected a non-negative integer, got -5"},
      {{{"host", "127.0.0.1"}, {"port", 70000}, {"bytes", {1}}, {"timeoutMs", 500}},
       "port: expected a port 0..65535, got 70000"},
      {{{"port", 9100}, {"bytes", {1}}, {"timeoutMs", 500}}, "host: missing required field"},
  };
  for (const Case& c : cases) {
    const CallOutcome outcome = callCommand(host, "print_tcp", c.args);
    EXPECT_NE(outcome.error.find(c.message), std::string::npos) << c.args.dump() << " -> " << outcome.error;
    // Each refusal carries the command's prefix, followed by the path of the bad field.
    EXPECT_EQ(outcome.error.rfind("invalid args for command `print_tcp`: ", 0), 0u) << outcome.error;
  }
  // No connection waits in the queue, which shows the arguments were rejected before any connect.
  EXPECT_FALSE(printer.hasPendingConnection());
}

}  // namespace
}  // namespace kavrol::host
