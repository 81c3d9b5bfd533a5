// Polygon primitives: "triangles", "polylist" and "polygons" become the polygons of one mesh,
// as they are (not triangulated), with per-polygon-vertex normals, tangents, binormals,
// colours and UV sets and a material index per primitive.

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include <libxml/tree.h>

#include "sdk/formats/collada/znx_collada_element.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_source.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"

using namespace ZnxColladaUtils;

namespace {

// One input of a primitive: the tuple slot it reads, and the element and value range it fills.
// What a layer element collects over the primitives: its polygon-vertex indices, and where in
// its direct values each source it was filled from begins.
struct ElementFill {
  // One entry per polygon vertex of the mesh, built up across all primitives. mSources maps each
  // source element to the base and count of its values in the element's direct array.
  std::vector<int32_t> mIndices;
  std::map<_xmlNode*, std::pair<int32_t, int32_t>> mSources;
};

struct InputBinding {
  int32_t mOffset = 0;
  // Left null, with mIndices, for an input read into no element: an unknown semantic, a set out of
  // range, an element already bound, or a source with no values. AddCorner then ignores its slot.
  ZnxLayerElement* mElement = nullptr;
  // The element's indices, found once per primitive rather than once per corner.
  std::vector<int32_t>* mIndices = nullptr;
  // A corner's index i for this input is checked as 0 <= i < mCount and stored as mBase + i. With
  // base 8 and count 4, index 3 becomes 11 and index 4 fails.
  int32_t mBase = 0;
  int32_t mCount = 0;
};

class PrimitiveReader {
 public:
  // mId is the id of the mesh element's parent and is used in messages. mVertexCount bounds the
  // VERTEX indices and is taken once, from the control points already on the mesh.
  PrimitiveReader(ZnxColladaReader& reader, _xmlNode* meshElement, ZnxMesh* mesh)
      : mReader(reader), mMeshElement(meshElement), mMesh(mesh),
        mId(GetAttribute(meshElement ? meshElement->parent : nullptr, "id")),
        mVertexCount(mesh->GetControlPointsCount()) {}

  bool Read(_xmlNode* primitive, int32_t material);
  // Writes the collected indices into the elements, each covering every polygon vertex.
  void Finish();

 private:
  bool BindInputs(_xmlNode* primitive);
  bool BindInput(_xmlNode* input, int32_t offset);
  ZnxLayerElement* ElementFor(int32_t kind, int32_t set);
  bool AddCorner(const std::vector<int32_t>& tuple);
  // Reads the integers of the element as tuples, handing each whole tuple to `take` until it
  // answers false; false then.
  template <typename Take>
  bool ForEachTuple(_xmlNode* p, Take take);
  bool OutOfRange(int32_t index, int32_t count);

  ZnxColladaReader& mReader;
  _xmlNode* mMeshElement;
  ZnxMesh* mMesh;
  ZnxString mId;
  int32_t mVertexCount;
  const char* mPrimitiveName = "";
  // Kept across primitives, so one element collects the indices of all of them.
  std::map<ZnxLayerElement*, ElementFill> mFills;
  std::vector<InputBinding> mBindings;
  // The largest input offset plus one, reset for each primitive.
  int32_t mTupleLength = 1;
  int32_t mVertexOffset = 0;
};

// Logs and answers false, so callers can return its result directly.
bool PrimitiveReader::OutOfRange(int32_t index, int32_t count) {
  mReader.LogError((ZnxString("The index ") + FormatInt(index) + " in <" + mPrimitiveName +
                    "> of mesh " + Quote(mId.CStr()) + " is outside the " + FormatInt(count) +
                    " values it refers to: the mesh is not imported.")
                       .CStr());
  return false;
}

// Creates layers up to the set's index first, so set 2 on a one-layer mesh adds layers 1 and 2.
// UVs are looked up as the diffuse UV set, and a missing element is created.
ZnxLayerElement* PrimitiveReader::ElementFor(int32_t kind, int32_t set) {
  while (mMesh->GetLayerCount() <= set) {
    if (mMesh->CreateLayer() < 0) return nullptr;
  }
  ZnxLayer* layer = mMesh->GetLayer(set);
  if (!layer) return nullptr;
  const bool uv = kind == ZnxLayerElement::eUV;
  ZnxLayerElement* element =
      uv ? layer->GetUVs(ZnxLayerElement::eTextureDiffuse) : layer->GetLayerElementOfType(kind);
  return element ? element : layer->CreateLayerElementOfType(kind);
}

bool PrimitiveReader::BindInput(_xmlNode* input, int32_t offset) {
  const ZnxString semantic = GetAttribute(input, "semantic");
  const ZnxString sourceId = GetSourceId(input);
  _xmlNode* source = FindChildElementByAttribute(mMeshElement, "id", sourceId.CStr());
  if (!source) {
    mReader.LogError((ZnxString("source ") + Quote(sourceId.CStr()) +
                      " not found as <source> for <input>")
                         .CStr());
    return false;
  }
  InputBinding binding;
  binding.mOffset = offset;
  int32_t set = 0;
  // ParseInt zeroes set first, so a missing or unreadable set attribute gives set 0.
  ParseInt(GetAttribute(input, "set").CStr(), set);
  const auto [kind, components] = SemanticToLayerElement(semantic.CStr());
  // An unknown semantic still records its offset but no element, so its tuple slot is read and
  // ignored.
  if (kind == 0) {
    mBindings.push_back(binding);
    return true;
  }
  // An out-of-range set is logged, and only this input is dropped.
  if (set < 0 || set > ZnxColladaReader::kMaxInputSet) {
    mReader.LogError((ZnxString("The set ") + FormatInt(set) + " of the " + semantic +
                      " input of mesh " + Quote(mId.CStr()) + " is out of range: it is not read.")
                         .CStr());
    mBindings.push_back(binding);
    return true;
  }
  ZnxLayerElement* element = ElementFor(kind, set);
  // One element takes one input of a primitive: a second would put two indices on a corner.
  for (const InputBinding& other : mBindings) {
    if (element && other.mElement == element) element = nullptr;
  }
  if (!element) {
    mBindings.push_back(binding);
    return true;
  }
  ElementFill& fill = mFills[element];
  const auto known = fill.mSources.find(source);
  if (known != fill.mSources.end()) {
    binding.mBase = known->second.first;
    binding.mCount = known->second.second;
  } else {
    // Another source for the same element adds its values after those already there, so the
    // indices of earlier primitives keep pointing at their own.
    const int32_t before = element->GetDirectArray() ? element->GetDirectArray()->GetCount() : 0;
    // The flag is true when another source has already filled this element. A negative result
    // means the source gave no values.
    const int32_t base = FillLayerElement(element, kind, source, components, !fill.mSources.empty());
    if (base < 0) {
      mReader.LogError((ZnxString("The source ") + Quote(sourceId.CStr()) + " of the " + semantic +
                        " input of mesh " + Quote(mId.CStr()) + " holds no values to read.")
                           .CStr());
      // For an element no source has filled yet, the direct array is cut back to its size before
      // the call. The input is then bound to nothing.
      if (fill.mSources.empty() && element->GetDirectArray()) element->GetDirectArray()->SetCount(before);
      mBindings.push_back(InputBinding{offset});
      return true;
    }
    binding.mBase = base;
    // The count is the number of values this source appended after base.
    binding.mCount = element->GetDirectArray() ? element->GetDirectArray()->GetCount() - base : 0;
    fill.mSources[source] = {binding.mBase, binding.mCount};
  }
  binding.mElement = element;
  binding.mIndices = &fill.mIndices;
  // An element that a primitive before this one did not fill starts at this one's first vertex.
  fill.mIndices.resize(size_t(mMesh->GetPolygonVertexCount()), 0);
  mBindings.push_back(binding);
  return true;
}

bool PrimitiveReader::BindInputs(_xmlNode* primitive) {
  // Bindings and tuple length are reset for each primitive, while mFills carries over.
  mBindings.clear();
  mTupleLength = 1;
  bool hasVertex = false;
  std::vector<_xmlNode*> inputs;
  CollectChildElements(primitive, "input", inputs);
  for (_xmlNode* input : inputs) {
    int32_t offset = 0;
    ParseInt(GetAttribute(input, "offset").CStr(), offset);
    // A bad offset fails the whole mesh, unlike a bad set.
    if (offset < 0 || offset > ZnxColladaReader::kMaxInputOffset) {
      mReader.LogError((ZnxString("The offset ") + FormatInt(offset) + " of an input of mesh " +
                        Quote(mId.CStr()) + " is out of range: the mesh is not imported.")
                           .CStr());
      return false;
    }
    // Offsets 0, 1 and 1 give tuples of two integers.
    mTupleLength = std::max(mTupleLength, offset + 1);
    if (GetAttribute(input, "semantic") == "VERTEX") {
      mVertexOffset = offset;
      hasVertex = true;
    } else if (!BindInput(input, offset)) {
      return false;
    }
  }
  // The sort is stable, so inputs sharing an offset keep document order, and AddCorner pushes
  // their indices in that order.
  std::stable_sort(mBindings.begin(), mBindings.end(),
                   [](const InputBinding& a, const InputBinding& b) { return a.mOffset < b.mOffset; });
  if (!hasVertex) {
    mReader.LogError((ZnxString("No vertices defined in mesh ") + mId).CStr());
    return false;
  }
  return true;
}

// Each index is checked before use, and an out-of-range one fails the mesh. The corner's element
// indices are pushed before the polygon vertex is added, which keeps each bound list at one entry
// per polygon vertex.
bool PrimitiveReader::AddCorner(const std::vector<int32_t>& tuple) {
  const int32_t vertex = tuple[size_t(mVertexOffset)];
  if (vertex < 0 || vertex >= mVertexCount) return OutOfRange(vertex, mVertexCount);
  for (const InputBinding& binding : mBindings) {
    if (!binding.mIndices) continue;
    const int32_t index = tuple[size_t(binding.mOffset)];
    if (index < 0 || index >= binding.mCount) return OutOfRange(index, binding.mCount);
    binding.mIndices->push_back(binding.mBase + index);
  }
  mMesh->AddPolygon(vertex);
  return true;
}

template <typename Take>
bool PrimitiveReader::ForEachTuple(_xmlNode* p, Take take) {
  ZnxColladaText text(p);
  const char* cursor = text.GetText();
  // One tuple buffer is reused for each p element. Integers that do not complete a tuple are
  // dropped, e.g. 7 integers with tuple length 3 give two tuples.
  std::vector<int32_t> tuple(size_t(mTupleLength), 0);
  size_t position = 0;
  int32_t value = 0;
  // Parsing stops at the first text that is not an integer.
  while (cursor && ParseInt(cursor, value, &cursor)) {
    tuple[position] = value;
    if (++position == tuple.size()) {
      position = 0;
      if (!take(tuple)) return false;
    }
  }
  return true;
}

bool PrimitiveReader::Read(_xmlNode* primitive, int32_t material) {
  mPrimitiveName = NameOf(primitive);
  if (!BindInputs(primitive)) return false;
  std::vector<_xmlNode*> ps;
  CollectChildElements(primitive, "p", ps);
  bool ok = true;
  // Every three tuples close a triangle. A trailing one or two corners close a smaller polygon, so
  // seven tuples give two triangles and a one-corner polygon.
  if (IsNamed(primitive, "triangles")) {
    for (_xmlNode* p : ps) {
      int32_t corner = 0;
      ok = ForEachTuple(p, [&](const std::vector<int32_t>& tuple) {
        if (corner == 0) mMesh->BeginPolygon(material, -1, -1, false);
        if (!AddCorner(tuple)) return false;
        if (++corner == 3) {
          mMesh->EndPolygon();
          corner = 0;
        }
        return true;
      });
      if (!ok) return false;
      if (corner != 0) mMesh->EndPolygon();
    }
  } else if (IsNamed(primitive, "polylist")) {
    // The vcount integers are read until the first non-integer.
    std::vector<int32_t> counts;
    ZnxColladaText vcount(FindChildElement(primitive, "vcount"));
    const char* cursor = vcount.GetText();
    int32_t count = 0;
    while (cursor && ParseInt(cursor, count, &cursor)) counts.push_back(count);
    for (_xmlNode* p : ps) {
      size_t polygon = 0;
      int32_t taken = 0;
      ok = ForEachTuple(p, [&](const std::vector<int32_t>& tuple) {
        // Counts of zero or less make polygons without corners.
        while (polygon < counts.size() && taken == 0 && counts[polygon] <= 0) {
          mMesh->BeginPolygon(material, -1, -1, false);
          mMesh->EndPolygon();
          ++polygon;
        }
        // Tuples beyond the counts are ignored.
        if (polygon >= counts.size()) return true;
        if (taken == 0) mMesh->BeginPolygon(material, -1, -1, false);
        if (!AddCorner(tuple)) return false;
        if (++taken == counts[polygon]) {
          mMesh->EndPolygon();
          taken = 0;
          ++polygon;
        }
        return true;
      });
      if (!ok) return false;
      // The counts left over when the values run out still make (empty) polygons.
      if (taken != 0) {
        mMesh->EndPolygon();
        ++polygon;
      }
      for (; polygon < counts.size(); ++polygon) {
        mMesh->BeginPolygon(material, -1, -1, false);
        mMesh->EndPolygon();
      }
    }
  } else {
    // A polygons primitive makes one polygon from the tuples of each p element.
    for (_xmlNode* p : ps) {
      mMesh->BeginPolygon(material, -1, -1, false);
      ok = ForEachTuple(p, [&](const std::vector<int32_t>& tuple) { return AddCorner(tuple); });
      mMesh->EndPolygon();
      if (!ok) return false;
    }
  }
  return true;
}

void PrimitiveReader::Finish() {
  const size_t total = size_t(mMesh->GetPolygonVertexCount());
  for (auto& [element, fill] : mFills) {
    ZnxLayerElementArray* direct = element->GetDirectArray();
    // An element with no values, whose list is shorter than the mesh's polygon vertices, gets one
    // value, so the zero indices padded below point at something.
    if (fill.mIndices.size() < total && direct && direct->GetCount() == 0) {
      // Corners of primitives without this input point at one default value.
      direct->SetCount(1);
    }
    fill.mIndices.resize(total, 0);
    ZnxLayerElementArrayTemplate<int32_t>* indices = element->GetIndexArray();
    if (!indices) continue;
    indices->SetCount(int32_t(total));
    // SetCount may not reach total, so the copy runs only when total is positive and the array
    // holds exactly that many slots.
    if (total == 0 || indices->GetCount() != int32_t(total)) continue;
    // The write lock is released right after the copy.
    int32_t* data = indices->GetLocked(ZnxLayerElementArray::eWriteLock);
    if (!data) continue;
    std::memcpy(data, fill.mIndices.data(), total * sizeof(int32_t));
    indices->Release(&data);
  }
}

}  // namespace

// Reads every primitive of the mesh element into mesh in document order, then writes the collected
// indices. Returns false when the count attributes sum to zero or when any primitive fails; in
// that case Finish is not run.
bool ZnxColladaReader::ReadPrimitives(_xmlNode* meshElement, ZnxMesh* mesh,
                                      const std::vector<ZnxString>& symbols) {
  if (!mesh) return false;
  std::vector<_xmlNode*> primitives;
  CollectChildElementsInSet(meshElement, {"polygons", "polylist", "triangles"}, primitives);
  if (primitives.empty()) return true;
  int64_t total = 0;
  for (_xmlNode* primitive : primitives) {
    int32_t count = 0;
    ParseInt(GetAttribute(primitive, "count").CStr(), count);
    // Negative counts add nothing, and a sum of zero fails even when the p elements hold data.
    total += std::max(count, 0);
  }
  if (total == 0) return false;

  // Materials are set up only when symbols is not empty. With one primitive or one symbol they are
  // all-same with index 0; otherwise each polygon carries the material index given to
  // BeginPolygon.
  bool allSame = false;
  if (!symbols.empty()) {
    ZnxLayer* layer = mesh->GetLayer(0);
    if (!layer) layer = mesh->GetLayer(mesh->CreateLayer());
    ZnxLayerElement* materials = layer ? layer->GetMaterials() : nullptr;
    if (!materials && layer) materials = layer->CreateLayerElementOfType(ZnxLayerElement::eMaterial);
    if (materials) {
      materials->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
      allSame = primitives.size() == 1 || symbols.size() == 1;
      materials->SetMappingMode(allSame ? ZnxLayerElement::eAllSame : ZnxLayerElement::eByPolygon);
      if (allSame) {
        materials->GetIndexArray()->Clear();
        materials->GetIndexArray()->Add(0);
      }
    }
  }

  PrimitiveReader reader(*this, meshElement, mesh);
  for (_xmlNode* primitive : primitives) {
    int32_t material = -1;
    // With fewer than two symbols every primitive is passed -1, and a symbol not found in the list
    // also gives -1.
    if (symbols.size() >= 2) {
      const ZnxString symbol = GetAttribute(primitive, "material");
      const auto found = std::find(symbols.begin(), symbols.end(), symbol);
      if (found != symbols.end()) material = int32_t(found - symbols.begin());
    }
    // For one primitive with several symbols, its found index goes into the all-same slot: with
    // symbols a and b and material b, the slot stores 1.
    if (allSame && primitives.size() == 1 && material >= 0) {
      if (ZnxLayerElement* materials = mesh->GetLayer(0)->GetMaterials()) {
        materials->GetIndexArray()->SetAt(0, material);
      }
    }
    if (!reader.Read(primitive, material)) return false;
  }
  reader.Finish();
  return true;
}
