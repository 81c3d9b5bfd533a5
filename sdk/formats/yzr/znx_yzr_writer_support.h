#pragma once
// What the YZR writer's conversions share: read access to layer-element arrays that checks
// every index, values looked up by an element's mapping and reference modes, and the mesh a
// conversion reads with the materials that go with it.

#include <cstdint>
#include <vector>

#include "sdk/formats/yzr/toolkit/yzr_mesh.h"
#include "sdk/formats/yzr/znx_yzr_writer.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/scene/znx_layer_element.h"

class ZnxSurfaceMaterial;

// A layer-element array read in place; an index outside it reads as nothing.
template <typename T>
class YzrWriterArray {
 public:
  explicit YzrWriterArray(ZnxLayerElementArrayTemplate<T>* array) : mArray(array) {
    if (!mArray) return;
    mData = mArray->GetLocked(ZnxLayerElementArray::eReadLock);
    mCount = mData ? mArray->GetCount() : 0;
  }
  ~YzrWriterArray() {
    if (mData) mArray->Release(&mData);
  }
  YzrWriterArray(const YzrWriterArray&) = delete;
  YzrWriterArray& operator=(const YzrWriterArray&) = delete;

  int32_t Count() const { return mCount; }
  const T* At(int64_t index) const { return index >= 0 && index < mCount ? mData + index : nullptr; }

 private:
  ZnxLayerElementArrayTemplate<T>* mArray;
  T* mData = nullptr;
  int32_t mCount = 0;
};

// The values of an element by control point, polygon vertex, polygon or for all, through its
// index array when it has one in use.
template <typename T>
class YzrWriterValues {
 public:
  template <typename Element>
  explicit YzrWriterValues(Element* element)
      : mMapping(element ? element->GetMappingMode() : -1),
        mIndexed(element && element->GetReferenceMode() != ZnxLayerElement::eDirect),
        mDirect(element ? &element->GetDirectArray() : nullptr),
        mIndices(element && mIndexed ? &element->GetIndexArray() : nullptr) {}

  bool Exists() const { return mMapping >= 0; }
  int32_t Mapping() const { return mMapping; }
  const T* At(int32_t controlPoint, int64_t polygonVertex, int32_t polygon) const {
    int64_t i = -1;
    switch (mMapping) {
      case ZnxLayerElement::eByVertice: i = controlPoint; break;
      case ZnxLayerElement::eByPolygonVertex: i = polygonVertex; break;
      case ZnxLayerElement::eByPolygon: i = polygon; break;
      case ZnxLayerElement::eAllSame: i = 0; break;
      default: return nullptr;
    }
    if (mIndexed) {
      const int32_t* index = mIndices.At(i);
      if (!index) return nullptr;
      i = *index;
    }
    return mDirect.At(i);
  }

 private:
  int32_t mMapping;
  bool mIndexed;
  YzrWriterArray<T> mDirect;
  YzrWriterArray<int32_t> mIndices;
};

// The mesh a conversion reads (the node's own, a copy with textures in its layers, or a
// tessellation) and the materials its polygons' indices refer to.
struct ZnxYzrWriter::MeshView {
  ZnxNode* node = nullptr;
  ZnxMesh* mesh = nullptr;
  std::vector<ZnxSurfaceMaterial*> materials;
  // The stand-in material of a textured mesh without any: every polygon uses it.
  bool defaultMaterial = false;
};

// The records one mesh node gives: more than one when the mesh holds more points or triangles
// than a record's 16-bit counts.
class ZnxYzrWriter::MeshRecords {
 public:
  MeshRecords() = default;
  ~MeshRecords() {
    for (YzrMesh*& mesh : mPieces) YzrReleaseMesh(&mesh);
  }
  MeshRecords(const MeshRecords&) = delete;
  MeshRecords& operator=(const MeshRecords&) = delete;
  std::vector<YzrMesh*> mPieces;
};
