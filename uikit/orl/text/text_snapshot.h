#pragma once
// The characters of a list of static texts in one index space, for the script's text snapshot:
// their text (a line break between lines that start a new row, never counted as a position),
// searching it, reading and changing the selection highlights of the texts behind it, glyph run
// information, and the position nearest a point. Runs on the thread that plays the movie.

#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/render_matrix.h"

#include <cstdint>
#include <vector>

namespace Calyxa::Orl {

class DisplayList;
class Font;
class StaticTextCharacter;

// One glyph of a run-information query.
struct TextRunRecord {
  uint64_t IndexInRun = 0;  // glyphs already reported for this line
  float Height = 0;         // points
  Render::Matrix2x4 Matrix;  // the text's rotation with the glyph's pen position as translation
  Render::RectF Corners;     // the glyph's bounds under the matrix (left, top, right, bottom)
  bool Selected = false;
  Font* GlyphFont = nullptr;     // null when the line has no font
  const char* FontName = nullptr;
  uint32_t Color = 0;
};

class TextRunSink {
 public:
  virtual void AddRun(const TextRunRecord& record) = 0;

 protected:
  ~TextRunSink() = default;
};

class TextSnapshotData {
 public:
  static constexpr uint32_t kDefaultSelectColor = 0xFFFFFF00u;

  TextSnapshotData() = default;
  TextSnapshotData(const TextSnapshotData&) = delete;
  TextSnapshotData& operator=(const TextSnapshotData&) = delete;
  // Releases the texts, last to first.
  ~TextSnapshotData();

  // Appends the text's characters (keeps a reference to it).
  void AddStaticText(StaticTextCharacter* text);
  // Appends every static text child of a container's list, in display-list order: the children
  // whose definition is a static text definition (resource type 0x82xx).
  void AddStaticTexts(const DisplayList& children);

  size_t GetEntryCount() const { return entries_.size(); }
  uint64_t GetCharCount() const;
  // Positions [begin, end) (held to the text); line breaks inside are copied only with
  // `lineBreaks` and take no position.
  String GetText(int64_t begin, int64_t end, bool lineBreaks) const;
  // The first position at or after `begin` where `pattern` starts (line breaks in the text are
  // passed over while comparing); -1 when there is none or the pattern is empty.
  int64_t FindText(int64_t begin, const String& pattern, bool caseSensitive) const;
  bool IsSelected(int64_t begin, int64_t end) const;
  String GetSelectedText(bool lineBreaks) const;
  // Adds [begin, end) (held to the text) to the texts' highlights in the select colour, or cuts it out of them;
  // each text touched lays its text out again.
  void SetSelected(int64_t begin, int64_t end, bool select);
  void SetSelectColor(uint32_t argb);
  uint32_t GetSelectColor() const { return selectColor_; }
  // Hands the sink a record for each glyph i (counted over all texts) with begin <= i < end.
  void GetTextRunInfo(int64_t begin, int64_t end, TextRunSink* sink) const;
  // The position under or nearest (within `limit` twips) the point (twips, the texts' parent
  // space); -1 when no text is near or no glyph is under it.
  int64_t HitTestTextNearPos(float x, float y, float limit) const;

 private:
  struct Entry {
    StaticTextCharacter* Text;
    uint64_t Count;
  };
  // Script positions held to [0, character count].
  int64_t Clamp(int64_t position) const;
  // Whether [begin, end) meets the entry's positions starting at `offset`.
  static bool Overlaps(int64_t begin, int64_t end, int64_t offset, uint64_t count);

  std::vector<Entry> entries_;
  // The characters as code points, line breaks included.
  std::vector<uint32_t> text_;
  uint32_t selectColor_ = kDefaultSelectColor;
};

}  // namespace Calyxa::Orl
