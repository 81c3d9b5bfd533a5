#pragma once
// The base of every object in a playing movie's display tree: shapes, texts, sprites, buttons
// and the objects scripts create. It holds the object's place in the tree (parent, depth, id),
// its render node (made on first need by the class's CreateRenderNode), its display flags, its
// instance name, its mask link and the offset of its embedded script companion. Matrices,
// geometry, containers and interactive behaviour build on it in the classes derived from it.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/render_matrix.h"

#include <cstdint>

namespace Calyxa {
class Log;
}

namespace Calyxa::Render {
class Context;
class FilterSet;
class TreeNode;
}  // namespace Calyxa::Render

namespace Calyxa::Orl {

class CharacterDef;
class DisplayObject;
class MovieDefImpl;
class MovieImpl;
class MovieRootHooks;
struct EventId;
struct GeomData;
struct PerspectiveData;
struct TopMostResult;

namespace AS3 {
class MovieRoot;
class ScriptPart;
}  // namespace AS3

// Options a display object answers through its movie (movie option 0x40 turns them off).
class OptionQuery {
 public:
  virtual ~OptionQuery() = default;
  virtual bool IsOptionEnabled() const { return true; }
};

// An object's instance name, shared with the script side, which may keep it after the object
// went (the object pointer is then null and the path finds the object again).
class DisplayNameHandle {
 public:
  DisplayNameHandle(DisplayObject* object, const ASString& name);
  DisplayNameHandle(const DisplayNameHandle&) = delete;
  DisplayNameHandle& operator=(const DisplayNameHandle&) = delete;

  void AddRef() { ++refCount_; }
  // Frees the record when the count drops to 0 or below.
  void Release();
  int32_t GetRefCount() const { return refCount_; }

  DisplayObject* Object;
  ASString Name;
  ASString Path;
  ASString SourceName;

 private:
  ~DisplayNameHandle() = default;
  int32_t refCount_ = 1;
};

class DisplayObject : public RefCountWeakSupport, public OptionQuery {
 public:
  enum Flags : uint16_t {
    Flag_Scale9 = 0x0001,
    Flag_Topmost = 0x0002,
    Flag_DrawState1 = 0x0004,
    Flag_DrawState2 = 0x0008,
    Flag_UnloadEventSent = 0x0010,
    Flag_FrameZeroRan = 0x0020,
    Flag_MarkedForRemove = 0x0040,
    Flag_Interactive = 0x0080,
    Flag_Named = 0x0100,
    Flag_Container = 0x0200,
    Flag_Sprite = 0x0400,
    Flag_TimelineRuns = 0x0800,
    Flag_Unloaded = 0x1000,
    Flag_Loaded = 0x2000,
    Flag_Visible = 0x4000,
    Flag_Detached = 0x8000,
  };
  enum Flags2 : uint16_t {
    Flag2_NameFixed = 0x0001,
    Flag2_NoInstanceName = 0x0002,
    Flag2_UsedAsMask = 0x0004,
    Flag2_TimelineControlled = 0x0008,
    Flag2_CanReturnToTimeline = 0x0010,
    Flag2_ListenerFailed = 0x0020,
    // Placed by a timeline: scripts may not rename it until they take it out of its container.
    Flag2_TimelinePlaced = 0x0040,
  };
  enum Type : int { Type_General = 1, Type_Sprite = 3, Type_TextField = 4, Type_StaticText = 5, Type_Button = 6 };
  // The id removals use to mean any character.
  static constexpr int32_t kAnyCharacter = 0x40000;
  // The result of FindTopMostEntityAt when nothing is hit.
  static constexpr int kNoHit = 2;

  DisplayObject(MovieRootHooks* movieRoot, DisplayObject* parent, const int32_t& id);

  // ---- place in the tree ----
  MovieRootHooks* GetRootHooks() const { return movieRoot_; }
  // The script root as the runtime's own class: for the runtime and its tests, which see that
  // class (the movie layer itself uses the hooks). A template, so that this layer need not.
  template <class Root = AS3::MovieRoot>
  Root* GetMovieRoot() const {
    return static_cast<Root*>(movieRoot_);
  }
  // The movie instance, through the script root; null once the movie is gone.
  MovieImpl* GetMovieImpl() const;
  int32_t GetId() const { return id_; }
  int32_t GetDepth() const { return depth_; }
  void SetDepth(int32_t depth) { depth_ = depth; }
  int32_t GetCreateFrame() const { return createFrame_; }
  void SetCreateFrame(int32_t frame) { createFrame_ = frame; }
  DisplayObject* GetParent() const { return parent_; }
  void SetParent(DisplayObject* parent) { parent_ = parent; }
  uint16_t GetClipDepth() const { return clipDepth_; }
  void SetClipDepth(uint16_t depth) { clipDepth_ = depth; }
  uint16_t GetFlags() const { return flags_; }
  void SetFlags(uint16_t bits, bool on) { flags_ = on ? uint16_t(flags_ | bits) : uint16_t(flags_ & ~bits); }
  uint16_t GetFlags2() const { return flags2_; }
  void SetFlags2(uint16_t bits, bool on) { flags2_ = on ? uint16_t(flags2_ | bits) : uint16_t(flags2_ & ~bits); }

  // The local matrix kept while the render node is held outside its parent's render container
  // (on the movie's top-most layer).
  struct DetachedMatrix {
    Render::Matrix3x4 Matrix;
    bool Is3D;
  };
  const DetachedMatrix* GetDetachedMatrix() const { return detachedMatrix_; }
  // Takes the render node out of the container node that holds it, keeping its local matrix
  // (display flag 0x8000); the container it left (the caller's reference), or null when the
  // node had none.
  Render::TreeNode* DetachRenderNode();

  // The render node, made on first call with CreateRenderNode; null when it cannot be made.
  Render::TreeNode* GetRenderNode();
  // Without making one.
  Render::TreeNode* PeekRenderNode() const { return renderNode_; }

  // ---- render node: matrices, colour, filters, scroll rectangle ----
  // The scroll rectangle's matrix, the detached matrix, the node's 2D matrix, or identity.
  // Virtual: an object may draw with more than the matrix it is placed with.
  virtual Render::Matrix2x4 GetMatrix() const;
  virtual void SetMatrix(const Render::Matrix2x4& m);
  // What SetFilters does with the filters: they go to the node, unless the object (a text) takes
  // them into its own drawing.
  virtual void ApplyFilters(const Render::FilterSet* filters);
  Render::Matrix3x4 GetMatrix3D() const;
  void SetMatrix3D(const Render::Matrix3x4& m);
  // Parent's world matrix times the object's; the walk up is bounded.
  void GetWorldMatrix(Render::Matrix2x4* out) const;
  // The node's colour transform; identity without a node.
  Render::Cxform GetCxform() const;
  void SetCxform(const Render::Cxform& cx);
  const Render::FilterSet* GetFilters() const;
  void SetFilters(const Render::FilterSet* filters);
  // Takes the object from the timeline or gives it back; the geometry record is made first
  // (and dropped again when the movie lets objects return to the timeline).
  void SetTimelineControlled(bool on);
  // The alpha multiplier in percent (100 without a node); NaN is ignored. Setting it takes the
  // object from the timeline.
  double GetAlpha() const;
  void SetAlpha(double percent);
  // The product of the matrices from the level root down, without the root's own.
  void GetLevelMatrix(Render::Matrix2x4* out) const;
  // With `inherit`, also true when an ancestor is 3D (bounded walk).
  bool Is3DInHierarchy(bool inherit) const;
  // Whether a descendant is 3D (as the render tree keeps it): the object's flat bounds do not
  // hold what such a descendant shows.
  bool Has3DBelow() const;
  // The node's 3D matrix back to identity, 2D again (the parents' first with `withParents`).
  void Reset3D(bool withParents);
  // Drops the 3D matrix altogether: the object is placed at the identity, in 2D, and its script
  // geometry is that of an object just placed.
  void Clear3D();
  void SetProjectionMatrix3D(const Render::Matrix4x4& m);
  void ClearProjectionMatrix3D();
  // The node takes `m` adjusted to the screen; `GetViewMatrix3D` answers `m` itself.
  void SetViewMatrix3D(const Render::Matrix3x4& m);
  void ClearViewMatrix3D();
  // Renderer hints, kept in the node's information state.
  void SetRendererString(const char* text);
  const char* GetRendererString() const;
  void SetRendererFloat(float value);
  float GetRendererFloat() const;
  void DisableBatching(bool disable);
  bool IsBatchingDisabled() const;
  // Puts a new container node in the node's place, moving the transform, colour, visibility,
  // blend mode and mask to it, with the old node as its only child; the new node, or null.
  Render::TreeNode* WrapRenderNodeInContainer();
  // A scroll rectangle (x1, y1, x2, y2), twips: the node is shifted by (-x1, -y1) and masked by
  // a (x2 - x1) x (y2 - y1) rectangle placed at (x1, y1). Null removes it.
  struct ScrollRectData {
    double Rect[4];
    Render::TreeNode* MaskNode;
    Render::Matrix3x4 Matrix;
    bool Is3D;
  };
  void SetScrollRect(const double* rect);
  const ScrollRectData* GetScrollRect() const { return scrollRect_; }
  // Puts the node back into its container after DetachRenderNode; with `reinsert` and a parent
  // that lists the object, at its place in the parent's render tree.
  void RestoreDetachedRenderNode(bool reinsert);

  // ---- script geometry: pixels, percent and degrees ----
  // (Text fields place their text rectangle, not their origin: they override the position,
  // scale, rotation, extent and 3D setters.)
  // The record when there is one; else taken from the matrix (the caller's z, zScale and x/y
  // rotations stay).
  virtual void GetGeomData(GeomData* out) const;
  void SetGeomData(const GeomData& data);
  void EnsureGeomData();
  const GeomData* PeekGeomData() const { return geom_; }
  virtual double GetX() const;
  virtual double GetY() const;
  double GetZ() const;
  double GetXScale() const;
  double GetYScale() const;
  double GetZScale() const;
  double GetRotation() const;
  double GetXRotation() const;
  double GetYRotation() const;
  double GetWidth() const;
  double GetHeight() const;
  virtual void SetX(double pixels);
  virtual void SetY(double pixels);
  void SetZ(double twips);
  virtual void SetXScale(double percent);
  virtual void SetYScale(double percent);
  void SetZScale(double percent);
  virtual void SetRotation(double degrees);
  void SetXRotation(double degrees);
  void SetYRotation(double degrees);
  virtual void SetWidth(double pixels);
  virtual void SetHeight(double pixels);
  // The record's 3D transform into the node's 3D matrix (when all its values are finite).
  virtual void UpdateTransform3D();
  // Local twips to movie twips and back. With `oneLevel` only the step from the parent's space
  // (through `m`, or the object's matrix without one). False when the point cannot be mapped.
  void LocalToGlobal(float x, float y, float* ox, float* oy) const;
  bool GlobalToLocal(float x, float y, float* ox, float* oy, bool oneLevel = false,
                     const Render::Matrix2x4* m = nullptr) const;
  // For a topmost search: Is3DInHierarchy(true), from the parent's answer when the search holds
  // it, and GlobalToLocal with that answer.
  bool Is3DInSearch(const TopMostResult& result) const;
  bool GlobalToLocalInSearch(float x, float y, float* ox, float* oy, bool in3D) const;
  // The script's 3D mapping: the point of the object's z = 0 plane that a movie point shows
  // (through the nearest perspective, else straight on) when the object or an ancestor is 3D,
  // the 2D mapping in a flat tree; z is 0.
  bool GlobalToLocalPoint(float x, float y, float* ox, float* oy, float* oz) const;
  // GlobalToLocal shifted by the scroll rectangle; false when the point falls outside it.
  bool GlobalToLocalWithScroll(float x, float y, float* ox, float* oy, bool oneLevel = false,
                               const Render::Matrix2x4* m = nullptr) const;
  // The mouse position of `controller` in local pixels, rounded to whole twips.
  double GetMouseX(uint32_t controller = 0) const;
  double GetMouseY(uint32_t controller = 0) const;
  static bool IsAncestor(const DisplayObject* candidate, const DisplayObject* object);
  // When (x, y), in the parent's space, hits `hitShape` in this object's space: the nearest sprite
  // from the parent up whose companion takes mouse input (`exclude` skipped); else null. Null too
  // for an invisible object or a clip layer.
  DisplayObject* FindMouseHandlingAncestor(const DisplayObject* hitShape, float x, float y, unsigned flags,
                                           const DisplayObject* exclude) const;
  // The product of the 3D matrices from the root down to this object's (bounded walk).
  void GetWorldMatrix3D(Render::Matrix3x4* out) const;
  // The node's projection or view matrix, with `inherit` the nearest ancestor's; false when none.
  bool GetProjectionMatrix3D(Render::Matrix4x4* out, bool inherit) const;
  bool GetViewMatrix3D(Render::Matrix3x4* out, bool inherit) const;
  // The view (over stage twips) and projection the object's 3D content is seen through: its own
  // or the nearest ancestor's, else the movie's. False when there is no projection.
  bool GetCamera3D(Render::Matrix3x4* view, Render::Matrix4x4* projection) const;
  // The corners of the local bounds through LocalToGlobal and back into the parent's space,
  // unordered.
  void GetProjectedBounds(Render::RectF* out) const;

  // ---- perspective: degrees, twips ----
  // What a movie's root starts with, and what a perspective without one uses.
  static constexpr double kDefaultFieldOfView = 55;
  // Whether the object was ever given a perspective (field of view, focal length or centre).
  bool HasPerspective() const { return perspective_ != nullptr; }
  // 0 (and a centre of (0, 0)) without a perspective record.
  double GetFieldOfView() const;
  double GetFocalLength() const;
  void GetProjectionCenter(float* x, float* y) const;
  // NaN is ignored, an infinity counts as 0; the view is set up again only on a change.
  void SetFieldOfView(double degrees);
  void SetFocalLength(double twips);
  void SetProjectionCenter(float x, float y);

  // ---- names ----
  DisplayNameHandle* GetNameHandle();
  void GetName(ASString* out);
  void GetSourceName(ASString* out);
  void SetName(const ASString& name);
  void SetSourceName(const ASString& name);
  void GetAbsolutePath(String* out);

  // ---- script companion ----
  AS3::ScriptPart* GetScriptPart() const;
  // `part` lies in this object's block within 1020 bytes of its start.
  void SetScriptPartOffset(const AS3::ScriptPart* part);

  // ---- masks (the render side of masks builds on this) ----
  DisplayObject* GetMask() const { return (flags2_ & Flag2_UsedAsMask) ? nullptr : maskLink_; }
  DisplayObject* GetMaskOwner() const { return (flags2_ & Flag2_UsedAsMask) ? maskLink_ : nullptr; }
  // Makes `mask` (counted) this object's mask, or drops the mask with null. A former mask stops
  // being one; `clip` says whether the change comes from a timeline clip layer.
  virtual void SetMask(DisplayObject* mask, bool clip);
  // Whether making `mask` this object's mask would close a loop: the mask is this object, one
  // of its ancestors, or reaches this object through masks and parents (walked with a bound).
  bool WouldMaskLoop(const DisplayObject* mask) const;
  // Keeps the mask's node where the mask stands, in this node's space.
  void PlaceMaskNode();

  // ---- the operations every display class implements or inherits ----
  virtual Render::TreeNode* CreateRenderNode(Render::Context& context) = 0;
  // Builds the node's view and projection matrices from the perspective record and the movie's
  // visible frame; nothing without a record or a frame.
  virtual void UpdatePerspective();
  virtual bool Is3D() const;
  // The node's blend mode (normal is 0 there); the stored byte only without a node.
  virtual uint8_t GetBlendMode() const;
  virtual void SetBlendMode(uint8_t mode);
  virtual float GetRatio() const { return 0; }
  virtual void SetRatio(float) {}
  virtual bool IsTimelineControlled() const { return (flags2_ & Flag2_TimelineControlled) != 0; }
  virtual bool CanReturnToTimeline() const { return (flags2_ & Flag2_CanReturnToTimeline) != 0; }
  virtual void SetVisible(bool visible);
  virtual bool GetVisible() const { return (flags_ & Flag_Visible) != 0; }
  virtual void ClearChildren() {}
  virtual void GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const;
  virtual void GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const;
  // Whether (x, y), local twips, lies in the object's visible content; flags are HitTestFlags.
  virtual bool HitTestLocalPoint(float x, float y, unsigned flags) const;
  // The object under (x, y), movie twips, that takes mouse input: a TopMostCode, with the
  // target in the result.
  virtual int FindTopMostEntityAt(float x, float y, TopMostResult* result);
  virtual CharacterDef* GetCharacterDef() const = 0;
  virtual MovieDefImpl* GetResourceMovieDef() const;
  virtual DisplayObject* GetScriptRoot(bool arg) const;
  virtual Render::TreeNode* GetRenderContainer() { return nullptr; }
  virtual void Restart() {}
  virtual void AdvanceFrame(bool nextFrame, float framePos) { (void)nextFrame, (void)framePos; }
  virtual bool OnEvent(const EventId& event);
  virtual void OnLoaded();
  virtual bool OnUnloading() { return true; }
  virtual void OnRemoved();
  // The movie's log without a reference (the movie keeps it), or null.
  virtual Log* GetLog() const;
  virtual bool IsNoInvisibleAdvance() const;
  virtual bool IsUsedAsMask() const { return (flags2_ & Flag2_UsedAsMask) != 0; }
  virtual void SetChangeMask(uint8_t mask) { (void)mask; }
  virtual uint8_t GetChangeMask() const { return 0; }
  virtual int GetType() const { return Type_General; }
  virtual void MakeDefaultInstanceName(ASString* out);
  bool IsOptionEnabled() const override;

 protected:
  ~DisplayObject() override;

 private:
  // Script geometry steps (axis 0 is x, 1 is y).
  void FreeGeomData();
  void ApplyGeomMatrix(const Render::Matrix2x4& m);
  Render::Matrix2x4 GeomBaseMatrix() const;
  void ApplyScaleRotation(double xScale, double yScale, double degrees);
  void SetPosition(double pixels, int axis);
  void SetScale(double percent, int axis);
  void SetExtent(double pixels, int axis);
  void Set3DValue(double value, double GeomData::*field, bool infinityIsZero, bool angle);
  PerspectiveData* EnsurePerspective();
  bool LocalToGlobal3D(float x, float y, float* ox, float* oy) const;
  bool GlobalToLocal3D(float x, float y, float* ox, float* oy) const;
  bool MapGlobalToLocal(float x, float y, float* ox, float* oy, bool in3D, bool oneLevel,
                        const Render::Matrix2x4* m) const;
  void FreePerspective();
  // `m` (over stage twips) preceded by the step from the movie's viewport pixels back to twips.
  Render::Matrix3x4 ScreenViewMatrix(const Render::Matrix3x4& m) const;

  MovieRootHooks* movieRoot_;
  int32_t id_;
  int32_t depth_ = -1;
  int32_t createFrame_ = 0;
  DisplayObject* parent_;
  Render::TreeNode* renderNode_ = nullptr;
  DetachedMatrix* detachedMatrix_ = nullptr;
  ScrollRectData* scrollRect_ = nullptr;
  uint16_t clipDepth_ = 0;
  uint16_t flags_ = Flag_Visible;
  uint8_t blendMode_ = 0;
  uint8_t scriptPartOffset_ = 0;
  DisplayNameHandle* nameHandle_ = nullptr;
  DisplayObject* maskLink_ = nullptr;
  GeomData* geom_ = nullptr;
  PerspectiveData* perspective_ = nullptr;
  uint16_t flags2_ = Flag2_NoInstanceName | Flag2_TimelineControlled;
};

}  // namespace Calyxa::Orl
