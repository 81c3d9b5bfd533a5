// The sounds a sprite holds: registering, dropping the finished ones, stopping and pausing them
// through the tree, and mixing them with the sprite's and its ancestors' volume and pan.

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/display/sprite_sound_state.h"
#include "uikit/orl/movie/array_edit.h"
#include "uikit/orl/sound_channel.h"

#include <new>

namespace Calyxa::Orl {

namespace {

// True only when both the interactive and the sprite flags are set; Remix and StopSoundsWhere
// recurse only into such children.
bool IsInteractiveSprite(const DisplayObject* o) {
  const uint32_t both = DisplayObject::Flag_Interactive | DisplayObject::Flag_Sprite;
  return (o->GetFlags() & both) == both;
}

}  // namespace

SpriteSoundState* Sprite::EnsureSoundState() {
  if (soundState_) return soundState_;
  // Placement new into the global heap; if allocation fails soundState_ stays null, so every
  // caller checks the result and skips its work.
  void* block = GlobalHeap->Alloc(sizeof(SpriteSoundState));
  if (block) soundState_ = new (block) SpriteSoundState;
  return soundState_;
}

void Sprite::FreeSoundState() {
  SpriteSoundState* state = soundState_;
  if (!state) return;
  // Detached first: a listener told to go must not find the state half torn down.
  soundState_ = nullptr;
  // Destroyed in place because it was built by placement new; the destructor detaches listeners
  // and releases sounds before the block goes back to the heap.
  state->~SpriteSoundState();
  GlobalHeap->Free(state);
}

size_t Sprite::GetActiveSoundCount() const { return soundState_ ? soundState_->ActiveSounds.GetSize() : 0; }

void Sprite::AddActiveSound(SoundChannel* channel, SpriteSoundClient* key, SoundResource* resource) {
  if (!channel || !EnsureSoundState()) return;
  ArrayBuf<ActiveSound*>& sounds = soundState_->ActiveSounds;
  // A channel already in the list is re-keyed and its playing instance moves to the new resource,
  // so each channel appears in the list at most once.
  for (size_t i = 0; i < sounds.GetSize(); ++i) {
    if (sounds[i]->GetChannel() == channel) {
      sounds[i]->SetKey(key);
      sounds[i]->SetResource(resource);
      return;
    }
  }
  auto* sound = new ActiveSound(channel);
  if (!sound) return;
  // Construction gave the list its reference; if the push fails, that reference is dropped at
  // once.
  if (!sounds.PushBack(sound)) {
    sound->Release();
    return;
  }
  // A new sound can keep a stopped sprite advancing, so ordered-advance membership is rechecked
  // once the list has grown.
  UpdateOrderedAdvance();
  sound->SetKey(key);
  sound->SetResource(resource);
}

void Sprite::SetStreamSound(SoundChannel* channel) {
  // Clearing a stream on a sprite that never had sound state does not create one.
  if (!channel && !soundState_) return;
  if (!EnsureSoundState()) return;
  SoundChannel* old = soundState_->StreamSound;
  // The stream set again goes on playing.
  if (channel == old) return;
  // The new channel gets its own reference for StreamSound; the old one is stopped, replaced, and
  // only then released.
  if (old) old->Stop();
  if (channel) channel->AddRef();
  soundState_->StreamSound = channel;
  if (old) old->Release();
  if (channel) {
    // The stream starts at the mixed volume of this sprite and its ancestors. It joins the active
    // list with no key or resource, so UpdateActiveSounds drops it when it ends and StopAllSounds
    // reaches it.
    channel->SetVolume(GetEffectiveVolume());
    AddActiveSound(channel, nullptr, nullptr);
  }
}

void Sprite::UpdateActiveSounds() {
  if (!soundState_ || soundState_->ActiveSounds.GetSize() == 0) return;
  // A key told of its sound's end may stop sounds, or remove this sprite: work on a counted
  // copy and keep the sprite alive until done.
  AddRef();
  ArrayBuf<ActiveSound*> copy;
  ArrayBuf<ActiveSound*> finished;
  const ArrayBuf<ActiveSound*>& sounds = soundState_->ActiveSounds;
  // If the copy cannot be sized it stays empty, and this pass checks no sounds at all.
  if (copy.Resize(sounds.GetSize())) {
    for (size_t i = 0; i < sounds.GetSize(); ++i) {
      copy[i] = sounds[i];
      copy[i]->AddRef();
    }
  }
  // The first pass only reads: each finished sound's key is told and the sound is noted, while the
  // live list, which callbacks may change, is left alone.
  for (size_t i = 0; i < copy.GetSize(); ++i) {
    ActiveSound* sound = copy[i];
    if (sound->GetChannel()->IsPlaying()) continue;
    if (sound->GetKey()) sound->GetKey()->OnSoundComplete();
    finished.PushBack(sound);
  }
  bool removed = false;
  // Each finished sound is looked up afresh in the live list, because a callback may have removed
  // it or freed the state; the soundState_ check ends the pass if the state is gone. Example: a
  // key that calls StopAllSounds empties the list, so no finished sound is found and none is
  // released twice.
  for (size_t f = 0; f < finished.GetSize() && soundState_; ++f) {
    ArrayBuf<ActiveSound*>& list = soundState_->ActiveSounds;
    for (size_t i = 0; i < list.GetSize(); ++i) {
      if (list[i] != finished[f]) continue;
      soundState_->TakeSound(i)->Release();
      removed = true;
      break;
    }
  }
  // The copy's references go only now, so a sound removed by a callback stays valid through both
  // passes.
  for (size_t i = 0; i < copy.GetSize(); ++i) copy[i]->Release();
  if (removed) UpdateOrderedAdvance();
  Release();
}

void Sprite::AddSoundListener(SpriteSoundClient* listener) {
  if (listener && EnsureSoundState()) soundState_->Listeners.PushBack(listener);
}

void Sprite::RemoveSoundListener(SpriteSoundClient* listener) {
  if (!soundState_) return;
  // Sounds keyed by the listener lose their key first, so their end or stop no longer reaches it;
  // then only the first matching entry is removed, so a listener added twice stays listed once.
  ArrayBuf<ActiveSound*>& sounds = soundState_->ActiveSounds;
  for (size_t i = 0; i < sounds.GetSize(); ++i) {
    if (sounds[i]->GetKey() == listener) sounds[i]->SetKey(nullptr);
  }
  ArrayBuf<SpriteSoundClient*>& listeners = soundState_->Listeners;
  for (size_t i = 0; i < listeners.GetSize(); ++i) {
    if (listeners[i] != listener) continue;
    ArrayRemove(&listeners, i);
    return;
  }
}

void Sprite::DetachSoundListenersOf(MovieDefImpl* movieDef) {
  if (!soundState_) return;
  ArrayBuf<SpriteSoundClient*>& listeners = soundState_->Listeners;
  // Compacts in place: listeners of other definitions shift down to `kept`, the rest are unkeyed
  // and detached, and the list is cut to the survivors.
  size_t kept = 0;
  const size_t n = listeners.GetSize();
  for (size_t i = 0; i < n; ++i) {
    SpriteSoundClient* listener = listeners[i];
    if (listener->GetMovieDef() == movieDef) {
      // Its sounds play on but report to nobody: the client no longer reaches this sprite, and
      // may die before them.
      ArrayBuf<ActiveSound*>& sounds = soundState_->ActiveSounds;
      for (size_t k = 0; k < sounds.GetSize(); ++k) {
        if (sounds[k]->GetKey() == listener) sounds[k]->SetKey(nullptr);
      }
      listener->DetachFromSprite();
    } else {
      listeners[kept++] = listener;
    }
  }
  listeners.Resize(kept);
}

float Sprite::GetSoundPosition(SpriteSoundClient* key) const {
  if (!soundState_) return 0.0f;
  const ArrayBuf<ActiveSound*>& sounds = soundState_->ActiveSounds;
  for (size_t i = 0; i < sounds.GetSize(); ++i) {
    // The first sound with that key gives the position; a null key matches the first unkeyed
    // sound, such as a stream.
    if (sounds[i]->GetKey() == key) return sounds[i]->GetChannel()->GetPosition();
  }
  return 0.0f;
}

int32_t Sprite::GetVolume() const { return soundState_ ? soundState_->Volume : 100; }

int32_t Sprite::GetPan() const { return soundState_ ? soundState_->Pan : 0; }

void Sprite::SetVolume(int32_t volume) {
  if (EnsureSoundState()) soundState_->Volume = volume;
}

void Sprite::SetPan(int32_t pan) {
  if (EnsureSoundState()) soundState_->Pan = pan;
}

float Sprite::GetEffectiveVolume() const {
  // Percentages multiply down the chain of sprite ancestors. For example, 40 under 50 gives 0.4 ×
  // 0.5 = 0.2, and a sprite ancestor without state counts as 100.
  float v = float(GetVolume()) / 100.0f;
  for (const DisplayObject* p = GetParent(); p; p = p->GetParent()) {
    if (p->GetFlags() & Flag_Sprite) v *= float(static_cast<const Sprite*>(p)->GetVolume()) / 100.0f;
  }
  return v;
}

float Sprite::GetEffectivePan() const {
  float pan = float(GetPan()) / 100.0f;
  // An ancestor that never had a sound of its own leaves the pan as it is: counting it as pan 0
  // would centre every nested sprite's sound.
  for (const DisplayObject* p = GetParent(); p; p = p->GetParent()) {
    if (!(p->GetFlags() & Flag_Sprite)) continue;
    const auto* s = static_cast<const Sprite*>(p);
    // Example: pan -100 under an ancestor at 50 gives -1.0 × 0.5 = -0.5.
    if (s->soundState_) pan *= float(s->soundState_->Pan) / 100.0f;
  }
  return pan;
}

void Sprite::UpdateVolume() { Remix(false); }

void Sprite::UpdatePan() { Remix(true); }

// Mixes either the pan or the volume, never both in one call. A key with its own transform
// overrides the sprite's mix with its own percentage, other sounds take the effective value, and
// the call repeats for each interactive sprite child.
void Sprite::Remix(bool pan) {
  if (soundState_) {
    const float effective = pan ? GetEffectivePan() : GetEffectiveVolume();
    ArrayBuf<ActiveSound*>& sounds = soundState_->ActiveSounds;
    for (size_t i = 0; i < sounds.GetSize(); ++i) {
      int32_t ownVolume = 0, ownPan = 0;
      SpriteSoundClient* key = sounds[i]->GetKey();
      const bool own = key && key->GetOwnTransform(&ownVolume, &ownPan);
      SoundChannel* channel = sounds[i]->GetChannel();
      if (pan) channel->SetPan(own ? float(ownPan) / 100.0f : effective);
      else channel->SetVolume(own ? float(ownVolume) / 100.0f : effective);
    }
  }
  DisplayList& list = GetDisplayList();
  for (size_t i = 0; i < list.GetCount(); ++i) {
    DisplayObject* child = list.GetDisplayObject(i);
    if (IsInteractiveSprite(child)) static_cast<Sprite*>(child)->Remix(pan);
  }
}

void Sprite::PauseSounds(bool paused) {
  if (soundState_) {
    ArrayBuf<ActiveSound*>& sounds = soundState_->ActiveSounds;
    for (size_t i = 0; i < sounds.GetSize(); ++i) sounds[i]->GetChannel()->Pause(paused);
  }
  DisplayList& list = GetDisplayList();
  for (size_t i = 0; i < list.GetCount(); ++i) {
    DisplayObject* child = list.GetDisplayObject(i);
    // Unlike Remix and the stops, pausing reaches every interactive child through its own
    // PauseSounds, not only sprites.
    if (child->GetFlags() & Flag_Interactive) static_cast<InteractiveObject*>(child)->PauseSounds(paused);
  }
}

template <typename Match>
void Sprite::StopSoundsWhere(const Match& match) {
  bool removed = false;
  if (soundState_) {
    ArrayBuf<ActiveSound*>& sounds = soundState_->ActiveSounds;
    // Walks from the end so that TakeSound shifting later entries never skips an unvisited one.
    for (size_t i = sounds.GetSize(); i-- > 0;) {
      if (!match(sounds[i])) continue;
      ActiveSound* sound = soundState_->TakeSound(i);
      // Stopped here because other holders, such as the counted copy in UpdateActiveSounds, can
      // keep the ActiveSound alive past this release.
      sound->GetChannel()->Stop();
      sound->Release();
      removed = true;
    }
  }
  // A stopped sprite whose last sound was stopped no longer needs to advance.
  if (removed) UpdateOrderedAdvance();
  DisplayList& list = GetDisplayList();
  for (size_t i = 0; i < list.GetCount(); ++i) {
    DisplayObject* child = list.GetDisplayObject(i);
    // The same predicate goes down the tree, so a key or resource is stopped in the whole subtree.
    if (IsInteractiveSprite(child)) static_cast<Sprite*>(child)->StopSoundsWhere(match);
  }
}

void Sprite::StopActiveSounds(SpriteSoundClient* key) {
  StopSoundsWhere([key](const ActiveSound* s) { return s->GetKey() == key; });
}

void Sprite::StopActiveSoundsOf(SoundResource* resource) {
  StopSoundsWhere([resource](const ActiveSound* s) { return s->GetResource() == resource; });
}

void Sprite::StopAllSounds() {
  StopSoundsWhere([](const ActiveSound*) { return true; });
}

}  // namespace Calyxa::Orl
