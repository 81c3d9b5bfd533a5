#include "uikit/orl/as3/runtime/as3_display_objects.h"

#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/display/display_list.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_load_data.h"
#include "uikit/orl/shape/drawing_context.h"
#include "uikit/render/context/context.h"
#include "uikit/render/context/tree_container.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace Calyxa::Orl::AS3 {

// ---------------------------------------------------------------------------------------------
// Shapes

AS3Shape::~AS3Shape() {
  if (drawing_) drawing_->Release();
}

bool AS3Shape::IsScriptMade() const { return uint32_t(GetId()) == MovieLoadData::kEmptyShapeId; }

Render::TreeNode* AS3Shape::CreateRenderNode(Render::Context& context) {
  return IsScriptMade() ? context.CreateContainerNode() : CharacterObject::CreateRenderNode(context);
}

DrawingContext* AS3Shape::GetDrawingContext() {
  if (drawing_) return drawing_;
  MovieImpl* movie = GetMovieImpl();
  if (!movie) return nullptr;
  // A timeline shape's own node goes under a container the first time: shapes that are never
  // drawn on keep their single node.
  Render::TreeNode* node = IsScriptMade() ? GetRenderNode() : WrapRenderNodeInContainer();
  if (!node) return nullptr;
  drawing_ = movie->CreateDrawingContext();
  if (drawing_ && drawing_->GetRenderContainer()) Render::AppendChildNode(node, drawing_->GetRenderContainer());
  return drawing_;
}

void AS3Shape::ClearDrawing() {
  DrawingContext* drawing = GetDrawingContext();
  if (!drawing) return;
  drawing->Clear();
  if (IsScriptMade() || characterCleared_) return;
  characterCleared_ = true;
  // The wrapped shape node is the container's first child, below the drawing.
  Render::TreeNode* node = PeekRenderNode();
  const Render::TreeContainer* children = node ? Render::TreeContainer::Of(node) : nullptr;
  if (children && children->Children.GetCount() > 0 && children->Children.Get(0) != drawing->GetRenderContainer()) {
    Render::TreeContainer::Remove(node, 0, 1);
  }
}

void AS3Shape::GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const {
  *out = Render::RectF{0, 0, 0, 0};
  if (!characterCleared_) CharacterObject::GetBounds(out, m);
  AddDrawing(out, m, true);
}

void AS3Shape::GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const {
  *out = Render::RectF{0, 0, 0, 0};
  if (!characterCleared_) CharacterObject::GetRectBounds(out, m);
  AddDrawing(out, m, false);
}

void AS3Shape::AddDrawing(Render::RectF* out, const Render::Matrix2x4& m, bool strokes) const {
  Render::RectF drawn;
  // A lone straight line has no area but still has a place and a length.
  if (!drawing_ || !drawing_->GetBounds(&drawn, strokes) || !(drawn.x1 <= drawn.x2 && drawn.y1 <= drawn.y2)) return;
  Render::RectF mapped;
  m.EncloseTransform(&mapped, drawn);
  if (out->IsEmpty()) {
    *out = mapped;
  } else {
    out->Union(mapped);
  }
}

bool AS3Shape::HitTestLocalPoint(float x, float y, unsigned flags) const {
  if ((flags & HitTest_IgnoreInvisible) && !GetVisible()) return false;
  if (drawing_ && drawing_->HitTest(x, y, (flags & HitTest_Shape) != 0)) return true;
  return !characterCleared_ && CharacterObject::HitTestLocalPoint(x, y, flags);
}

void AS3Sprite::AddDisplayObject(const PlaceData& data, const char* name, void*, int32_t createFrame,
                                 uint32_t placeFlags) {
  GetContainerScriptPart()->AddDisplayObject(data, name, createFrame, placeFlags);
}

void AS3Sprite::AdvanceFrame(bool nextFrame, float) {
  if (GetInteractiveFlags() & IFlag_NoAdvance) return;
  if (nextFrame) UpdateActiveSounds();
  AddRef();
  GetContainerScriptPart()->FrameHook(nextFrame);
  Release();
}

int AS3Sprite::QueryOrderedAdvance(bool linked) {
  const bool eligible = !(GetInteractiveFlags() & IFlag_NoAdvance) && !(GetFlags() & Flag_MarkedForRemove);
  const bool playing = GetPlayState() == State_Playing && GetFrameCount() > 1;
  // A clip's frame script waits for the frame phase to find it in the list.
  const bool scriptWaits = GetContainerScriptPart()->IsFrameAdvanced();
  if (eligible && (playing || scriptWaits || GetActiveSoundCount() > 0)) return linked ? 0 : 1;
  return linked ? -1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The stage

AS3Stage::AS3Stage(MovieDefImpl* movieDef, MovieRoot* root) : DisplayObjContainer(movieDef, root, nullptr, 0) {
  SetFlags(Flag_TimelineRuns, true);
  SetScriptPartOffset(MakePart());
}

ContainerScriptPart* AS3Stage::MakePart() {
  auto* part = new (storage_) ContainerScriptPart(this, "flash.display.Stage", ContainerScriptPart::Kind_Stage);
  // The stage shares character id 0 with the main timeline, whose linked class is the movie's
  // document class: the stage names its own class so that it never becomes one.
  part->SetClassName("flash.display.Stage");
  return part;
}

AS3Stage::~AS3Stage() {
  if (framePhase_) {
    framePhase_->UnlinkFromAdvanceLists();
    framePhase_->Release();
  }
  if (orientation_) orientation_->Release();
}

void AS3Stage::SetOrientation(ASStringNode* orientation) {
  if (orientation) orientation->AddRef();
  if (orientation_) orientation_->Release();
  orientation_ = orientation;
}

void AS3Stage::ChangeMouseCursorListenerCount(int32_t delta) {
  // Held at the int range's ends: a script cannot wrap the count round with calls.
  const int64_t next = int64_t(mouseCursorListeners_) + delta;
  mouseCursorListeners_ = int32_t(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
}

ContainerScriptPart* AS3Stage::GetStagePart() const {
  return static_cast<ContainerScriptPart*>(static_cast<ScriptCompanion*>(GetScriptPart()));
}

void AS3Stage::SetUpAdvance() {
  if (framePhase_) {
    framePhase_->UnlinkFromAdvanceLists();
    framePhase_->Release();
    framePhase_ = nullptr;
  }
  framePhase_ = new (GetMovieRoot()->GetHeap()) FramePhaseObject(GetResourceMovieDef(), GetMovieRoot());
  if (framePhase_) {
    framePhase_->LinkIntoAdvanceList();
    framePhase_->UpdateOrderedAdvance();
  }
  // The movie listed the stage when it became level 0: linking it again would close the list
  // into a ring.
  if (IsInAdvanceList()) UnlinkFromAdvanceLists();
  LinkIntoAdvanceList();
}

bool AS3Stage::PropagateEvent(const EventId&) {
  // The movie already moved the dragged object with its mouse; the stage hands nothing down.
  return false;
}

void AS3Stage::ClearChildren() {
  if (framePhase_) framePhase_->UnlinkFromAdvanceLists();
  DisplayObjContainer::ClearChildren();
}

FramePhaseObject::FramePhaseObject(MovieDefImpl* movieDef, MovieRoot* root) : InteractiveObject(movieDef, root, nullptr, 0) {}

void FramePhaseObject::AdvanceFrame(bool nextFrame, float) {
  if (MovieRoot* root = GetMovieRoot()) root->FrameStep(nextFrame);
}

}  // namespace Calyxa::Orl::AS3
