#pragma once
// The sounds playing for one sprite: event sounds its timeline or scripts started and the one
// streaming sound of its timeline, plus the script objects that follow them. A sprite makes the
// state on first use; while it holds an active sound, a stopped sprite keeps advancing.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Orl {

class MovieDefImpl;
class SoundChannel;
class SoundResource;

// A script-runtime object tied to a sprite's sounds: the originator's record that keys the
// sounds it started, or a sound-transform or channel object that listens. One interface, because
// a listener that goes away clears the sounds it keys.
class SpriteSoundClient {
 public:
  // A sound keyed by this client finished playing.
  virtual void OnSoundComplete() {}
  // True with the client's own volume and pan (percent) when it carries its own sound transform.
  virtual bool GetOwnTransform(int32_t* volume, int32_t* pan) const { return (void)volume, (void)pan, false; }
  // The movie definition whose script made the client; listeners of an unloaded definition go.
  virtual MovieDefImpl* GetMovieDef() const { return nullptr; }
  // The sprite forgets the client: it must not call the sprite again.
  virtual void DetachFromSprite() {}

 protected:
  ~SpriteSoundClient() = default;
};

// One playing sound. Its end (the last reference) stops the channel and gives back the
// resource's playing instance.
class ActiveSound : public RefCountBase {
 public:
  explicit ActiveSound(SoundChannel* channel);
  SoundChannel* GetChannel() const { return channel_; }
  SpriteSoundClient* GetKey() const { return key_; }
  SoundResource* GetResource() const { return resource_; }
  void SetKey(SpriteSoundClient* key) { key_ = key; }
  // Takes a playing instance of `resource` (with a reference) and gives back the previous one's.
  void SetResource(SoundResource* resource);

 protected:
  ~ActiveSound() override;

 private:
  SoundChannel* channel_;
  SpriteSoundClient* key_ = nullptr;
  SoundResource* resource_ = nullptr;
};

struct SpriteSoundState {
  int32_t Volume = 100;
  int32_t Pan = 0;
  ArrayBuf<ActiveSound*> ActiveSounds;
  ArrayBuf<SpriteSoundClient*> Listeners;
  SoundChannel* StreamSound = nullptr;

  SpriteSoundState() = default;
  SpriteSoundState(const SpriteSoundState&) = delete;
  SpriteSoundState& operator=(const SpriteSoundState&) = delete;
  // Stops the stream, detaches the listeners and releases the sounds, last first.
  ~SpriteSoundState();

  // Takes the sound at `index` out of the list, keeping the order of the others; the caller
  // owns the list's reference.
  ActiveSound* TakeSound(size_t index);
};

}  // namespace Calyxa::Orl
