/*
 * Reads DefineMorphShape (46) and DefineMorphShape2 (84) tags into a MorphCharacterDef. Read skips
 * the bounds and takes the offset to the end edges. It then reads the fill and stroke style tables
 * for both sides in pairs. The start edges are read up to that offset and the end edges to the
 * tag's end, each into its own StyledShapeData. The constructor hands both shapes to the mesh
 * provider so it morphs between them, and the loader registers the definition only from the root
 * tag list.
 */
#include "uikit/orl/shape/morph_character_def.h"

#include "uikit/kernel/log.h"
#include "uikit/orl/image/image_resource.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_load_task.h"
#include "uikit/orl/shape/shape_style_reader.h"
#include "uikit/render/image/gradient_data.h"

namespace Calyxa::Orl {

namespace {

// The DefineMorphShape2 tag code; it selects the extra bounds, the packed gradient count and the
// stroke flag word.
constexpr uint32_t kMorphTag2 = 84;

uint32_t MorphBytesLeft(MovieLoadTask* task) { return task->GetBytesLeftInTag(); }

// Both sides of one morph fill style.
void MorphReadFill(MovieLoadTask* task, uint32_t tagType, FillStyle* start, FillStyle* end, uint8_t* flags) {
  Stream& in = task->GetStream();
  in.Align();
  MemoryHeap* heap = task->GetLoadData()->GetHeap();
  // Fill type byte: 0x00 is solid, bit 0x10 a gradient (0x12 radial, 0x13 focal, else linear), bit
  // 0x40 a bitmap.
  const uint32_t type = in.ReadU8();
  if (type == 0x00) {
    start->Color = in.ReadRgba();
    end->Color = in.ReadRgba();
    return;
  }
  if (type & 0x10) {
    Render::Matrix2x4 ms, me;
    in.ReadMatrix(&ms);
    in.ReadMatrix(&me);
    const uint32_t head = in.ReadU8();
    // DefineMorphShape's whole byte is the count; the second tag (and focal gradients) pack
    // the count in the low bits and linear RGB in bit 4.
    const bool packed = tagType == kMorphTag2 || type == 0x13;
    // For example, a head byte of 0x13 gives 3 records with linear RGB when packed; for tag 46
    // with a non-focal gradient it gives 19 records without.
    const uint16_t count = uint16_t(packed ? (head & 0x0F) : head);
    const bool linear = packed && (head & 0x10);
    const uint8_t kind = type == 0x12 ? Render::GradientData::Kind_Radial
                         : type == 0x13 ? Render::GradientData::Kind_Focal
                                        : Render::GradientData::Kind_Linear;
    auto* fs = new (heap) Render::PaintFill;
    auto* fe = new (heap) Render::PaintFill;
    auto* gs = new (heap) Render::GradientData(kind, count, linear);
    auto* ge = new (heap) Render::GradientData(kind, count, linear);
    // If any allocation failed, neither side gets a fill; the loop below still releases whatever
    // was made.
    if (fs && fe && gs && ge) {
      fs->FillMatrix = GradientFillMatrix(ms, type);
      fe->FillMatrix = GradientFillMatrix(me, type);
      Render::GradientRecord* rs = gs->GetRecords();
      Render::GradientRecord* re = ge->GetRecords();
      // Each record reads start ratio, start colour, end ratio, end colour; the loop stops at
      // count or once the stream has read past its end.
      for (uint16_t i = 0; rs && re && i < count && !in.HasReadPastEnd(); ++i) {
        rs[i].Ratio = in.ReadU8();
        rs[i].Color = in.ReadRgba();
        re[i].Ratio = in.ReadU8();
        re[i].Color = in.ReadRgba();
      }
      if (type == 0x13) {
        // The focal ratio is an 8.8 fixed-point value, so 128 reads as 0.5.
        gs->SetFocalRatio(float(in.ReadS16()) / 256.0f);
        ge->SetFocalRatio(float(in.ReadS16()) / 256.0f);
      }
      fs->SetGradient(gs);
      fe->SetGradient(ge);
      start->SetFill(fs);
      end->SetFill(fe);
    }
    // Drops the references returned by new, including when only some allocations succeeded.
    for (RefCountBase* o : {static_cast<RefCountBase*>(fs), static_cast<RefCountBase*>(fe), static_cast<RefCountBase*>(gs),
                            static_cast<RefCountBase*>(ge)}) {
      if (o) o->Release();
    }
    return;
  }
  if (type & 0x40) {
    const uint32_t id = in.ReadU16();
    Render::Matrix2x4 ms, me;
    in.ReadMatrix(&ms);
    in.ReadMatrix(&me);
    ResourceHandle handle;
    // An unknown id gives both sides the missing-image colour and no fill; id 0xFFFF is not
    // logged.
    if (!task->GetDataDef()->GetResourceHandle(id, &handle)) {
      start->Color = end->Color = kMissingImageColor;
      if (id != 0xFFFF) {
        Log::LogGlobalMessage(LogMessageId::Warning, "An image with resource id %d is not found in resource table.", int(id));
      }
      return;
    }
    auto* fs = new (heap) Render::PaintFill;
    auto* fe = new (heap) Render::PaintFill;
    if (fs && fe) {
      static const uint8_t kModes[4] = {Render::PaintFill::Mode_Smooth,
                                        Render::PaintFill::Mode_Smooth | Render::PaintFill::Mode_Clamp, 0,
                                        Render::PaintFill::Mode_Clamp};
      // Types 0x40 to 0x43 index kModes; for example, 0x41 gives smooth and clamp, and 0x42
      // neither.
      const uint8_t mode = type >= 0x40 && type <= 0x43 ? kModes[type - 0x40] : 0;
      // Each side's file matrix is inverted into its fill matrix; the tests expect a scale of 20
      // to become 1/20.
      InvertFillMatrix(ms, &fs->FillMatrix);
      InvertFillMatrix(me, &fe->FillMatrix);
      fs->FillMode = fe->FillMode = mode;
      // A binding index leaves the image to be set per binding: both sides carry the missing-image
      // colour meanwhile, and the flags mark the shape for binding.
      if (handle.IsIndex()) {
        start->Color = end->Color = kMissingImageColor;
        fs->ImageIndex = fe->ImageIndex = handle.GetBindingIndex();
        *flags |= ShapeData::Flag_HasImage | ShapeData::Flag_ImageToBind;
      } else if (Resource* r = handle.GetResource(); r && (r->GetResourceTypeCode() & 0xFF00) == ResourceType_Image) {
        fs->SetImage(static_cast<ImageResource*>(r)->GetImage());
        fe->SetImage(static_cast<ImageResource*>(r)->GetImage());
        *flags |= ShapeData::Flag_HasImage;
      }
      start->SetFill(fs);
      end->SetFill(fe);
    }
    if (fs) fs->Release();
    if (fe) fe->Release();
  }
  // Other types leave both sides empty.
}

// A count byte, 255 followed by a 16-bit count, never more than the bytes left could hold.
uint32_t MorphReadCount(MovieLoadTask* task) {
  Stream& in = task->GetStream();
  in.Align();
  uint32_t count = in.ReadU8();
  if (count == 255) count = in.ReadU16();
  const uint32_t left = MorphBytesLeft(task);
  // Each style takes at least one byte, so the count is clamped to left + 1; for example, a count
  // of 300 with 40 bytes left yields 41.
  return count > left + 1 ? left + 1 : count;
}

}  // namespace

void ReadMorphFillStyles(MovieLoadTask* task, uint32_t tagType, MorphStyleTables* tables) {
  const uint32_t count = MorphReadCount(task);
  const size_t first = tables->Start.Fills.GetSize();
  // Both sides grow by the same count, so index i pairs up; if either resize fails, no styles are
  // read.
  if (!tables->Start.Fills.Resize(first + count) || !tables->End.Fills.Resize(first + count)) return;
  for (uint32_t i = 0; i < count && !task->GetStream().HasReadPastEnd(); ++i) {
    MorphReadFill(task, tagType, &tables->Start.Fills[first + i], &tables->End.Fills[first + i], &tables->Flags);
  }
}

void ReadMorphStrokeStyles(MovieLoadTask* task, uint32_t tagType, MorphStyleTables* tables) {
  Stream& in = task->GetStream();
  const uint32_t count = MorphReadCount(task);
  const size_t first = tables->Start.Strokes.GetSize();
  if (!tables->Start.Strokes.Resize(first + count) || !tables->End.Strokes.Resize(first + count)) return;
  for (uint32_t i = 0; i < count && !in.HasReadPastEnd(); ++i) {
    StrokeStyle& s = tables->Start.Strokes[first + i];
    StrokeStyle& e = tables->End.Strokes[first + i];
    in.Align();
    // Version 1 styles end with flags 0 and a miter limit of 3; only tag 84 reads a flag word.
    s.Width = float(in.ReadU16());
    e.Width = float(in.ReadU16());
    s.Units = e.Units = 0.05f;
    s.MiterLimit = e.MiterLimit = 3.0f;
    s.Flags = e.Flags = 0;
    if (tagType == kMorphTag2) {
      const uint32_t word = in.ReadU16();
      // Only the low 10 bits are kept, and pixel hinting is cleared whenever both no-scale flags
      // are set.
      uint32_t mapped = word & 0x3FF;
      if ((mapped & (StrokeStyle::Flag_NoHScale | StrokeStyle::Flag_NoVScale)) ==
          (StrokeStyle::Flag_NoHScale | StrokeStyle::Flag_NoVScale)) {
        mapped &= ~uint32_t(StrokeStyle::Flag_PixelHinting);
      }
      s.Flags = e.Flags = mapped;
      // Bit 0x20 brings an 8.8 miter limit, so 768 reads as 3.0.
      if (mapped & 0x20) s.MiterLimit = e.MiterLimit = float(in.ReadU16()) / 256.0f;
    }
    // A filled stroke keeps each side's fill and takes its colour from the first gradient record,
    // or from the fill's solid colour when there is no gradient.
    if (s.Flags & StrokeStyle::Flag_HasFill) {
      FillStyle fs, fe;
      MorphReadFill(task, tagType, &fs, &fe, &tables->Flags);
      auto colourOf = [](const FillStyle& f) {
        const Render::GradientData* g = f.Fill ? f.Fill->GetGradient() : nullptr;
        return g && g->GetRecordCount() > 0 ? g->GetRecords()[0].Color : f.Color;
      };
      s.SetFill(fs.Fill);
      e.SetFill(fe.Fill);
      s.Color = colourOf(fs);
      e.Color = colourOf(fe);
    } else {
      s.Color = in.ReadRgba();
      e.Color = in.ReadRgba();
    }
  }
}

// The provider comes from the start shape through GetMeshProvider(nullptr) and is released after
// it receives both shapes.
MorphCharacterDef::MorphCharacterDef(ShapeData* start, ShapeData* end) : ShapeCharacterDef(start), end_(end) {
  if (end_) end_->AddRef();
  // The provider made over the start shape morphs towards the end one.
  if (ShapeMeshProvider* provider = end_ && start ? GetMeshProvider(nullptr) : nullptr) {
    provider->SetShapes(start, end_);
    provider->Release();
  }
}

MorphCharacterDef::~MorphCharacterDef() {
  if (end_) end_->Release();
}

bool MorphCharacterDef::NeedsResourceBinding() const {
  // True when either side carries Flag_ImageToBind; a null side counts as unmarked.
  const auto marked = [](const ShapeData* s) { return s && (s->GetFlags() & ShapeData::Flag_ImageToBind); };
  return marked(GetShape()) || marked(end_);
}

MorphCharacterDef* MorphCharacterDef::Read(MovieLoadTask* task, uint32_t tagType) {
  Stream& in = task->GetStream();
  RectF ignored;
  in.ReadRect(&ignored);
  in.ReadRect(&ignored);
  // Tag 84 adds two more rectangles and a byte, all skipped.
  if (tagType == kMorphTag2) {
    in.ReadRect(&ignored);
    in.ReadRect(&ignored);
    in.ReadU8();
  }
  in.Align();
  const uint32_t offset = in.ReadU32();
  // The offset counts from just after itself; int64 arithmetic keeps a huge offset such as
  // 0x7FFFFFF0 from wrapping.
  const int64_t endEdges = int64_t(in.GetPosition()) + offset;
  MorphStyleTables tables;
  ReadMorphFillStyles(task, tagType, &tables);
  ReadMorphStrokeStyles(task, tagType, &tables);

  MemoryHeap* heap = task->GetLoadData()->GetHeap();
  auto* start = new (heap) StyledShapeData;
  auto* end = new (heap) StyledShapeData;
  MorphCharacterDef* def = nullptr;
  if (start && end) {
    const int64_t here = in.GetPosition();
    const int64_t tagEnd = in.GetTagEndPosition();
    // End edges before the styles' end, or past the tag, leave both shapes empty.
    if (endEdges >= here && endEdges <= tagEnd) {
      // Only Flag_ImageToBind is passed on, and to both shapes, so one side's unbound bitmap marks
      // both.
      const uint8_t sideFlags = uint8_t(tables.Flags & (ShapeData::Flag_ImageToBind));
      start->Read(task, tagType, uint32_t(endEdges - here), false);
      start->SetStyles(tables.Start, sideFlags);
      // Seeks to the end edges wherever the start reader stopped.
      in.SetPosition(int32_t(endEdges));
      end->Read(task, tagType, task->GetBytesLeftInTag(), false);
      end->SetStyles(tables.End, sideFlags);
    }
    // The definition is made even when the edges were skipped, and then holds two empty shapes.
    def = new (heap) MorphCharacterDef(start, end);
  }
  // The constructor adds its own reference to end; the local references from new are dropped here.
  if (start) start->Release();
  if (end) end->Release();
  return def;
}

void Orl_MorphShapeLoader(MovieLoadTask* task, const TagInfo& info) {
  const uint32_t id = task->ReadU16();
  MorphCharacterDef* def = MorphCharacterDef::Read(task, info.TagType);
  if (!def) return;
  def->SetId(id);
  // Inside a sprite the definition is released without being registered.
  if (task->GetTagListSelector() == MovieLoadTask::List_Root) task->GetDataDef()->AddResource(id, def);
  def->Release();
}

}  // namespace Calyxa::Orl
