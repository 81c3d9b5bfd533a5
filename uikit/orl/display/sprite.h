#pragma once
// The display-object container with a timeline: made from a sprite definition, or from a
// movie's own definition for its main timeline. It plays the definition's frames by running
// each frame's tags on itself, loops, stops, and jumps to frames by number or label (a jump
// replays the skipped frames through one timeline snapshot). It is advanced only through the
// movie's ordered advance list, which it enters while it plays or while a sound of its own is
// active.

#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/timeline_container.h"
#include "uikit/orl/display/timeline_def.h"

#include <cstdint>

namespace Calyxa::Orl {

class DrawingContext;
class FontHandle;
class SoundChannel;
class SoundResource;
class SpriteSoundClient;
struct SpriteSoundState;

class Sprite : public DisplayObjContainer, public TimelineContainer {
 public:
  enum PlayState : int32_t { State_Playing = 0, State_Stopped = 1 };
  enum SpriteFlags : uint8_t {
    SpriteFlag_HasLooped = 0x02,
    SpriteFlag_InitialFrameExecuted = 0x08,
    SpriteFlag_FromSpriteDefinition = 0x40,
    // The nesting error was logged for this sprite.
    SpriteFlag_NestingLogged = 0x80,
  };
  // Sprites nested deeper than this place no more children (a sprite that places itself,
  // directly or through others, ends here).
  static constexpr int kMaxNesting = 64;

  // `definition` (counted) is a sprite definition or, for a movie's main timeline, the movie's
  // data; `movieDef` the definition it comes from.
  Sprite(CharacterDef* definition, MovieDefImpl* movieDef, MovieRootHooks* movieRoot, DisplayObject* parent,
         const int32_t& id, bool isMovieRoot);

  // ---- display-object operations ----
  CharacterDef* GetCharacterDef() const override { return definition_; }
  int GetType() const override { return Type_Sprite; }
  DisplayObject* GetScriptRoot(bool arg) const override;
  void SetVisible(bool visible) override;
  void ClearChildren() override;
  // The children's bounds and the script drawing's, cut by the scroll rectangle.
  void GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  // The same without the widths of lines.
  void GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const override;
  // The sprite's script drawing, made on first use through the movie; its render container goes
  // beneath the children. Null without a movie or render context.
  DrawingContext* GetDrawingContext();
  DrawingContext* PeekDrawingContext() const { return drawing_; }
  void Restart() override;
  void AdvanceFrame(bool nextFrame, float framePosition) override;
  bool OnUnloading() override;
  void OnRemoved() override;
  int QueryOrderedAdvance(bool linked) override;
  void PropagateNoAdvanceGlobal() override;
  void PropagateNoAdvanceLocal() override;
  // Pauses or resumes this sprite's sounds and those of every interactive descendant.
  void PauseSounds(bool paused) override;

  // ---- hit area ----
  // Another sprite (or none) that takes the mouse for this one: found under the mouse wherever
  // it sits, it makes this sprite the target, and this sprite's own content no longer does.
  void SetHitArea(Sprite* area);
  // Resolved through the area's name handle each time: null once the area is gone.
  Sprite* GetHitArea() const;
  DisplayObject* GetHitAreaHolder() const override { return hitAreaHolder_; }
  bool HasHitArea() const override { return GetHitArea() != nullptr; }
  // With a hit area, the area's focus bounds in this sprite's space.
  void GetFocusBounds(Render::RectF* out) const override;

  // ---- timeline ----
  TimelineDef GetTimeline() const { return TimelineDef(definition_, GetResourceMovieDef()); }
  uint32_t GetFrameCount() const { return GetTimeline().GetFrameCount(); }
  // Frames a timeline may play: a definition still loading counts what its entry saw at the
  // last advance, so every sprite of the definition agrees within a frame; anything else
  // (nested or imported) is complete when used.
  uint32_t GetLoadingFrame() const;
  uint32_t GetCurrentFrame() const { return currentFrame_; }
  bool GetLabeledFrame(const char* label, int32_t* frame) const { return GetTimeline().GetLabeledFrame(label, frame); }
  // Stops at `frame` (clamped to the loaded frames); frames between are replayed in one pass.
  void GotoFrame(int64_t frame);
  // To the label's frame plus `offset`; false (with a warning) for an unknown label.
  bool GotoLabeledFrame(const char* label, int32_t offset);
  void ExecuteInitialFrame();
  void ExecuteFrameTags(uint32_t frame);
  void ExecuteFrameZero();
  // One frame on; loops to frame 0 (or stops a one-frame timeline) and waits on the last
  // loaded frame while the movie loads.
  void IncrementFrameAndCheckForLoop();
  bool HasLooped() const { return (spriteFlags_ & SpriteFlag_HasLooped) != 0; }
  void SetPlayState(int32_t state);
  int32_t GetPlayState() const { return (GetFlags() & Flag_TimelineRuns) ? playState_ : int32_t(State_Stopped); }
  // Runs the one-time actions of every loaded frame of `movieDef`, and of the movies it imports
  // (each once, however they import each other).
  void ExecuteInitActions(MovieDefImpl* movieDef);
  void SetNameAndResetLookup(const ASString& name);
  // The font that text of this sprite's definition gets by that font's name (the input method's
  // candidate list); passed to the definition's font manager by a sprite that starts the
  // definition's subtree. A null handle changes nothing.
  void SetForcedFont(FontHandle* handle);

  // ---- sounds ----
  // Registers a started sound; a channel already listed moves to the new key and resource.
  void AddActiveSound(SoundChannel* channel, SpriteSoundClient* key, SoundResource* resource);
  // Sets (null: clears) the timeline's streaming sound; the previous one stops.
  void SetStreamSound(SoundChannel* channel);
  // Drops the sounds that have finished, telling their keys; run on every new frame.
  void UpdateActiveSounds();
  size_t GetActiveSoundCount() const;
  void AddSoundListener(SpriteSoundClient* listener);
  // Clears the listener as the key of its sounds and forgets it.
  void RemoveSoundListener(SpriteSoundClient* listener);
  // Detaches and forgets the listeners made by that definition's scripts.
  void DetachSoundListenersOf(MovieDefImpl* movieDef);
  // Seconds into the first active sound of that key; 0 without one.
  float GetSoundPosition(SpriteSoundClient* key) const;
  // Percent; 100 and 0 for a sprite that never had a sound.
  int32_t GetVolume() const;
  int32_t GetPan() const;
  // Store only: the caller mixes again with UpdateVolume / UpdatePan.
  void SetVolume(int32_t volume);
  void SetPan(int32_t pan);
  // The sprite's volume (1.0 full) and pan (-1..1) combined with its ancestor sprites'.
  float GetEffectiveVolume() const;
  float GetEffectivePan() const;
  // Mixes every active sound again, here and in descendant sprites; a key with its own sound
  // transform keeps it.
  void UpdateVolume();
  void UpdatePan();
  // Stop and drop the matching sounds here and in descendant sprites.
  virtual void StopActiveSounds(SpriteSoundClient* key);
  virtual void StopActiveSoundsOf(SoundResource* resource);
  virtual void StopAllSounds();

  // ---- what the timeline's tags drive ----
  // Whether a child of `character` may be made here: nesting is bounded, and a sprite
  // definition may not contain itself. Logs the refusal once per sprite.
  bool MayPlace(CharacterDef* character);
  // What a placement does to the object at its depth: Occupant_Leave (scripts took it off the
  // timeline), Occupant_Reused (the same placement again, a loop or a jump back: it took the
  // placement's values), else Occupant_Place (a new object goes there; `mode` gains the replace
  // bit when it takes the occupant's place).
  enum OccupantRule { Occupant_Place, Occupant_Leave, Occupant_Reused };
  OccupantRule ApplyPlacementToOccupant(DisplayObject* occupant, const PlaceData& data, const char* name, int32_t id,
                                        int32_t frame, uint32_t placeFlags, uint32_t* mode);
  void AddDisplayObject(const PlaceData& data, const char* name, void* eventHandlers, int32_t createFrame,
                        uint32_t placeFlags) override;
  void MoveDisplayObject(const PlaceData& data) override;
  void ReplaceDisplayObject(const PlaceData& data, const char* name, void* eventHandlers) override;
  void ReplaceDisplayObject(const PlaceData& rec, const char* name, DisplayObject** out) override;
  void RemoveDisplayObject(int32_t depth, uint32_t characterId) override;
  float GetBackgroundAlpha() const override;
  bool IsBackgroundSet() const override;
  void SetBackgroundColor(uint32_t color) override;

 protected:
  ~Sprite() override;

 protected:
  // The script drawing's test: its shapes exactly with HitTest_Shape, else their bounds.
  bool HitTestOwnContent(float x, float y, unsigned flags) const override;

 private:
  // Unites the script drawing's bounds (with or without line widths) into `out`, then cuts them
  // by the scroll rectangle.
  void AddDrawingAndClip(Render::RectF* out, const Render::Matrix2x4& m, bool strokes) const;
  // The least form of the script side's per-frame step for a sprite without a script part.
  void StepTimeline(bool nextFrame);
  bool IsRemoved() const { return (GetFlags() & Flag_Unloaded) || GetDepth() < -1; }
  // The number of sprites from the root down to this one.
  int NestingDepth() const;
  void PropagateNoAdvance(uint32_t bit);
  // Unlinks the hit area (its holder link too, when it is still this sprite's).
  void DropHitArea();
  // Null only when out of memory.
  SpriteSoundState* EnsureSoundState();
  void FreeSoundState();
  template <typename Match>
  void StopSoundsWhere(const Match& match);
  // UpdateVolume (pan false) or UpdatePan (pan true).
  void Remix(bool pan);

  CharacterDef* definition_;
  int32_t playState_ = State_Playing;
  uint32_t currentFrame_ = 0;
  SpriteSoundState* soundState_ = nullptr;
  DrawingContext* drawing_ = nullptr;
  uint8_t spriteFlags_ = 0;
  DisplayNameHandle* hitArea_ = nullptr;  // counted
  Sprite* hitAreaHolder_ = nullptr;       // the sprite whose hit area this one is
};

}  // namespace Calyxa::Orl
