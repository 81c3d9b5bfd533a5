// What a sprite's timeline tags do to it: placing, moving, replacing and removing children,
// the movie's background colour, and the one-time actions of imported movies.

#include "uikit/kernel/log.h"
#include "uikit/orl/display/place_data.h"
#include "uikit/orl/display/sprite.h"
#include "uikit/orl/import_tag.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_data_def.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/movie_root_hooks.h"

#include <cstring>

namespace Calyxa::Orl {

namespace {

// Interactive objects carry names; others always agree. An empty or null name matches only an
// unnamed occupant, and a given name matches only the same text.
bool NamesAgree(DisplayObject* occupant, const char* name) {
  if (!(occupant->GetFlags() & DisplayObject::Flag_Interactive)) return true;
  const bool unnamed = (occupant->GetFlags2() & DisplayObject::Flag2_NoInstanceName) != 0;
  if (!name || !*name) return unnamed;
  if (unnamed) return false;
  ASString own(occupant->GetRootHooks()->GetStringManager()->GetEmptyNode());
  occupant->GetName(&own);
  return std::strcmp(own.ToCStr(), name) == 0;
}

// An exact comparison with a freshly set identity.
bool IsIdentity(const Render::Matrix2x4& m) {
  Render::Matrix2x4 identity;
  identity.SetIdentity();
  return m == identity;
}

}  // namespace

bool Sprite::MayPlace(CharacterDef* character) {
  // Refuses beyond kMaxNesting levels, or when this sprite or any ancestor already shows the same
  // sprite definition, which would recurse without end.
  bool refuse = NestingDepth() >= kMaxNesting;
  if (!refuse && character && character->GetCharacterKind() == CharacterKind_Sprite) {
    for (const DisplayObject* p = this; p && !refuse; p = p->GetParent()) refuse = p->GetCharacterDef() == character;
  }
  // The flag keeps the error to one message per sprite, however often a loop repeats the
  // placement.
  if (refuse && !(spriteFlags_ & SpriteFlag_NestingLogged)) {
    spriteFlags_ |= SpriteFlag_NestingLogged;
    Log::LogMessageById(GetLog(), LogMessageId{LogMessageId::Error},
                        "Sprite::AddDisplayObject(): sprite nesting cut at depth %d", NestingDepth());
  }
  return !refuse;
}

Sprite::OccupantRule Sprite::ApplyPlacementToOccupant(DisplayObject* occupant, const PlaceData& data, const char* name,
                                                      int32_t id, int32_t frame, uint32_t placeFlags, uint32_t* mode) {
  // A placement that is not a normal timeline placement always takes the depth, replacing any
  // occupant.
  if (!(placeFlags & Placed_Normal)) {
    *mode |= DisplayList::Place_ReplaceOccupant;
    return Occupant_Place;
  }
  // An object that scripts released but that may go back is put under timeline control before the
  // checks.
  if (occupant && !occupant->IsTimelineControlled() && occupant->CanReturnToTimeline()) {
    occupant->SetTimelineControlled(true);
  }
  const bool flagged = occupant && (occupant->GetFlags() & Flag_MarkedForRemove);
  // A script-controlled occupant that is not marked for removal stays, and the placement is
  // ignored.
  if (occupant && !flagged && !occupant->IsTimelineControlled()) return Occupant_Leave;
  if (!occupant) return Occupant_Place;
  const bool agree = NamesAgree(occupant, name);
  // The same character, name and creation frame mean the same placement seen again, for example
  // frame 3 on every loop, so the occupant is moved instead of recreated.
  if (occupant->GetDepth() >= -1 && occupant->GetId() == id && agree && occupant->GetCreateFrame() == frame) {
    PlaceData copy = data;
    // Values the tag leaves out are reset, so a blend mode or matrix set by scripts does not
    // survive the replay.
    if (!(copy.Flags & PlaceData::Has_BlendMode) && occupant->GetBlendMode() != 0) {
      copy.BlendMode = 0;
      copy.Flags |= PlaceData::Has_BlendMode;
    }
    if (!(copy.Flags & PlaceData::Has_Matrix) && !IsIdentity(occupant->GetMatrix())) {
      copy.Matrix.SetIdentity();
      copy.Flags |= PlaceData::Has_Matrix;
    }
    GetDisplayList().MoveDisplayObject(this, copy);
    return Occupant_Reused;
  }
  // A marked occupant with the same character and name gets the replace bit, so the new object
  // takes its place.
  if (flagged && occupant->GetId() == id && agree) *mode |= DisplayList::Place_ReplaceOccupant;
  return Occupant_Place;
}

void Sprite::AddDisplayObject(const PlaceData& data, const char* name, void* eventHandlers, int32_t createFrame,
                              uint32_t placeFlags) {
  (void)eventHandlers;
  // Nothing is placed on an unloaded sprite or one off the display list (depth below -1), nor for
  // a placement without a character.
  if (IsRemoved() || data.CharacterId == PlaceData::kNoCharacter) return;
  // The character is looked up only when a child is made: a loop's placement usually finds its
  // occupant again.
  const int32_t id = int32_t(data.CharacterId & 0xFFFF);
  // -1 stands for the current frame; a tag run on frame 5 records 5, which lets a later pass
  // recognise the same placement.
  const int32_t frame = createFrame == -1 ? int32_t(currentFrame_) : createFrame;
  DisplayList& list = GetDisplayList();
  DisplayObject* occupant = list.GetDisplayObjectAtDepth(data.Depth);
  // Starts from the caller's replace bit; ApplyPlacementToOccupant may add it.
  uint32_t mode = placeFlags & DisplayList::Place_ReplaceOccupant;
  if (ApplyPlacementToOccupant(occupant, data, name, id, frame, placeFlags, &mode) != Occupant_Place) return;
  CharacterDef* character = LookupChildCharacter(this, data.CharacterId, "Sprite::AddDisplayObject(): unknown cid = %d\n");
  if (!character || !MayPlace(character)) return;
  DisplayObject* child = GetRootHooks()->CreateCharacterInstance(character, GetResourceMovieDef(), this, id, 0);
  if (!child) return;
  // Scale-9 scaling passes to each child a scaled sprite places.
  child->SetFlags(Flag_Scale9, (GetFlags() & Flag_Scale9) != 0);
  // Only interactive children are named, and only when a string manager exists.
  if (name && *name && (child->GetFlags() & Flag_Interactive) && GetRootHooks()->GetStringManager()) {
    child->SetName(ASString(GetRootHooks()->GetStringManager()->CreateString(name, std::strlen(name))));
  }
  child->SetCreateFrame(frame);
  child->SetFlags2(Flag2_TimelinePlaced, true);
  list.PlaceDisplayObject(this, data, child, mode);
  // Values the host set for this path before the object existed.
  GetRootHooks()->ApplyPendingVariables(child);
  // A new sprite that stayed under this one runs its initial frame and joins the advance list at
  // once, so it plays from the next advance.
  if (child->GetParent() == this && (child->GetFlags() & Flag_Sprite)) {
    auto* sprite = static_cast<Sprite*>(child);
    sprite->ExecuteInitialFrame();
    if (!sprite->IsInAdvanceList()) sprite->LinkIntoAdvanceList();
    sprite->UpdateOrderedAdvance();
  }
  // Gives up the reference CreateCharacterInstance returned.
  child->Release();
}

void Sprite::MoveDisplayObject(const PlaceData& data) { DisplayObjContainer::MoveDisplayObject(data); }

void Sprite::ReplaceDisplayObject(const PlaceData& data, const char* name, void* eventHandlers) {
  (void)eventHandlers;
  DisplayObject* child = nullptr;
  // The replacing object is not passed back to this caller.
  ReplaceDisplayObject(data, name, &child);
}

void Sprite::ReplaceDisplayObject(const PlaceData& rec, const char* name, DisplayObject** out) {
  if (IsRemoved()) return;
  CharacterDef* character = LookupChildCharacter(this, rec.CharacterId, nullptr);
  // An unknown character still goes to the container's replace; only a known one that fails
  // MayPlace stops it.
  if (character && !MayPlace(character)) return;
  DisplayObject* child = nullptr;
  DisplayObjContainer::ReplaceDisplayObject(rec, name, &child);
  if (child) {
    // The replacement counts as made on the current frame, which ApplyPlacementToOccupant compares
    // when the placement comes again.
    child->SetCreateFrame(int32_t(currentFrame_));
    if (child->GetFlags() & Flag_Sprite) {
      auto* sprite = static_cast<Sprite*>(child);
      sprite->ExecuteInitialFrame();
      if (!sprite->IsInAdvanceList()) sprite->LinkIntoAdvanceList();
      sprite->UpdateOrderedAdvance();
    }
  }
  if (out) *out = child;
}

void Sprite::RemoveDisplayObject(int32_t depth, uint32_t characterId) {
  DisplayObjContainer::RemoveDisplayObject(depth, int32_t(characterId));
}

float Sprite::GetBackgroundAlpha() const {
  MovieImpl* movie = GetMovieImpl();
  // Without a movie the background counts as opaque and, below, as already set.
  return movie ? movie->GetBackgroundAlpha() : 1.0f;
}

bool Sprite::IsBackgroundSet() const {
  MovieImpl* movie = GetMovieImpl();
  return !movie || movie->IsBackgroundSet();
}

void Sprite::SetBackgroundColor(uint32_t color) {
  // Marking it set makes IsBackgroundSet report true from then on.
  if (MovieImpl* movie = GetMovieImpl()) {
    movie->SetBackgroundColor(color);
    movie->MarkBackgroundSet();
  }
}

void Sprite::ExecuteInitActions(MovieDefImpl* movieDef) {
  // Imports may import each other: each definition runs once, through an explicit work list.
  ArrayBuf<MovieDefImpl*> pending;
  ArrayBuf<MovieDefImpl*> seen;
  // A null definition or a failed push runs nothing.
  if (!movieDef || !pending.PushBack(movieDef)) return;
  // Each queued entry holds one reference, released either when it is skipped or, once run,
  // through seen at the end.
  movieDef->AddRef();
  while (pending.GetSize() > 0) {
    MovieDefImpl* def = pending[pending.GetSize() - 1];
    pending.Resize(pending.GetSize() - 1);
    bool done = false;
    // A linear scan of the definitions already run.
    for (size_t i = 0; i < seen.GetSize() && !done; ++i) done = seen[i] == def;
    if (done || !seen.PushBack(def)) {
      def->Release();
      continue;
    }
    MovieDataDef* data = def->GetDataDef();
    // Only frames loaded so far run; a definition whose loading frame is 3 runs frames 0 to 2.
    const uint32_t loaded = def->GetLoadingFrame();
    for (uint32_t frame = 0; data && frame < loaded; ++frame) {
      FrameTagList tags;
      if (!data->GetInitActions(frame, &tags)) continue;
      for (uint32_t t = 0; t < tags.Count; ++t) {
        ExecuteTag* tag = tags.Tags[t];
        if (!tag) continue;
        if (!tag->IsImportTag()) {
          tag->Execute(this);
          continue;
        }
        // Import tags are not executed; the definition they import is queued instead.
        MovieDefImpl* imported = static_cast<ImportTag*>(tag)->GetImportedDefAddRef(def);
        if (!imported) continue;
        // An imported movie with no loaded frame, or this sprite's own resource movie, is not
        // queued and its reference is released.
        if (imported->GetLoadingFrame() == 0 || imported == GetResourceMovieDef() || !pending.PushBack(imported)) {
          imported->Release();
        }
      }
    }
  }
  // Releases the reference of each definition that ran.
  for (size_t i = 0; i < seen.GetSize(); ++i) seen[i]->Release();
}

}  // namespace Calyxa::Orl
