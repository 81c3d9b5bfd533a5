#pragma once
// Where a text layer's or a glyph outline's mesh goes: the counts, format and vertex matrix
// first, then the vertices and 16-bit indices, then End. The vertex matrix maps the written
// positions into the mesh's space (layout units for text layers, outline units for glyphs).
// ComplexMeshOutput writes into a mesh cache item through a complex-mesh request.

#include "uikit/kernel/render_matrix.h"
#include "uikit/render/mesh/mesh.h"

#include <cstdint>

namespace Calyxa::Render {

class ComplexMeshRequest;
class MeshRequest;
class TessBase;
struct VertexFormat;

class TextMeshOutput {
 public:
  virtual bool Begin(uint32_t vertexCount, uint32_t indexCount, const VertexFormat* format, const Matrix2x4& vertexMatrix) = 0;
  virtual void WriteVertices(uint32_t first, const void* vertices, uint32_t count) = 0;
  virtual void WriteIndices(uint32_t first, const uint16_t* indices, uint32_t count) = 0;
  virtual void End() {}

 protected:
  ~TextMeshOutput() = default;
};

class ComplexMeshOutput final : public TextMeshOutput {
 public:
  explicit ComplexMeshOutput(ComplexMeshRequest* request) : request_(request) {}
  bool Begin(uint32_t vertexCount, uint32_t indexCount, const VertexFormat* format, const Matrix2x4& vertexMatrix) override;
  void WriteVertices(uint32_t first, const void* vertices, uint32_t count) override;
  void WriteIndices(uint32_t first, const uint16_t* indices, uint32_t count) override;

 private:
  ComplexMeshRequest* request_;
  ComplexLayerDesc layer_;
};

// Writes into a plain mesh's request, which keeps no vertex matrix: the layer's format must be
// the one its primitive's fill reads, and its vertex matrix the identity; otherwise Begin
// refuses and nothing is written.
class PlainMeshOutput final : public TextMeshOutput {
 public:
  explicit PlainMeshOutput(MeshRequest* request) : request_(request) {}
  bool Begin(uint32_t vertexCount, uint32_t indexCount, const VertexFormat* format, const Matrix2x4& vertexMatrix) override;
  void WriteVertices(uint32_t first, const void* vertices, uint32_t count) override;
  void WriteIndices(uint32_t first, const uint16_t* indices, uint32_t count) override;

 private:
  MeshRequest* request_;
};

// One vertex of the tessellated format: 16-bit position, packed colour, two edge factors.
struct TessellatedVertex {
  int16_t X, Y;
  uint32_t Color;
  uint8_t Factor1, Factor2, Pad[2];
};
static_assert(sizeof(TessellatedVertex) == 12, "the tessellated vertex is 12 bytes");

// A position rounded half away from zero into 16 bits.
int16_t RoundToShort(float v);
// The edge factor byte of a 2-bit edge field.
uint8_t EdgeFactor(uint32_t field);

// The colours of a tessellated layer's fill styles: style n is element n - 1, style 0 and
// styles past the table are transparent. Sixteen are kept in place, then a heap array that
// doubles.
class TextStyleColors {
 public:
  TextStyleColors() = default;
  TextStyleColors(const TextStyleColors&) = delete;
  TextStyleColors& operator=(const TextStyleColors&) = delete;
  ~TextStyleColors();
  // False when the heap refuses (the style then reads as transparent).
  bool Add(uint32_t color);
  uint32_t Get(uint32_t style) const { return style >= 1 && style <= count_ ? data_[style - 1] : 0; }
  uint32_t GetCount() const { return count_; }
  bool IsInPlace() const { return heap_ == nullptr; }
  // A tessellated vertex's colour from its flags (bit 4: between its two styles, bit 5: its
  // second style) and styles.
  static uint32_t VertexColor(const void* table, uint16_t flags, const uint16_t styles[2]);
  // Between two styles: each colour halved, rounded down, and the halves OR-ed (not added).
  static uint32_t Between(uint32_t c1, uint32_t c2) { return ((c1 >> 1) | (c2 >> 1)) & 0x7F7F7F7Fu; }

 private:
  uint32_t inPlace_[16];
  uint32_t* data_ = inPlace_;
  uint32_t* heap_ = nullptr;
  uint32_t count_ = 0, capacity_ = 16;
};

// The empty mesh: one vertex of zeros and one triangle of it.
bool WriteEmptyMesh(TextMeshOutput* out, const VertexFormat* format);

// Writes mesh 0 of a finished tessellation: transformed by `back` (into the mesh's space) and
// spread over -32764..32764 (the vertex matrix undoes the spread). `color` gives a vertex its
// colour from its flags and styles. Batches of `batch` vertices and triangles.
bool WriteTessellation(TessBase* tess, const Matrix2x4& back, TextMeshOutput* out, uint32_t batch,
                       uint32_t (*color)(const void* context, uint16_t flags, const uint16_t styles[2]), const void* context);

}  // namespace Calyxa::Render
