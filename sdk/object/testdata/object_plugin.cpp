// A plug-in library for the object tests. Its registration creates two plug-ins: "Steady",
// which always initialises, and "Fickle", which does as the loading program says. Every step
// is reported to the loading program with the library's file name, so that a test can follow
// the order of registration, initialisation, events, unregistration and unloading.
//
// Built without VISTREL_PLUGIN_ENTRIES it exports no entry point at all.

#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/testdata/plugin_test_event.h"
#include "sdk/object/znx_plugin.h"

// Provided by the loading test program.
extern "C" void VistrelPluginTestLog(const char* step, const char* library);
extern "C" int VistrelPluginTestRefusals();

namespace {

const char* LibraryName() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&LibraryName), &info) || !info.dli_fname) return "?";
  const char* slash = std::strrchr(info.dli_fname, '/');
  return slash ? slash + 1 : info.dli_fname;
}

__attribute__((destructor)) void Unloaded() { VistrelPluginTestLog("unload", LibraryName()); }

#ifdef VISTREL_PLUGIN_ENTRIES

void OnTestEvent(const PluginTestEvent*, void* name) {
  VistrelPluginTestLog(static_cast<const char*>(name), LibraryName());
}

class TestPlugin : public ZnxPlugin {
 public:
  TestPlugin(const char* name, int refusedFrom, ZnxModuleHandle module)
      : ZnxPlugin(ZnxPluginDefinition{name, "1.0"}, module), mName(name), mRefusedFrom(refusedFrom) {}
  bool OnInitialize() override {
    VistrelPluginTestLog(mName, LibraryName());
    if (VistrelPluginTestRefusals() >= mRefusedFrom) return false;
    GetData().mEmitter->AddHandler(ZnxNew<ZnxFunctionEventHandler<PluginTestEvent>>(
        OnTestEvent, const_cast<char*>(mName)));
    return true;
  }
  bool OnTerminate() override {
    VistrelPluginTestLog("terminate", LibraryName());
    return true;
  }
  void PluginReserved() override {}

 private:
  const char* mName;
  int mRefusedFrom;
};

std::vector<TestPlugin*> gPlugins;

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void ZNXPluginRegistration(ZnxPluginContainer* container,
                                                                   ZnxModuleHandle module) {
  VistrelPluginTestLog("register", LibraryName());
  // Refusals 2: both refuse; 1: Fickle refuses; 0: none.
  gPlugins.push_back(new TestPlugin("Steady", 2, module));
  gPlugins.push_back(new TestPlugin("Fickle", 1, module));
  for (TestPlugin* plugin : gPlugins) container->RegisterPlugin(plugin);
}

__attribute__((visibility("default"))) void ZNXPluginUnregistration(ZnxPluginContainer*,
                                                                     ZnxModuleHandle) {
  VistrelPluginTestLog("unregister", LibraryName());
  for (TestPlugin* plugin : gPlugins) delete plugin;
  gPlugins.clear();
}
}

#else

}  // namespace

#endif
