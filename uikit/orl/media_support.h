#pragma once
// The states through which a host would play sound (state 32) and video (state 33) from movies.
// The viewer installs neither: their tags are then skipped.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/state_bag.h"

#include "uikit/orl/event_sound.h"

namespace Calyxa::Orl {

class MovieLoadTask;
struct TagInfo;

// Reads the sound tags of a movie into whatever the audio state plays.
class SoundTagLoader {
 public:
  virtual void DefineSound(MovieLoadTask* task, const TagInfo& info) = 0;
  virtual void StartSound(MovieLoadTask* task, const TagInfo& info) = 0;
  virtual void ButtonSound(MovieLoadTask* task, const TagInfo& info) = 0;
  virtual void SoundStreamHead(MovieLoadTask* task, const TagInfo& info) = 0;
  virtual void SoundStreamBlock(MovieLoadTask* task, const TagInfo& info) = 0;
  virtual void DefineExternalSound(MovieLoadTask* task, const TagInfo& info) = 0;
  virtual void DefineExternalStreamSound(MovieLoadTask* task, const TagInfo& info) = 0;

 protected:
  ~SoundTagLoader() = default;
};

// The host's sound output; a playing movie lets it bound the time until its next advance.
class SoundRenderer : public RefCountBase {
 public:
  // Seconds until the renderer next needs the movie to advance.
  virtual float GetTimeToNext() const = 0;
};

class AudioSupport : public State {
 public:
  AudioSupport() : State(State_Audio) {}
  virtual SoundTagLoader* GetSoundTagLoader() = 0;
  // The renderer with a reference, or null.
  virtual SoundRenderer* GetRenderer() { return nullptr; }
  // What starts the sounds of button transitions, or null.
  virtual EventSoundStarter* GetEventSoundStarter() { return nullptr; }
};

class VideoSupport : public State {
 public:
  VideoSupport() : State(State_Video) {}
  virtual void ReadDefineVideoStream(MovieLoadTask* task, const TagInfo& info) = 0;
};

}  // namespace Calyxa::Orl
