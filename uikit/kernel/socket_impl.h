#pragma once
// The kit's one socket object (IPv4, BSD sockets), created by the process-wide socket factory.
// The ActionScript socket class drives one per connection from a worker thread. Sends never
// raise SIGPIPE, the destructor closes what the object still holds, and outgoing connections
// and datagrams go only to peers the host has allowed: a movie's script cannot reach an
// arbitrary machine or port.

#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

namespace Calyxa {

// Error codes as the kit's callers know them (GetLastError maps the system's onto these).
enum SocketErrorCode : int {
  SocketError_WouldBlock = 10035,
  SocketError_InProgress = 10036,
  SocketError_Access = 10013,
  SocketError_ConnectionReset = 10054,
  SocketError_TimedOut = 10060,
  SocketError_ConnectionRefused = 10061,
};

class SocketImpl {
 public:
  SocketImpl();
  virtual ~SocketImpl();
  SocketImpl(const SocketImpl&) = delete;
  SocketImpl& operator=(const SocketImpl&) = delete;

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* ptr) noexcept;

  virtual bool CreateStreamSocket(bool listening);
  virtual bool CreateDatagramSocket(bool listening);
  virtual bool Bind();
  virtual bool Listen(int backlog);
  // False, with GetLastError giving SocketError_Access, for a peer the host has not allowed.
  virtual bool Connect();
  // Connect that gives up after `milliseconds` (SocketError_TimedOut) instead of waiting for the
  // system's own time-out, so a caller that must stay stoppable never sits in a connect for long.
  // The socket's blocking mode is as before afterwards.
  virtual bool ConnectWithin(int32_t milliseconds);
  // Waits up to `milliseconds` for the connection to have bytes to read (or to be closed by the
  // peer, or to fail); true when it has.
  virtual bool WaitReadable(int32_t milliseconds);
  // timeoutSeconds < 0 waits inside accept; otherwise false when nothing is pending in time.
  virtual bool Accept(int timeoutSeconds);
  virtual bool IsSecure() { return false; }
  // Bytes sent; 0 when a non-blocking socket's buffer is full; -1 on error or without a socket.
  virtual int Send(const void* bytes, int count);
  virtual int Receive(void* buffer, int size);
  virtual int SendTo(const void* bytes, int count);
  virtual int ReceiveFrom(void* buffer, int size);
  virtual void SetAddressAny(uint16_t port);
  virtual void SetAddressBroadcast(uint16_t port);
  // 1 when the text is a dotted IPv4 address, else 0.
  virtual int SetAddress(uint16_t port, const char* dotted);
  virtual void SetBlocking(bool blocking);
  virtual int SetBroadcast(bool on);
  // Port and IPv4 address of the socket address in host order. With a name buffer, the peer's
  // host name (cached per address, truncated to the buffer). A peer at the local host's own
  // address is reported as 127.0.0.1; the result is the address before that replacement.
  virtual uint32_t GetPeerInfo(uint16_t* port, uint32_t* address, char* name, size_t nameSize);
  virtual bool Close();
  virtual bool Startup();
  virtual void Cleanup();
  virtual int GetLastError();
  virtual bool IsValid() { return connection_ >= 0; }
  virtual bool IsListening() { return listening_ >= 0; }
  virtual bool CloseListening();
  virtual bool IsSecureListening() { return false; }

  // Host names looked up so far (each address once), for tests.
  size_t GetNameLookups() const { return nameLookups_; }
  // The process-wide start-up count.
  static int GetStartupCount();

 private:
  bool PeerAllowed() const;

  sockaddr_in address_{};
  int connection_ = -1;
  int listening_ = -1;
  HashTable<uint32_t, String, IntHash4> names_;
  uint32_t localAddress_ = 0;
  bool localLooked_ = false;
  int lastError_ = 0;
  size_t nameLookups_ = 0;
};

class SocketImplFactory {
 public:
  virtual ~SocketImplFactory() = default;
  // A new socket object on the global heap, or null.
  virtual SocketImpl* CreateSocket();
  virtual void DestroySocket(SocketImpl* socket);

  // Peers that connections and datagrams may go to: an IPv4 address in host order and a port
  // (0 = any). None is allowed until the host says so.
  static bool AllowPeer(uint32_t address, uint16_t port);
  static void ClearAllowedPeers();
  static bool IsPeerAllowed(uint32_t address, uint16_t port);
  // Incoming peers speak from ports of their own choosing: for them the address decides.
  static bool IsPeerAddressAllowed(uint32_t address);
};

SocketImplFactory* GetDefaultSocketFactory();

}  // namespace Calyxa
