#pragma once
// The back end's shader manager: chooses the shader level from the device, keeps one entry per
// vertex and pixel record of the shader table with its GPU program (made on first use, one
// program per distinct source text), picks the shader kind a fill draws with, and maps the
// vertex formats meshes are written in to the formats the programs read (single, batched and
// instanced), keeping every mapped format for the life of the manager.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/render_matrix.h"
#include "uikit/render/d3d1x/hash_map.h"
#include "uikit/render/d3d1x/shader_table.h"
#include "uikit/render/mesh/vertex_format.h"

#include <cstdint>

class GpuDevice;
class GpuProgram;

namespace Calyxa::Render {
class HAL;
class HalMatrixState;
class MatrixHandle;
class PrimitiveFill;
}  // namespace Calyxa::Render

namespace Calyxa::Render::D3D1x {

class ShaderInterface;

struct ShaderEntry {
  const ShaderRecord* Record = nullptr;
  GpuProgram* Program = nullptr;  // counted
  // Uniform byte offsets in the constant buffer (Location x 16), -1 when absent.
  int32_t Offsets[Uniform_Count];
  // Bytes of the program's constant block: the upload takes a buffer of at least this size, so
  // the driver copies no more than the program reads.
  uint32_t ConstantBytes = 0;
};

class ShaderManager {
 public:
  // Bytes of a record's constant block as its program declares it (whole vec4 registers of the
  // non-sampler uniforms); 0 for a program without one.
  static uint32_t ConstantBlockBytes(const ShaderRecord& record);

  // Configuration bit: programs are made on first use rather than all at Initialize.
  static constexpr uint32_t kConfigLazyPrograms = 0x04000000;

  ShaderManager();
  ~ShaderManager();
  ShaderManager(const ShaderManager&) = delete;
  ShaderManager& operator=(const ShaderManager&) = delete;

  // Takes the device; the level from its feature level. Without lazy programs every program
  // of the level is made now, and a failure fails.
  bool Initialize(HAL* hal, GpuDevice* device, uint32_t configFlags);
  // Releases every program, the device and the vertex formats with their layouts.
  void Reset();

  // 0 for 9_1 and 9_2, 1 for 9_3, 2 for 10_0 and 10_1, 3 above.
  static int32_t LevelForFeatureLevel(int32_t featureLevel);
  int32_t GetShaderLevel() const { return level_; }
  bool IsLevelAvailable(int32_t level) const { return level >= 0 && level <= 3; }
  // Constant vectors one batched draw may use.
  uint32_t GetMaxBatchVectors() const { return 256; }
  GpuDevice* GetDevice() const { return device_; }
  HAL* GetHal() const { return hal_; }

  uint32_t GetComboForKind(uint32_t kind) const { return ShaderTable::Get().GetComboForKind(kind); }
  uint32_t GetVertexIndex(uint32_t kind, int32_t level) const;
  uint32_t GetPixelIndex(uint32_t kind, int32_t level) const;
  const ShaderRecord* GetVertexRecord(uint32_t kind, int32_t level) const;
  ShaderEntry* GetVertexEntry(uint32_t index) { return index && index < vertex_.GetSize() ? &vertex_[index] : nullptr; }
  ShaderEntry* GetPixelEntry(uint32_t index) { return index && index < pixel_.GetSize() ? &pixel_[index] : nullptr; }
  // Gives the entry its program, sharing one made from the same text; false when the program
  // does not compile.
  bool CreateProgram(ShaderEntry* entry, bool pixel);
  // Programs made (distinct texts) since Initialize.
  uint64_t GetProgramCount() const { return vertexPrograms_.GetCount() + pixelPrograms_.GetCount(); }

  // The kind a fill draws with (batch type 0 single, 1 batched, 2 instanced); some fill types
  // change the flags.
  uint32_t StaticShaderForFill(const PrimitiveFill* fill, uint32_t* flags, int32_t batchType) const;

  // Binds the programs of a fill's draw and writes its uniforms: the fill's colour or
  // textures, and per instance (entries of `stride` bytes, each starting with a MatrixHandle)
  // "mvp" placed by `meshMatrix` (or, without one, by each entry's own mesh matrix, read at
  // `meshOffset`), the colour transform and the texture matrices. False when the kind has no
  // programs. `flags` comes back with what the instances added.
  bool SetFill(const PrimitiveFill* fill, uint32_t* flags, int32_t batchType, const VertexFormat* format, uint32_t count,
               HalMatrixState* state, const uint8_t* entries, uint32_t stride, const Matrix2x4* meshMatrix,
               ShaderInterface* shaders);
  // Types 0 and 1 never; type 2 unless its colour is opaque; textured types 5, 9 and 11 unless
  // every texture is of an opaque format; all others always.
  static bool FillNeedsBlending(const PrimitiveFill* fill);

  // The formats the fill type's programs read from meshes written in `source`: with the flags
  // of this back end (every position a float, colours as four bytes, instanced formats from
  // level 2).
  void MapVertexFormat(uint32_t fillType, const VertexFormat* source, const VertexFormat** single, const VertexFormat** batch,
                       const VertexFormat** instanced);
  // The mapping itself. Flags: 0x1 size rounded to the largest element type (at least 4), 0x2
  // offsets rounded to 4 after each element, 0x4 packed colours, 0x8 instanced format, 0x10 no
  // batch format, 0x20 byte order of the factor slot.
  void MapVertexFormatFlags(uint32_t fillType, const VertexFormat* source, uint32_t flags, const VertexFormat** single,
                            const VertexFormat** batch, const VertexFormat** instanced);
  // The stored format with these elements (ended by code 0) and size, added when new; equal
  // lists give the same object. None when memory runs out.
  const VertexFormat* FindFormat(const VertexElement* elements, uint32_t count, uint32_t size);
  uint32_t GetFormatCount() const { return uint32_t(formats_.GetSize()); }
  // Each stored format's HAL data is released with this when the manager resets.
  void (*ReleaseFormatData)(void* data) = nullptr;

 private:
  struct FormatKey {
    int32_t FillType;
    int32_t Flags;
    const VertexFormat* Source;
  };
  struct FormatTriple {
    const VertexFormat* Formats[3];
  };
  struct StoredFormat {
    VertexElement* Elements;
    uint32_t Count;
    VertexFormat Format;
  };
  void ReleasePrograms();

  HAL* hal_ = nullptr;
  GpuDevice* device_ = nullptr;
  int32_t level_ = 3;
  ArrayBuf<ShaderEntry> vertex_;
  ArrayBuf<ShaderEntry> pixel_;
  HashMap<const char*, GpuProgram*> vertexPrograms_;
  HashMap<const char*, GpuProgram*> pixelPrograms_;
  // Element lists live in blocks of 32 elements; formats in pages of eight.
  ArrayBuf<VertexElement*> elementBlocks_;
  uint32_t blockUsed_ = 32;
  ArrayBuf<StoredFormat*> formatPages_;
  ArrayBuf<StoredFormat*> formats_;
  HashMap<FormatKey, FormatTriple> formatCache_;
};

}  // namespace Calyxa::Render::D3D1x
