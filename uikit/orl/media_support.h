#pragma once
// The states through which a host would play sound (state 32) and video (state 33) from movies.
// The viewer installs neither: their tags are then skipped.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/state_bag.h"

#include "uikit/orl/event_sound.h"
#include "uikit/orl/resource.h"
#include "uikit/orl/sound_channel.h"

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

// A sound a movie defines (type code ResourceType_Sound): what script classes linked to it play.
class SoundDefResource : public Resource {
 public:
  uint32_t GetResourceTypeCode() const override { return ResourceType_Sound; }
  // The resource whose playing instances the sprites count, without a reference.
  virtual SoundResource* GetSoundResource() = 0;
};

// The host's sound output; a playing movie lets it bound the time until its next advance.
class SoundRenderer : public RefCountBase {
 public:
  // Seconds until the renderer next needs the movie to advance.
  virtual float GetTimeToNext() const = 0;
  // A sample of the sound at a resolved url, streamed when `streaming`; with a reference, or null
  // when there is none to be had.
  virtual AudioSample* CreateSample(const char* url, bool streaming) { return (void)url, (void)streaming, nullptr; }
  // The sample of a sound a movie defines; null for a resource the renderer does not take.
  virtual AudioSample* CreateSample(Resource* resource) { return (void)resource, nullptr; }
  // A channel, not yet started, that plays the sample; with a reference, or null.
  virtual SoundChannel* CreateChannel(AudioSample* sample) { return (void)sample, nullptr; }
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
