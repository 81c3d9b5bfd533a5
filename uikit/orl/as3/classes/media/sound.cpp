/*
 * Implements flash.media.Sound and SoundChannel. A SoundInstance owns a reference-counted
 * SoundObject. That object gets an audio sample from the movie's renderer, either by loading a URL
 * or by attaching an embedded sound resource. play builds a SoundChannelInstance that shares the
 * object, then starts a renderer channel and registers it with the main-timeline sprite. The
 * object reads its volume and pan from that sprite and gets its completions through its
 * SpriteSoundClient overrides, which fire soundComplete on the Sound's latest channel. Close and
 * DropOwner leave channels and objects without a partner, so every path checks for null.
 */
#include "uikit/orl/as3/classes/media/sound.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/url_builder.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/media/sound_transform.h"
#include "uikit/orl/as3/classes/net/url_classes.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/native_this.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/load_states.h"
#include "uikit/orl/media_support.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/sound_channel.h"

#include <cmath>
#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// The audio library's renderer of the movie, with a reference; null without a library.
SoundRenderer* RendererOf(MovieImpl* movie) {
  // The state reference taken here is dropped before returning, after the renderer pointer is
  // read; every caller in this file calls Release on the returned renderer once it is done.
  State* state = movie ? movie->GetStateBag()->GetStateAddRef(State_Audio) : nullptr;
  if (!state) return nullptr;
  SoundRenderer* renderer = static_cast<AudioSupport*>(state)->GetRenderer();
  state->Release();
  return renderer;
}

bool IsSoundResource(const Resource* resource) {
  const uint32_t code = resource ? resource->GetResourceTypeCode() : 0;
  // Accepts every code from ResourceType_Sound up to that value with its low eight bits all set,
  // so codes that differ only in the low byte count as sounds.
  return code >= ResourceType_Sound && code <= (ResourceType_Sound | 0xFF);
}

// A plain event of `type` at the dispatcher's target-phase listeners.
void DispatchSoundEvent(EventDispatcherInstance& target, const char* type) {
  VM& vm = target.GetVM();
  GcPtr<EventInstance> event;
  // If the event cannot be built, a pending script exception is printed and cleared instead of
  // reaching the caller, and no event goes out.
  if (!EventDispatcherInstance::CreateEventObject(vm, event, vm.MakeString(type).GetNode(), false, false)) {
    if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
    return;
  }
  event->SetTarget(&target);
  target.InvokeListeners(event.Get(), false);
}

// Truncated toward zero as an int; values out of the int range (and NaN) give 0.
int32_t SoundPercent(double fraction) {
  const double percent = fraction * 100.0;
  // Example: 0.756 gives 75.6, truncated to 75; -0.5 gives -50; 3e7 gives 3e9, which is past the
  // int range, so the result is 0.
  return std::isfinite(percent) && std::fabs(percent) < 2147483648.0 ? int32_t(percent) : 0;
}

void DispatchSoundIOError(EventDispatcherInstance& target) {
  GcPtr<EventInstance> event;
  // Same failure handling as DispatchSoundEvent; the event type here is soundIOError.
  if (!target.CreateSimpleEvent(event, "soundIOError")) {
    if (target.GetVM().IsExceptionPending()) target.GetVM().OutputAndIgnoreException();
    return;
  }
  event->SetTarget(&target);
  target.InvokeListeners(event.Get(), false);
}

}  // namespace

// ---- SoundObject ----

SoundObject::SoundObject(SoundInstance* owner, MovieImpl* movie) : owner_(owner), movie_(movie) {
  // The main timeline: the stage at level 0 is no sprite.
  MovieRoot* movieRoot = owner ? MovieRootOf(owner->GetVM()) : nullptr;
  DisplayObject* root = movieRoot ? movieRoot->GetMainTimeline() : nullptr;
  // def_ is set whenever a movie root exists, even when no sprite root is found below.
  if (movieRoot) def_ = movieRoot->GetRunningMovieDef();
  if (root && (root->GetFlags() & DisplayObject::Flag_Sprite)) {
    root_ = static_cast<Sprite*>(root);
    // From here the sprite can reach this object through its SpriteSoundClient overrides, until
    // the destructor unregisters it or DetachFromSprite clears root_.
    root_->AddSoundListener(this);
  }
}

SoundObject::~SoundObject() {
  // After DetachFromSprite, root_ is null and nothing is unregistered.
  if (root_) root_->RemoveSoundListener(this);
  if (sample_) sample_->Release();
  if (resource_) resource_->Release();
}

void SoundObject::Load(const char* url, bool streaming) {
  // Without a sprite root nothing loads and no event fires, not even open.
  if (!root_) return;
  SoundRenderer* renderer = RendererOf(movie_);
  if (!renderer) return;
  // open goes out before the URL is resolved, so its listeners run while the old sample is still
  // in place and may close the owning Sound; SoundInstance::Load holds a reference across this
  // call for that reason.
  if (owner_) owner_->DispatchOpenEvent();
  String resolved;
  MovieDefImpl* def = movie_->GetMovieDef();
  // With a loader, the url is resolved against the movie's directory through a temporary
  // LoadStates, released right after BuildURL; without a definition or loader the url is used as
  // given.
  if (LoaderImpl* loader = def ? def->GetLoader() : nullptr) {
    auto* states = new LoadStates(loader, movie_->GetStateBag());
    URLBuilder::LocationInfo location;
    location.FileName = String(url);
    movie_->GetMovieDirectory(&location.ParentPath);
    states->BuildURL(&resolved, location);
    states->Release();
  } else {
    resolved = String(url);
  }
  AudioSample* sample = renderer->CreateSample(resolved.ToCStr(), streaming);
  renderer->Release();
  // A failed sample leaves the previous sample and resource in place and reports soundIOError.
  if (!sample) {
    if (owner_) DispatchSoundIOError(*owner_);
    return;
  }
  // The new sample replaces the old one, and a loaded sound drops any embedded resource, so Stop
  // then stops sounds by this object instead of by resource.
  if (sample_) sample_->Release();
  sample_ = sample;
  if (resource_) resource_->Release();
  resource_ = nullptr;
  // complete is dispatched synchronously, after the sample is stored.
  if (owner_) owner_->DispatchCompleteEvent();
}

void SoundObject::AttachEmbedded(SoundDefResource* resource) {
  // Unlike Load, no sprite root is needed and no event is dispatched.
  SoundRenderer* renderer = RendererOf(movie_);
  if (!renderer) return;
  AudioSample* sample = renderer->CreateSample(resource);
  renderer->Release();
  // If the renderer rejects the resource, the object keeps its previous sample and resource.
  if (!sample) return;
  if (sample_) sample_->Release();
  sample_ = sample;
  // AddRef comes before the old resource is released, so attaching the same resource twice does
  // not free it in between.
  resource->AddRef();
  if (resource_) resource_->Release();
  resource_ = resource;
}

bool SoundObject::Start(double startTime, int32_t loops) {
  // Needs both a sprite to register with and a sample to play.
  if (!root_ || !sample_) return false;
  SoundRenderer* renderer = RendererOf(movie_);
  if (!renderer) return false;
  SoundChannel* channel = renderer->CreateChannel(sample_);
  renderer->Release();
  if (!channel) return false;
  // Loop count and offset are set only when startTime is above 0 or loops is not negative, and
  // loops 0 becomes 1. Example: play(2500.7, 0) sets loop count 1 and an offset of 2500 ms, passed
  // as 2.5 seconds.
  if (startTime > 0 || loops >= 0) {
    channel->SetLoopCount(loops == 0 ? 1 : loops);
    // Whole milliseconds: the offset is taken as an int first.
    const double ms = std::isfinite(startTime) && std::fabs(startTime) < 2147483647.0 ? std::trunc(startTime) : 0.0;
    channel->SetStartOffset(float(ms) / 1000.0f);
  }
  // Volume and pan are copied from the root sprite on every start, overwriting any earlier
  // transform; SoundPlay applies its own transform only after this.
  volume_ = root_->GetVolume();
  pan_ = root_->GetPan();
  channel->SetVolume(float(volume_) / 100.0f);
  channel->SetPan(float(pan_) / 100.0f);
  channel->Start();
  // The count rises only if the sprite's active list actually grew, so a refused sound leaves the
  // owner hold as it was, though Start still returns true.
  const size_t before = root_->GetActiveSoundCount();
  root_->AddActiveSound(channel, this, resource_ ? resource_->GetSoundResource() : nullptr);
  if (root_->GetActiveSoundCount() > before) SetPlaying(playing_ + 1);
  // The reference from CreateChannel is dropped once the channel is started and handed to the
  // sprite.
  channel->Release();
  return true;
}

void SoundObject::SetPlaying(uint32_t playing) {
  // Example: two plays give playing_ 2; the first completion drops it to 1 and the hold stays, and
  // the second drops it to 0 and resets the hold.
  playing_ = playing;
  if (playing_ && owner_) {
    // With no owner, after DropOwner, the hold is reset even while sounds still play.
    ownerHold_.SetPtr(owner_);
  } else {
    ownerHold_.Reset();
  }
}

void SoundObject::Stop() {
  if (!root_) return;
  // With an embedded resource, every active sound of that resource stops, including those started
  // by other Sounds sharing it; otherwise only sounds keyed by this object stop.
  if (resource_ && resource_->GetSoundResource()) {
    root_->StopActiveSoundsOf(resource_->GetSoundResource());
  } else {
    root_->StopActiveSounds(this);
  }
  SetPlaying(0);
}

void SoundObject::SetTransform(int32_t volume, int32_t pan) {
  // The values are stored even without a root, so GetOwnTransform still reports them; only the
  // remix needs the sprite.
  volume_ = volume;
  pan_ = pan;
  if (!root_) return;
  root_->UpdateVolume();
  root_->UpdatePan();
}

void SoundObject::OnSoundComplete() {
  // The hold goes after the event: its listeners may still reach the Sound.
  GcPtr<Object> hold = ownerHold_;
  if (owner_) owner_->DispatchSoundComplete();
  // Stays at 0 instead of wrapping the unsigned count when a completion arrives after Stop or
  // DetachFromSprite.
  SetPlaying(playing_ ? playing_ - 1 : 0);
}

void SoundObject::DetachFromSprite() {
  // Clearing root_ makes Load, Start and Stop no-ops and keeps the destructor from unregistering.
  root_ = nullptr;
  SetPlaying(0);
}

bool SoundObject::GetOwnTransform(int32_t* volume, int32_t* pan) const {
  *volume = volume_;
  *pan = pan_;
  // Always true: each object supplies its own volume and pan, 100 and 0 until set.
  return true;
}

// ---- SoundInstance ----

SoundInstance::SoundInstance(InstanceTraits* traits) : EventDispatcherInstance(traits) {
  // Url starts as the VM's builtin string 0, the same value TakeRequest and Load start their
  // conversions from.
  Url.AssignString(GetVM().GetBuiltin(0));
}

SoundInstance::~SoundInstance() {
  if (Sound) {
    // DropOwner comes before Release, because channels may still hold the object and it must not
    // call back into this instance.
    Sound->DropOwner();
    Sound->Release();
  }
  if (Embedded) Embedded->Release();
}

void SoundInstance::VisitChildren(GcCollector* collector, GcVisitFn visit) {
  EventDispatcherInstance::VisitChildren(collector, visit);
  // Url and LastChannel are the only collector-traced references; Sound and Embedded are
  // reference-counted and released in the destructor.
  Value::VisitChild(collector, Url, visit);
  LastChannel.Visit(collector, visit);
}

void SoundInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // The base gets no arguments; this class's own arguments are handled below.
  EventDispatcherInstance::AS3Constructor(0, nullptr);
  VM& vm = GetVM();
  // A script subclass linked to a sound the movie defines plays that sound.
  if (!Embedded) {
    // A found resource is kept only when its type code is a sound; any other has its reference
    // released.
    Resource* resource = FindClassResource(vm, GetTraits());
    if (IsSoundResource(resource)) {
      Embedded = static_cast<SoundDefResource*>(resource);
    } else if (resource) {
      resource->Release();
    }
  }
  // After construction, Sound is null only once Close has run.
  Sound = new SoundObject(this, MovieImplOf(vm));
  if (Embedded) Sound->AttachEmbedded(Embedded);
  // Without a URLRequest as first argument nothing loads, and the context is looked at only when a
  // request is given.
  if (argc > 0 && AsURLRequest(argv[0])) {
    TakeRequest(&argv[0], argc > 1 ? &argv[1] : nullptr);
    Load();
  }
}

void SoundInstance::TakeRequest(const Value* request, const Value* context) {
  if (URLRequestInstance* r = request ? AsURLRequest(*request) : nullptr) {
    ASString text = GetVM().GetBuiltin(0);
    // A url that fails conversion returns before the context is read, so Streaming keeps its value
    // too.
    if (!r->Url.ToString(text)) return;
    Url.AssignString(text);
  }
  Object* c = context && context->IsObject() ? context->GetObject() : nullptr;
  if (auto* loaderContext = c ? dynamic_cast<SoundLoaderContextInstance*>(c) : nullptr) {
    // Any positive bufferTime selects streaming; 0, a negative value or NaN selects a plain load.
    Streaming = loaderContext->BufferTime > 0;
  }
}

void SoundInstance::Load() {
  if (!Sound) return;
  ASString url = GetVM().GetBuiltin(0);
  // A Url that fails string conversion skips the load.
  if (!Url.ToString(url)) return;
  // The events may run scripts that close this Sound.
  SoundObject* sound = Sound;
  sound->AddRef();
  sound->Load(url.ToCStr(), Streaming);
  // The local reference keeps the object alive even if a listener ran Close and cleared Sound.
  sound->Release();
}

void SoundInstance::Close() {
  SoundObject* sound = Sound;
  if (!sound) return;
  // Sound is cleared before Stop, so members reached from inside see no object; channels may keep
  // the object alive, but without an owner it fires no events.
  Sound = nullptr;
  sound->Stop();
  sound->DropOwner();
  sound->Release();
}

void SoundInstance::DispatchSoundComplete() {
  // The local GcPtr keeps the channel alive while its listeners run, even if one of them replaces
  // LastChannel by playing again.
  GcPtr<Object> channel = LastChannel;
  auto* target = channel ? dynamic_cast<EventDispatcherInstance*>(channel.Get()) : nullptr;
  if (target) DispatchSoundEvent(*target, "soundComplete");
}

// ---- SoundChannelInstance ----

SoundChannelInstance::~SoundChannelInstance() { SetSound(nullptr); }

void SoundChannelInstance::SetSound(SoundObject* sound) {
  // AddRef comes before Release, so setting the same object again does not free it in between.
  if (sound) sound->AddRef();
  if (Sound) Sound->Release();
  Sound = sound;
}

namespace {

// ---- Sound members ----

void SoundLoad(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  SoundInstance* sound = NativeThis<SoundInstance>(vm, t);
  // A closed Sound ignores load entirely, and Url stays as it was.
  if (!sound || !sound->Sound) return;
  sound->TakeRequest(argc > 0 ? &argv[0] : nullptr, argc > 1 ? &argv[1] : nullptr);
  sound->Load();
}

void SoundPlay(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned argc, Value* argv) {
  SoundInstance* sound = NativeThis<SoundInstance>(vm, t);
  if (!sound) return;
  // Defaults of 0 and 0 mean no offset and, in Start, one loop.
  double startTime = 0;
  int32_t loops = 0;
  if (argc > 0) argv[0].ToNumber(startTime);
  if (argc > 1) argv[1].ToInt32(loops);
  Object* transform = argc > 2 && argv[2].IsObject() ? argv[2].GetObject() : nullptr;
  bool ok = false;
  GcPtr<Object> made;
  // The channel is built through the VM as a normal script object; if that fails, result is left
  // unset.
  vm.ConstructBuiltinInstance(ok, made, vm.MakeString("flash.media.SoundChannel"), 0, nullptr);
  auto* channel = ok && made ? dynamic_cast<SoundChannelInstance*>(made.Get()) : nullptr;
  if (!channel) return;
  // After Close, Sound is null: the channel gets no object and nothing starts, but the channel is
  // still returned.
  channel->SetSound(sound->Sound);
  // soundComplete goes to LastChannel, so only the latest channel of a Sound hears it.
  sound->LastChannel.SetPtr(channel);
  if (SoundObject* object = sound->Sound) {
    object->AddRef();
    object->Start(startTime, loops);
    auto* given = transform ? dynamic_cast<SoundTransformInstance*>(transform) : nullptr;
    // Applied after Start, which has just copied the root's volume and pan. Example: volume 0.5
    // and pan -1 give 50 and -100.
    if (given && channel->Sound) object->SetTransform(SoundPercent(given->Volume), SoundPercent(given->Pan));
    object->Release();
  }
  result.AssignObject(channel);
}

void SoundClose(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned, Value*) {
  if (SoundInstance* sound = NativeThis<SoundInstance>(vm, t)) sound->Close();
}

AudioSample* SampleOf(VM& vm, const Value& t) {
  SoundInstance* sound = NativeThis<SoundInstance>(vm, t);
  // Closed Sounds, and Sounds with no sample, read as 0 in the getters below.
  return sound && sound->Sound ? sound->Sound->GetSample() : nullptr;
}

void SoundBytesLoadedGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  AudioSample* sample = SampleOf(vm, t);
  result.SetUInt32(sample ? sample->GetBytesLoaded() : 0);
}
void SoundBytesTotalGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  AudioSample* sample = SampleOf(vm, t);
  result.SetSInt32(sample ? sample->GetBytesTotal() : 0);
}
void SoundLengthGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  AudioSample* sample = SampleOf(vm, t);
  // Scaled by 1000: a duration of 2.5 gives 2500.
  result.SetNumber(sample ? double(sample->GetDuration() * 1000.0f) : 0.0);
}
void SoundUrlGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  // Without an instance, result is left unchanged.
  if (SoundInstance* sound = NativeThis<SoundInstance>(vm, t)) result = sound->Url;
}
void SoundId3Get(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  LogMediaStub(vm, "Sound", "id3Get");
  // Logs a warning and returns null; no tags are ever read.
  result.SetNull();
}
void SoundIsBufferingGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  LogMediaStub(vm, "Sound", "isBufferingGet");
  result.SetBool(false);
}

// ---- SoundChannel members ----

void ChannelPositionGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  SoundChannelInstance* channel = NativeThis<SoundChannelInstance>(vm, t);
  if (!channel) return;
  SoundObject* sound = channel->Sound;
  Sprite* root = sound ? sound->GetRoot() : nullptr;
  // The sprite is asked for this object's position, scaled by 1000; without an object or root the
  // value is 0.
  result.SetNumber(root ? double(root->GetSoundPosition(sound) * 1000.0f) : 0.0);
}

void ChannelTransformGet(const MethodThunkEntry&, VM& vm, const Value& t, Value& result, unsigned, Value*) {
  SoundChannelInstance* channel = NativeThis<SoundChannelInstance>(vm, t);
  if (!channel) return;
  bool ok = false;
  GcPtr<Object> made;
  // A fresh SoundTransform on each read, so changing it does nothing until it is assigned back;
  // without an object it keeps its constructor values.
  vm.ConstructBuiltinInstance(ok, made, vm.MakeString("flash.media.SoundTransform"), 0, nullptr);
  auto* transform = ok && made ? dynamic_cast<SoundTransformInstance*>(made.Get()) : nullptr;
  if (!transform) return;
  if (channel->Sound) {
    // Percent back to fractions: 50 and -100 give 0.5 and -1.0.
    transform->Volume = double(channel->Sound->GetVolume()) / 100.0;
    transform->Pan = double(channel->Sound->GetPan()) / 100.0;
  }
  result.AssignObject(transform);
}

void ChannelTransformSet(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned argc, Value* argv) {
  SoundChannelInstance* channel = NativeThis<SoundChannelInstance>(vm, t);
  // Missing, non-object or null arguments, and channels without an object, are ignored without an
  // error.
  if (!channel || !channel->Sound || !argc || !argv[0].IsObject() || !argv[0].GetObject()) return;
  auto* transform = dynamic_cast<SoundTransformInstance*>(argv[0].GetObject());
  // Stored on the shared SoundObject, so ChannelTransformGet on any channel of this Sound reads
  // the new values.
  if (transform) channel->Sound->SetTransform(SoundPercent(transform->Volume), SoundPercent(transform->Pan));
}

void ChannelStop(const MethodThunkEntry&, VM& vm, const Value& t, Value&, unsigned, Value*) {
  SoundChannelInstance* channel = NativeThis<SoundChannelInstance>(vm, t);
  // Goes through the shared object, so it stops every sound keyed by that object or by its
  // embedded resource, not just this channel.
  if (channel && channel->Sound) channel->Sound->Stop();
}

void ChannelLeftPeakGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  LogMediaStub(vm, "SoundChannel", "leftPeakGet");
  // Logs a warning and reports NaN.
  result.SetNumber(std::nan(""));
}
void ChannelRightPeakGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  LogMediaStub(vm, "SoundChannel", "rightPeakGet");
  result.SetNumber(std::nan(""));
}

// The last two PackMethod arguments match each member's least and most argument counts, as load's
// 1 and 2 show; getters take none and setters exactly one.
constexpr uint32_t kSoundGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSoundSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);

// The first entry is the result type (none for load), then one per argument.
const ClassTypeRecord* const kSoundLoadArgs[3] = {nullptr, &kURLRequestType, &kSoundLoaderContextType};
const ClassTypeRecord* const kSoundPlayArgs[4] = {&kSoundChannelType, &kNumberType, &kIntType, &kSoundTransformType};
const ClassTypeRecord* const kSoundUIntResult[1] = {&kUIntType};
const ClassTypeRecord* const kSoundIntResult[1] = {&kIntType};
const ClassTypeRecord* const kSoundNumberResult[1] = {&kNumberType};
const ClassTypeRecord* const kSoundStringResult[1] = {&kStringType};
const ClassTypeRecord* const kSoundBooleanResult[1] = {&kBooleanType};
const ClassTypeRecord* const kSoundID3Result[1] = {&kID3InfoType};
const ClassTypeRecord* const kSoundTransformAccessor[2] = {&kSoundTransformType, &kSoundTransformType};

const MethodThunkEntry kSoundMethods[] = {
    {&SoundLoad, kSoundLoadArgs, "load", nullptr, PackMethod(0, 1, 2), nullptr},
    {&SoundPlay, kSoundPlayArgs, "play", nullptr, PackMethod(0, 0, 3), nullptr},
    {&SoundClose, kUntypedArgs, "close", nullptr, PackMethod(0, 0, 0), nullptr},
    {&SoundBytesLoadedGet, kSoundUIntResult, "bytesLoaded", nullptr, kSoundGetter, nullptr},
    {&SoundBytesTotalGet, kSoundIntResult, "bytesTotal", nullptr, kSoundGetter, nullptr},
    {&SoundLengthGet, kSoundNumberResult, "length", nullptr, kSoundGetter, nullptr},
    {&SoundUrlGet, kSoundStringResult, "url", nullptr, kSoundGetter, nullptr},
    {&SoundId3Get, kSoundID3Result, "id3", nullptr, kSoundGetter, nullptr},
    {&SoundIsBufferingGet, kSoundBooleanResult, "isBuffering", nullptr, kSoundGetter, nullptr},
};

const MethodThunkEntry kSoundChannelMethods[] = {
    {&ChannelPositionGet, kSoundNumberResult, "position", nullptr, kSoundGetter, nullptr},
    {&ChannelTransformGet, kSoundTransformAccessor, "soundTransform", nullptr, kSoundGetter, nullptr},
    {&ChannelTransformSet, kSoundTransformAccessor, "soundTransform", nullptr, kSoundSetter, nullptr},
    {&ChannelStop, kUntypedArgs, "stop", nullptr, PackMethod(0, 0, 0), nullptr},
    {&ChannelLeftPeakGet, kSoundNumberResult, "leftPeak", nullptr, kSoundGetter, nullptr},
    {&ChannelRightPeakGet, kSoundNumberResult, "rightPeak", nullptr, kSoundGetter, nullptr},
};

// Both classes build the same way and differ only in instance type and class record.
template <typename T, const ClassInfoRecord& Info>
GcPtr<ClassTraits>& SoundClassFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<T>>(out, vm, Info, 0);
}

}  // namespace

// The method count is taken from the table's size, so it stays in step with kSoundMethods; Sound
// is not final, which lets script subclasses link embedded sounds in AS3Constructor.
const ClassTypeRecord kSoundType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(SoundInstance)), 0, 0, uint16_t(std::size(kSoundMethods)),
                                    0, "Sound", "flash.media", &kEventDispatcherType, kNoInterfaces};
const ClassInfoRecord kSoundClassInfo = {&kSoundType, &SoundClassFactory<SoundInstance, kSoundClassInfo>, nullptr, nullptr, kSoundMethods,
                                         nullptr};
// SoundChannel is marked final, unlike Sound.
const ClassTypeRecord kSoundChannelType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final, uint16_t(sizeof(SoundChannelInstance)),
                                           0, 0, uint16_t(std::size(kSoundChannelMethods)), 0, "SoundChannel", "flash.media",
                                           &kEventDispatcherType, kNoInterfaces};
const ClassInfoRecord kSoundChannelClassInfo = {&kSoundChannelType, &SoundClassFactory<SoundChannelInstance, kSoundChannelClassInfo>,
                                                nullptr, nullptr, kSoundChannelMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
