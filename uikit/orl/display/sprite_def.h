#pragma once
// A sprite's definition: its own timeline of frames with labels, read from a DefineSprite tag.
// Every movie also holds an empty one (one empty frame) from which scripts make empty sprites.
// Reading sprites and their frames belongs to the sprite loader.

#include "uikit/orl/character_def.h"

#include <cstdint>

namespace Calyxa::Orl {

class MovieDataDef;

class SpriteDef : public CharacterDef {
 public:
  // `movie` is not counted: it outlives its sprites.
  explicit SpriteDef(MovieDataDef* movie, uint32_t frameCount = 1)
      : movie_(movie), frameCount_(frameCount < 1 ? 1 : frameCount) {}

  uint32_t GetResourceTypeCode() const override { return ResourceType_SpriteDef; }
  uint32_t GetCharacterKind() const override { return CharacterKind_Sprite; }
  MovieDataDef* GetMovieDataDef() const { return movie_; }
  uint32_t GetFrameCount() const { return frameCount_; }
  uint32_t GetLoadingFrame() const { return loadingFrame_; }

 private:
  MovieDataDef* movie_;
  uint32_t frameCount_;
  uint32_t loadingFrame_ = 0;
};

}  // namespace Calyxa::Orl
