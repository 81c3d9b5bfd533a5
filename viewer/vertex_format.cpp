/*
 * Describes vertices as an ordered list of elements with a running stride in 4-byte units, and
 * fills the five global formats, which stay empty until BuildStandardVertexFormats runs. Each
 * format maps (semantic, set) to the element's first offset. VertexData sizes its vertex block
 * from that stride. GetElement goes from a vertex index through GetVertex and FindElement to an
 * address inside that block.
 */
#include "viewer/vertex_format.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"

VertexFormat LineVertexFormat;
VertexFormat MeshVertexFormat;
VertexFormat SkinnedMeshVertexFormat;
VertexFormat TangentMeshVertexFormat;
VertexFormat SkinnedTangentMeshVertexFormat;

// Unknown codes give 0, so such an element takes no room in the stride.
int32_t VertexLayoutSize(int32_t layout) {
  switch (layout) {
    case 1: case 4: case 7: return 1;
    case 2: case 5: case 8: return 2;
    case 3: case 6: case 9: return 3;
    default: return 0;
  }
}

void VertexFormat::AddElement(const VertexElement& element) {
  // A negative InsertAt result leaves list, map and stride unchanged.
  if (mElements.InsertAt(mElements.GetCount(), element, true) < 0) return;
  auto key = std::make_pair(element.semantic, element.set);
  // The offset is the stride before this element: position (3) then normal gives normal offset 3.
  if (mMap.find(key) == mMap.end()) mMap[key] = Entry{element, mStride};
  // The stride grows even for a repeated pair, whose map entry stays the first.
  mStride += VertexLayoutSize(element.layout);
}

const VertexFormat::Entry* VertexFormat::FindElement(int32_t semantic, int32_t set) const {
  auto it = mMap.find(std::make_pair(semantic, set));
  // std::map nodes keep their address across later inserts.
  return it == mMap.end() ? nullptr : &it->second;
}

namespace {

// Building into a local copy makes a second call replace the target instead of appending to it.
void Build(VertexFormat& target, std::initializer_list<VertexElement> elements) {
  VertexFormat format;
  for (const VertexElement& e : elements) format.AddElement(e);
  target = format;
}

}  // namespace

void BuildStandardVertexFormats() {
  const VertexElement position{kSemanticPosition, 0, 3};
  const VertexElement normal{kSemanticNormal, 0, 3};
  const VertexElement uv0{kSemanticTexCoord, 0, 2}, uv1{kSemanticTexCoord, 1, 2},
      uv2{kSemanticTexCoord, 2, 2};
  const VertexElement tangent{kSemanticTangent, 0, 3}, binormal{kSemanticBinormal, 0, 3};
  const VertexElement indices{kSemanticBlendIndices, 0, 7}, weights{kSemanticBlendWeights, 0, 7};
  Build(LineVertexFormat, {position, {kSemanticColor, 0, 3}});
  Build(MeshVertexFormat, {position, normal, uv0, uv1, uv2});
  Build(SkinnedMeshVertexFormat, {position, normal, uv0, uv1, uv2, indices, weights});
  Build(TangentMeshVertexFormat, {position, normal, uv0, uv1, uv2, tangent, binormal});
  Build(SkinnedTangentMeshVertexFormat,
        {position, normal, uv0, uv1, uv2, tangent, binormal, indices, weights});
}

VertexData::VertexData(const VertexFormat& format, const void* vertices, uint32_t vertexCount,
                       const int32_t* indices, uint32_t indexCount)
    : mFormat(format), mStride(static_cast<uint32_t>(format.GetStride())) {
  if (format.GetElementCount() == 0 || vertexCount == 0 || mStride == 0) return;
  // Example: 100 mesh vertices take 100 * 12 * 4 = 4800 bytes.
  size_t bytes = size_t{vertexCount} * mStride * 4;
  mVertices = static_cast<float*>(ZnxMalloc(bytes));
  // On failure the counts stay 0, so the block reads as empty.
  if (!mVertices) return;
  if (vertices) std::memcpy(mVertices, vertices, bytes);
  else std::memset(mVertices, 0, bytes);
  mVertexCount = vertexCount;
  // The vertices are kept even when the index block cannot be allocated; the index count then
  // stays 0.
  if (indexCount == 0) return;
  mIndices = static_cast<int32_t*>(ZnxMalloc(size_t{indexCount} * 4));
  if (!mIndices) return;
  if (indices) std::memcpy(mIndices, indices, size_t{indexCount} * 4);
  else std::memset(mIndices, 0, size_t{indexCount} * 4);
  mIndexCount = indexCount;
}

VertexData::VertexData(TakeOver, const VertexFormat& format, float* vertices, uint32_t vertexCount,
                       int32_t* indices, uint32_t indexCount)
    : mFormat(format),
      mStride(static_cast<uint32_t>(format.GetStride())),
      mVertices(vertices),
      mVertexCount(vertices ? vertexCount : 0),
      mIndices(indices),
      mIndexCount(indices ? indexCount : 0) {}

// This is a deep copy through the copying constructor; skipIndices gives the copy no index list.
VertexData::VertexData(const VertexData& other, bool skipIndices)
    : VertexData(other.mFormat, other.mVertices, other.mVertexCount,
                 skipIndices ? nullptr : other.mIndices, skipIndices ? 0 : other.mIndexCount) {}

VertexData::~VertexData() {
  ZnxFree(mVertices);
  ZnxFree(mIndices);
}

float* VertexData::GetVertex(uint32_t index) {
  if (!mVertices || index >= mVertexCount) return nullptr;
  // Example: vertex 2 of a mesh format starts 24 floats in.
  return mVertices + size_t{index} * mStride;
}

float* VertexData::GetElement(uint32_t index, int32_t semantic, int32_t set) {
  float* vertex = GetVertex(index);
  if (!vertex) return nullptr;
  const VertexFormat::Entry* entry = mFormat.FindElement(semantic, set);
  // An absent pair looks the same as an element at offset 0.
  return entry ? vertex + entry->offset : vertex;
}
