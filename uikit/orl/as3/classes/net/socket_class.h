#pragma once
// flash.net.Socket: typed values over a TCP connection that the movie runtime's socket worker
// makes, sends and receives in the background ("connect", "socketData", "close", and "ioError"
// for a connection that could not be made); flash.net.XMLSocket's members are stubs.

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/runtime/socket_thread.h"

#include <cstdint>
#include <string>

namespace Calyxa::Orl::AS3 {

class SocketInstance : public EventDispatcherInstance, public SocketEventSink {
 public:
  explicit SocketInstance(InstanceTraits* traits);
  ~SocketInstance() override;
  // (host, port; optional): with a host, connects at once.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  SocketThread* GetWorker() const { return worker_; }
  // The host and port of the last connect.
  bool Connect(const char* host, int32_t port);

  // Raises the failure of a read or write: the "ioError" event with the text, then the error.
  void Fail(const char* text, const ClassTypeRecord& errorType);

  void OnSocketClose() override;
  void OnSocketConnect() override;
  void OnSocketData(uint32_t count) override;
  void OnSocketIoError() override;
  void OnSocketSecurityError() override;

  uint32_t Flags = 3;
  std::string Host;

 private:
  void DispatchPlain(unsigned builtinType);

  SocketThread* worker_ = nullptr;
};

extern const ClassTypeRecord kSocketType;
extern const ClassInfoRecord kSocketClassInfo;
extern const ClassTypeRecord kXMLSocketType;
extern const ClassInfoRecord kXMLSocketClassInfo;

}  // namespace Calyxa::Orl::AS3
