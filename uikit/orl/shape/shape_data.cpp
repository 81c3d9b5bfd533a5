/*
 * Keeps a shape's record block and, for styled shapes, its fill and stroke style tables, and makes
 * clones and per-movie image bindings of them. Every shape starts on a shared two-byte empty
 * block, set by the constructor. A styled shape keeps its styles in one heap block, fills first
 * and strokes right after, built by AllocStyles and torn down by FreeStyles. Read and SetStyles
 * fill that block from a ShapeStyleTables, and Clone gives the copy PaintFill objects of its own
 * so that BindImages on it leaves the source alone.
 */
#include "uikit/orl/shape/shape_data.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/orl/shape/shape_style_reader.h"

#include <new>

namespace Calyxa::Orl {

namespace {

// Index bit counts 0, then an end record: the shape with no paths.
const uint8_t kEmptyShapeRecords[2] = {0, 0};

}  // namespace

// records_ points to const bytes, so every empty shape can share the one static block without an
// allocation.
void ShapeData::SetEmptyRecords() {
  records_ = kEmptyShapeRecords;
  recordsSize_ = sizeof(kEmptyShapeRecords);
}

// ---------------------------------------------------------------------------------------------
// Shapes with styles

StyledShapeData::~StyledShapeData() { FreeStyles(); }

// One block holds `fills` FillStyle objects followed by `strokes` StrokeStyle objects; Strokes()
// finds the second run through fillCount_. Old styles are freed first, so a failed allocation
// leaves the shape with no styles and zero counts. Example: 2 fills and 1 stroke take
// 2*sizeof(FillStyle)+sizeof(StrokeStyle) bytes, and the stroke starts right after the second
// fill.
bool StyledShapeData::AllocStyles(MemoryHeap* heap, uint32_t fills, uint32_t strokes) {
  FreeStyles();
  // Zero counts allocate nothing and leave styles_ null, which FreeStyles treats as having no
  // styles.
  if (fills + strokes == 0) return true;
  void* block = heap->Alloc(sizeof(FillStyle) * fills + sizeof(StrokeStyle) * strokes);
  if (!block) return false;
  styles_ = block;
  // The counts are set before construction because Strokes() needs fillCount_ to find its offset.
  fillCount_ = fills;
  strokeCount_ = strokes;
  for (uint32_t i = 0; i < fills; ++i) new (&Fills()[i]) FillStyle;
  for (uint32_t i = 0; i < strokes; ++i) new (&Strokes()[i]) StrokeStyle;
  return true;
}

void StyledShapeData::FreeStyles() {
  if (!styles_) return;
  // Each style is destroyed in place, matching the placement new in AllocStyles.
  for (uint32_t i = 0; i < fillCount_; ++i) Fills()[i].~FillStyle();
  for (uint32_t i = 0; i < strokeCount_; ++i) Strokes()[i].~StrokeStyle();
  GlobalHeap->Free(styles_);
  // After the reset, a second call returns at once.
  styles_ = nullptr;
  fillCount_ = strokeCount_ = 0;
}

bool StyledShapeData::GetFillStyle(uint32_t index, FillStyle* out) const {
  // Records number styles from 1 and keep 0 for none; index n reads slot n-1. With 3 fills,
  // indices 0 and 4 fail.
  if (index == 0 || index > fillCount_) return false;
  *out = Fills()[index - 1];
  return true;
}

bool StyledShapeData::GetStrokeStyle(uint32_t index, StrokeStyle* out) const {
  if (index == 0 || index > strokeCount_) return false;
  *out = Strokes()[index - 1];
  return true;
}

// Old styles go first, so a ReadShape failure leaves the shape with none. The styles are collected
// into a local table and copied into a block from the load data's heap, sized to the table. The
// table's flags are ORed in, which keeps flags that were already set.
bool StyledShapeData::Read(MovieLoadTask* task, uint32_t tagType, uint32_t byteCount, bool withStyles) {
  FreeStyles();
  ShapeStyleTables tables;
  if (!ReadShape(task, tagType, byteCount, withStyles, &tables)) return false;
  const uint32_t fills = uint32_t(tables.Fills.GetSize());
  const uint32_t strokes = uint32_t(tables.Strokes.GetSize());
  if (!AllocStyles(task->GetLoadData()->GetHeap(), fills, strokes)) return false;
  for (uint32_t i = 0; i < fills; ++i) Fills()[i] = tables.Fills[i];
  for (uint32_t i = 0; i < strokes; ++i) Strokes()[i] = tables.Strokes[i];
  flags_ |= tables.Flags;
  return true;
}

// Takes its block from GlobalHeap and copies each fill's PaintFill, so binding images on this
// shape leaves the fills in `tables` unchanged.
bool StyledShapeData::SetStyles(const ShapeStyleTables& tables, uint8_t flags) {
  const uint32_t fills = uint32_t(tables.Fills.GetSize());
  const uint32_t strokes = uint32_t(tables.Strokes.GetSize());
  if (!AllocStyles(GlobalHeap, fills, strokes)) return false;
  auto own = [](Render::PaintFill* source) -> Render::PaintFill* {
    return source ? new Render::PaintFill(*source) : nullptr;
  };
  for (uint32_t i = 0; i < fills; ++i) {
    Fills()[i].Color = tables.Fills[i].Color;
    if (Render::PaintFill* fill = own(tables.Fills[i].Fill)) {
      Fills()[i].SetFill(fill);
      // The reference from new is dropped once the style holds the fill.
      fill->Release();
    }
  }
  for (uint32_t i = 0; i < strokes; ++i) {
    // The whole stroke is copied for width, flags and colour, then its fill is cleared, so the
    // table's PaintFill is not kept and a copy replaces it below.
    Strokes()[i] = tables.Strokes[i];
    Strokes()[i].SetFill(nullptr);
    if (Render::PaintFill* fill = own(tables.Strokes[i].Fill)) {
      Strokes()[i].SetFill(fill);
      fill->Release();
    }
  }
  flags_ |= flags;
  return true;
}

// The clone shares the record block pointer and takes the flags but not the bounds. If the styles
// block cannot be had, the clone is released and null is returned.
ShapeData* StyledShapeData::Clone() const {
  auto* clone = new StyledShapeData;
  if (!clone) return nullptr;
  clone->records_ = records_;
  clone->recordsSize_ = recordsSize_;
  clone->flags_ = flags_;
  if (!clone->AllocStyles(GlobalHeap, fillCount_, strokeCount_)) {
    clone->Release();
    return nullptr;
  }
  // Fills of their own, sharing image and gradient, so that binding the clone's images leaves
  // this shape as it is.
  auto copyFill = [](Render::PaintFill* source) -> Render::PaintFill* {
    return source ? new Render::PaintFill(*source) : nullptr;
  };
  for (uint32_t i = 0; i < fillCount_; ++i) {
    FillStyle& to = clone->Fills()[i];
    to.Color = Fills()[i].Color;
    if (Render::PaintFill* fill = copyFill(Fills()[i].Fill)) {
      to.SetFill(fill);
      fill->Release();
    }
  }
  for (uint32_t i = 0; i < strokeCount_; ++i) {
    StrokeStyle& to = clone->Strokes()[i];
    to = Strokes()[i];
    to.SetFill(nullptr);
    if (Render::PaintFill* fill = copyFill(Strokes()[i].Fill)) {
      to.SetFill(fill);
      fill->Release();
    }
  }
  return clone;
}

void StyledShapeData::BindImages(ResourceBinding* binding) {
  // Fills with no image index are skipped, and so are those bound earlier, because a successful
  // bind clears the index. A resolved resource whose type bits (mask 0xFF00) equal
  // ResourceType_Image gives the fill its image. Anything else, including a null binding, drops
  // the fill and turns the style into a solid kMissingImageColor.
  auto bind = [binding](uint32_t* color, Render::PaintFill** slot) {
    Render::PaintFill* fill = *slot;
    if (!fill || fill->ImageIndex == Render::PaintFill::kNoImageIndex) return;
    ResourceBindData entry;
    if (binding) binding->Resolve(&entry, fill->ImageIndex);
    Resource* resource = entry.GetResource();
    if (resource && (resource->GetResourceTypeCode() & 0xFF00) == ResourceType_Image) {
      fill->SetImage(static_cast<ImageResource*>(resource)->GetImage());
      fill->ImageIndex = Render::PaintFill::kNoImageIndex;
      return;
    }
    // The slot is cleared after the release, so the style no longer points at the fill.
    fill->Release();
    *slot = nullptr;
    *color = kMissingImageColor;
  };
  for (uint32_t i = 0; i < fillCount_; ++i) bind(&Fills()[i].Color, &Fills()[i].Fill);
  for (uint32_t i = 0; i < strokeCount_; ++i) bind(&Strokes()[i].Color, &Strokes()[i].Fill);
}

// ---------------------------------------------------------------------------------------------
// Glyph outlines

bool GlyphShapeData::Read(MovieLoadTask* task, uint32_t tagType, uint32_t byteCount, bool withStyles) {
  // The style arrays are read into a local table and dropped with it; only the records and flags
  // remain.
  ShapeStyleTables dropped;
  return ReadShape(task, tagType, byteCount, withStyles, &dropped);
}

// With no styles to copy, the clone is just the record pointer and flags.
ShapeData* GlyphShapeData::Clone() const {
  auto* clone = new GlyphShapeData;
  if (!clone) return nullptr;
  clone->records_ = records_;
  clone->recordsSize_ = recordsSize_;
  clone->flags_ = flags_;
  return clone;
}

}  // namespace Calyxa::Orl
