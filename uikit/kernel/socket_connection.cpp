/*
 * Wraps one socket from the factory: Connect creates a stream socket, sets the address and
 * connects, with or without a time bound, logging the outcome. Shutdown closes the socket and any
 * listening one; Close also gives back the network start this connection holds and returns the
 * socket to the factory.
 */
#include "uikit/kernel/socket_connection.h"

#include "uikit/kernel/lock.h"
#include "uikit/kernel/socket_impl.h"
#include "uikit/kernel/string_buffer.h"

#include <cstdio>

namespace Calyxa {

namespace {

// Formats one int into at most 95 characters; without a log nothing is written.
void AppendLog(StringBuffer* log, const char* format, int value) {
  if (!log) return;
  char text[96];
  std::snprintf(text, sizeof(text), format, value);
  log->AppendText(text);
}

}  // namespace

SocketConnection::SocketConnection(SocketImplFactory* factory, bool startNetwork) : factory_(factory) {
  socket_ = factory_ ? factory_->CreateSocket() : nullptr;
  if (startNetwork && socket_) networkStarted_ = socket_->Startup();
}

SocketConnection::~SocketConnection() { Close(); }

void SocketConnection::ReleaseNetwork() {
  Lock::Locker hold(lock_);
  // Only a start this connection took is given back, and only once.
  if (networkStarted_ && socket_) socket_->Cleanup();
  networkStarted_ = false;
}

bool SocketConnection::Connect(const char* host, uint32_t port, StringBuffer* log, int32_t waitMilliseconds) {
  // Cleared first so every failed attempt reports not connected.
  connected_ = false;
  if (!socket_) return false;
  bool created;
  {
    Lock::Locker hold(lock_);
    created = socket_->CreateStreamSocket(false);
  }
  if (!created) {
    AppendLog(log, "Could not create socket. Error %d", socket_->GetLastError());
    // A socket that cannot be created gives back the network start at once.
    ReleaseNetwork();
    return false;
  }
  // A port beyond 16 bits or a host that is no dotted address leaves the address unset: the
  // connect then fails like any other.
  if (port > 0xFFFF || !host || socket_->SetAddress(uint16_t(port), host) != 1) socket_->SetAddress(0, "0.0.0.0");
  // A negative wait uses the plain connect with the system's own timeout.
  if (waitMilliseconds >= 0 ? socket_->ConnectWithin(waitMilliseconds) : socket_->Connect()) {
    connected_ = true;
    AppendLog(log, "Socket connection established on port %d\n", int(port));
    return true;
  }
  AppendLog(log, "Could not connect to server. Error %d\n", socket_->GetLastError());
  // A failed connect closes the socket but keeps the network start until Close.
  Shutdown();
  return false;
}

void SocketConnection::Shutdown() {
  connected_ = false;
  if (!socket_) return;
  Lock::Locker hold(lock_);
  if (socket_->IsValid()) socket_->Close();
  if (socket_->IsListening()) socket_->CloseListening();
}

void SocketConnection::Close() {
  Shutdown();
  ReleaseNetwork();
  // A non-null socket came from the factory, so factory_ is set here.
  if (socket_) factory_->DestroySocket(socket_);
  socket_ = nullptr;
}

void SocketConnection::SetBlocking(bool blocking) {
  if (socket_) socket_->SetBlocking(blocking);
}

int SocketConnection::Send(const void* data, int size) { return socket_ ? socket_->Send(data, size) : -1; }

int SocketConnection::Receive(void* buffer, int size) {
  if (!socket_) return 0;
  const int n = socket_->Receive(buffer, size);
  // Errors and an empty socket both give 0; Read is the one that tells them apart.
  return n > 0 ? n : 0;
}

int SocketConnection::Read(void* buffer, int size) {
  // No socket gives -1; a size of zero or less gives 0 without reading.
  if (!socket_ || size <= 0) return socket_ ? 0 : -1;
  const int n = socket_->Receive(buffer, size);
  if (n > 0) return n;
  // Only would-block counts as nothing yet; a zero read (peer closed) or any other error gives -1.
  if (n < 0 && socket_->GetLastError() == SocketError_WouldBlock) return 0;
  return -1;
}

bool SocketConnection::WaitReadable(int32_t milliseconds) {
  return socket_ && socket_->WaitReadable(milliseconds);
}

int SocketConnection::GetLastError() { return socket_ ? socket_->GetLastError() : 0; }

// Alive while a zero-byte send does not fail.
bool SocketConnection::IsAlive() { return socket_ && socket_->Send("", 0) >= 0; }

}  // namespace Calyxa
