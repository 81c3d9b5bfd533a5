#pragma once
// The client connection a script socket's worker thread drives: it opens a TCP connection
// through a kernel socket, moves bytes both ways and closes it, writing each connection
// attempt's outcome into the caller's log. Error numbers are the kernel socket's (10061 for a
// refused connection, 10013 for a peer the host has not allowed).

#include <cstdint>

namespace Calyxa {

class Lock;
class SocketImpl;
class SocketImplFactory;
class StringBuffer;

class SocketConnection {
 public:
  // With startNetwork the connection holds one start of the network layer until Close.
  SocketConnection(SocketImplFactory* factory, bool startNetwork);
  // Closes what Close has not.
  ~SocketConnection();
  SocketConnection(const SocketConnection&) = delete;
  SocketConnection& operator=(const SocketConnection&) = delete;

  // Serialises opening and closing with the thread that owns the script socket; null: none.
  void SetLock(Lock* lock) { lock_ = lock; }

  // host: a dotted IPv4 address. The outcome goes to `log` when there is one.
  // waitMilliseconds >= 0 bounds the connect (see SocketImpl::ConnectWithin); -1 waits as the
  // system does.
  bool Connect(const char* host, uint32_t port, StringBuffer* log, int32_t waitMilliseconds = -1);
  void Shutdown();
  // Shutdown, the network layer's release when this connection took it, and the socket's end.
  void Close();
  void SetBlocking(bool blocking);
  // Bytes sent; 0 when a non-blocking send would block; -1 on error.
  int Send(const void* data, int size);
  // Bytes received; 0 on error or when nothing is there.
  int Receive(void* buffer, int size);
  // Bytes received; 0 when a non-blocking socket has nothing yet; -1 when the peer has closed
  // the connection or it failed (which Receive cannot tell from an empty socket).
  int Read(void* buffer, int size);
  // Waits up to `milliseconds` for something to read (see SocketImpl::WaitReadable).
  bool WaitReadable(int32_t milliseconds);
  // The socket's last error (SocketErrorCode), 0 without a socket.
  int GetLastError();
  bool IsAlive();
  bool IsStopRequested() const { return false; }
  bool IsConnected() const { return connected_; }
  bool HoldsNetworkStart() const { return networkStarted_; }

 private:
  void ReleaseNetwork();

  SocketImplFactory* factory_;
  SocketImpl* socket_ = nullptr;
  bool connected_ = false;
  bool networkStarted_ = false;
  Lock* lock_ = nullptr;
};

}  // namespace Calyxa
