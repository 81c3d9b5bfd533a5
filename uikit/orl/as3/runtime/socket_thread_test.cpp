#include "uikit/orl/as3/runtime/socket_thread.h"

#include "uikit/kernel/socket_impl.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/thread.h"
#include "uikit/kernel/timer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

constexpr uint32_t kSocketLoopback = 0x7F000001;

// The Python peer of testdata/socket_peer.py, running while the test talks to it.
class SocketPythonPeer {
 public:
  SocketPythonPeer(const char* mode, int connections)
      : child_({::Calyxa::Testing::Python3(), std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/runtime/testdata/socket_peer.py",
                mode, std::to_string(connections)}) {
    const std::string first = child_.ReadLine();
    port_ = first.empty() ? 0 : uint32_t(std::stoul(first));
  }
  uint32_t GetPort() const { return port_; }
  // What the peer was sent, one hex line per connection ("-" for nothing), once it has exited.
  std::vector<std::string> Finish() { return child_.Finish(); }

 private:
  ::Calyxa::Testing::RunningChild child_;
  uint32_t port_ = 0;
};

class SocketEventRecorder : public SocketEventSink {
 public:
  void OnSocketClose() override { events.push_back("close"); }
  void OnSocketConnect() override { events.push_back("connect"); }
  void OnSocketData(uint32_t count) override { events.push_back("data:" + std::to_string(count)); }
  void OnSocketIoError() override { events.push_back("ioError"); }
  void OnSocketSecurityError() override { events.push_back("securityError"); }

  bool Saw(const std::string& event) const {
    for (const std::string& e : events) {
      if (e == event) return true;
    }
    return false;
  }

  std::vector<std::string> events;
};

class SocketThreadTest : public ::Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    ::Calyxa::Testing::KitTest::SetUp();
    SocketImplFactory::ClearAllowedPeers();
    SocketImplFactory::AllowPeer(kSocketLoopback, 0);
  }
  void TearDown() override {
    SocketImplFactory::ClearAllowedPeers();
    ::Calyxa::Testing::KitTest::TearDown();
  }

  // Updates the movie's sockets every few milliseconds until `done` or 5 seconds.
  static bool Pump(SocketThreadList* list, const std::function<bool()>& done) {
    const uint32_t start = Timer::GetMilliseconds();
    while (Timer::GetMilliseconds() - start < 5000) {
      list->Process();
      if (done()) return true;
      Thread::SleepMilliseconds(5);
    }
    return false;
  }

  static uint32_t ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
  }

  static bool WorkerNamed(const char* name) {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return false;
    bool found = false;
    while (dirent* entry = readdir(tasks)) {
      std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
      std::string text;
      if (std::getline(comm, text) && text == name) found = true;
    }
    closedir(tasks);
    return found;
  }
};

// The peer sends 2000 bytes at once, waits for 10 and closes: one data event counts them all,
// however many passes the worker makes while they wait unread, a partial read leaves the rest
// through compaction, the 10 bytes reach the peer once, and the end of the connection is one
// "close" with the worker gone.
TEST_F(SocketThreadTest, BurstThenCloseAgainstAPythonPeer) {
  SocketPythonPeer peer("burst", 1);
  ASSERT_NE(peer.GetPort(), 0u) << "python3 did not start the peer";
  SocketEventRecorder sink;
  SocketThreadList list;
  SocketThread* socket = list.Create(false, &sink);
  ASSERT_NE(socket, nullptr);
  ASSERT_TRUE(socket->Start("127.0.0.1", peer.GetPort()));
  EXPECT_EQ(socket->GetPort(), peer.GetPort());
  // The worker has the connection (and the peer's bytes) before the movie hears of it: until the
  // "connect" is handed over, the socket does not read as connected.
  for (int i = 0; i < 500 && socket->GetBytesAvailable() < 2000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(socket->GetBytesAvailable(), 2000u);
  EXPECT_FALSE(socket->IsConnected());
  ASSERT_TRUE(Pump(&list, [&] { return sink.events.size() >= 2; }));
  EXPECT_EQ(sink.events[0], "connect");
  EXPECT_EQ(sink.events[1], "data:2000");
  EXPECT_EQ(socket->GetBytesAvailable(), 2000u);
  EXPECT_TRUE(socket->IsConnected());

  ArrayBuf<uint8_t> head;
  ASSERT_TRUE(socket->ReadBytes(&head, 4));
  ASSERT_EQ(head.GetSize(), 4u);
  EXPECT_EQ(head[3], 3);
  EXPECT_EQ(socket->GetBytesAvailable(), 1996u);
  socket->CompactReceived();
  EXPECT_EQ(socket->GetBytesAvailable(), 1996u);
  uint32_t word = 0;
  ASSERT_TRUE(socket->ReadInt32(&word));
  EXPECT_EQ(word, 0x04050607u);  // big-endian, the script socket's default

  const uint8_t ten[10] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109};
  ASSERT_TRUE(socket->WriteBytes(ten, 10));
  ASSERT_TRUE(Pump(&list, [&] { return sink.Saw("close"); }));
  EXPECT_EQ(sink.events.back(), "close");
  EXPECT_EQ(socket->GetBytesPending(), 0u);
  // Bytes that wait unread were announced once, when they came: the worker's passes while they
  // waited (and the movie did not update) added nothing.
  EXPECT_EQ(sink.events, (std::vector<std::string>{"connect", "data:2000", "close"}));
  ASSERT_TRUE(Pump(&list, [&] { return !socket->IsRunning(); }));
  EXPECT_FALSE(socket->IsConnected());
  const std::vector<std::string> sent = peer.Finish();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "6465666768696a6b6c6d");
  socket->Release();
}

// A refused port is retried until the time-out, never connected meanwhile, and then heard as one
// "ioError" (no "connect", no "close"); a peer the host never allowed is refused at once, as one
// "securityError".
TEST_F(SocketThreadTest, FailedConnectsEndInOneErrorEvent) {
  struct Row {
    bool allowed;
    uint32_t timeout;
    uint32_t atLeast, below;
    const char* event;
  };
  for (const Row& row : {Row{true, 500, 480, 3000, "ioError"}, Row{false, 20000, 0, 1000, "securityError"}}) {
    if (!row.allowed) SocketImplFactory::ClearAllowedPeers();
    SocketEventRecorder sink;
    SocketThreadList list;
    SocketThread* socket = list.Create(false, &sink);
    socket->SetTimeout(row.timeout);
    const uint32_t start = Timer::GetMilliseconds();
    ASSERT_TRUE(socket->Start("127.0.0.1", ClosedPort()));
    if (row.allowed) {
      EXPECT_TRUE(socket->IsRunning());
    }
    EXPECT_FALSE(socket->IsConnected());
    ASSERT_TRUE(Pump(&list, [&] { return !socket->IsRunning(); }));
    const uint32_t took = Timer::GetMilliseconds() - start;
    EXPECT_GE(took, row.atLeast);
    EXPECT_LT(took, row.below);
    list.Process();
    EXPECT_EQ(sink.events, std::vector<std::string>{row.event}) << row.allowed;
    socket->Release();
  }
}

// A second Start ends the first worker before it returns and begins with empty buffers; the
// worker carries its name; values go out in the order the socket's endian setting says.
TEST_F(SocketThreadTest, RestartNamesAndByteOrderThroughAnEchoPeer) {
  SocketPythonPeer peer("echo", 2);
  ASSERT_NE(peer.GetPort(), 0u) << "python3 did not start the peer";
  SocketEventRecorder sink;
  SocketThreadList list;
  SocketThread* socket = list.Create(false, &sink);
  ASSERT_TRUE(socket->Start("127.0.0.1", peer.GetPort()));
  ASSERT_TRUE(Pump(&list, [&] { return sink.Saw("connect"); }));
  EXPECT_TRUE(WorkerNamed(SocketThread::kWorkerName));
  ASSERT_TRUE(socket->WriteInt8(7));
  ASSERT_TRUE(Pump(&list, [&] { return socket->GetBytesAvailable() == 1; }));

  Thread* first = socket->GetWorker();
  first->AddRef();
  ASSERT_TRUE(socket->Start("127.0.0.1", peer.GetPort()));
  EXPECT_TRUE(first->IsReady());
  first->Release();
  EXPECT_EQ(socket->GetBytesAvailable(), 0u);
  sink.events.clear();
  ASSERT_TRUE(Pump(&list, [&] { return sink.Saw("connect"); }));

  ASSERT_TRUE(socket->WriteInt32(0x01020304));
  ASSERT_TRUE(socket->WriteInt16(0x0506));
  ASSERT_TRUE(socket->WriteDouble(1.0));
  socket->SetBigEndian(false);
  ASSERT_TRUE(socket->WriteInt32(0x01020304));
  ASSERT_TRUE(socket->WriteFloat(1.0f));
  ASSERT_TRUE(socket->WriteBoolean(true));
  ASSERT_TRUE(Pump(&list, [&] { return socket->GetBytesAvailable() == 23; }));
  ArrayBuf<uint8_t> bytes;
  ASSERT_TRUE(socket->ReadBytes(&bytes, 0));
  const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0x80, 0x3F, 1};
  EXPECT_EQ(std::vector<uint8_t>(bytes.GetData(), bytes.GetData() + bytes.GetSize()), expected);

  // Back through the readers in the same orders; a short buffer gives nothing and keeps its bytes.
  socket->SetBigEndian(true);
  ASSERT_TRUE(socket->WriteInt16(-2));
  ASSERT_TRUE(socket->WriteDouble(-0.5));
  ASSERT_TRUE(socket->WriteInt8(0x1FF));
  ASSERT_TRUE(Pump(&list, [&] { return socket->GetBytesAvailable() == 11; }));
  int16_t half = 0;
  double number = 0;
  int8_t small = 0;
  ASSERT_TRUE(socket->ReadInt16(&half));
  ASSERT_TRUE(socket->ReadDouble(&number));
  EXPECT_EQ(half, -2);
  EXPECT_EQ(number, -0.5);
  ArrayBuf<uint8_t> target;
  EXPECT_FALSE(socket->ReadBytes(&target, 2));
  EXPECT_EQ(target.GetSize(), 0u);
  EXPECT_FALSE(socket->ReadInt16(&half));
  EXPECT_EQ(socket->GetBytesAvailable(), 1u);
  ASSERT_TRUE(socket->ReadInt8(&small));
  EXPECT_EQ(small, -1);
  bool flag = true;
  EXPECT_FALSE(socket->ReadBoolean(&flag));

  socket->Stop();
  EXPECT_EQ(socket->GetWorker(), nullptr);
  EXPECT_FALSE(socket->IsConnected());
  EXPECT_FALSE(socket->WriteInt8(1));  // no connection, no buffer
  const std::vector<std::string> sent = peer.Finish();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], "07");
  socket->Release();
}

// A peer that accepts and then stalls: close() while the worker is in its step returns within
// the stop's bound, and nothing the worker still reads is freed under it (the sanitizers watch).
// The peer's own 10 s time-out is the test's watchdog: a close that hung would outlast it.
TEST_F(SocketThreadTest, CloseDuringAStalledConnectionReturns) {
  SocketPythonPeer peer("stall", 1);
  ASSERT_NE(peer.GetPort(), 0u) << "python3 did not start the peer";
  SocketEventRecorder sink;
  SocketThreadList list;
  SocketThread* socket = list.Create(false, &sink);
  ASSERT_TRUE(socket->Start("127.0.0.1", peer.GetPort()));
  ASSERT_TRUE(Pump(&list, [&] { return sink.Saw("connect"); }));
  // More than the connection can take while the peer reads nothing: the worker keeps trying.
  std::vector<uint8_t> block(1 << 20, 0x5A);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(socket->WriteBytes(block.data(), uint32_t(block.size())));
  Thread::SleepMilliseconds(50);
  const uint32_t start = Timer::GetMilliseconds();
  socket->Stop();
  EXPECT_LT(Timer::GetMilliseconds() - start, SocketThread::kStopWaitMilliseconds + 500);
  EXPECT_EQ(socket->GetWorker(), nullptr);
  EXPECT_FALSE(socket->IsConnected());
  socket->Release();
  list.Process();
  peer.Finish();
  // The worker's body without a connection has nothing to run.
  EXPECT_EQ(SocketThread::Run(nullptr), 1);
}

// The list lets go of a worker whose socket object released it, at the next update.
TEST_F(SocketThreadTest, ListDropsReleasedSockets) {
  SocketEventRecorder sink;
  SocketThreadList list;
  SocketThread* kept = list.Create(false, &sink);
  SocketThread* dropped = list.Create(false, &sink);
  ASSERT_EQ(list.GetCount(), 2u);
  dropped->Release();
  EXPECT_EQ(list.GetCount(), 2u);
  list.Process();
  EXPECT_EQ(list.GetCount(), 1u);
  EXPECT_TRUE(sink.events.empty());
  kept->Release();
  list.Process();
  EXPECT_EQ(list.GetCount(), 0u);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
