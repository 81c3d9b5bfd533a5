/*
 * Carries a provider's mesh into the mesh cache. Begin hands the counts and bounds to the cache,
 * which sets Status and the VertexData and IndexData pointers; the write calls then fill those
 * pointers. A plain request copies staged vertices raw, or converts them at once into the
 * single-item format. A complex request converts each layer at its fill record's offsets. Writes
 * are checked against the counts the mesh records at Begin, so Begin must come first.
 */
#include "uikit/render/hal/mesh_generation_request.h"

#include "uikit/render/hal/mesh_cache.h"
#include "uikit/render/mesh/vertex_convert.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/vertex_format.h"

#include <cstring>

namespace Calyxa::Render {

// Does nothing when the request was made without a cache.
void MeshGenerationRequest::BeginHook() {
  if (Cache) Cache->OnGenerationBegin();
}

// The matrix is stored in the mesh's cache data before BeginWrite, so it is there for
// WriteVertices to apply when the data goes into an item of the mesh's own.
bool MeshRequest::Begin(uint32_t vertexCount, uint32_t indexCount, const float bounds[8], const Matrix2x4* vertexMatrix) {
  MeshCacheData& data = Mesh->GetCacheData();
  data.HasVertexMatrix = vertexMatrix != nullptr;
  if (vertexMatrix) data.VertexMatrix = *vertexMatrix;
  return Cache->BeginWrite(this, vertexCount, indexCount, bounds);
}

void MeshRequest::WriteVertices(const void* vertices, uint32_t first, uint32_t count, uint32_t layer) {
  const MeshCacheData& data = Mesh->GetCacheData();
  // The range test cannot overflow first + count: with VertexCount 10, first 8 and count 3, 3 > 10
  // - 8 drops the write. Any layer but 0 is dropped too.
  if (layer != 0 || !VertexData || !SourceFormat || first > data.VertexCount || count > data.VertexCount - first) return;
  if (Status == Status_Staged) {
    // Staged data stays in the provider's format, at its stride, to be converted when merged.
    std::memcpy(VertexData + size_t(first) * SourceFormat->Size, vertices, size_t(count) * SourceFormat->Size);
  } else if (Status == Status_OwnItem && SingleFormat) {
    // Converted straight into the item's format with batch index 0, applying the stored matrix
    // when Begin got one.
    Cache->WriteVertices(*SourceFormat, vertices, *SingleFormat, VertexData + size_t(first) * SingleFormat->Size, count, 0,
                         data.HasVertexMatrix ? &data.VertexMatrix : nullptr);
  }
}

void MeshRequest::WriteIndices(const uint16_t* indices, uint32_t first, uint32_t count, uint32_t layer) {
  const MeshCacheData& data = Mesh->GetCacheData();
  if (layer != 0 || !IndexData || first > data.IndexCount || count > data.IndexCount - first) return;
  if (Status == Status_Staged || Status == Status_OwnItem) {
    // Indices are 16-bit, so offsets and lengths are doubled; other statuses have no buffer to
    // write into.
    std::memcpy(IndexData + size_t(first) * 2, indices, size_t(count) * 2);
  }
}

bool ComplexMeshRequest::Begin(const ComplexLayerDesc* layers, uint32_t count, const Matrix2x4& matrix) {
  return Cache->GenerateInto(this, layers, count, matrix);
}

void ComplexMeshRequest::WriteVertices(const void* vertices, uint32_t first, uint32_t count, uint32_t layer) {
  // Only an item created by GenerateInto takes data, and the layer must exist both in the request
  // and among the mesh's fills.
  if (Status != MeshCache::Alloc_Created || !VertexData || layer >= LayerCount || layer >= Mesh->GetFillCount()) return;
  const ComplexFillRecord& record = Mesh->GetFillRecord(layer);
  const VertexFormat* source = Layers[layer].Format;
  if (!source || !record.MappedFormat || first > record.VertexCount || count > record.VertexCount - first) return;
  // VertexOffset is added as bytes, then first vertices at the mapped format's size.
  Cache->WriteVertices(*source, vertices, *record.MappedFormat,
                       VertexData + record.VertexOffset + size_t(first) * record.MappedFormat->Size, count, 0);
}

void ComplexMeshRequest::WriteIndices(const uint16_t* indices, uint32_t first, uint32_t count, uint32_t layer) {
  if (Status != MeshCache::Alloc_Created || !IndexData || layer >= LayerCount || layer >= Mesh->GetFillCount()) return;
  const ComplexFillRecord& record = Mesh->GetFillRecord(layer);
  if (first > record.IndexCount || count > record.IndexCount - first) return;
  // StartIndex places the layer's indices within the shared index buffer; they are copied without
  // rebasing.
  std::memcpy(IndexData + (size_t(record.StartIndex) + first) * 2, indices, size_t(count) * 2);
}

}  // namespace Calyxa::Render
