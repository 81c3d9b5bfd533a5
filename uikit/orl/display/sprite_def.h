#pragma once
// A sprite's definition: its own timeline of frames with labels, read from a DefineSprite tag.
// Every movie also holds an empty one (one empty frame) from which scripts make empty sprites.
// Instances read its frame lists and labels at run time; timeline snapshots replay them for
// frame jumps. Labels "_up", "_down" and "_over" mark the sprite as usable as a button.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/orl/frame_labels.h"
#include "uikit/orl/character_def.h"
#include "uikit/orl/frame_table.h"
#include "uikit/orl/movie_load_data.h"

#include <cstdint>

namespace Calyxa {

class Log;

namespace Orl {

class MovieDataDef;
class MovieLoadTask;

class SpriteDef : public CharacterDef {
 public:
  // Button-state flags: a frame is labelled "_up", "_down" or "_over".
  enum ButtonState : uint8_t { ButtonState_Up = 0x1, ButtonState_Down = 0x2, ButtonState_Over = 0x4 };

  // `movie` is not counted: it outlives its sprites. The frame table holds `frameCount` frames
  // (at least one), each without tags.
  explicit SpriteDef(MovieDataDef* movie, uint32_t frameCount = 1);

  uint32_t GetResourceTypeCode() const override { return ResourceType_SpriteDef; }
  uint32_t GetCharacterKind() const override { return CharacterKind_Sprite; }
  MovieDataDef* GetMovieDataDef() const { return movie_; }
  // The count the tag declares; the table may hold extra frames beyond it.
  uint32_t GetFrameCount() const { return frameCount_; }
  uint32_t GetLoadingFrame() const { return loadingFrame_; }
  uint32_t GetFrameTableSize() const { return frames_.GetSize(); }
  FrameTagList GetPlaylist(uint32_t frame) const { return frames_.Get(frame); }
  // The frame of a label, or -1.
  int32_t GetLabelFrame(const char* label);
  // The frame a label names; with `allowNumber` a numeric text names frame number - 1.
  bool GetLabeledFrame(const char* label, int32_t* frame, bool allowNumber) {
    return FindLabeledFrame(labels_, label, frame, allowNumber);
  }
  // The label of the greatest labelled frame not above `frame`.
  bool GetFrameLabel(uint32_t frame, String* label, uint32_t* labelFrame) {
    return FindFrameLabel(labels_, frame, label, labelFrame);
  }
  // Appends the labels of `frame`: `out`, or null (nothing appended) when it has none.
  ArrayBuf<String>* GetFrameLabels(uint32_t frame, ArrayBuf<String>* out) {
    return AppendFrameLabels(labels_, frame, out) ? out : nullptr;
  }
  uint8_t GetButtonStateFlags() const { return buttonStates_; }
  // One empty frame (the movie's built-in empty sprite).
  void InitEmpty();

  // An object the movie layer attaches to the definition, counted.
  RefCountBaseNTS* GetAttached() const { return attached_; }
  void SetAttached(RefCountBaseNTS* object);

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
  void GrowFrameTable(uint32_t frames);
  void DestroyFrames();

  MovieDataDef* movie_;
  FrameLabelTable labels_;
  uint32_t frameCount_;
  uint32_t loadingFrame_ = 0;
  FrameTable frames_;
  RectF* scale9Grid_ = nullptr;
  RefCountBaseNTS* attached_ = nullptr;
  uint8_t buttonStates_ = 0;
};

// Reads the sprite's frames from the task's stream, positioned after the sprite's id: the frame
// count, then the tags up to the end of the DefineSprite tag, each through the tag loader table
// (a DefineSprite inside a sprite is skipped: sprites do not nest). A ShowFrame beyond the
// declared count grows the table with an error; tags after the last ShowFrame form one more
// frame.
void ReadSpriteFrames(SpriteDef* sprite, MovieLoadTask* task, uint32_t spriteId);

}  // namespace Orl
}  // namespace Calyxa
