/*
 * Holds the parts every display object shares: the render node, made on first need through the
 * movie's render context, and the script companion, reached by a byte offset kept inside the
 * object. The instance name lives in a shared, counted handle that the script side may outlive the
 * object with. Visibility and blend mode are kept both in flags or fields and on the render node
 * when one exists. Removal sends the unload event once and cuts the name handle loose, and the
 * destructor undoes the mask link, the handle, the side records and the node.
 */
#include "uikit/orl/display/display_object.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/orl/display/event_id.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_root_hooks.h"
#include "uikit/orl/script_part.h"
#include "uikit/render/context/tree_container.h"
#include "uikit/render/context/tree_node.h"
#include "uikit/render/context/tree_node_data.h"

#include <cstdio>
#include <new>

namespace Calyxa::Orl {

using Render::Matrix2x4;
using Render::RectF;

// The display name, path and source name all start as the given name.
DisplayNameHandle::DisplayNameHandle(DisplayObject* object, const ASString& name)
    : Object(object), Name(name), Path(name), SourceName(name) {}

// The record is destroyed in place and its block handed back to GlobalHeap.
void DisplayNameHandle::Release() {
  if (--refCount_ > 0) return;
  this->~DisplayNameHandle();
  GlobalHeap->Free(this);
}

// Display objects start named and, by the field default, visible.
DisplayObject::DisplayObject(MovieRootHooks* movieRoot, DisplayObject* parent, const int32_t& id)
    : movieRoot_(movieRoot), id_(id), parent_(parent) {
  flags_ |= Flag_Named;
}

// An object used as a mask makes its owner drop it. Any other object drops its own mask, as a clip
// layer when it has a clip depth.
DisplayObject::~DisplayObject() {
  if (maskLink_) {
    if (flags2_ & Flag2_UsedAsMask) {
      maskLink_->SetMask(nullptr, true);
    } else {
      SetMask(nullptr, clipDepth_ != 0);
    }
  }
  if (nameHandle_) {
    // The object pointer is cleared first, so a script side still holding the handle sees the
    // object gone.
    nameHandle_->Object = nullptr;
    nameHandle_->Release();
  }
  FreeGeomData();
  FreePerspective();
  if (AS3::ScriptPart* part = GetScriptPart()) part->Destroy();
  if (detachedMatrix_) GlobalHeap->Free(detachedMatrix_);
  if (scrollRect_) {
    if (scrollRect_->MaskNode) scrollRect_->MaskNode->Release();
    GlobalHeap->Free(scrollRect_);
  }
  if (renderNode_) renderNode_->Release();
}

MovieImpl* DisplayObject::GetMovieImpl() const { return movieRoot_ ? movieRoot_->GetMovieImpl() : nullptr; }

// Without a movie or render context this answers null and tries again on the next call. A new node
// starts visible, so an object already hidden hides its new node at once.
Render::TreeNode* DisplayObject::GetRenderNode() {
  if (!renderNode_) {
    MovieImpl* movie = GetMovieImpl();
    if (movie && movie->GetRenderContext()) renderNode_ = CreateRenderNode(*movie->GetRenderContext());
    if (renderNode_ && !(flags_ & Flag_Visible)) renderNode_->SetVisible(false);
  }
  return renderNode_;
}

// Null, with nothing changed, when the node has no parent container, is not among that container's
// children, or the matrix record cannot be allocated. The record is allocated once and reused on
// later detaches.
Render::TreeNode* DisplayObject::DetachRenderNode() {
  Render::TreeNode* parent = renderNode_ ? renderNode_->GetParent() : nullptr;
  const Render::TreeContainer* children = parent ? Render::TreeContainer::Of(parent) : nullptr;
  if (!children) return nullptr;
  size_t index = 0;
  while (index < children->Children.GetCount() && children->Children.Get(index) != renderNode_) ++index;
  if (index == children->Children.GetCount()) return nullptr;
  if (!detachedMatrix_) {
    void* block = GlobalHeap->Alloc(sizeof(DetachedMatrix));
    if (!block) return nullptr;
    detachedMatrix_ = new (block) DetachedMatrix;
  }
  const auto* data = static_cast<const Render::TreeNodeData*>(renderNode_->GetData());
  detachedMatrix_->Matrix = data->Placement;
  detachedMatrix_->Is3D = data->Is3D();
  // This reference is the one handed to the caller.
  parent->AddRef();
  // The object's own reference keeps the node.
  Render::TreeContainer::Remove(parent, index, 1);
  flags_ |= Flag_Detached;
  return parent;
}

// ---------------------------------------------------------------------------------------------
// Names

DisplayNameHandle* DisplayObject::GetNameHandle() {
  // Without a string manager, a heap or memory, no handle is made and null is answered. After the
  // unload event the handle is made empty and without an object.
  if (nameHandle_) return nameHandle_;
  ASStringManager* strings = movieRoot_ ? movieRoot_->GetStringManager() : nullptr;
  if (!strings) return nullptr;
  MemoryHeap* heap = movieRoot_->GetHeap();
  void* block = heap ? heap->Alloc(sizeof(DisplayNameHandle)) : nullptr;
  if (!block) return nullptr;
  if (flags_ & Flag_UnloadEventSent) {
    nameHandle_ = new (block) DisplayNameHandle(nullptr, ASString(strings->GetEmptyNode()));
    return nameHandle_;
  }
  ASString name(strings->GetEmptyNode());
  // The default name is "instance" followed by the movie's next instance number; the path stays
  // empty.
  MakeDefaultInstanceName(&name);
  nameHandle_ = new (block) DisplayNameHandle(this, name);
  // Dotted paths belong to the first script version; the second finds objects by its own means.
  nameHandle_->Path = ASString(strings->GetEmptyNode());
  return nameHandle_;
}

// Without a handle the name is empty, or left untouched when there is no string manager either.
void DisplayObject::GetName(ASString* out) {
  if (DisplayNameHandle* handle = GetNameHandle()) {
    *out = handle->Name;
  } else if (movieRoot_ && movieRoot_->GetStringManager()) {
    *out = ASString(movieRoot_->GetStringManager()->GetEmptyNode());
  }
}

void DisplayObject::GetSourceName(ASString* out) {
  if (DisplayNameHandle* handle = GetNameHandle()) *out = handle->SourceName;
}

// Only a non-empty name clears Flag2_NoInstanceName. An existing handle is renamed in place,
// keeping its path and source name. A failed allocation leaves the object without a name.
void DisplayObject::SetName(const ASString& name) {
  if (!name.IsEmpty()) flags2_ &= uint16_t(~Flag2_NoInstanceName);
  if (nameHandle_) {
    nameHandle_->Name = name;
    return;
  }
  MemoryHeap* heap = movieRoot_ ? movieRoot_->GetHeap() : nullptr;
  void* block = heap ? heap->Alloc(sizeof(DisplayNameHandle)) : nullptr;
  if (!block) return;
  nameHandle_ = new (block) DisplayNameHandle(this, name);
  nameHandle_->Path = ASString(name.GetManager()->GetEmptyNode());
}

// The source name is set only if SetName managed to make or find a handle.
void DisplayObject::SetSourceName(const ASString& name) {
  SetName(name);
  if (nameHandle_) nameHandle_->SourceName = name;
}

void DisplayObject::GetAbsolutePath(String* out) {
  if (AS3::ScriptPart* part = GetScriptPart()) part->AppendPath(out);
}

void DisplayObject::MakeDefaultInstanceName(ASString* out) {
  MovieImpl* movie = GetMovieImpl();
  ASStringManager* strings = movieRoot_ ? movieRoot_->GetStringManager() : nullptr;
  if (!movie || !strings) return;
  char text[32];
  // "instance" plus at most 10 digits of an unsigned is 18 characters, well under 32, so `n` is
  // the full length.
  const int n = std::snprintf(text, sizeof(text), "instance%u", movie->NextInstanceNumber());
  *out = ASString(strings->CreateString(text, size_t(n)));
}

// ---------------------------------------------------------------------------------------------
// Companion

AS3::ScriptPart* DisplayObject::GetScriptPart() const {
  // The offset counts 4-byte steps from the start of the object, and 0 means no companion; an
  // offset of 3 places it 12 bytes in.
  if (scriptPartOffset_ == 0) return nullptr;
  auto* self = reinterpret_cast<const char*>(this);
  return reinterpret_cast<AS3::ScriptPart*>(const_cast<char*>(self) + size_t(scriptPartOffset_) * 4);
}

void DisplayObject::SetScriptPartOffset(const AS3::ScriptPart* part) {
  const auto distance = size_t(reinterpret_cast<const char*>(part) - reinterpret_cast<const char*>(this));
  // The distance is rounded up to whole 4-byte steps: 12 bytes gives 3, but 10 bytes also gives 3,
  // which reads back as 12. The companion therefore has to sit at a multiple of 4, at most 255
  // steps (1020 bytes) in.
  scriptPartOffset_ = uint8_t((distance + 3) / 4);
}

// ---------------------------------------------------------------------------------------------
// Visibility, blend mode

bool DisplayObject::Is3D() const {
  if (!renderNode_) return false;
  const auto* data = static_cast<const Render::TreeNodeData*>(renderNode_->GetData());
  return data && data->Is3D();
}

// The node's state wins over the stored byte once a node exists.
uint8_t DisplayObject::GetBlendMode() const {
  const auto* data = renderNode_ ? static_cast<const Render::TreeNodeData*>(renderNode_->GetData()) : nullptr;
  return data ? uint8_t(data->GetStateValue(Render::State_BlendMode)) : blendMode_;
}

void DisplayObject::SetBlendMode(uint8_t mode) {
  blendMode_ = mode;
  // Mode 1 is the normal mode: the node holds no state for it.
  if (Render::TreeNode* node = GetRenderNode()) node->SetBlendMode(mode == 1 ? 0 : mode);
}

// Hiding makes the node if needed so the hidden state reaches it; showing only touches a node that
// already exists.
void DisplayObject::SetVisible(bool visible) {
  SetFlags(Flag_Visible, visible);
  // Showing needs no node: a new node is visible.
  Render::TreeNode* node = visible ? renderNode_ : GetRenderNode();
  if (node) node->SetVisible(visible);
}

// A plain display object has no content: empty bounds and no hit.
void DisplayObject::GetBounds(RectF* out, const Matrix2x4&) const { *out = RectF{0, 0, 0, 0}; }

void DisplayObject::GetRectBounds(RectF* out, const Matrix2x4&) const { *out = RectF{0, 0, 0, 0}; }

bool DisplayObject::HitTestLocalPoint(float, float, unsigned) const { return false; }

int DisplayObject::FindTopMostEntityAt(float, float, TopMostResult* result) {
  result->Target = nullptr;
  return kNoHit;
}

// The resource definition and the script root come from the nearest ancestor that answers them;
// null at the top.
MovieDefImpl* DisplayObject::GetResourceMovieDef() const { return parent_ ? parent_->GetResourceMovieDef() : nullptr; }

DisplayObject* DisplayObject::GetScriptRoot(bool arg) const { return parent_ ? parent_->GetScriptRoot(arg) : nullptr; }

// ---------------------------------------------------------------------------------------------
// Events and unloading

bool DisplayObject::OnEvent(const EventId& event) {
  // Without a companion no event is handled.
  AS3::ScriptPart* part = GetScriptPart();
  return part ? part->OnEvent(event) : false;
}

void DisplayObject::OnLoaded() {
  flags_ |= Flag_Loaded;
  if (AS3::ScriptPart* part = GetScriptPart()) part->OnLoaded();
}

// The unload event goes out only once, marked for controller 0xFF. The name handle is cut loose
// afterwards, so scripts no longer reach the object through it.
void DisplayObject::OnRemoved() {
  flags_ |= Flag_Unloaded;
  if (flags_ & Flag_Topmost) {
    if (MovieImpl* movie = GetMovieImpl()) movie->RemoveTopmost(this);
  }
  if (!(flags_ & Flag_UnloadEventSent)) {
    EventId unload;
    unload.Id = EventId::Event_Unload;
    unload.Controller = 0xFF;
    OnEvent(unload);
    flags_ |= Flag_UnloadEventSent;
  }
  if (nameHandle_) nameHandle_->Object = nullptr;
  if (AS3::ScriptPart* part = GetScriptPart()) part->OnUnloaded();
}

Log* DisplayObject::GetLog() const {
  MovieImpl* movie = GetMovieImpl();
  return movie ? movie->GetLog() : nullptr;
}

bool DisplayObject::IsNoInvisibleAdvance() const {
  MovieImpl* movie = GetMovieImpl();
  return movie && (movie->GetFlags() & MovieImpl::Flag_NoInvisibleAdvance);
}

// Options count as enabled when there is no movie.
bool DisplayObject::IsOptionEnabled() const {
  MovieImpl* movie = GetMovieImpl();
  return !movie || !(movie->GetFlags() & MovieImpl::Flag_ObjectOptionsOff);
}

}  // namespace Calyxa::Orl
