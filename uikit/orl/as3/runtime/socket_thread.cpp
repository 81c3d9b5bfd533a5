#include "uikit/orl/as3/runtime/socket_thread.h"

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/lock.h"
#include "uikit/kernel/socket_connection.h"
#include "uikit/kernel/socket_impl.h"
#include "uikit/kernel/thread.h"
#include "uikit/kernel/timer.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace Calyxa::Orl::AS3 {

namespace {

constexpr int kPassBytes = 512;
// One connect attempt waits at most this long, so a stop request is heard within it.
constexpr int32_t kConnectAttemptMilliseconds = 50;
constexpr uint32_t kIdleSleepMilliseconds = 10;
constexpr size_t kFirstReceiveCapacity = 64 * 1024;

struct SocketEvent {
  int32_t Kind;
  uint32_t Count;
};

}  // namespace

// One connection's state, shared by the script side and its worker.
class SocketSession : public RefCountBase {
 public:
  SocketSession(bool flag, const char* host, uint32_t port, uint32_t timeout)
      : Flag(flag), Host(host ? host : ""), Port(port), Timeout(timeout) {}

  uint32_t Unread() const { return uint32_t(Received.GetSize() - ReadPosition); }

  void Post(int32_t kind, uint32_t count) {
    Lock::Locker hold(&EventLock);
    Events.PushBack({kind, count});
  }

  // Bytes arrived: one data event for them. Arrivals the script has not heard of yet join the
  // event that waits, so the queue does not grow while the movie does not update.
  void PostArrival(uint32_t count) {
    Lock::Locker hold(&EventLock);
    const size_t n = Events.GetSize();
    if (n && Events[n - 1].Kind == SocketThread::Event_SocketData) {
      Events[n - 1].Count += count;
      return;
    }
    Events.PushBack({SocketThread::Event_SocketData, count});
  }

  // The unread bytes move to the front; the storage shrinks when they fill less than half of it.
  void Compact() {
    if (ReadPosition == 0) return;
    const size_t unread = Received.GetSize() - ReadPosition;
    if (unread) std::memmove(Received.GetData(), Received.GetData() + ReadPosition, unread);
    Received.Resize(unread);
    ReadPosition = 0;
  }

  const bool Flag;
  const String Host;
  const uint32_t Port;
  const uint32_t Timeout;
  std::atomic<bool> Stop{false};
  std::atomic<bool> Connected{false};

  mutable Lock ReceiveLock;
  ArrayBuf<uint8_t> Received;
  size_t ReadPosition = 0;

  mutable Lock SendLock;
  ArrayBuf<uint8_t> ToSend;

  Lock EventLock;
  ArrayBuf<SocketEvent> Events;

  Lock SocketLock;
};

namespace {

// Sends what waits, 512 bytes at a time. Bytes the connection does not take stay for the next
// pass. False when the connection failed.
bool SendPending(SocketSession* s, SocketConnection* connection, bool* moved) {
  Lock::Locker hold(&s->SendLock);
  const size_t size = s->ToSend.GetSize();
  size_t sent = 0;
  bool failed = false;
  while (sent < size) {
    const int n = connection->Send(s->ToSend.GetData() + sent, int(std::min<size_t>(kPassBytes, size - sent)));
    if (n <= 0) {
      failed = n < 0;
      break;
    }
    sent += size_t(n);
  }
  if (sent) {
    std::memmove(s->ToSend.GetData(), s->ToSend.GetData() + sent, size - sent);
    s->ToSend.Resize(size - sent);
    *moved = true;
  }
  return !failed;
}

// Reads what the peer sent, 512 bytes at a time, into the receive buffer. False when the peer
// closed the connection, it failed, or memory ran out.
bool ReceiveWaiting(SocketSession* s, SocketConnection* connection, uint32_t* count) {
  uint8_t chunk[kPassBytes];
  for (;;) {
    {
      Lock::Locker hold(&s->ReceiveLock);
      if (s->Unread() >= SocketThread::kReceiveLimit) return true;
    }
    const int n = connection->Read(chunk, kPassBytes);
    if (n < 0) return false;
    if (n == 0) return true;
    Lock::Locker hold(&s->ReceiveLock);
    const size_t at = s->Received.GetSize();
    // A stream grows the buffer in doubling steps: a large block's move costs the kit heap far
    // more than the bytes it copies, and 512-byte passes would move it every few passes.
    const size_t need = at + size_t(n);
    if (need > s->Received.GetCapacity()) s->Received.Reserve(std::max(need * 2, kFirstReceiveCapacity));
    if (!s->Received.Resize(need)) return false;
    std::memcpy(s->Received.GetData() + at, chunk, size_t(n));
    *count += uint32_t(n);
  }
}

void RunConnection(SocketSession* s) {
  SocketConnection connection(GetDefaultSocketFactory(), s->Flag);
  connection.SetLock(&s->SocketLock);
  const uint32_t start = Timer::GetMilliseconds();
  for (;;) {
    if (s->Stop.load()) return;
    if (connection.Connect(s->Host.ToCStr(), s->Port, nullptr, kConnectAttemptMilliseconds)) break;
    // A peer the host has not allowed stays refused: waiting out the time-out changes nothing.
    if (connection.GetLastError() == SocketError_Access) {
      if (!s->Stop.load()) s->Post(SocketThread::Event_SecurityError, 0);
      return;
    }
    if (Timer::GetMilliseconds() - start >= s->Timeout) {
      if (!s->Stop.load()) s->Post(SocketThread::Event_IoError, 0);
      return;
    }
    Thread::SleepMilliseconds(kIdleSleepMilliseconds);
  }
  if (s->Stop.load()) return;
  s->Connected.store(true);
  s->Post(SocketThread::Event_Connect, 0);
  connection.SetBlocking(false);

  while (!s->Stop.load()) {
    bool moved = false;
    bool alive = SendPending(s, &connection, &moved);
    uint32_t count = 0;
    if (alive) alive = ReceiveWaiting(s, &connection, &count);
    bool full;
    {
      Lock::Locker hold(&s->ReceiveLock);
      s->Compact();
      // Bytes that wait unread were announced when they came.
      if (count) s->PostArrival(count);
      full = s->Unread() >= SocketThread::kReceiveLimit;
    }
    if (!alive) {
      // The connection is over: the script hears "close" once; no silent reconnect follows.
      s->Stop.store(true);
      s->Connected.store(false);
      s->Post(SocketThread::Event_Close, 0);
      break;
    }
    // Idle: wait for the peer at most as long as the script may wait for its bytes to go out,
    // but wake as soon as the peer sends (a fixed sleep would cap the rate at a buffer per pause).
    if (full) {
      Thread::SleepMilliseconds(kIdleSleepMilliseconds);
    } else if (!moved && count == 0) {
      connection.WaitReadable(int32_t(kIdleSleepMilliseconds));
    }
  }
  s->Connected.store(false);
  connection.Close();
}

int32_t WorkerMain(Thread*, void* userData) {
  auto* session = static_cast<SocketSession*>(userData);
  pthread_setname_np(pthread_self(), SocketThread::kWorkerName);
  const int32_t result = SocketThread::Run(session);
  if (session) session->Release();
  return result;
}

template <typename T>
T InOrder(T value, bool bigEndian) {
  if (bigEndian == (std::endian::native == std::endian::big)) return value;
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  std::reverse(bytes, bytes + sizeof(T));
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

}  // namespace

int32_t SocketThread::Run(SocketSession* session) {
  if (!session) return 1;
  RunConnection(session);
  return 0;
}

SocketThread::SocketThread(bool flag, SocketEventSink* owner) : owner_(owner), flag_(flag) {}

SocketThread::~SocketThread() {
  StopWorker();
  SetKeepAlive(nullptr);
}

void SocketThread::SetKeepAlive(RefCountBase* anchor) {
  if (anchor) anchor->AddRef();
  if (keepAlive_) keepAlive_->Release();
  keepAlive_ = anchor;
}

void SocketThread::StopWorker() {
  connectHeard_ = false;
  if (session_) {
    session_->Stop.store(true);
    session_->Connected.store(false);
  }
  if (worker_) {
    // The worker polls its stop flag every few milliseconds; one that does not end in time keeps
    // its own reference to the session and finishes alone.
    worker_->Wait(int32_t(kStopWaitMilliseconds));
    worker_->Release();
    worker_ = nullptr;
  }
  if (session_) session_->Release();
  session_ = nullptr;
}

bool SocketThread::Start(const char* host, uint32_t port) {
  StopWorker();
  port_ = port;
  session_ = new SocketSession(flag_, host, port, timeout_);
  if (!session_) return false;
  worker_ = new Thread(WorkerMain, session_, Thread::kDefaultStackSize);
  if (!worker_) return false;
  session_->AddRef();
  if (!worker_->Start()) {
    session_->Release();
    worker_->Release();
    worker_ = nullptr;
    return false;
  }
  return true;
}

void SocketThread::Stop() {
  StopWorker();
  SetKeepAlive(nullptr);
}

bool SocketThread::IsRunning() const { return worker_ && !worker_->IsReady(); }

bool SocketThread::IsConnected() const { return connectHeard_ && session_ && session_->Connected.load() && IsRunning(); }

uint32_t SocketThread::GetBytesAvailable() const {
  if (!session_) return 0;
  Lock::Locker hold(&session_->ReceiveLock);
  return session_->Unread();
}

uint32_t SocketThread::GetBytesPending() const {
  if (!session_) return 0;
  Lock::Locker hold(&session_->SendLock);
  return uint32_t(session_->ToSend.GetSize());
}

void SocketThread::CompactReceived() {
  if (!session_) return;
  Lock::Locker hold(&session_->ReceiveLock);
  session_->Compact();
}

void SocketThread::DispatchEvents() {
  if (!session_) return;
  ArrayBuf<SocketEvent> events;
  {
    Lock::Locker hold(&session_->EventLock);
    const size_t n = session_->Events.GetSize();
    // A worker that has ended and told everything no longer keeps its owner.
    if (n == 0 && keepAlive_ && !IsRunning()) SetKeepAlive(nullptr);
    if (n == 0 || !events.Resize(n)) return;
    std::memcpy(events.GetData(), session_->Events.GetData(), n * sizeof(SocketEvent));
    session_->Events.Clear();
  }
  // The owner may close or restart the socket from a handler: the copy stays valid, and the
  // owner is read again for every event.
  AddRef();
  for (size_t i = 0; i < events.GetSize() && owner_; ++i) {
    switch (events[i].Kind) {
      case Event_Close: owner_->OnSocketClose(); break;
      case Event_Connect:
        connectHeard_ = true;
        owner_->OnSocketConnect();
        break;
      case Event_IoError: owner_->OnSocketIoError(); break;
      case Event_SecurityError: owner_->OnSocketSecurityError(); break;
      case Event_SocketData: owner_->OnSocketData(events[i].Count); break;
      default: break;
    }
  }
  Release();
}

bool SocketThread::ReadValue(void* out, uint32_t size) {
  if (!session_) return false;
  Lock::Locker hold(&session_->ReceiveLock);
  if (session_->Unread() < size) return false;
  std::memcpy(out, session_->Received.GetData() + session_->ReadPosition, size);
  session_->ReadPosition += size;
  return true;
}

bool SocketThread::WriteValue(const void* value, uint32_t size) {
  if (!session_) return false;
  Lock::Locker hold(&session_->SendLock);
  const size_t at = session_->ToSend.GetSize();
  if (!session_->ToSend.Resize(at + size)) return false;
  std::memcpy(session_->ToSend.GetData() + at, value, size);
  return true;
}

bool SocketThread::ReadBoolean(bool* out) {
  uint8_t byte;
  if (!ReadValue(&byte, 1)) return false;
  *out = byte != 0;
  return true;
}

bool SocketThread::ReadInt8(int8_t* out) { return ReadValue(out, 1); }

bool SocketThread::ReadInt16(int16_t* out) {
  if (!ReadValue(out, 2)) return false;
  *out = InOrder(*out, bigEndian_);
  return true;
}

bool SocketThread::ReadInt32(uint32_t* out) {
  if (!ReadValue(out, 4)) return false;
  *out = InOrder(*out, bigEndian_);
  return true;
}

bool SocketThread::ReadFloat(float* out) {
  if (!ReadValue(out, 4)) return false;
  *out = InOrder(*out, bigEndian_);
  return true;
}

bool SocketThread::ReadDouble(double* out) {
  if (!ReadValue(out, 8)) return false;
  *out = InOrder(*out, bigEndian_);
  return true;
}

bool SocketThread::ReadBytes(ArrayBuf<uint8_t>* target, uint32_t count) {
  if (!session_ || !target) return false;
  Lock::Locker hold(&session_->ReceiveLock);
  const uint32_t unread = session_->Unread();
  if (count == 0) count = unread;
  if (count == 0 || unread < count) return false;
  const size_t at = target->GetSize();
  if (!target->Resize(at + count)) return false;
  std::memcpy(target->GetData() + at, session_->Received.GetData() + session_->ReadPosition, count);
  session_->ReadPosition += count;
  return true;
}

bool SocketThread::WriteBoolean(bool value) {
  const uint8_t byte = value ? 1 : 0;
  return WriteValue(&byte, 1);
}

bool SocketThread::WriteInt8(int32_t value) {
  const uint8_t byte = uint8_t(value);
  return WriteValue(&byte, 1);
}

bool SocketThread::WriteInt16(int32_t value) {
  const uint16_t v = InOrder(uint16_t(value), bigEndian_);
  return WriteValue(&v, 2);
}

bool SocketThread::WriteInt32(int32_t value) {
  const uint32_t v = InOrder(uint32_t(value), bigEndian_);
  return WriteValue(&v, 4);
}

bool SocketThread::WriteFloat(float value) {
  const float v = InOrder(value, bigEndian_);
  return WriteValue(&v, 4);
}

bool SocketThread::WriteDouble(double value) {
  const double v = InOrder(value, bigEndian_);
  return WriteValue(&v, 8);
}

bool SocketThread::WriteBytes(const uint8_t* data, uint32_t length) {
  if (length == 0) return session_ != nullptr;
  if (!data) return false;
  return WriteValue(data, length);
}

void SocketThreadList::StopAll() {
  for (size_t i = 0; i < threads_.GetSize(); ++i) threads_[i]->Stop();
}

SocketThreadList::~SocketThreadList() {
  for (size_t i = 0; i < threads_.GetSize(); ++i) threads_[i]->Release();
}

SocketThread* SocketThreadList::Create(bool flag, SocketEventSink* owner) {
  auto* thread = new SocketThread(flag, owner);
  if (!thread) return nullptr;
  if (!threads_.PushBack(thread)) {
    thread->Release();
    return nullptr;
  }
  thread->AddRef();
  return thread;
}

void SocketThreadList::Process() {
  // Handlers may make new sockets, which land at the end: they wait for the next update.
  const size_t listed = threads_.GetSize();
  size_t kept = 0;
  for (size_t i = 0; i < listed; ++i) {
    SocketThread* thread = threads_[i];
    if (thread->GetRefCount() == 1) {
      thread->Release();
      continue;
    }
    thread->DispatchEvents();
    threads_[kept++] = thread;
  }
  for (size_t i = listed; i < threads_.GetSize(); ++i) threads_[kept++] = threads_[i];
  threads_.Truncate(kept);
}

}  // namespace Calyxa::Orl::AS3
