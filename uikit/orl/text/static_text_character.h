#pragma once
// The display object of one placed static text. It turns its definition's glyph runs into the
// text engine's lines once, one line per run, each glyph keeping the position and advance the
// movie gave it, and from then on draws by laying those lines out into its text node. Only the
// selection highlights and the text filters change later, each followed by a new layout.
//
// Its own matrix is the placement the display list gives; the render node draws with the
// placement times the definition's matrix, since the lines are in the definition's glyph space
// while bounds and point tests answer in the character's space.

#include "uikit/orl/display/display_object.h"
#include "uikit/orl/text/line_buffer.h"
#include "uikit/orl/text/text_filter_params.h"

#include <cstdint>

namespace Calyxa::Render {
class FilterSet;
}

namespace Calyxa::Orl {

class Highlighter;
class MovieDefImpl;
class TextCharacter;
struct TextFilterDesc;

class StaticTextCharacter : public DisplayObject {
 public:
  // Keeps a reference to `def` (which must not be null). Fonts resolve through `movieDef`, whose
  // log also takes the font errors and warnings.
  StaticTextCharacter(TextCharacter* def, MovieDefImpl* movieDef, MovieRootHooks* movieRoot, DisplayObject* parent,
                      int32_t id);

  TextCharacter* GetDefinition() const { return def_; }
  const LineBuffer& GetLineBuffer() const { return lines_; }
  const TextFilterParams& GetTextFilter() const { return filter_; }

  // The placement, not the matrix the node draws with.
  Render::Matrix2x4 GetMatrix() const override { return placement_; }
  void SetMatrix(const Render::Matrix2x4& m) override;
  // The filters become the text's own blur and shadow; without a set nothing changes.
  void ApplyFilters(const Render::FilterSet* filters) override;
  void SetTextFilters(const TextFilterParams& filter);

  // Rebuilds the node's layout from the lines, the highlighter and the text filter.
  void Relayout();
  // Made empty on first need, on the movie's heap.
  Highlighter* GetHighlighter();
  Highlighter* PeekHighlighter() const { return highlighter_; }
  // The layout parameters the text is drawn with: the text filter's, with the advanced
  // anti-aliasing bits when a text settings tag asked for them.
  void GetLayoutParams(TextFilterDesc* out) const;

  Render::TreeNode* CreateRenderNode(Render::Context& context) override;
  void GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  void GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  bool HitTestLocalPoint(float x, float y, unsigned flags) const override;
  int FindTopMostEntityAt(float x, float y, TopMostResult* result) override;
  CharacterDef* GetCharacterDef() const override;
  int GetType() const override { return Type_StaticText; }

 protected:
  ~StaticTextCharacter() override;

 private:
  void BuildLines(MovieDefImpl* movieDef);
  void LayOutInto(Render::TreeNode* node);

  TextCharacter* def_;
  Render::Matrix2x4 placement_;
  LineBuffer lines_;
  TextFilterParams filter_;
  Highlighter* highlighter_ = nullptr;
  // Set once the text is to be shown: a node made later gets the layout at once.
  bool layoutWanted_ = false;
};

}  // namespace Calyxa::Orl
