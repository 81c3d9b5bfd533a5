#include "uikit/kernel/socket_connection.h"

#include "uikit/kernel/socket_impl.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/test_loopback_server.h"
#include "uikit/kernel/test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <cctype>
#include <chrono>

namespace Calyxa {
namespace {

// A loopback echo server of plain BSD sockets: one connection, each read sent back in capitals.
class EchoServer {
 public:
  EchoServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 in the zeroed address lets the system pick a free loopback port, and getsockname
    // below reads the chosen port back into the same address.
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(listener_, 2);
    socklen_t len = sizeof(a);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // The thread serves at most one client. It waits up to 5 seconds for one to arrive, then
    // echoes until the peer closes or recv fails.
    thread_ = std::thread([this] {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return;
      const int c = accept(listener_, nullptr, nullptr);
      char buf[512];
      for (ssize_t n; (n = recv(c, buf, sizeof(buf), 0)) > 0;) {
        // The cast to unsigned char comes first because std::toupper is undefined for negative
        // char values.
        for (ssize_t i = 0; i < n; ++i) buf[i] = char(std::toupper(static_cast<unsigned char>(buf[i])));
        // MSG_NOSIGNAL stops a send to a peer that has gone from raising SIGPIPE in the test
        // process.
        send(c, buf, size_t(n), MSG_NOSIGNAL);
      }
      close(c);
    });
  }
  // The listener is closed only after join, so its descriptor stays valid while the thread may
  // still poll or accept on it.
  ~EchoServer() {
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  uint16_t Port() const { return port_; }

 private:
  int listener_;
  uint16_t port_;
  std::thread thread_;
};

// A port nobody listens on.
uint16_t ClosedPort() { return Testing::LoopbackFreePort(SOCK_STREAM); }

class SocketConnectionTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    Testing::KitTest::SetUp();
    SocketImplFactory::ClearAllowedPeers();
    SocketImplFactory::AllowPeer(0x7F000001, 0);
  }
  void TearDown() override {
    SocketImplFactory::ClearAllowedPeers();
    Testing::KitTest::TearDown();
  }
};

TEST_F(SocketConnectionTest, RefusedThenConnectedThenEchoed) {
  const uint16_t closed = ClosedPort();
  EchoServer server;
  SocketConnection c(GetDefaultSocketFactory(), false);
  StringBuffer log;
  // The closed port passes the allow-list, so this failure comes from the system's refusal and is
  // logged with the refused code.
  EXPECT_FALSE(c.Connect("127.0.0.1", closed, &log));
  EXPECT_EQ(std::string(log.ToCStr()),
            "Could not connect to server. Error " + std::to_string(SocketError_ConnectionRefused) + "\n");
  EXPECT_FALSE(c.IsConnected());
  // -1 from Send means no socket was left open after the failed attempt.
  EXPECT_EQ(c.Send("x", 1), -1) << "the failed socket is closed";

  // The next attempt starts from a fresh socket.
  log.Clear();
  ASSERT_TRUE(c.Connect("127.0.0.1", server.Port(), &log));
  EXPECT_EQ(std::string(log.ToCStr()), "Socket connection established on port " + std::to_string(server.Port()) + "\n");
  EXPECT_TRUE(c.IsAlive());
  EXPECT_EQ(c.Send("ping", 4), 4);
  char buf[16] = {};
  int got = 0;
  // Gathers the 4 echoed bytes in up to 500 tries, sleeping 2 ms after a read that returns 0. The
  // size passed keeps the last byte of buf as the terminator: the first call asks for 16 - 1 - 0 =
  // 15 bytes. After the first try the socket is switched to non-blocking, so later reads return at
  // once when nothing has arrived.
  for (int tries = 0; got < 4 && tries < 500; ++tries) {
    const int n = c.Receive(buf + got, int(sizeof(buf)) - 1 - got);
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    got += n;
    if (tries == 0) c.SetBlocking(false);
  }
  EXPECT_STREQ(buf, "PING");
  // After Close the connection is expected to report not alive and to read 0 bytes.
  c.Close();
  EXPECT_FALSE(c.IsAlive());
  EXPECT_EQ(c.Receive(buf, 4), 0);
}

TEST_F(SocketConnectionTest, LogTextsAndRefusals) {
  const uint16_t closed = ClosedPort();
  SocketConnection c(GetDefaultSocketFactory(), false);
  // No log: no text, the same answer.
  EXPECT_FALSE(c.Connect("127.0.0.1", closed, nullptr));
  // A peer the host has not allowed, a host that is no address, a port beyond 16 bits.
  const char* hosts[] = {"10.1.2.3", "example.org", "127.0.0.1"};
  // 0x10000 + closed does not fit in 16 bits. The test expects it refused with the access code,
  // not cut down to the closed port, which would give the refused code.
  const uint32_t ports[] = {80, 80, 0x10000u + closed};
  for (int i = 0; i < 3; ++i) {
    StringBuffer log;
    // Each case must fail before any system connect: the first host is off the list, the second is
    // no dotted address, and the third port is out of range.
    EXPECT_FALSE(c.Connect(hosts[i], ports[i], &log)) << hosts[i];
    EXPECT_EQ(std::string(log.ToCStr()),
              "Could not connect to server. Error " + std::to_string(SocketError_Access) + "\n")
        << hosts[i];
  }
}

TEST_F(SocketConnectionTest, CloseReleasesOnlyTheNetworkStartItTook) {
  const int base = SocketImpl::GetStartupCount();
  {
    SocketConnection plain(GetDefaultSocketFactory(), false);
    EXPECT_EQ(SocketImpl::GetStartupCount(), base);
    // The true argument is expected to take one start-up, while the false one above takes none.
    SocketConnection started(GetDefaultSocketFactory(), true);
    EXPECT_EQ(SocketImpl::GetStartupCount(), base + 1);
    plain.Close();
    EXPECT_EQ(SocketImpl::GetStartupCount(), base + 1);
    started.Close();
    EXPECT_EQ(SocketImpl::GetStartupCount(), base);
    // A second Close on the same connection must not release a second start-up.
    started.Close();
    EXPECT_EQ(SocketImpl::GetStartupCount(), base);
    // A connection dropped without Close gives its start back too.
    SocketConnection dropped(GetDefaultSocketFactory(), true);
    EXPECT_EQ(SocketImpl::GetStartupCount(), base + 1);
  }
  // Leaving the scope destroys the dropped connection, which is expected to give back its start-up
  // without a Close.
  EXPECT_EQ(SocketImpl::GetStartupCount(), base);
}

}  // namespace
}  // namespace Calyxa
