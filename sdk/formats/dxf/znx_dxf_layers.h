#pragma once
// Name-keyed tables of the DXF reader, by layer name without regard to ASCII case: the layer
// colours of the LAYER table and, when reading by layer, each layer's geometry. Lookups take
// the pair's text as it stands, without a copy.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sdk/formats/dxf/znx_dxf_geometry.h"

struct ZnxDxfNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const;
};

struct ZnxDxfNameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

template <typename Value>
using ZnxDxfNameTable = std::unordered_map<std::string, Value, ZnxDxfNameHash, ZnxDxfNameEqual>;

// Layer name to colour number; of duplicate names the first entry answers.
class ZnxDxfLayerColours {
 public:
  void Add(std::string_view name, int32_t colour) { mColours.emplace(std::string(name), colour); }
  bool Find(std::string_view name, int32_t& colour) const;
  void Clear() { mColours.clear(); }

 private:
  ZnxDxfNameTable<int32_t> mColours;
};

// Each layer's geometry, made on first use; the spelling first met names the layer.
class ZnxDxfLayerGeometries {
 public:
  explicit ZnxDxfLayerGeometries(bool weld) : mWeld(weld) {}
  ZnxDxfGeometry& Get(std::string_view layer);
  // The layers sorted by name without regard to case, as the nodes are made.
  std::vector<std::pair<const std::string*, ZnxDxfGeometry*>> Sorted() const;

 private:
  bool mWeld;
  ZnxDxfNameTable<std::unique_ptr<ZnxDxfGeometry>> mLayers;
  // The last layer asked for: consecutive entities mostly share one.
  std::string_view mLastName;
  ZnxDxfGeometry* mLast = nullptr;
};
