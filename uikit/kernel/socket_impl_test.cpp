/*
 * Tests SocketImpl over loopback: stream connect, accept, send and receive, peer info with its
 * name cache, allow-list refusals both outgoing and incoming, would-block sends, datagrams,
 * address parsing, and the start-up count. Each test starts with an empty allow-list and allows
 * only the peers it needs. The helpers build a bound, listening stream socket on a free loopback
 * port, and a client aimed at a port with the connect left to the test. Every socket comes from
 * the default factory and goes back through DestroySocket.
 */
#include "uikit/kernel/socket_impl.h"

#include "uikit/kernel/test_loopback_server.h"
#include "uikit/kernel/test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace Calyxa {
namespace {

class SocketImplTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    Testing::KitTest::SetUp();
    SocketImplFactory::ClearAllowedPeers();
  }
  void TearDown() override {
    SocketImplFactory::ClearAllowedPeers();
    Testing::KitTest::TearDown();
  }

  // A listening stream socket on 127.0.0.1.
  SocketImpl* Listener(uint16_t* port) {
    // A helper that returns a value cannot use ASSERT, so the EXPECTs record failures and the
    // socket is still returned.
    SocketImpl* s = factory->CreateSocket();
    *port = Testing::LoopbackFreePort(SOCK_STREAM);
    EXPECT_TRUE(s->CreateStreamSocket(true));
    EXPECT_EQ(s->SetAddress(*port, "127.0.0.1"), 1);
    EXPECT_TRUE(s->Bind());
    EXPECT_TRUE(s->Listen(4));
    return s;
  }
  SocketImpl* Client(uint16_t port) {
    SocketImpl* s = factory->CreateSocket();
    EXPECT_TRUE(s->CreateStreamSocket(false));
    s->SetAddress(port, "127.0.0.1");
    return s;
  }

  SocketImplFactory* factory = GetDefaultSocketFactory();
};

TEST_F(SocketImplTest, StreamConnectionCarriesBytesBothWays) {
  uint16_t port;
  SocketImpl* server = Listener(&port);
  EXPECT_TRUE(server->IsListening());
  // A listening stream socket has no connection descriptor until Accept gives it one.
  EXPECT_FALSE(server->IsValid());
  const auto start = std::chrono::steady_clock::now();
  // Accept(0) selects with a zero time-out, so it must return well inside 500 ms.
  EXPECT_FALSE(server->Accept(0)) << "nothing pending";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

  // Only the listener's own port is allowed, which is enough for this connect.
  SocketImplFactory::AllowPeer(0x7F000001, port);
  SocketImpl* client = Client(port);
  // A blocking connect completes against the listen backlog before Accept is called.
  ASSERT_TRUE(client->Connect());
  ASSERT_TRUE(server->Accept(1));
  EXPECT_TRUE(server->IsValid());
  EXPECT_EQ(client->Send("ping", 4), 4);
  char buf[16] = {};
  EXPECT_EQ(server->Receive(buf, sizeof(buf)), 4);
  EXPECT_STREQ(buf, "ping");

  uint16_t peerPort = 0;
  uint32_t peerAddress = 0;
  char name[64];
  EXPECT_EQ(server->GetPeerInfo(&peerPort, &peerAddress, name, sizeof(name)), 0x7F000001u);
  EXPECT_EQ(peerAddress, 0x7F000001u);
  EXPECT_NE(peerPort, 0);
  // The peer port is the client's port, which the system chooses, not the listener's.
  EXPECT_NE(peerPort, port);
  EXPECT_GT(std::strlen(name), 0u);
  // The second time the name comes from the cache, and a short buffer gets a truncated copy.
  const std::string full = name;
  char small[4];
  server->GetPeerInfo(nullptr, nullptr, small, sizeof(small));
  // A 4-byte buffer gets 3 characters and a zero from the cached name.
  EXPECT_EQ(std::string(small), full.substr(0, 3));
  // Two name requests for one address made only one lookup.
  EXPECT_EQ(server->GetNameLookups(), 1u);

  // The destructor closes the connection: the peer reads the end of the stream.
  factory->DestroySocket(client);
  // 0 from Receive is end of stream, because the client's destructor closed its descriptor.
  EXPECT_EQ(server->Receive(buf, sizeof(buf)), 0);
  EXPECT_TRUE(server->Close());
  EXPECT_FALSE(server->IsValid());
  EXPECT_EQ(server->Send("x", 1), -1) << "no connection socket";
  factory->DestroySocket(server);
  // Passing null to DestroySocket must be harmless.
  factory->DestroySocket(nullptr);
}

TEST_F(SocketImplTest, PeersTheHostHasNotAllowedAreRefused) {
  uint16_t port;
  SocketImpl* server = Listener(&port);
  SocketImpl* client = Client(port);
  // An exact port is required unless the stored port is 0, so port + 1 does not admit this
  // connect.
  SocketImplFactory::AllowPeer(0x7F000001, uint16_t(port + 1));  // another port only
  EXPECT_FALSE(client->Connect());
  EXPECT_EQ(client->GetLastError(), SocketError_Access);
  EXPECT_FALSE(server->Accept(0)) << "no connection was even tried";
  SocketImpl* datagram = factory->CreateSocket();
  ASSERT_TRUE(datagram->CreateDatagramSocket(false));
  datagram->SetAddress(port, "127.0.0.1");
  // The datagram check also needs the exact port, so this is refused with -1.
  EXPECT_EQ(datagram->SendTo("x", 1), -1);
  factory->DestroySocket(datagram);
  factory->DestroySocket(client);
  factory->DestroySocket(server);
}

TEST_F(SocketImplTest, IncomingPeersOffTheAllowListAreDropped) {
  SocketImplFactory::AllowPeer(0x0A000001, 0);  // 10.0.0.1 only: loopback is not allowed
  uint16_t port;
  SocketImpl* server = Listener(&port);
  // A plain socket stands for a peer the kit does not control.
  const int raw = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(raw, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), 0);
  // The TCP connect succeeds at the system level. Accept then takes the connection, closes it, and
  // fails because loopback is not on the list.
  EXPECT_FALSE(server->Accept(1));
  EXPECT_EQ(server->GetLastError(), SocketError_Access);
  EXPECT_FALSE(server->IsValid());
  close(raw);

  const uint16_t dgramPort = Testing::LoopbackFreePort(SOCK_DGRAM);
  SocketImpl* receiver = factory->CreateSocket();
  ASSERT_TRUE(receiver->CreateDatagramSocket(true));
  receiver->SetAddress(dgramPort, "127.0.0.1");
  ASSERT_TRUE(receiver->Bind());
  const int rawDgram = socket(AF_INET, SOCK_DGRAM, 0);
  to.sin_port = htons(dgramPort);
  ASSERT_EQ(sendto(rawDgram, "spoof", 5, 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), 5);
  char buf[16] = {};
  EXPECT_EQ(receiver->ReceiveFrom(buf, sizeof(buf)), -1);
  EXPECT_EQ(receiver->GetLastError(), SocketError_Access);
  close(rawDgram);
  factory->DestroySocket(receiver);
  factory->DestroySocket(server);
}

TEST_F(SocketImplTest, FullSendBufferOnANonBlockingSocketGivesZero) {
  uint16_t port;
  SocketImpl* server = Listener(&port);
  SocketImplFactory::AllowPeer(0x7F000001, 0);
  SocketImpl* client = Client(port);
  ASSERT_TRUE(client->Connect());
  ASSERT_TRUE(server->Accept(1));
  client->SetBlocking(false);
  // 64 KiB of zeros, made static to keep it off the stack.
  static char chunk[65536];
  int result = 1;
  // Up to 4096 sends of 64 KiB, 256 MiB in all. The loop stops at the first 0 or -1.
  for (int i = 0; i < 4096 && result > 0; ++i) result = client->Send(chunk, sizeof(chunk));
  EXPECT_EQ(result, 0) << "the peer never reads: the buffer fills";
  EXPECT_EQ(client->GetLastError(), SocketError_WouldBlock);
  factory->DestroySocket(client);
  factory->DestroySocket(server);
}

TEST_F(SocketImplTest, DatagramsGoToTheAddressAndReportTheirSender) {
  const uint16_t port = Testing::LoopbackFreePort(SOCK_DGRAM);
  SocketImpl* receiver = factory->CreateSocket();
  // A listening datagram socket holds only the connection role, which Bind uses.
  ASSERT_TRUE(receiver->CreateDatagramSocket(true));
  receiver->SetAddress(port, "127.0.0.1");
  ASSERT_TRUE(receiver->Bind());
  SocketImplFactory::AllowPeer(0x7F000001, port);
  SocketImpl* sender = factory->CreateSocket();
  ASSERT_TRUE(sender->CreateDatagramSocket(false));
  EXPECT_TRUE(sender->IsListening()) << "one handle in both roles";
  sender->SetAddress(port, "127.0.0.1");
  EXPECT_EQ(sender->SendTo("hello", 5), 5);
  char buf[16] = {};
  EXPECT_EQ(receiver->ReceiveFrom(buf, sizeof(buf)), 5);
  EXPECT_STREQ(buf, "hello");
  uint32_t from = 0;
  // With no name buffer, no host name is looked up, and only the address is reported.
  receiver->GetPeerInfo(nullptr, &from, nullptr, 0);
  EXPECT_EQ(from, 0x7F000001u);
  EXPECT_EQ(sender->SetBroadcast(true), 0);
  EXPECT_TRUE(sender->Close());
  // Close on the shared descriptor ends the listening role as well.
  EXPECT_FALSE(sender->IsListening());
  factory->DestroySocket(sender);
  factory->DestroySocket(receiver);
}

TEST_F(SocketImplTest, AddressTextsAndStartupCount) {
  SocketImpl* s = factory->CreateSocket();
  struct {
    const char* text;
    int result;
  } cases[] = {{"127.0.0.1", 1}, {"10.20.30.40", 1}, {"256.1.1.1", 0}, {"1.2.3", 0}, {"localhost", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(s->SetAddress(80, c.text), c.result) << c.text;
  const int base = SocketImpl::GetStartupCount();
  EXPECT_TRUE(s->Startup());
  EXPECT_TRUE(s->Startup());
  s->Cleanup();
  // Each Startup adds one, so two Startups need two Cleanups to get back to base.
  EXPECT_EQ(SocketImpl::GetStartupCount(), base + 1);
  s->Cleanup();
  EXPECT_EQ(SocketImpl::GetStartupCount(), base);
  factory->DestroySocket(s);
}

}  // namespace
}  // namespace Calyxa
