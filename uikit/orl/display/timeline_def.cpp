/*
 * Passes each timeline query to whichever definition the constructor picked by character kind: a
 * sprite definition or a movie's data. When neither was set, every query gives zero, false, null
 * or an empty list. Sprite queries go straight through. Movie-data queries for tags and init
 * actions only answer frames below the data's loading frame.
 */
#include "uikit/orl/display/timeline_def.h"

#include "uikit/orl/display/sprite_def.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"

namespace Calyxa::Orl {

TimelineDef::TimelineDef(CharacterDef* def, MovieDefImpl* movieDef) : movieDef_(movieDef) {
  // A null definition leaves both pointers null, so every query below gives its empty answer.
  if (!def) return;
  if (def->GetCharacterKind() == CharacterKind_Sprite) {
    sprite_ = static_cast<SpriteDef*>(def);
  } else if (def->GetCharacterKind() == CharacterKind_MovieData) {
    data_ = static_cast<MovieDataDef*>(def);
  }
}

uint32_t TimelineDef::GetFrameCount() const {
  if (sprite_) return sprite_->GetFrameCount();
  return data_ ? data_->GetFrameCount() : 0;
}

uint32_t TimelineDef::GetLoadedFrames() const {
  if (sprite_) return sprite_->GetFrameCount();
  if (!data_) return 0;
  // When the bound movie owns this data, the movie's loading frame is the count, not the data's
  // own.
  if (movieDef_ && movieDef_->GetDataDef() == data_) return movieDef_->GetLoadingFrame();
  return data_->GetLoadingFrame();
}

FrameTagList TimelineDef::GetPlaylist(uint32_t frame) const {
  if (sprite_) return sprite_->GetPlaylist(frame);
  // Frames at or past the loading frame give an empty list; sprite frames are not range-checked
  // here.
  return data_ && frame < data_->GetLoadingFrame() ? data_->GetPlaylist(frame) : FrameTagList();
}

bool TimelineDef::GetInitActions(uint32_t frame, FrameTagList* out) const {
  *out = FrameTagList();
  // Only a main timeline has init actions; `out` is cleared first so a false result always leaves
  // it empty.
  return data_ && frame < data_->GetLoadingFrame() && data_->GetInitActions(frame, out);
}

bool TimelineDef::GetLabeledFrame(const char* label, int32_t* frame, bool allowNumber) const {
  *frame = -1;
  // With no label, `frame` stays -1.
  if (!label) return false;
  if (sprite_) return sprite_->GetLabeledFrame(label, frame, allowNumber);
  return data_ && data_->GetLabeledFrame(label, frame, allowNumber);
}

bool TimelineDef::GetFrameLabel(uint32_t frame, String* label, uint32_t* labelFrame) const {
  if (sprite_) return sprite_->GetFrameLabel(frame, label, labelFrame);
  return data_ && data_->GetFrameLabel(frame, label, labelFrame);
}

bool TimelineDef::GetFrameLabels(uint32_t frame, ArrayBuf<String>* out) const {
  // The sprite's call answers a pointer; non-null means labels were found.
  if (sprite_) return sprite_->GetFrameLabels(frame, out) != nullptr;
  return data_ && data_->GetFrameLabels(frame, out);
}

SceneInfo* TimelineDef::GetScenes(uint32_t* count) const {
  *count = 0;
  return data_ ? data_->GetScenes(count) : nullptr;
}

const Render::RectF* TimelineDef::GetScale9Grid() const { return sprite_ ? sprite_->GetScale9Grid() : nullptr; }

}  // namespace Calyxa::Orl
