#pragma once
// What the movie side sees of sounds that play: a channel of the host's sound renderer, and the
// resource whose sample it plays. The script runtime's sound support makes both; sprites only
// hold and drive them.

#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Orl {

class SoundChannel : public RefCountBase {
 public:
  virtual void Stop() = 0;
  virtual void Pause(bool paused) = 0;
  virtual bool IsPlaying() const = 0;
  // Seconds into the sound.
  virtual float GetPosition() const = 0;
  // 1.0 is full volume.
  virtual void SetVolume(float volume) = 0;
  // -1.0 left to 1.0 right.
  virtual void SetPan(float pan) = 0;
  // What a script's play sets before the channel starts: how many times the sound plays and
  // where, in seconds, it begins. Channels that the timeline starts take neither.
  virtual void SetLoopCount(int32_t loops) { (void)loops; }
  virtual void SetStartOffset(float seconds) { (void)seconds; }
  virtual void Start() {}
};

// The host audio library's sound data for a script's Sound: loaded, or still streaming in.
class AudioSample : public RefCountBase {
 public:
  virtual uint32_t GetBytesLoaded() const = 0;
  virtual int32_t GetBytesTotal() const = 0;
  // Seconds.
  virtual float GetDuration() const = 0;
};

// The decoded sound a resource plays; told when its last playing instance ends so that it may
// let its data go.
class SoundSample {
 public:
  virtual void OnNoInstancePlaying() = 0;

 protected:
  ~SoundSample() = default;
};

class SoundResource : public RefCountBase {
 public:
  explicit SoundResource(SoundSample* sample) : sample_(sample) {}
  SoundSample* GetSample() const { return sample_; }
  int32_t GetPlayingInstances() const { return playingInstances_; }
  void AddPlayingInstance() { ++playingInstances_; }
  // One instance fewer; the sample hears when none is left.
  void RemovePlayingInstance() {
    if (--playingInstances_ <= 0 && sample_) sample_->OnNoInstancePlaying();
  }

 private:
  SoundSample* sample_;
  int32_t playingInstances_ = 0;
};

}  // namespace Calyxa::Orl
