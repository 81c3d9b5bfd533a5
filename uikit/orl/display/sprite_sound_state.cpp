/*
 * Reference-counted records of one sprite's sounds. Each ActiveSound keeps a counted channel and a
 * counted playing instance of its resource; its destructor stops the channel and gives both back.
 * SpriteSoundState's destructor tears down the stream, the listeners and the sound list together.
 */
#include "uikit/orl/display/sprite_sound_state.h"

#include "uikit/orl/movie/array_edit.h"
#include "uikit/orl/sound_channel.h"

namespace Calyxa::Orl {

ActiveSound::ActiveSound(SoundChannel* channel) : channel_(channel) {
  if (channel_) channel_->AddRef();
}

ActiveSound::~ActiveSound() {
  if (channel_) channel_->Stop();
  SetResource(nullptr);
  if (channel_) channel_->Release();
}

void ActiveSound::SetResource(SoundResource* resource) {
  // Taking the new resource before releasing the old one means a resource set again never drops to
  // zero references in between.
  if (resource) {
    resource->AddRef();
    resource->AddPlayingInstance();
  }
  // The instance moves: the resource it played for no longer counts it.
  if (resource_) {
    resource_->RemovePlayingInstance();
    resource_->Release();
  }
  resource_ = resource;
}

SpriteSoundState::~SpriteSoundState() {
  if (StreamSound) {
    StreamSound->Stop();
    StreamSound->Release();
    StreamSound = nullptr;
  }
  for (size_t i = 0; i < Listeners.GetSize(); ++i) Listeners[i]->DetachFromSprite();
  Listeners.Clear();
  for (size_t i = ActiveSounds.GetSize(); i-- > 0;) ActiveSounds[i]->Release();
  ActiveSounds.Clear();
}

ActiveSound* SpriteSoundState::TakeSound(size_t index) {
  ActiveSound* sound = ActiveSounds[index];
  ArrayRemove(&ActiveSounds, index);
  return sound;
}

}  // namespace Calyxa::Orl
