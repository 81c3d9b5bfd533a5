#pragma once
// What a sprite plays: the frames of a sprite definition, or of a movie's own main timeline.
// A small view over either, answering frame counts, the tags of a frame, its one-time actions
// and labels; it holds no references.

#include "uikit/kernel/render_matrix.h"
#include "uikit/orl/movie_load_data.h"

#include <cstdint>

namespace Calyxa::Orl {

class CharacterDef;
class MovieDataDef;
class MovieDefImpl;
class SpriteDef;

class TimelineDef {
 public:
  // `def` is a sprite definition or a movie's data; `movieDef` binds the movie's frames (its
  // bound frames are the loaded ones). Anything else gives a timeline without frames.
  TimelineDef(CharacterDef* def, MovieDefImpl* movieDef);

  bool IsSpriteDef() const { return sprite_ != nullptr; }
  uint32_t GetFrameCount() const;
  // The frames that may run now: a sprite definition is complete when used; a movie's own
  // timeline has its bound frames.
  uint32_t GetLoadedFrames() const;
  FrameTagList GetPlaylist(uint32_t frame) const;
  bool GetInitActions(uint32_t frame, FrameTagList* out) const;
  // With `allowNumber` a text that is a whole number N names frame N - 1.
  bool GetLabeledFrame(const char* label, int32_t* frame, bool allowNumber = false) const;
  // The label of the greatest labelled frame not after `frame`, and that frame.
  bool GetFrameLabel(uint32_t frame, String* label, uint32_t* labelFrame) const;
  // Appends the labels placed on `frame`; false when it has none.
  bool GetFrameLabels(uint32_t frame, ArrayBuf<String>* out) const;
  // A movie's own main timeline (the only kind with scenes).
  bool IsMainTimeline() const { return data_ != nullptr; }
  // The main timeline's scene records; null (count 0) for a sprite or a movie without any.
  SceneInfo* GetScenes(uint32_t* count) const;
  // Null when the definition has none.
  const Render::RectF* GetScale9Grid() const;

 private:
  SpriteDef* sprite_ = nullptr;
  MovieDataDef* data_ = nullptr;
  MovieDefImpl* movieDef_ = nullptr;
};

}  // namespace Calyxa::Orl
