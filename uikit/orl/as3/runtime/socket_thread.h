#pragma once
// A script socket's worker: one kit thread per connection connects to the script's host and
// port, moves bytes between the TCP connection and two buffers in passes of at most 512 bytes,
// and queues connection events that the movie thread hands to the socket's owner once per movie
// update. The script side never blocks and never touches the connection; the worker never
// touches script objects.
//
// Each connection's state lives in a counted session that the worker holds too, so a worker
// that does not end in time after a stop request (it never waits long: the connect is bounded
// and the loop polls) can finish on its own without touching a newer connection's buffers.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa {

class Thread;

namespace Orl::AS3 {

// The socket object's native part: what the movie thread tells it about the connection.
class SocketEventSink {
 public:
  virtual void OnSocketClose() = 0;
  virtual void OnSocketConnect() = 0;
  // Bytes read from the peer in the worker's pass (0 when only unread bytes were waiting).
  virtual void OnSocketData(uint32_t count) = 0;
  // The connection could not be made: refused or not made within the time-out.
  virtual void OnSocketIoError() = 0;
  // The host does not allow the peer: no connection was tried.
  virtual void OnSocketSecurityError() = 0;

 protected:
  ~SocketEventSink() = default;
};

class SocketSession;

class SocketThread : public RefCountBase {
 public:
  enum EventKind : int32_t {
    Event_Close = 0,
    Event_Connect = 1,
    Event_IoError = 2,
    Event_SocketData = 3,
    Event_SecurityError = 4,
  };

  // A worker that does not end within this after a stop request is left to end by itself.
  static constexpr uint32_t kStopWaitMilliseconds = 2000;
  // Unread received bytes beyond which the worker stops reading until the script catches up:
  // the peer is then held back by the connection's own flow control and nothing is lost.
  static constexpr uint32_t kReceiveLimit = 16u << 20;
  // The name of the worker as debuggers and ps show it (the system keeps 15 characters).
  static constexpr const char* kWorkerName = "Calyxa AS3 Sock";

  // flag: passed on to the kit socket (it holds one start of the network layer when set).
  SocketThread(bool flag, SocketEventSink* owner);

  // (Re)connects: a running worker is stopped first, the buffers start empty. True when the
  // worker started.
  bool Start(const char* host, uint32_t port);
  // Asks the worker to end, waits for it (bounded) and drops the buffers.
  void Stop();
  // The worker's body: runs the session's connection until it ends or is asked to stop; 1 when
  // there is no session, else 0.
  static int32_t Run(SocketSession* session);
  // The owner is going: no more events reach it.
  void DetachOwner() { owner_ = nullptr; }
  // Holds a reference to the anchor (null drops it) while the connection runs: a script object
  // that nothing else holds must still hear its socket's events. Dropped when the worker has
  // ended and its last event was handed over, on Stop, and with the worker.
  void SetKeepAlive(RefCountBase* anchor);

  // The worker runs: connecting, connected, or not yet done after the connection ended.
  bool IsRunning() const;
  // The connection exists as the movie has heard it: from the "connect" handed to the owner until
  // the connection ended or was stopped. The worker's own view would make a script's read right
  // after connect() depend on how fast the peer answered.
  bool IsConnected() const;
  uint32_t GetBytesAvailable() const;
  uint32_t GetBytesPending() const;
  uint32_t GetTimeout() const { return timeout_; }
  void SetTimeout(uint32_t milliseconds) { timeout_ = milliseconds; }
  uint32_t GetPort() const { return port_; }
  // Multi-byte values are read and written in this order; the script socket's default is
  // big-endian (its `endian` property sets it).
  void SetBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }
  bool IsBigEndian() const { return bigEndian_; }

  // Movie side: the queued events go to the owner, in order.
  void DispatchEvents();

  // Each reader needs the value's whole size unread; otherwise it reads nothing and gives false.
  bool ReadBoolean(bool* out);
  bool ReadInt8(int8_t* out);
  bool ReadInt16(int16_t* out);
  bool ReadInt32(uint32_t* out);
  bool ReadFloat(float* out);
  bool ReadDouble(double* out);
  // Appends `count` bytes (every unread byte when 0) to the target. All or nothing: false, with
  // the target as it was, when fewer are unread or the target cannot grow.
  bool ReadBytes(ArrayBuf<uint8_t>* target, uint32_t count);

  // Writers append to the send buffer; false when there is no connection or memory ran out.
  bool WriteBoolean(bool value);
  bool WriteInt8(int32_t value);
  bool WriteInt16(int32_t value);
  bool WriteInt32(int32_t value);
  bool WriteFloat(float value);
  bool WriteDouble(double value);
  bool WriteBytes(const uint8_t* data, uint32_t length);

  // Tests: the worker thread of the current connection (null when none).
  Thread* GetWorker() const { return worker_; }
  // Tests: compacts the receive buffer as the worker does after each pass.
  void CompactReceived();

 protected:
  ~SocketThread() override;

 private:
  bool ReadValue(void* out, uint32_t size);
  bool WriteValue(const void* value, uint32_t size);
  void StopWorker();

  SocketEventSink* owner_;
  RefCountBase* keepAlive_ = nullptr;
  SocketSession* session_ = nullptr;
  Thread* worker_ = nullptr;
  uint32_t port_ = 0;
  uint32_t timeout_ = 20000;
  bool flag_;
  bool bigEndian_ = true;
  bool connectHeard_ = false;
};

// The movie root's socket workers. The list holds a reference to each; a worker whose socket
// object let go of it is dropped (and stopped) at the next update.
class SocketThreadList {
 public:
  SocketThreadList() = default;
  SocketThreadList(const SocketThreadList&) = delete;
  SocketThreadList& operator=(const SocketThreadList&) = delete;
  ~SocketThreadList();

  // A new worker for the owner, listed; the caller gets a reference of its own. Null when memory
  // ran out.
  SocketThread* Create(bool flag, SocketEventSink* owner);
  // Once per movie update, on the movie thread.
  void Process();
  // Stops every worker and drops what they keep alive: the movie's machine is about to go.
  void StopAll();
  size_t GetCount() const { return threads_.GetSize(); }

 private:
  ArrayBuf<SocketThread*> threads_;
};

}  // namespace Orl::AS3
}  // namespace Calyxa
