#pragma once
// flash.media.Sound and SoundChannel over the host's audio library (state 32). A Sound's native
// sound object holds the library's sample and starts its channels through the movie's root
// sprite, which mixes them and tells the object when one has finished. Without the library (the
// viewer installs none) loads make no event and play returns a channel that plays nothing.

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/display/sprite_sound_state.h"
#include "uikit/kernel/ref_count.h"

#include <cstdint>

namespace Calyxa::Orl {
class AudioSample;
class MovieDefImpl;
class MovieImpl;
class Sprite;
class SoundDefResource;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class SoundInstance;

// The native sound of one Sound, shared by the channels its play made. The root sprite keys the
// sounds it started by this object and reports their ends to it.
class SoundObject : public RefCountBase, public SpriteSoundClient {
 public:
  SoundObject(SoundInstance* owner, MovieImpl* movie);

  // Loads the url (already set) through the audio library: "open", then "complete" or "ioError"
  // on the owner; nothing without a live root or a library.
  void Load(const char* url, bool streaming);
  // Takes the sample of an embedded sound when the library's renderer takes the resource.
  void AttachEmbedded(SoundDefResource* resource);
  // Starts a channel of the sample; false when nothing could play.
  bool Start(double startTime, int32_t loops);
  // Stops this object's sounds (all sounds of its embedded resource when it has one).
  void Stop();
  // Stores the transform (percent) and has the root mix the playing sounds again.
  void SetTransform(int32_t volume, int32_t pan);
  // The owner goes (closed or collected): no more events.
  void DropOwner() { owner_ = nullptr; }

  AudioSample* GetSample() const { return sample_; }
  int32_t GetVolume() const { return volume_; }
  int32_t GetPan() const { return pan_; }
  Sprite* GetRoot() const { return root_; }

  // SpriteSoundClient
  void OnSoundComplete() override;
  bool GetOwnTransform(int32_t* volume, int32_t* pan) const override;
  void DetachFromSprite() override;
  MovieDefImpl* GetMovieDef() const override { return def_; }

 protected:
  ~SoundObject() override;

 private:
  // While a sound plays the owner stays alive, so that a script holding only the channel hears
  // its end; the hold goes with the last sound.
  void SetPlaying(uint32_t playing);

  SoundInstance* owner_;
  GcPtr<Object> ownerHold_;
  uint32_t playing_ = 0;
  MovieImpl* movie_;
  Sprite* root_ = nullptr;
  // The definition whose script made the object, compared only: its unloading detaches the
  // object from the root.
  MovieDefImpl* def_ = nullptr;
  AudioSample* sample_ = nullptr;
  SoundDefResource* resource_ = nullptr;
  int32_t volume_ = 100;
  int32_t pan_ = 0;
};

class SoundInstance : public EventDispatcherInstance {
 public:
  explicit SoundInstance(InstanceTraits* traits);
  ~SoundInstance() override;
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // (stream URLRequest, context SoundLoaderContext; both optional).
  void AS3Constructor(unsigned argc, const Value* argv) override;

  // Takes url and streaming from a request and a context (null or other values keep them).
  void TakeRequest(const Value* request, const Value* context);
  void Load();
  // Releases the sound object after stopping its sounds; later members find none.
  void Close();
  // "soundComplete" at the last channel, when there is one.
  void DispatchSoundComplete();

  SoundObject* Sound = nullptr;
  SoundDefResource* Embedded = nullptr;
  Value Url;
  bool Streaming = false;
  GcPtr<Object> LastChannel;
};

class SoundChannelInstance : public EventDispatcherInstance {
 public:
  explicit SoundChannelInstance(InstanceTraits* traits) : EventDispatcherInstance(traits) {}
  ~SoundChannelInstance() override;
  void SetSound(SoundObject* sound);

  SoundObject* Sound = nullptr;
};

extern const ClassTypeRecord kSoundType;
extern const ClassInfoRecord kSoundClassInfo;
extern const ClassTypeRecord kSoundChannelType;
extern const ClassInfoRecord kSoundChannelClassInfo;

}  // namespace Calyxa::Orl::AS3
