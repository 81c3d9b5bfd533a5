/*
 * Implements the kit's IPv4 socket object over BSD sockets, together with the factory that makes
 * and destroys it. Each object holds a connection descriptor and a listening one, and for a
 * non-listening datagram socket these are the same descriptor. Close and CloseListening forget the
 * shared copy before closing, so it is closed once. Outgoing connect and sendto check address and
 * port against the process-wide allow-list, while accept and recvfrom check only the sender's
 * address. System errors are kept as raw errno in lastError_ and are mapped onto the kit's codes
 * only when read.
 */
#include "uikit/kernel/socket_impl.h"

#include "uikit/kernel/lock.h"
#include "uikit/kernel/memory_heap.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace Calyxa {

namespace {

// Guards gSocketStartupCount, which Startup, Cleanup and GetStartupCount share across every socket
// object.
Lock gSocketStartupLock;
int gSocketStartupCount = 0;

// An allowed peer as the host gave it: the address in host order, and a port where 0 matches any
// port.
struct SocketAllowedPeer {
  uint32_t address;
  uint16_t port;
};
std::mutex gSocketPeersMutex;
// The allow-list is read under gSocketPeersMutex by every check. Duplicates are kept, and each
// check is a linear scan.
std::vector<SocketAllowedPeer> gSocketPeers;

// Any errno without a case is returned unchanged, so callers can also see raw system values. The
// EWOULDBLOCK label is compiled only where it differs from EAGAIN, because duplicate case labels
// would not compile.
int SocketErrorFromErrno(int e) {
  switch (e) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return SocketError_WouldBlock;
    case EINPROGRESS: return SocketError_InProgress;
    case EACCES: return SocketError_Access;
    case ECONNRESET: return SocketError_ConnectionReset;
    case ETIMEDOUT: return SocketError_TimedOut;
    case ECONNREFUSED: return SocketError_ConnectionRefused;
    default: return e;
  }
}

// Always leaves the handle at -1, so a second call on the same handle closes nothing.
void SocketCloseHandle(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Copies with truncation: a long name must not overrun the caller's buffer.
void SocketCopyName(char* to, size_t size, const char* from) {
  // snprintf always terminates within size: a buffer of 4 gets the first 3 characters and a zero.
  if (!to || size == 0) return;
  std::snprintf(to, size, "%s", from);
}

SocketImplFactory gDefaultSocketFactory;

}  // namespace

// Only the family is set here; the port and address stay zero until one of the SetAddress calls.
SocketImpl::SocketImpl() { address_.sin_family = AF_INET; }

// CloseListening runs before Close. When both roles share one descriptor, it clears connection_
// first, so Close finds -1 and nothing is closed twice.
SocketImpl::~SocketImpl() {
  names_.Clear();
  CloseListening();
  Close();
}

// A noexcept allocation function that returns null makes the new-expression yield null without
// running the constructor, so CreateSocket returns null when there is no global heap.
void* SocketImpl::operator new(size_t size) noexcept { return GlobalHeap ? GlobalHeap->Alloc(size) : nullptr; }

void SocketImpl::operator delete(void* ptr) noexcept {
  if (ptr) GlobalHeap->Free(ptr);
}

// Only the descriptor of the requested role is replaced. On failure the old one is kept, and errno
// is saved for GetLastError.
bool SocketImpl::CreateStreamSocket(bool listening) {
  const int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd < 0) {
    lastError_ = errno;
    return false;
  }
  if (listening) {
    CloseListening();
    listening_ = fd;
  } else {
    // If the old connection descriptor was shared with the listening role, Close also forgets
    // listening_.
    Close();
    connection_ = fd;
  }
  return true;
}

// The new descriptor always takes the connection role. A listening datagram socket leaves
// listening_ holding whatever it held before.
bool SocketImpl::CreateDatagramSocket(bool listening) {
  const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd < 0) {
    lastError_ = errno;
    return false;
  }
  Close();
  connection_ = fd;
  // A datagram socket that is not listening serves in both roles through one handle, which
  // is closed once.
  if (!listening) {
    // After Close above, a shared descriptor is already gone from listening_, so this closes only
    // a separate listening descriptor.
    SocketCloseHandle(&listening_);
    listening_ = fd;
  }
  return true;
}

bool SocketImpl::Bind() {
  // A listening stream socket has no connection socket yet: it is the one to bind.
  const int fd = connection_ >= 0 ? connection_ : listening_;
  if (fd < 0) return false;
  // Binds to address_ as last set by SetAddress, SetAddressAny or SetAddressBroadcast.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address_), sizeof(address_)) == 0) return true;
  lastError_ = errno;
  return false;
}

bool SocketImpl::Listen(int backlog) {
  if (listening_ < 0) return false;
  if (listen(listening_, backlog) == 0) return true;
  lastError_ = errno;
  return false;
}

// address_ holds network order, and the allow-list holds host order.
bool SocketImpl::PeerAllowed() const {
  return SocketImplFactory::IsPeerAllowed(ntohl(address_.sin_addr.s_addr), ntohs(address_.sin_port));
}

bool SocketImpl::Connect() {
  if (connection_ < 0) return false;
  // The check comes before connect, so a refused peer is never contacted; the tests expect that no
  // connection even reaches the listener.
  if (!PeerAllowed()) {
    lastError_ = EACCES;
    return false;
  }
  if (connect(connection_, reinterpret_cast<const sockaddr*>(&address_), sizeof(address_)) == 0) return true;
  lastError_ = errno;
  return false;
}

bool SocketImpl::ConnectWithin(int32_t milliseconds) {
  if (connection_ < 0) return false;
  if (!PeerAllowed()) {
    lastError_ = EACCES;
    return false;
  }
  const int flags = fcntl(connection_, F_GETFL, 0);
  // If the flags cannot be read or set, this falls back to a blocking Connect, which repeats the
  // allow-list check.
  if (flags < 0 || fcntl(connection_, F_SETFL, flags | O_NONBLOCK) != 0) return Connect();
  int result = connect(connection_, reinterpret_cast<const sockaddr*>(&address_), sizeof(address_));
  int error = result == 0 ? 0 : errno;
  // Only a connect still in progress waits. An immediate success or any other error goes straight
  // to restoring the flags.
  if (error == EINPROGRESS) {
    pollfd wait{connection_, POLLOUT, 0};
    // A negative time-out becomes 0, so poll returns at once instead of waiting without limit.
    const int ready = poll(&wait, 1, milliseconds < 0 ? 0 : milliseconds);
    if (ready == 1) {
      socklen_t length = sizeof(error);
      // Once the socket is writable, SO_ERROR holds the connect's result, with 0 for success.
      if (getsockopt(connection_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    } else {
      // ready is 0 when the time ran out and -1 when poll itself failed.
      error = ready == 0 ? ETIMEDOUT : errno;
    }
  }
  // The original flags are restored on every path past this point, whether the connect succeeded
  // or not.
  fcntl(connection_, F_SETFL, flags);
  if (error == 0) return true;
  lastError_ = error;
  return false;
}

bool SocketImpl::WaitReadable(int32_t milliseconds) {
  if (connection_ < 0) return false;
  pollfd wait{connection_, POLLIN, 0};
  // A negative wait becomes 0, as in ConnectWithin. Readiness includes end of stream and errors.
  return poll(&wait, 1, milliseconds < 0 ? 0 : milliseconds) == 1;
}

bool SocketImpl::Accept(int timeoutSeconds) {
  if (listening_ < 0) return false;
  if (timeoutSeconds >= 0) {
    // fd_set cannot hold a descriptor at or above FD_SETSIZE, so a timed accept refuses rather
    // than write past the set.
    if (listening_ >= FD_SETSIZE) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(listening_, &readable);
    // With timeoutSeconds 0, select checks once and returns at once, which is why Accept(0) fails
    // fast when nothing is pending.
    timeval tv{timeoutSeconds, 0};
    if (select(listening_ + 1, &readable, nullptr, nullptr, &tv) <= 0) return false;
  }
  sockaddr_in peer{};
  socklen_t len = sizeof(peer);
  const int fd = accept(listening_, reinterpret_cast<sockaddr*>(&peer), &len);
  if (fd < 0) {
    lastError_ = errno;
    return false;
  }
  // Incoming peers pass the host's allow-list as outgoing ones do.
  if (!SocketImplFactory::IsPeerAddressAllowed(ntohl(peer.sin_addr.s_addr))) {
    // The refused descriptor is closed at once. address_ and any existing connection are left
    // untouched.
    close(fd);
    lastError_ = EACCES;
    return false;
  }
  // address_ becomes the peer's address so GetPeerInfo reports it. Close then replaces any
  // previous connection.
  address_ = peer;
  Close();
  connection_ = fd;
  return true;
}

int SocketImpl::Send(const void* bytes, int count) {
  if (connection_ < 0 || count < 0) return -1;
  const ssize_t n = send(connection_, bytes, size_t(count), MSG_NOSIGNAL);
  if (n >= 0) return int(n);
  lastError_ = errno;
  // Would-block is reported as 0 bytes, while lastError_ keeps the raw errno so GetLastError still
  // gives SocketError_WouldBlock.
  return SocketErrorFromErrno(errno) == SocketError_WouldBlock ? 0 : -1;
}

int SocketImpl::Receive(void* buffer, int size) {
  if (connection_ < 0 || size < 0) return -1;
  const ssize_t n = recv(connection_, buffer, size_t(size), 0);
  if (n < 0) lastError_ = errno;
  // Unlike Send, recv's result passes through as is: 0 at end of stream and -1 for every error,
  // would-block included.
  return int(n);
}

int SocketImpl::SendTo(const void* bytes, int count) {
  if (connection_ < 0 || count < 0) return -1;
  // Datagrams are checked against both address and port, as Connect is.
  if (!PeerAllowed()) {
    lastError_ = EACCES;
    return -1;
  }
  const ssize_t n = sendto(connection_, bytes, size_t(count), MSG_NOSIGNAL,
                           reinterpret_cast<const sockaddr*>(&address_), sizeof(address_));
  if (n < 0) lastError_ = errno;
  return int(n);
}

int SocketImpl::ReceiveFrom(void* buffer, int size) {
  if (connection_ < 0 || size < 0) return -1;
  sockaddr_in sender{};
  socklen_t len = sizeof(sender);
  const ssize_t n = recvfrom(connection_, buffer, size_t(size), 0, reinterpret_cast<sockaddr*>(&sender), &len);
  // The bytes are already in buffer when the sender is refused below. The -1 result tells the
  // caller not to use them.
  if (n < 0) {
    lastError_ = errno;
    return -1;
  }
  // A datagram from a sender off the allow-list is dropped unread, and the address stays the
  // last allowed one, so a reply cannot be steered to it either.
  if (!SocketImplFactory::IsPeerAddressAllowed(ntohl(sender.sin_addr.s_addr))) {
    lastError_ = EACCES;
    return -1;
  }
  address_ = sender;
  return int(n);
}

void SocketImpl::SetAddressAny(uint16_t port) {
  // The whole address is reset, so an earlier address does not survive a new port.
  address_ = sockaddr_in{};
  address_.sin_family = AF_INET;
  address_.sin_port = htons(port);
  address_.sin_addr.s_addr = htonl(INADDR_ANY);
}

void SocketImpl::SetAddressBroadcast(uint16_t port) {
  SetAddressAny(port);
  address_.sin_addr.s_addr = htonl(INADDR_BROADCAST);
}

int SocketImpl::SetAddress(uint16_t port, const char* dotted) {
  SetAddressAny(port);
  if (!dotted) return 0;
  // On a null or unparsed text, the address stays INADDR_ANY with the new port and the result is
  // 0. For example, "1.2.3" gives 0.
  return inet_pton(AF_INET, dotted, &address_.sin_addr) == 1 ? 1 : 0;
}

void SocketImpl::SetBlocking(bool blocking) {
  if (connection_ < 0) return;
  const int flags = fcntl(connection_, F_GETFL, 0);
  if (flags < 0) return;
  fcntl(connection_, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

int SocketImpl::SetBroadcast(bool on) {
  if (connection_ < 0) return -1;
  const int value = on ? 1 : 0;
  // The result is setsockopt's: 0 on success and -1 on failure.
  return setsockopt(connection_, SOL_SOCKET, SO_BROADCAST, &value, sizeof(value));
}

uint32_t SocketImpl::GetPeerInfo(uint16_t* port, uint32_t* address, char* name, size_t nameSize) {
  const uint32_t peer = ntohl(address_.sin_addr.s_addr);
  if (port) *port = ntohs(address_.sin_port);
  if (address) *address = peer;
  if (name && nameSize) {
    // Names are cached per address, so the port does not matter for the cache.
    if (const String* cached = names_.Get(peer)) {
      SocketCopyName(name, nameSize, cached->ToCStr());
    } else {
      char host[NI_MAXHOST];
      char service[32];
      ++nameLookups_;
      if (getnameinfo(reinterpret_cast<const sockaddr*>(&address_), sizeof(address_), host, sizeof(host), service,
                      sizeof(service), NI_NOFQDN) != 0) {
        // A failed lookup is cached as an empty name, so that address is never looked up again.
        host[0] = '\0';
      }
      SocketCopyName(name, nameSize, host);
      names_.Set(peer, String(host));
    }
  }
  // The local host's own address, looked up once and kept, so that local peers read as
  // 127.0.0.1.
  if (!localLooked_) {
    // The flag is set before the lookup, so a failed lookup is not repeated on later calls.
    localLooked_ = true;
    char hostName[1025];
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (gethostname(hostName, sizeof(hostName)) == 0) {
      // gethostname need not terminate a name it truncates, so the last byte is forced to zero.
      hostName[sizeof(hostName) - 1] = '\0';
      if (getaddrinfo(hostName, nullptr, &hints, &found) == 0 && found) {
        // Only the first IPv4 result is kept. localAddress_ stays 0 when nothing is found, and 0
        // turns the replacement below off.
        localAddress_ = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
        freeaddrinfo(found);
      }
    }
  }
  // Only *address is replaced, so the return value still carries the real peer address.
  if (address && localAddress_ && peer == localAddress_) *address = 0x7F000001;
  return peer;
}

bool SocketImpl::Close() {
  // A descriptor shared with the listening role is forgotten there too, so CloseListening will not
  // close it again.
  if (connection_ == listening_) listening_ = -1;
  SocketCloseHandle(&connection_);
  return true;
}

bool SocketImpl::CloseListening() {
  if (listening_ == connection_) connection_ = -1;
  SocketCloseHandle(&listening_);
  return true;
}

// BSD sockets need no start-up; the count is kept so the kit's pairing stays as it is.
bool SocketImpl::Startup() {
  Lock::Locker hold(&gSocketStartupLock);
  ++gSocketStartupCount;
  return true;
}

void SocketImpl::Cleanup() {
  Lock::Locker hold(&gSocketStartupLock);
  // Cleanup never goes below zero, so an extra Cleanup is harmless.
  if (gSocketStartupCount > 0) --gSocketStartupCount;
}

int SocketImpl::GetStartupCount() {
  Lock::Locker hold(&gSocketStartupLock);
  return gSocketStartupCount;
}

// lastError_ stores raw errno or EACCES, and the mapping happens here on every read.
int SocketImpl::GetLastError() { return SocketErrorFromErrno(lastError_); }

// Null when the global heap is missing, through SocketImpl's operator new.
SocketImpl* SocketImplFactory::CreateSocket() { return new SocketImpl(); }

// Deleting null is a no-op, and operator delete also checks for null.
void SocketImplFactory::DestroySocket(SocketImpl* socket) { delete socket; }

bool SocketImplFactory::AllowPeer(uint32_t address, uint16_t port) {
  std::lock_guard<std::mutex> hold(gSocketPeersMutex);
  // Duplicates are appended, and the call always reports success.
  gSocketPeers.push_back({address, port});
  return true;
}

void SocketImplFactory::ClearAllowedPeers() {
  std::lock_guard<std::mutex> hold(gSocketPeersMutex);
  gSocketPeers.clear();
}

bool SocketImplFactory::IsPeerAllowed(uint32_t address, uint16_t port) {
  std::lock_guard<std::mutex> hold(gSocketPeersMutex);
  for (const SocketAllowedPeer& p : gSocketPeers) {
    // A stored port of 0 matches every port of that address.
    if (p.address == address && (p.port == 0 || p.port == port)) return true;
  }
  return false;
}

bool SocketImplFactory::IsPeerAddressAllowed(uint32_t address) {
  std::lock_guard<std::mutex> hold(gSocketPeersMutex);
  for (const SocketAllowedPeer& p : gSocketPeers) {
    // The port is ignored here, so any entry for the address admits it.
    if (p.address == address) return true;
  }
  return false;
}

SocketImplFactory* GetDefaultSocketFactory() { return &gDefaultSocketFactory; }

}  // namespace Calyxa
