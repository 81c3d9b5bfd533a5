/*
 * Keeps a process-wide map from file name to an untyped texture pointer, created on first use.
 * Lookups match names byte for byte, so names that differ only in case are separate entries.
 */
#include "viewer/texture_cache.h"

#include <map>
#include <string>

#include "sdk/foundation/znx_string.h"

namespace {

// Byte-wise order, as the names are compared.
std::map<std::string, void*>& Entries() {
  static std::map<std::string, void*> entries;
  return entries;
}

}  // namespace

void* TextureCache::Find(const ZnxString& fileName) {
  auto it = Entries().find(fileName.Buffer());
  return it == Entries().end() ? nullptr : it->second;
}

void TextureCache::Add(const ZnxString& fileName, void* texture) {
  Entries().emplace(fileName.Buffer(), texture);
}

void TextureCache::Clear() { Entries().clear(); }

int TextureCache::Count() { return static_cast<int>(Entries().size()); }
