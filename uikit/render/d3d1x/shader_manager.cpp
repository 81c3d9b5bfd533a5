/*
 * Holds one entry per shader table record, the programs made for them, and the vertex formats the
 * back end draws with. Initialize sizes the entries to the table and, unless lazy, makes every
 * program of the device's level; CreateProgram shares programs among records pointing at one
 * source and derives each entry's constant-buffer offsets. StaticShaderForFill turns a fill type
 * and draw flags into a shader kind. MapVertexFormatFlags derives single, batch and instanced
 * formats, interned by FindFormat so equal layouts share one VertexFormat that stays put until
 * Reset.
 */
#include "uikit/render/d3d1x/shader_manager.h"

#include "platform/gpu/gpu_device.h"
#include "uikit/render/hal/hal.h"
#include "uikit/render/image/image_format.h"
#include "uikit/render/image/texture.h"
#include "uikit/render/mesh/primitive_fill.h"
#include "uikit/render/mesh/vertex_convert.h"

#include <algorithm>
#include <cstring>

namespace Calyxa::Render::D3D1x {

namespace {

// Element lists and stored formats are carved from heap blocks that never move, so returned
// pointers stay valid as more formats are added.
constexpr uint32_t kElementBlock = 32;
constexpr uint32_t kFormatPage = 8;

void ClearOffsets(ShaderEntry& e) {
  for (int32_t& o : e.Offsets) o = -1;
}

// The same base kinds StaticShaderForFill starts from, without flag adjustments; used to find the
// vertex record whose attributes shape a format.
uint32_t VertexKindForFill(uint32_t fillType) {
  switch (fillType) {
    case 3: return 0x401;
    case 4: return 0x421;
    case 5: return 0x1;
    case 6: return 0x21;
    case 7: return 0x2001;
    case 8: return 0x2021;
    case 9: return 0x801;
    case 10: return 0x821;
    case 11: return 0x90000;
    case 12: return 0x88000;
    default: return 0x80000;
  }
}

}  // namespace

ShaderManager::ShaderManager() = default;

ShaderManager::~ShaderManager() { Reset(); }

// Unknown device feature levels fall to level 3.
int32_t ShaderManager::LevelForFeatureLevel(int32_t featureLevel) {
  switch (featureLevel) {
    case 0x9100:
    case 0x9200:
      return 0;
    case 0x9300:
      return 1;
    case 0xa000:
    case 0xa100:
      return 2;
    default:
      return 3;
  }
}

bool ShaderManager::Initialize(HAL* hal, GpuDevice* device, uint32_t configFlags) {
  if (!device) return false;
  ReleasePrograms();
  hal_ = hal;
  device_ = device;
  level_ = LevelForFeatureLevel(device->GetFeatureLevel());
  const ShaderTable& table = ShaderTable::Get();
  // Entry i mirrors record i of the table; index 0 gets an entry too but is skipped when programs
  // are made.
  if (!vertex_.Resize(table.GetVertexRecordCount()) || !pixel_.Resize(table.GetPixelRecordCount())) return false;
  for (uint32_t i = 0; i < vertex_.GetSize(); ++i) {
    vertex_[i] = ShaderEntry{table.GetVertexRecord(i), nullptr, {}, 0};
    ClearOffsets(vertex_[i]);
  }
  for (uint32_t i = 0; i < pixel_.GetSize(); ++i) {
    pixel_[i] = ShaderEntry{table.GetPixelRecord(i), nullptr, {}, 0};
    ClearOffsets(pixel_[i]);
  }
  // With the lazy flag programs are made on first use by SetStaticShader instead; otherwise any
  // program of the current level that fails to compile fails initialization.
  if (configFlags & kConfigLazyPrograms) return true;
  for (uint32_t i = 1; i < vertex_.GetSize(); ++i) {
    if (vertex_[i].Record->Level == level_ && !CreateProgram(&vertex_[i], false)) return false;
  }
  for (uint32_t i = 1; i < pixel_.GetSize(); ++i) {
    if (pixel_[i].Record->Level == level_ && !CreateProgram(&pixel_[i], true)) return false;
  }
  return true;
}

void ShaderManager::ReleasePrograms() {
  for (uint32_t i = 0; i < vertex_.GetSize(); ++i) GpuRelease(vertex_[i].Program);
  for (uint32_t i = 0; i < pixel_.GetSize(); ++i) GpuRelease(pixel_[i].Program);
  // Each entry holds its own reference and the cache one more from creation, so both are dropped.
  auto release = [](const char* const&, GpuProgram* const& program) {
    if (program) program->Release();
  };
  vertexPrograms_.ForEach(release);
  pixelPrograms_.ForEach(release);
  vertexPrograms_.Clear();
  pixelPrograms_.Clear();
}

void ShaderManager::Reset() {
  ReleasePrograms();
  vertex_.Clear();
  pixel_.Clear();
  for (size_t i = 0; i < formats_.GetSize(); ++i) {
    VertexFormat& f = formats_[i]->Format;
    // Each format's HAL data is released through the callback its setter registered, before the
    // pages holding the formats are freed.
    if (f.HalData && ReleaseFormatData) ReleaseFormatData(f.HalData);
    f.HalData = nullptr;
  }
  formats_.Clear();
  for (size_t i = 0; i < formatPages_.GetSize(); ++i) GlobalHeap->Free(formatPages_[i]);
  formatPages_.Clear();
  for (size_t i = 0; i < elementBlocks_.GetSize(); ++i) GlobalHeap->Free(elementBlocks_[i]);
  elementBlocks_.Clear();
  // A full block count makes the next FindFormat allocate a fresh block.
  blockUsed_ = kElementBlock;
  formatCache_.Clear();
  device_ = nullptr;
  hal_ = nullptr;
}

uint32_t ShaderManager::GetVertexIndex(uint32_t kind, int32_t level) const {
  const ShaderTable& table = ShaderTable::Get();
  return table.GetVertexIndex(table.GetComboForKind(kind), level);
}

uint32_t ShaderManager::GetPixelIndex(uint32_t kind, int32_t level) const {
  const ShaderTable& table = ShaderTable::Get();
  return table.GetPixelIndex(table.GetComboForKind(kind), level);
}

const ShaderRecord* ShaderManager::GetVertexRecord(uint32_t kind, int32_t level) const {
  return ShaderTable::Get().GetVertexRecord(GetVertexIndex(kind, level));
}

bool ShaderManager::CreateProgram(ShaderEntry* entry, bool pixel) {
  if (!entry || !entry->Record || !entry->Record->Source || !device_) return false;
  if (entry->Program) return true;
  HashMap<const char*, GpuProgram*>& cache = pixel ? pixelPrograms_ : vertexPrograms_;
  GpuProgram* program = nullptr;
  // The cache is keyed by the source pointer, so only records sharing one string share a program.
  if (GpuProgram** found = cache.Find(entry->Record->Source)) {
    program = *found;
  } else {
    const char* source = entry->Record->Source;
    if (!device_->CreateProgram(pixel ? GpuStage::kPixel : GpuStage::kVertex, &source, 1, &program)) return false;
    if (!cache.Add(entry->Record->Source, program)) {
      program->Release();
      return false;
    }
  }
  program->AddRef();
  entry->Program = program;
  for (uint32_t u = 0; u < Uniform_Count; ++u) {
    const UniformRecord& r = entry->Record->Uniforms[u];
    // Each register is 16 bytes, so Location*16 is the uniform's byte offset in the constant
    // buffer; -1 marks uniforms the program lacks.
    entry->Offsets[u] = r.Location >= 0 && r.Size > 0 ? r.Location * 16 : -1;
  }
  entry->ConstantBytes = ConstantBlockBytes(*entry->Record);
  return true;
}

uint32_t ShaderManager::ConstantBlockBytes(const ShaderRecord& record) {
  uint32_t bytes = 0;
  for (const UniformRecord& r : record.Uniforms) {
    if (r.Location < 0 || r.Size <= 0 || r.Sampler) continue;
    // Registers are whole vec4s in the std140 block.
    bytes = std::max(bytes, uint32_t(r.Location) * 16 + (uint32_t(r.Size) + 3) / 4 * 16);
  }
  return bytes;
}

uint32_t ShaderManager::StaticShaderForFill(const PrimitiveFill* fill, uint32_t* flags, int32_t batchType) const {
  ProfileModifier* modifier = hal_ ? hal_->GetProfileModifier() : nullptr;
  const uint32_t type = fill ? fill->GetType() : 0;
  const uint32_t f = modifier ? modifier->RemapFillType(type) : type;
  uint32_t fl = *flags;
  // Batch type 1 adds 2 to the kind, type 2 adds 4, any other nothing.
  const uint32_t batchAdd = batchType == 1 ? 2 : batchType == 2 ? 4 : 0;
  const Render::Texture* texture = fill && f > 4 ? fill->GetTexture(0) : nullptr;
  // Textures with more than one plane in total pick a base from the texture format; formats
  // outside the four listed fall through to the single-plane kinds below.
  if (texture && uint32_t(texture->GetPlaneCount()) * GetPlaneCount(texture->GetFormat()) > 1) {
    const uint32_t format = uint32_t(texture->GetFormat()) & Format_CodeMask;
    uint32_t base = 0;
    bool special11 = false;
    if (format == Format_Packed4B_AlphaPlane) {
      if (f < 7) {
        base = 0x201;
      } else if (f < 9) {
        base = 0x4001;
      } else if (f <= 10) {
        base = 0x1001;
      } else if (f == 11) {
        special11 = true;
        // Type 11 on this format folds the cxform flags into the base itself, so they are not
        // added again below.
        base = (fl & 0xC) == 0xC ? 0xC0100 : (fl & 0x8) ? 0xC0010 : 0xC0000;
      } else {
        base = 0x201;
      }
    } else if (format == Format_Y8U2V2) {
      base = 0x100000;
    } else if (format == Format_Y8U2V2A8) {
      base = 0x120000;
    } else if (format == 202) {
      base = 0x140000;
    }
    if (base) {
      if (!special11) {
        if (f == 6) base += 0x20;
        if ((fl & 0xC) == 0xC) base += 0x100;
        else if (fl & 0x8) base += 0x10;
      }
      base += batchAdd;
      if (fl & 0x1) base += 1;
      if (fl & 0x10) base += 8;
      return base;
    }
  }
  uint32_t kind = 0;
  switch (f) {
    case 3: kind = 0x401; break;
    case 4: kind = 0x421; break;
    case 5: kind = 0x1; break;
    case 6: kind = 0x21; break;
    case 7: kind = 0x2001; break;
    case 8: kind = 0x2021; break;
    case 9: kind = 0x801; break;
    case 10: kind = 0x821; break;
    case 11: kind = 0x90000; break;
    // Type 12 always sets 0x8 in the caller's flags but adds neither 0x10 nor 0x100.
    case 12: {
      fl |= 0x8;
      *flags = fl;
      kind = 0x88000 + batchAdd;
      if (fl & 0x1) kind += 1;
      if (fl & 0x2) kind += 0x40;
      if (fl & 0x10) kind += 8;
      return kind;
    }
    default:
      kind = 0x80000;
      // Unknown types clear 0x8, so no per-instance cxform is uploaded for them.
      fl &= ~0x8u;
      *flags = fl;
      break;
  }
  // Example: type 5 with flags 0x9 and batch type 1 gives 0x1 + 0x10 + 2 + 1 = 0x14.
  if ((fl & 0xC) == 0xC) kind += 0x100;
  else if (fl & 0x8) kind += 0x10;
  kind += batchAdd;
  if (fl & 0x1) kind += 1;
  if (fl & 0x2) kind += 0x40;
  if (fl & 0x10) kind += 8;
  return kind;
}

const VertexFormat* ShaderManager::FindFormat(const VertexElement* elements, uint32_t count, uint32_t size) {
  for (size_t i = 0; i < formats_.GetSize(); ++i) {
    StoredFormat* s = formats_[i];
    // Formats match on count, size and every element's offset and attribute; the search is linear
    // over all stored formats.
    if (s->Count != count || s->Format.Size != size) continue;
    bool same = true;
    for (uint32_t e = 0; e < count && same; ++e) {
      same = s->Elements[e].Offset == elements[e].Offset && s->Elements[e].Attribute == elements[e].Attribute;
    }
    if (same) return &s->Format;
  }
  // The list and its terminator in the current block, or a new one.
  const uint32_t need = count + 1;
  if (need > kElementBlock) return nullptr;
  // A list needs count + 1 elements for its terminator and never spans blocks: with 30 of 32 used,
  // a three-element list (4 slots) starts a new block and the old block's tail stays unused.
  if (blockUsed_ + need > kElementBlock) {
    auto* block = static_cast<VertexElement*>(GlobalHeap->Alloc(sizeof(VertexElement) * kElementBlock));
    if (!block || !elementBlocks_.PushBack(block)) {
      GlobalHeap->Free(block);
      return nullptr;
    }
    blockUsed_ = 0;
  }
  VertexElement* list = elementBlocks_[elementBlocks_.GetSize() - 1] + blockUsed_;
  std::memcpy(list, elements, sizeof(VertexElement) * count);
  list[count] = VertexElement{0, 0};
  // A new page of 8 formats is taken whenever the count reaches a multiple of 8.
  if (formats_.GetSize() % kFormatPage == 0) {
    auto* page = static_cast<StoredFormat*>(GlobalHeap->Alloc(sizeof(StoredFormat) * kFormatPage));
    if (!page || !formatPages_.PushBack(page)) {
      GlobalHeap->Free(page);
      return nullptr;
    }
  }
  StoredFormat* stored = formatPages_[formatPages_.GetSize() - 1] + formats_.GetSize() % kFormatPage;
  new (stored) StoredFormat{list, count, VertexFormat{size, list, nullptr}};
  if (!formats_.PushBack(stored)) return nullptr;
  blockUsed_ += need;
  return &stored->Format;
}

void ShaderManager::MapVertexFormat(uint32_t fillType, const VertexFormat* source, const VertexFormat** single,
                                    const VertexFormat** batch, const VertexFormat** instanced) {
  // Below level 2 the flags are 3; from level 2 on 0x8 is added, which also builds the instanced
  // format.
  MapVertexFormatFlags(fillType, source, level_ < 2 ? 3 : 11, single, batch, instanced);
}

void ShaderManager::MapVertexFormatFlags(uint32_t fillType, const VertexFormat* source, uint32_t flags,
                                         const VertexFormat** single, const VertexFormat** batch,
                                         const VertexFormat** instanced) {
  *single = *batch = *instanced = nullptr;
  if (!source || !source->Elements) return;
  // Results are cached per fill type, flags and source format address; the early returns below
  // cache nothing, so those cases are recomputed on each call.
  const FormatKey key{int32_t(fillType), int32_t(flags), source};
  if (FormatTriple* hit = formatCache_.Find(key)) {
    *single = hit->Formats[0], *batch = hit->Formats[1], *instanced = hit->Formats[2];
    return;
  }
  const ShaderRecord* record = GetVertexRecord(VertexKindForFill(fillType), level_);
  if (!record) return;
  VertexElement elements[10];
  uint32_t count = 0;
  uint32_t offset = 0;
  uint32_t largest = 4;
  int32_t batchPlace = -1;
  uint32_t factorSecond = 0;  // index of the factor slot's second element
  for (uint32_t a = 0; a < record->AttributeCount; ++a) {
    const ShaderAttribute& attribute = record->Attributes[a];
    // The factor attribute becomes a 4-byte slot of two elements at offset and offset+3, their
    // order swapped by flag 0x20, with one byte inside it kept for the batch index.
    if ((attribute.Code & 0xFF0F) == (Attribute_Factor & 0xFF0F)) {
      if (flags & 0x20) {
        elements[count++] = {offset, 0x1211};
        elements[count++] = {offset + 3, 0x2211};
        batchPlace = int32_t(offset + 1);
      } else {
        elements[count++] = {offset, 0x2211};
        elements[count++] = {offset + 3, 0x1211};
        batchPlace = int32_t(offset + 2);
      }
      factorSecond = count - 1;
      offset += 4;
      continue;
    }
    const uint32_t usage = attribute.Code & 0xFF00;
    const VertexElement* from = nullptr;
    for (const VertexElement* e = source->Elements; e->Attribute; ++e) {
      if ((e->Attribute & 0xFF00) == usage) {
        from = e;
        break;
      }
    }
    // A shader attribute the source format cannot supply leaves all three formats null.
    if (!from) return;
    uint32_t code = from->Attribute;
    // Positions are always stored as floats; flag 0x4 switches 0x14 color encodings to 0x51, and
    // without it 0x51 switches back to 0x14.
    if ((code & 0xF00) == VertexUsage_Position) code = (code & ~0xF0u) | VertexType_Float;
    if (flags & 0x4) {
      if ((code & 0xFF) == 0x14 && (code & 0xF00) == VertexUsage_Color) code = (code & ~0xFFu) | 0x51;
    } else if ((code & 0xFF) == 0x51) {
      code = (code & ~0xFFu) | 0x14;
    }
    elements[count++] = {offset, code};
    largest = std::max(largest, VertexComponentSize(code));
    // Each element takes components times component size bytes; flag 0x2 pads every element to a
    // 4-byte boundary.
    offset += (code & 0xF) * VertexComponentSize(code);
    if (flags & 0x2) offset = (offset + 3) & ~3u;
  }
  // With flag 0x1 the vertex size rounds up to the largest component size seen (at least 4): an
  // offset of 10 becomes 12.
  auto roundSize = [&](uint32_t size) { return (flags & 0x1) ? (size + largest - 1) / largest * largest : size; };
  const uint32_t size = roundSize(offset);
  FormatTriple triple{};
  triple.Formats[0] = FindFormat(elements, count, size);
  if (flags & 0x8) {
    VertexElement withInstance[11];
    std::memcpy(withInstance, elements, sizeof(VertexElement) * count);
    // The instanced format adds one element at offset 0 and keeps the vertex size.
    withInstance[count] = {0, 0x10471};
    triple.Formats[2] = FindFormat(withInstance, count + 1, size);
  }
  // Flag 0x10 leaves the batch format null.
  if (!(flags & 0x10)) {
    VertexElement withBatch[11];
    uint32_t n = 0;
    uint32_t batchSize = size;
    if (batchPlace >= 0) {
      for (uint32_t i = 0; i < count; ++i) {
        // With a factor slot the batch element sits inside it, before the slot's second element,
        // and the size does not change.
        if (i == factorSecond) withBatch[n++] = {uint32_t(batchPlace), Attribute_Batch};
        withBatch[n++] = elements[i];
      }
    } else {
      std::memcpy(withBatch, elements, sizeof(VertexElement) * count);
      n = count;
      // Otherwise the batch byte is appended after the vertex (3 bytes further with flag 0x20) and
      // the size grows: offset 12 with flags 0x3 grows to 13, aligns to 16 and rounds to 16.
      withBatch[n++] = {offset + ((flags & 0x20) ? 3u : 0u), Attribute_Batch};
      uint32_t grown = offset + 1;
      if (flags & 0x2) grown = (grown + 3) & ~3u;
      batchSize = roundSize(grown);
    }
    triple.Formats[1] = FindFormat(withBatch, n, batchSize);
  }
  formatCache_.Add(key, triple);
  *single = triple.Formats[0], *batch = triple.Formats[1], *instanced = triple.Formats[2];
}

}  // namespace Calyxa::Render::D3D1x
