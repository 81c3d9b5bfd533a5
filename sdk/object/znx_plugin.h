#pragma once
// Plug-ins: objects that a plug-in library creates and registers with a container from its
// "ZNXPluginRegistration" entry point. The container initialises them after the load and
// terminates them before the library goes; the library's "ZNXPluginUnregistration" entry point
// deletes them. Native readers and writers call the read and write hooks around every file.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_emitter.h"

class ZnxManager;
class ZnxObject;
class ZnxPlugin;
class ZnxPluginContainer;

// The handle of a loaded library, as the platform's loader gives it.
using ZnxModuleHandle = void*;

// The signature of both library entry points.
using ZnxPluginEntryPoint = void (*)(ZnxPluginContainer* container, ZnxModuleHandle module);

inline constexpr const char* kZnxPluginRegistrationEntry = "ZNXPluginRegistration";
inline constexpr const char* kZnxPluginUnregistrationEntry = "ZNXPluginUnregistration";

// A plug-in is looked up by its name and version.
struct ZnxPluginDefinition {
  ZnxString mName;
  ZnxString mVersion;
};

struct ZnxPluginData {
  // Where the plug-in registers its event handlers: by default its container's own emitter.
  ZnxEmitter* mEmitter = nullptr;
  ZnxManager* mManager = nullptr;
  ZnxPluginContainer* mContainer = nullptr;
};

// A link of a container's plug-in list. The head of a list has no owner.
struct ZnxPluginListNode {
  ZnxPluginListNode* mNext = nullptr;
  ZnxPluginListNode* mPrevious = nullptr;
  ZnxPlugin* mOwner = nullptr;
};

class ZnxPlugin {
 public:
  ZnxPlugin(const ZnxPluginDefinition& definition, ZnxModuleHandle module);
  ZnxPlugin(const ZnxPlugin&) = delete;
  ZnxPlugin& operator=(const ZnxPlugin&) = delete;

  // Already initialised: the stored result, nothing else. Otherwise keeps the data, makes the
  // "PluginSettings" object and returns what OnInitialize says; a plug-in that refused stays
  // uninitialised and may be asked again.
  bool Initialize(const ZnxPluginData& data);
  // False when not initialised; else OnTerminate's answer, after which the plug-in is
  // uninitialised and its settings object gone.
  bool Terminate();
  bool IsInitialized() const { return mInitialized != 0; }

  const ZnxPluginDefinition& GetDefinition() const { return mDefinition; }
  ZnxModuleHandle GetModuleHandle() const { return mModule; }
  const ZnxPluginData& GetData() const { return mData; }
  // Null while the plug-in is not initialised.
  ZnxObject* GetSettings() const { return mSettings; }

  virtual bool OnInitialize() = 0;
  virtual bool OnTerminate() = 0;
  // Around the native export of a scene; parameters is the plain object the writer stores in
  // the file's "PluginParameters" block for this plug-in.
  virtual void OnWriteBegin(ZnxObject* scene);
  virtual void OnWriteParameters(ZnxObject* parameters);
  virtual void OnWriteEnd(ZnxObject* scene);
  // Around the native import; parameters is the block stored under this plug-in's name and
  // version.
  virtual void OnReadBegin(ZnxObject* scene);
  virtual void OnReadParameters(ZnxObject* parameters);
  virtual void OnReadEnd(ZnxObject* scene);
  // Every plug-in implements it; the SDK itself never calls it.
  virtual void PluginReserved() = 0;
  // Unlinks the plug-in from its container and destroys the objects it owns.
  virtual ~ZnxPlugin();

 protected:
  // Objects the plug-in owns; each is destroyed with the plug-in.
  ZnxArray<ZnxObject*> mOwnedObjects;

 private:
  friend class ZnxPluginContainer;

  // Kept so the plug-in object keeps its layout; nothing reads it.
  [[maybe_unused]] int32_t mReserved = 0;
  ZnxPluginListNode mNode;
  int32_t mInitialized = 0;
  ZnxPluginData mData;
  ZnxPluginDefinition mDefinition;
  ZnxModuleHandle mModule = nullptr;
  ZnxObject* mSettings = nullptr;
};

class ZnxPluginContainer {
 public:
  enum LoadStatus : int32_t {
    eAllInitialized = 0,
    eNoPlugin = 1,
    eAllFailed = 2,
    eSomeFailed = 3,
  };

  ZnxPluginContainer();
  ZnxPluginContainer(const ZnxPluginContainer&) = delete;
  ZnxPluginContainer& operator=(const ZnxPluginContainer&) = delete;
  // Unlinks the plug-ins (their library deletes them) and destroys the emitter's handlers.
  virtual ~ZnxPluginContainer();

  virtual bool Load(const ZnxPluginData& data) = 0;
  virtual void Unload(const ZnxPluginData& data) = 0;

  // Appends the plug-in to the list; a plug-in registered elsewhere moves here.
  void RegisterPlugin(ZnxPlugin* plugin);
  void UnregisterPlugin(ZnxPlugin* plugin);
  // The list head: iterate from head.mNext until the head comes back.
  const ZnxPluginListNode& GetPlugins() const { return mPlugins; }

  // Loads, then initialises every registered plug-in; the ones that refuse are unregistered
  // (not deleted). Null members of the data are completed with this container's emitter and
  // the container itself.
  int32_t LoadAndInitialize(const ZnxPluginData& data);
  // Terminates every plug-in in order, then unloads.
  const ZnxPluginListNode& TerminateAndUnload();

  int32_t GetStatus() const { return mStatus; }
  ZnxEmitter& GetEmitter() { return mEmitter; }
  const ZnxPluginData& GetData() const { return mData; }

 private:
  ZnxEmitter mEmitter;
  ZnxPluginListNode mPlugins;
  int32_t mStatus = eNoPlugin;
  ZnxPluginData mData;
};
