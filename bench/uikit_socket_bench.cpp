// 1 MiB from a Python peer (uikit/orl/as3/runtime/testdata/socket_peer.py in "stream" mode) read
// through a script socket's worker, against a plain blocking receive loop on the same peer. The
// worker's side counts from Start to the last byte read by the movie thread, which polls the
// socket's events as a movie update would and sleeps 1 ms when nothing is there.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/socket_impl.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/thread.h"
#include "uikit/orl/as3/runtime/socket_thread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr size_t kStreamBytes = 1 << 20;

// The peer, serving until the benchmark ends.
class StreamPeer {
 public:
  StreamPeer()
      : child_({"python3", std::string(VISTREL_SOURCE_DIR) + "/uikit/orl/as3/runtime/testdata/socket_peer.py", "stream", "0"}) {
    const std::string line = child_.ReadLine();
    port_ = line.empty() ? 0 : uint16_t(std::stoul(line));
  }
  uint16_t GetPort() const { return port_; }

 private:
  Calyxa::Testing::RunningChild child_;
  uint16_t port_ = 0;
};

class CountingSink : public Calyxa::Orl::AS3::SocketEventSink {
 public:
  void OnSocketClose() override { closed = true; }
  void OnSocketConnect() override {}
  void OnSocketData(uint32_t) override {}
  void OnSocketIoError() override { failed = true; }
  void OnSocketSecurityError() override { failed = true; }
  bool closed = false, failed = false;
};

void BM_SocketWorker1MiB(benchmark::State& state) {
  Calyxa::System kit;
  StreamPeer peer;
  if (!peer.GetPort()) {
    state.SkipWithError("python3 did not start the peer");
    return;
  }
  Calyxa::SocketImplFactory::AllowPeer(INADDR_LOOPBACK, 0);
  for (auto _ : state) {
    CountingSink sink;
    Calyxa::Orl::AS3::SocketThreadList list;
    Calyxa::Orl::AS3::SocketThread* socket = list.Create(false, &sink);
    socket->Start("127.0.0.1", peer.GetPort());
    size_t received = 0;
    Calyxa::ArrayBuf<uint8_t> bytes;
    while (received < kStreamBytes && !sink.failed && !(sink.closed && socket->GetBytesAvailable() == 0)) {
      list.Process();
      if (socket->ReadBytes(&bytes, 0)) {
        received += bytes.GetSize();
        bytes.Resize(0);
      } else {
        // A movie thread between updates: the worker gets the processor.
        Calyxa::Thread::SleepMilliseconds(1);
      }
    }
    socket->Stop();
    socket->Release();
    if (received != kStreamBytes) state.SkipWithError("the stream was cut short");
  }
  Calyxa::SocketImplFactory::ClearAllowedPeers();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}

// The plain loop, reading `state.range(0)` bytes per call: 65536, and 512 as the worker does.
void BM_BlockingReceive1MiB(benchmark::State& state) {
  StreamPeer peer;
  if (!peer.GetPort()) {
    state.SkipWithError("python3 did not start the peer");
    return;
  }
  static char buffer[65536];
  for (auto _ : state) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(peer.GetPort());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size_t received = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) {
      for (ssize_t n; (n = recv(fd, buffer, size_t(state.range(0)), 0)) > 0;) received += size_t(n);
    }
    close(fd);
    if (received != kStreamBytes) state.SkipWithError("the stream was cut short");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}

BENCHMARK(BM_SocketWorker1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockingReceive1MiB)->Arg(65536)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
