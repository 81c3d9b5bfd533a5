#include "uikit/orl/text/static_text_character.h"

#include "uikit/kernel/log.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_load_data.h"
#include "uikit/orl/movie_load_records.h"
#include "uikit/orl/movie_root_hooks.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/orl/text/highlighter.h"
#include "uikit/orl/text/text_character.h"
#include "uikit/orl/text/text_layout.h"
#include "uikit/orl/text/tree_text_data.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/filter_set.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace Calyxa::Orl {

namespace {

// Halves away from zero, as positions and heights are rounded; held to the 32-bit range, which
// runs of wide advances can leave.
int32_t RoundHalfAway(float v) {
  const double r = std::round(double(v));
  if (std::isnan(r)) return 0;
  if (r <= double(INT32_MIN)) return INT32_MIN;
  return r < double(INT32_MAX) ? int32_t(r) : INT32_MAX;
}

// The font resource the run's handle names, counted; null for an empty handle or a resource that
// is no font.
FontResource* ResolveRunFont(const ResourceHandle& handle, MovieDefImpl* movieDef) {
  Resource* resource = nullptr;
  ResourceBindData bound;
  if (handle.IsIndex()) {
    if (movieDef && movieDef->GetBindData()) {
      movieDef->GetBindData()->GetResourceBinding().Resolve(&bound, handle.GetBindingIndex());
    }
    resource = bound.GetResource();
  } else {
    resource = handle.GetResource();
  }
  // A run naming a shape or a sound by the font's id is no font: reading it as one would read
  // the wrong object.
  if (!resource || !GetFontOfResource(resource)) return nullptr;
  resource->AddRef();
  return static_cast<FontResource*>(resource);
}

// Warns of every import that binds the run's font index.
void WarnOfImportedFont(MovieDefImpl* movieDef, uint32_t bindingIndex, uint16_t fontId, Log* log) {
  MovieDataDef* data = movieDef ? movieDef->GetDataDef() : nullptr;
  MovieLoadData* load = data ? data->GetLoadData() : nullptr;
  if (!load) return;
  for (const ImportRecord* r = load->GetImportRecords().Head; r; r = r->Next) {
    for (uint32_t i = 0; i < r->ItemCount; ++i) {
      if (r->Items[i].BindingIndex != bindingIndex) continue;
      Log::LogMessageById(log, LogMessageId{LogMessageId::Warning},
                          "Static text uses imported font! FontId = %d, import name = %s", int(fontId),
                          r->Items[i].Name.ToCStr());
    }
  }
}

// The glyph's size in points as the line keeps it: sixteenths of a point while below 256 points
// and not whole, else whole points.
void SetGlyphSize(LineGlyph* g, float textHeight) {
  g->SetSize(textHeight * 0.05f);
  g->SetCharCount(1);
}

}  // namespace

StaticTextCharacter::StaticTextCharacter(TextCharacter* def, MovieDefImpl* movieDef, MovieRootHooks* movieRoot,
                                         DisplayObject* parent, int32_t id)
    : DisplayObject(movieRoot, parent, id), def_(def) {
  def_->AddRef();
  placement_.SetIdentity();
  BuildLines(movieDef);
}

StaticTextCharacter::~StaticTextCharacter() {
  if (highlighter_) {
    highlighter_->~Highlighter();
    GlobalHeap->Free(highlighter_);
  }
  def_->Release();
}

void StaticTextCharacter::BuildLines(MovieDefImpl* movieDef) {
  // The text rectangle in glyph space, taking in the origin where the runs are measured from.
  Render::Matrix2x4 inverse;
  inverse.SetInverse(def_->Matrix);
  Render::RectF rect;
  inverse.EncloseTransform(&rect, def_->TextRect);
  rect.x1 = std::min(rect.x1, 0.0f);
  rect.y1 = std::min(rect.y1, 0.0f);
  rect.x2 = std::max(rect.x2, 0.0f);
  rect.y2 = std::max(rect.y2, 0.0f);
  const float left = rect.x1, top = rect.y1;

  Log* log = movieDef ? movieDef->GetLog() : nullptr;
  const bool checkImports = !(def_->TextFlags & TextCharacter::ImportsChecked);
  int64_t textPosition = 0;
  bool complete = true;
  for (size_t i = 0; i < def_->Records.GetSize(); ++i) {
    const TextRecord& record = *def_->Records[i];
    FontResource* fontResource = ResolveRunFont(record.RunFont, movieDef);
    Font* font = fontResource ? fontResource->GetFont() : nullptr;
    if (!font) {
      Log::LogError(log, "Text style with undefined font; FontId = %d", int(record.FontId));
      if (fontResource) fontResource->Release();
      complete = false;
      break;
    }
    if (checkImports && record.RunFont.IsIndex()) {
      WarnOfImportedFont(movieDef, record.RunFont.GetBindingIndex(), record.FontId, log);
    }
    auto* handle = new FontHandle(nullptr, fontResource, "", 0, movieDef, 1.0f);
    const bool hasLayout = (font->GetFontFlags() & Font::Flag_HasLayout) != 0;
    const uint32_t count = uint32_t(record.Glyphs.GetSize());
    // The short form holds 255 glyphs, no font metrics and a 24-bit text position.
    const bool longForm = count > 255 || hasLayout || textPosition >= 0xFFFFFF;
    Line* line = count > 0 && handle ? lines_.InsertLine(lines_.GetLineCount(), count, 2, longForm) : nullptr;
    if (line) {
      line->SetTextPosition(textPosition);
      const int32_t x = RoundHalfAway(record.X - left);
      const int32_t y = RoundHalfAway(hasLayout ? record.Y - record.TextHeight - top : record.Y - top);
      line->SetX(x);
      line->SetY(y);
      if (hasLayout) line->SetAscent(uint32_t(std::max(0.0f, std::min(record.TextHeight, 65535.0f))));
      LineGlyph* glyphs = line->GetGlyphs();
      int64_t width = 0;
      for (uint32_t k = 0; k < count; ++k) {
        const GlyphEntry& entry = record.Glyphs[k];
        LineGlyph& g = glyphs[k];
        g = LineGlyph{};
        g.Index = uint16_t(entry.Index);
        // Truncated towards zero; the line keeps the magnitude with a sign flag.
        const int32_t advance = int32_t(std::max(-2147483520.0f, std::min(entry.Advance, 2147483520.0f)));
        g.SetAdvance(advance);
        SetGlyphSize(&g, record.TextHeight);
        width += advance;
      }
      glyphs[0].Flags |= LineGlyph::Flag_HasSlots | LineGlyph::Flag_FontSlot | LineGlyph::Flag_ColorSlot;
      uint64_t* slots = line->GetSlots();
      slots[0] = Line::MakeFontSlot(handle);
      slots[1] = Line::MakeColorSlot(record.Color);
      if (hasLayout) {
        const int32_t w = int32_t(std::min<int64_t>(std::max<int64_t>(width, 0), INT32_MAX));
        const float descent = font->Descent * record.TextHeight / 1024.0f;
        const int32_t h = std::max(0, RoundHalfAway(descent + record.TextHeight));
        line->SetWidth(w);
        line->SetHeight(uint32_t(h));
        line->SetTextLength(count);
        const float farX = float(int64_t(x) + w), farY = float(int64_t(y) + h);
        rect.x1 = std::min(rect.x1, farX);
        rect.y1 = std::min(rect.y1, farY);
        rect.x2 = std::max(rect.x2, farX);
        rect.y2 = std::max(rect.y2, farY);
      }
    }
    if (handle) handle->Release();
    fontResource->Release();
    textPosition += count;
  }
  if (log) log->Release();
  // Without a font the text is not laid out now; the rectangle is still given, so that a later
  // layout shows the lines built so far instead of culling them all.
  lines_.SetViewRect(rect);
  if (!complete) return;
  filter_.SetDefaults();
  def_->TextFlags |= TextCharacter::ImportsChecked;
  Relayout();
}

void StaticTextCharacter::SetMatrix(const Render::Matrix2x4& m) {
  placement_ = m;
  // The definition's matrix takes glyph space to the character's space first.
  Render::Matrix2x4 drawn = m;
  drawn.Prepend(def_->Matrix);
  DisplayObject::SetMatrix(drawn);
}

void StaticTextCharacter::ApplyFilters(const Render::FilterSet* filters) {
  if (!filters) return;
  TextFilterParams params;
  params.SetDefaults();
  for (size_t i = 0; i < filters->GetFilterCount(); ++i) {
    if (const Render::Filter* f = filters->GetFilter(i)) params.SetFromFilter(*f);
  }
  SetTextFilters(params);
}

void StaticTextCharacter::SetTextFilters(const TextFilterParams& filter) {
  filter_ = filter;
  Relayout();
}

Highlighter* StaticTextCharacter::GetHighlighter() {
  if (highlighter_) return highlighter_;
  MovieRootHooks* root = GetRootHooks();
  MemoryHeap* heap = root && root->GetHeap() ? root->GetHeap() : GlobalHeap;
  void* block = heap->Alloc(sizeof(Highlighter));
  if (!block) return nullptr;
  highlighter_ = new (block) Highlighter;
  return highlighter_;
}

void StaticTextCharacter::GetLayoutParams(TextFilterDesc* out) const {
  filter_.GetDescriptor(out);
  if (def_->TextFlags & TextCharacter::AdvancedAA) {
    out->SetU16(TextFilterDesc::BlurFlags, uint16_t(out->GetU16(TextFilterDesc::BlurFlags) | 3));
    out->SetU16(TextFilterDesc::ShadowFlags, uint16_t(out->GetU16(TextFilterDesc::ShadowFlags) | 3));
  }
}

void StaticTextCharacter::Relayout() {
  layoutWanted_ = true;
  Render::TreeNode* node = PeekRenderNode();
  // A node made now takes the layout as it is made.
  if (!node) {
    GetRenderNode();
    return;
  }
  LayOutInto(node);
}

void StaticTextCharacter::LayOutInto(Render::TreeNode* node) {
  TextLayout::Builder builder(GlobalHeap);
  if (highlighter_ && !highlighter_->AreEffectiveRangesValid()) highlighter_->UpdateEffectiveRanges(nullptr);
  TextFilterDesc params;
  GetLayoutParams(&params);
  TextLayout::Build(lines_, &builder, highlighter_, params, GetLog());
  builder.ViewRect = lines_.GetViewRect();
  // The node's bounds follow its layout at once: nothing else measures a text without a view.
  if (TreeTextData::SetLayout(node, builder)) TreeTextData::UpdateBounds(node);
}

Render::TreeNode* StaticTextCharacter::CreateRenderNode(Render::Context& context) {
  Render::TreeNode* node = TreeTextData::Create(&context, nullptr);
  if (!node) return nullptr;
  Render::Matrix2x4 drawn = placement_;
  drawn.Prepend(def_->Matrix);
  node->SetMatrix2D(drawn);
  if (layoutWanted_) LayOutInto(node);
  return node;
}

void StaticTextCharacter::GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const {
  m.EncloseTransform(out, def_->GetBoundsLocal());
}

void StaticTextCharacter::GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const {
  m.EncloseTransform(out, def_->GetRectBoundsLocal());
}

bool StaticTextCharacter::HitTestLocalPoint(float x, float y, unsigned flags) const {
  if ((flags & HitTest_IgnoreInvisible) && !GetVisible()) return false;
  return def_->DefPointTestLocal(x, y, (flags & HitTest_Shape) != 0);
}

int StaticTextCharacter::FindTopMostEntityAt(float x, float y, TopMostResult* result) {
  result->Target = nullptr;
  float lx = 0, ly = 0;
  if (!GetVisible() || result->Ignore == this || !GlobalToLocalInSearch(x, y, &lx, &ly, Is3DInSearch(*result))) return kNoHit;
  if (!HitTestLocalPoint(lx, ly, 0)) return kNoHit;
  result->Target = this;
  result->LocalX = lx;
  result->LocalY = ly;
  return TopMost_Found;
}

CharacterDef* StaticTextCharacter::GetCharacterDef() const { return def_; }

}  // namespace Calyxa::Orl
