// libFuzzer target of the UI kit's shape reader. The first byte picks the tag the rest is read
// as: DefineShape (2), DefineShape2 (22), DefineShape3 (32), DefineShape4 (83), or a glyph
// outline as DefineFont3 keeps them; the loader reads it inside a one-frame movie. Every path of
// the shape is then walked, its bounds computed, its styles read, and a clone bound.

#include "fuzz/swf_tag_fuzz.h"
#include "fuzz/type_check_cache.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/orl/shape/shape_character_def.h"
#include "uikit/orl/shape/shape_data.h"
#include "uikit/orl/tag_loader_table.h"
#include "uikit/orl/test_swf_writer.h"

#include <cstddef>
#include <cstdint>

using namespace Calyxa;

namespace {

constexpr uint32_t kGlyphTag = 75;
constexpr uint32_t kTagTypes[4] = {2, 22, 32, 83};

void FuzzWalk(const Orl::ShapeData& shape) {
  Orl::ComputeBounds(shape);
  Orl::ShapePathState state;
  float start[2], coords[4];
  uint32_t styles[3];
  while (shape.ReadPathInfo(&state, start, styles) != Orl::ShapeData::Path_End) {
    Orl::FillStyle fill;
    Orl::StrokeStyle stroke;
    shape.GetFillStyle(styles[0], &fill);
    shape.GetFillStyle(styles[1], &fill);
    shape.GetStrokeStyle(styles[2], &stroke);
    while (shape.ReadEdge(&state, coords) != Orl::ShapeData::Edge_End) {
    }
  }
}

void FuzzGlyphLoader(Orl::MovieLoadTask* task, const Orl::TagInfo& info) {
  auto* glyph = new Orl::GlyphShapeData;
  glyph->Read(task, info.TagType, task->GetBytesLeftInTag(), false);
  FuzzWalk(*glyph);
  glyph->Release();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SwfTagFuzz::GetLoader();
  Orl::RegisterTagLoader(kGlyphTag, FuzzGlyphLoader);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Calyxa::Fuzz::ForgetCheckedTypes();
  if (size < 1 || size > (1u << 22)) return 0;
  const uint8_t selector = data[0] % 5;
  const uint32_t tagType = selector < 4 ? kTagTypes[selector] : kGlyphTag;
  Orl::MovieDefImpl* def = SwfTagFuzz::LoadTagMovie({}, Testing::SwfTag(tagType, Testing::SwfBytes(data + 1, data + size)));
  if (!def) return 0;
  const uint32_t id = size >= 3 ? uint32_t(data[1] | (data[2] << 8)) : 0;
  Orl::CharacterLookup found;
  if (selector < 4 && def->LookupCharacter(id, &found) && found.Def &&
      found.Def->GetResourceTypeCode() == Orl::ResourceType_ShapeDef) {
    Orl::ShapeData* shape = static_cast<Orl::ShapeCharacterDef*>(found.Def)->GetShape();
    FuzzWalk(*shape);
    if (Orl::ShapeData* clone = shape->Clone()) {
      Orl::ResourceBinding binding(nullptr);
      clone->BindImages(&binding);
      FuzzWalk(*clone);
      clone->Release();
    }
  }
  found.Entry.Clear();
  def->Release();
  return 0;
}
