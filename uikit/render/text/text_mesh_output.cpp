/*
 * Sends text meshes to a mesh generation request in two ways. A complex output passes one layer
 * with its vertex matrix; a plain output accepts only an identity matrix and the request's own
 * source format. A growable colour table resolves the style indices of tessellated vertices
 * through its VertexColor callback. WriteTessellation converts the first mesh of a tessellation
 * into 16-bit vertices and indices in batches. Every writer calls Begin, then the writes, then
 * End, and writes nothing when Begin fails.
 */
#include "uikit/render/text/text_mesh_output.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/render/hal/mesh_generation_request.h"
#include "uikit/render/mesh/mesh.h"
#include "uikit/render/mesh/tess_base.h"
#include "uikit/render/mesh/vertex_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Calyxa::Render {

bool ComplexMeshOutput::Begin(uint32_t vertexCount, uint32_t indexCount, const VertexFormat* format, const Matrix2x4& vertexMatrix) {
  ComplexLayerDesc layer;
  layer.VertexCount = vertexCount;
  layer.IndexCount = indexCount;
  layer.Format = format;
  // The request keeps a pointer to the description while vertices are written.
  layer_ = layer;
  return request_->Begin(&layer_, 1, vertexMatrix);
}

void ComplexMeshOutput::WriteVertices(uint32_t first, const void* vertices, uint32_t count) {
  request_->WriteVertices(vertices, first, count, 0);
}

void ComplexMeshOutput::WriteIndices(uint32_t first, const uint16_t* indices, uint32_t count) {
  request_->WriteIndices(indices, first, count, 0);
}

// Returns false unless the matrix is bitwise identity and the format equals the source format with
// the same size, so vertices pass through untransformed.
bool PlainMeshOutput::Begin(uint32_t vertexCount, uint32_t indexCount, const VertexFormat* format, const Matrix2x4& vertexMatrix) {
  Matrix2x4 identity;
  identity.SetIdentity();
  const bool plain = std::memcmp(&vertexMatrix, &identity, sizeof(identity)) == 0;
  if (!plain || !format || !request_->SourceFormat || !format->Equals(*request_->SourceFormat) || format->Size != request_->SourceFormat->Size) {
    return false;
  }
  return request_->Begin(vertexCount, indexCount);
}

void PlainMeshOutput::WriteVertices(uint32_t first, const void* vertices, uint32_t count) {
  request_->WriteVertices(vertices, first, count, 0);
}

void PlainMeshOutput::WriteIndices(uint32_t first, const uint16_t* indices, uint32_t count) {
  request_->WriteIndices(indices, first, count, 0);
}

// heap_ is set only when Add grows the table, so only storage Add allocated is freed.
TextStyleColors::~TextStyleColors() {
  if (heap_) GlobalHeap->Free(heap_);
}

// When full, capacity doubles and existing colours are copied, e.g. 4 to 8. If the allocation
// fails it returns false and the table is unchanged.
bool TextStyleColors::Add(uint32_t color) {
  if (count_ == capacity_) {
    auto* grown = static_cast<uint32_t*>(GlobalHeap->Alloc(sizeof(uint32_t) * capacity_ * 2));
    if (!grown) return false;
    std::memcpy(grown, data_, sizeof(uint32_t) * count_);
    if (heap_) GlobalHeap->Free(heap_);
    heap_ = data_ = grown;
    capacity_ *= 2;
  }
  data_[count_++] = color;
  return true;
}

// context must point to a TextStyleColors. Flag_MeanOfStyles blends both styles' colours with
// Between, Flag_SecondStyle takes the second, and otherwise the first is used.
uint32_t TextStyleColors::VertexColor(const void* context, uint16_t flags, const uint16_t styles[2]) {
  const auto* table = static_cast<const TextStyleColors*>(context);
  if (flags & TessVertex::Flag_MeanOfStyles) return Between(table->Get(styles[0]), table->Get(styles[1]));
  if (flags & TessVertex::Flag_SecondStyle) return table->Get(styles[1]);
  return table->Get(styles[0]);
}

// Rounds half away from zero, then clamps: 2.5 gives 3, −2.5 gives −3, 40000 gives 32767.
int16_t RoundToShort(float v) {
  const float r = v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f);
  return int16_t(std::clamp(r, -32768.0f, 32767.0f));
}

// Maps a two-bit field: 0 to 0, 1 to 127, and 2 or 3 to 255.
uint8_t EdgeFactor(uint32_t field) {
  static const uint8_t kFactors[4] = {0, 127, 255, 255};
  return kFactors[field & 3];
}

// Writes one zeroed vertex and a degenerate triangle of index 0 three times. The format's vertex
// size must fit in the 32 zero bytes.
bool WriteEmptyMesh(TextMeshOutput* out, const VertexFormat* format) {
  Matrix2x4 identity;
  identity.SetIdentity();
  if (!out->Begin(1, 3, format, identity)) return false;
  uint8_t zeros[32] = {};
  const uint16_t indices[3] = {0, 0, 0};
  out->WriteVertices(0, zeros, 1);
  out->WriteIndices(0, indices, 3);
  out->End();
  return true;
}

// A tessellation with no mesh, no vertices or an empty first mesh becomes the empty mesh.
// Otherwise it is transformed by back and stretched into ±32764, with vertexMatrix mapping it
// back, and only mesh 0 is written. Vertex flag bits 0–1 give Factor1 and bits 2–3 give Factor2.
bool WriteTessellation(TessBase* tess, const Matrix2x4& back, TextMeshOutput* out, uint32_t batch,
                       uint32_t (*color)(const void* context, uint16_t flags, const uint16_t styles[2]), const void* context) {
  if (!tess->GetMeshCount() || !tess->GetVertexCount() || !tess->GetMeshVertexCount(0) || !tess->GetMeshTriCount(0)) {
    return WriteEmptyMesh(out, GetDefaultVertexFormat());
  }
  tess->Transform(back);
  Matrix2x4 vertexMatrix;
  tess->StretchTo(&vertexMatrix, -32764, -32764, 32764, 32764);
  const unsigned vertexCount = tess->GetMeshVertexCount(0), triangles = tess->GetMeshTriCount(0);
  if (!out->Begin(vertexCount, 3 * triangles, GetDefaultVertexFormat(), vertexMatrix)) return false;
  TessMesh mesh;
  tess->GetMesh(0, &mesh);
  constexpr uint32_t kMaxBatch = 128;
  batch = std::min(batch, kMaxBatch);
  TessVertex read[kMaxBatch];
  TessellatedVertex written[kMaxBatch];
  uint32_t first = 0;
  while (unsigned n = tess->GetVertices(&mesh, read, batch)) {
    for (unsigned i = 0; i < n; ++i) {
      const TessVertex& v = read[i];
      TessellatedVertex& w = written[i];
      w.X = RoundToShort(v.x);
      w.Y = RoundToShort(v.y);
      w.Color = color(context, v.Flags, v.Styles);
      w.Factor1 = EdgeFactor(v.Flags);
      w.Factor2 = EdgeFactor(uint32_t(v.Flags) >> 2);
      w.Pad[0] = w.Pad[1] = 0;
    }
    out->WriteVertices(first, written, n);
    first += n;
  }
  uint16_t indices[3 * kMaxBatch];
  // Triangles go out batch by batch at index offset 3·t; e.g. 300 triangles with batch 128 are
  // written as 128, 128 and 44.
  for (unsigned t = 0; t < triangles; t += batch) {
    const unsigned n = std::min<unsigned>(batch, triangles - t);
    tess->GetTrianglesI16(0, indices, t, n);
    out->WriteIndices(3 * t, indices, 3 * n);
  }
  out->End();
  return true;
}

}  // namespace Calyxa::Render
