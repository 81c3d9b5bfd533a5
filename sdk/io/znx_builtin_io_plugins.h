#pragma once
// The SDK's own readers and writers, registered into every registry at its construction, the
// native format first in each list.

#include <cstdint>

class ZnxIOPluginRegistry;

// Questions of the info callbacks beyond the registry's own.
enum : int32_t {
  eZnxPluginCompatibility = 3,  // native writers: compatibility descriptions of the versions
  eZnxPluginVersionLabels = 4,  // native writers: display labels of the versions
};

// Fills a freshly constructed registry: 15 readers and 17 writer entries.
void RegisterBuiltInIOPlugins(ZnxIOPluginRegistry* registry);

// The info callbacks of the native entries (the registry and the tests ask them directly).
void* GetInfoNativeFormatReader(int32_t question, int32_t subIndex);
void* GetInfoNativeWriterB(int32_t question, int32_t subIndex);
void* GetInfoNativeWriterA(int32_t question, int32_t subIndex);
