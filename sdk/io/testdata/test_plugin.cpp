// A reader and writer plug-in library for the registry's tests. Its tables are rewritten after
// they were asked for, so a registry that kept pointers into them would see the change.

#include <cstdint>

namespace {
char gExtension[] = "tpl";
const char* gExtensions[] = {gExtension, nullptr};
const char* gDescriptions[] = {"Test plug-in (*.tpl)", nullptr};
const char* gVersions[] = {"TPL100", "TPL200", nullptr};
int gCreated = 0;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* GetInfoReader(int32_t question, int32_t) {
  switch (question) {
    case 0: return gExtensions;
    case 1: return gDescriptions;
    default: return nullptr;
  }
}

__attribute__((visibility("default"))) void* CreateReader(void*, void*, int32_t, int32_t) {
  ++gCreated;
  return nullptr;
}

__attribute__((visibility("default"))) void* GetInfoWriter(int32_t question, int32_t) {
  switch (question) {
    case 0: return gExtensions;
    case 1: return gDescriptions;
    case 2: return gVersions;
    default: return nullptr;
  }
}

__attribute__((visibility("default"))) void* CreateWriter(void*, void*, int32_t, int32_t) {
  ++gCreated;
  return nullptr;
}

// Lets the test change the library's own extension text.
__attribute__((visibility("default"))) void TestPluginScribble() { gExtension[0] = 'X'; }

__attribute__((visibility("default"))) int TestPluginCreatedCount() { return gCreated; }

// Whoever keeps the library loaded between tests (registries release theirs) puts its scribble
// and its count back with this.
__attribute__((visibility("default"))) void TestPluginReset() {
  gExtension[0] = 't';
  gCreated = 0;
}
}
