#pragma once
// A sprite's definition: its own timeline of frames with labels, read from a DefineSprite tag.
// Every movie also holds an empty one (one empty frame) from which scripts make empty sprites.
// This holds what loading a sprite needs: the frame table the loader fills, the labels and the
// scaling grid; the timeline's queries and button-state labels belong to the display list.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/orl/character_def.h"
#include "uikit/orl/movie_load_data.h"

#include <cstdint>

namespace Calyxa {

class Log;

namespace Orl {

class MovieDataDef;
class MovieLoadTask;

class SpriteDef : public CharacterDef {
 public:
  // `movie` is not counted: it outlives its sprites. The frame table holds `frameCount` frames
  // (at least one), each without tags.
  explicit SpriteDef(MovieDataDef* movie, uint32_t frameCount = 1);

  uint32_t GetResourceTypeCode() const override { return ResourceType_SpriteDef; }
  uint32_t GetCharacterKind() const override { return CharacterKind_Sprite; }
  MovieDataDef* GetMovieDataDef() const { return movie_; }
  // The count the tag declares; the table may hold extra frames beyond it.
  uint32_t GetFrameCount() const { return frameCount_; }
  uint32_t GetLoadingFrame() const { return loadingFrame_; }
  uint32_t GetFrameTableSize() const { return uint32_t(frames_.GetSize()); }
  FrameTagList GetPlaylist(uint32_t frame) const { return frame < frames_.GetSize() ? frames_[frame] : FrameTagList(); }
  // The frame of a label, or -1.
  int32_t GetLabelFrame(const char* label);

  // The frame being read receives the tags; beyond the table, the tags are dropped with an error.
  void SetLoadingPlaylistFrame(const FrameTagList& tags, Log* log);
  // The label names the frame being read; outside the declared frames it is refused.
  void AddFrameName(const String& label, Log* log);

  // The scaling grid in twips, null until a DefineScalingGrid names the sprite.
  const RectF* GetScale9Grid() const { return scale9Grid_; }
  void SetScale9Grid(const RectF& grid);

 protected:
  ~SpriteDef() override;

 private:
  friend void ReadSpriteFrames(SpriteDef* sprite, MovieLoadTask* task, uint32_t spriteId);
  bool GrowFrameTable(uint32_t frames);

  MovieDataDef* movie_;
  HashTable<String, uint32_t, StringHashNoCase, StringEqualNoCase> labels_;
  uint32_t frameCount_;
  uint32_t loadingFrame_ = 0;
  ArrayBuf<FrameTagList> frames_;
  RectF* scale9Grid_ = nullptr;
};

// Reads the sprite's frames from the task's stream, positioned after the sprite's id: the frame
// count, then the tags up to the end of the DefineSprite tag, each through the tag loader table
// (a DefineSprite inside a sprite is skipped: sprites do not nest).
void ReadSpriteFrames(SpriteDef* sprite, MovieLoadTask* task, uint32_t spriteId);

}  // namespace Orl
}  // namespace Calyxa
