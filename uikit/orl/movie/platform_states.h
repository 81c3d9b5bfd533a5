#pragma once
// Optional platform services a host may install for a movie's scripts: multitouch (state 7),
// native extensions (state 8) and the instance services (states 10 and 11). Without them the
// scripts see no touch support and no extension. The movie passes a script's extension id,
// context type, function name and arguments to the handler unchanged: a handler must accept only
// the extensions and functions it knows. The viewer installs none.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/state_bag.h"

#include <cstdint>

namespace Calyxa::Orl {

namespace AS3 {
struct HostValue;
}

class MultitouchState : public State {
 public:
  MultitouchState() : State(State_Multitouch) {}
  // Whether the platform takes the input mode.
  virtual bool SetInputMode(int32_t mode) = 0;
  virtual uint32_t GetMaxTouchPoints() const = 0;
  virtual uint32_t GetSupportedGestures() const = 0;
};

class NativeExtensionHandler : public State {
 public:
  NativeExtensionHandler() : State(State_NativeExtension) {}
  virtual bool Call(const char* extensionId, const char* contextType, const char* function, uint32_t argCount,
                    const AS3::HostValue* args, AS3::HostValue* result) = 0;
  virtual String GetDirectory(const char* extensionId) = 0;
  virtual void Dispose(const char* extensionId, const char* contextType) = 0;
  virtual void CreateContext(const char* extensionId, const char* contextType) = 0;
  // An object the caller turns into a script value, or null.
  virtual void* GetData(const char* extensionId, const char* contextType) = 0;
  // A record for the script runtime (written to `outRecord`); false when there is none.
  virtual bool Lookup(int32_t value, void* object, void* outRecord) {
    return (void)value, (void)object, (void)outRecord, false;
  }
};

// A host service that script instances register with by their instance number (states 10 and
// 11 have this form).
class InstanceService : public State {
 public:
  explicit InstanceService(StateType type) : State(type) {}
  virtual void RegisterInstance(uint32_t instance) = 0;
  // The instance is gone; its number is not used again.
  virtual void UnregisterInstance(uint32_t instance) { (void)instance; }
  virtual bool IsAvailable() = 0;
  virtual bool IsActive() = 0;
  virtual bool IsInstanceActive(uint32_t instance) = 0;
  virtual void SetInstanceValue(uint32_t instance, int32_t value) = 0;
};

}  // namespace Calyxa::Orl
