#pragma once
// Vertex layouts and CPU vertex blocks: what the GPU buffers of lines and meshes are made from.
#include <cstdint>
#include <map>
#include <utility>

#include "sdk/foundation/znx_array.h"

enum VertexSemantic : int32_t {
  kSemanticPosition = 1,
  kSemanticColor = 2,
  kSemanticNormal = 3,
  kSemanticTexCoord = 4,
  kSemanticTangent = 5,
  kSemanticBinormal = 6,
  kSemanticBlendIndices = 7,
  kSemanticBlendWeights = 8,
};

struct VertexElement {
  int32_t semantic = 0;
  int32_t set = 0;
  int32_t layout = 0;
};

// Size of a layout code in 4-byte units: 1, 4, 7 → 1; 2, 5, 8 → 2; 3, 6, 9 → 3; else 0.
int32_t VertexLayoutSize(int32_t layout);

class VertexFormat {
 public:
  struct Entry {
    VertexElement element;
    int32_t offset = 0;  // 4-byte units
  };

  // Appends the element; a (semantic, set) pair seen before counts in the stride but keeps
  // its first offset.
  void AddElement(const VertexElement& element);
  int32_t GetStride() const { return mStride; }
  const Entry* FindElement(int32_t semantic, int32_t set) const;
  int32_t GetElementCount() const { return mElements.GetCount(); }
  const VertexElement& GetElement(int32_t index) const { return mElements[index]; }

 private:
  ZnxArray<VertexElement> mElements;
  std::map<std::pair<int32_t, int32_t>, Entry> mMap;
  int32_t mStride = 0;
};

// The standard formats, built once by the viewer core's constructor.
extern VertexFormat LineVertexFormat;
extern VertexFormat MeshVertexFormat;
extern VertexFormat SkinnedMeshVertexFormat;
extern VertexFormat TangentMeshVertexFormat;
extern VertexFormat SkinnedTangentMeshVertexFormat;
void BuildStandardVertexFormats();

class VertexData {
 public:
  // Copies the given vertices and indices, or zero-fills them when none are given. Nothing is
  // allocated for a format without elements or a zero vertex count.
  VertexData(const VertexFormat& format, const void* vertices, uint32_t vertexCount,
             const int32_t* indices, uint32_t indexCount);
  VertexData(const VertexData& other, bool skipIndices);
  // Takes over blocks from ZnxMalloc: vertexCount vertices of the format and, when indices is
  // not null, indexCount indices; the block frees them.
  struct TakeOver {};
  VertexData(TakeOver, const VertexFormat& format, float* vertices, uint32_t vertexCount, int32_t* indices,
             uint32_t indexCount);
  virtual ~VertexData();
  VertexData& operator=(const VertexData&) = delete;

  const VertexFormat& GetFormat() const { return mFormat; }
  uint32_t GetVertexCount() const { return mVertexCount; }
  uint32_t GetIndexCount() const { return mIndexCount; }
  uint32_t GetStrideBytes() const { return mStride * 4; }
  uint64_t GetVertexBytes() const { return uint64_t{mVertexCount} * mStride * 4; }
  uint64_t GetIndexBytes() const { return uint64_t{mIndexCount} * 4; }
  // Null past the end.
  float* GetVertex(uint32_t index);
  // The vertex address plus the element's offset; the vertex address when the pair is absent.
  float* GetElement(uint32_t index, int32_t semantic, int32_t set);
  const float* GetVertexData() const { return mVertices; }
  const int32_t* GetIndexData() const { return mIndices; }

 private:
  VertexFormat mFormat;
  uint32_t mStride = 0;
  float* mVertices = nullptr;
  uint32_t mVertexCount = 0;
  int32_t* mIndices = nullptr;
  uint32_t mIndexCount = 0;
};
