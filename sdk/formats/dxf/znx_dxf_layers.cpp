/*
 * Hashes and compares layer names with ASCII letters folded to lower case, so the name tables
 * treat "Walls" and "WALLS" as one key. Layer geometries are made on first request with the
 * table's weld setting. Get keeps the last layer it returned to skip the hash lookup for runs of
 * one layer, and Sorted lists the layers by name without regard to case.
 */
#include "sdk/formats/dxf/znx_dxf_layers.h"

#include <algorithm>

#include "sdk/foundation/znx_string.h"

namespace {

// Only A to Z fold; every other byte, those above 127 included, compares as it stands.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

size_t ZnxDxfNameHash::operator()(std::string_view name) const {
  // FNV-1a over the folded bytes.
  uint64_t h = 1469598103934665603ULL;
  for (char c : name) {
    h ^= uint8_t(Fold(c));
    h *= 1099511628211ULL;
  }
  return size_t(h);
}

// Agrees with the hash: names equal here fold to the same bytes and so hash alike.
bool ZnxDxfNameEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

bool ZnxDxfLayerColours::Find(std::string_view name, int32_t& colour) const {
  const auto found = mColours.find(name);
  if (found == mColours.end()) return false;
  colour = found->second;
  return true;
}

ZnxDxfGeometry& ZnxDxfLayerGeometries::Get(std::string_view layer) {
  // The shortcut also compares without regard to case, so another spelling of the last layer gets
  // that layer's geometry.
  if (mLast && ZnxDxfNameEqual()(mLastName, layer)) return *mLast;
  auto found = mLayers.find(layer);
  if (found == mLayers.end()) {
    found = mLayers.emplace(std::string(layer), std::make_unique<ZnxDxfGeometry>(mWeld)).first;
  }
  // Keys of an unordered map stay where they are while the map grows.
  mLastName = found->first;
  mLast = found->second.get();
  return *mLast;
}

std::vector<std::pair<const std::string*, ZnxDxfGeometry*>> ZnxDxfLayerGeometries::Sorted() const {
  std::vector<std::pair<const std::string*, ZnxDxfGeometry*>> sorted;
  sorted.reserve(mLayers.size());
  for (const auto& [name, geometry] : mLayers) sorted.emplace_back(&name, geometry.get());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return ZnxStricmp(a.first->c_str(), b.first->c_str()) < 0;
  });
  return sorted;
}
