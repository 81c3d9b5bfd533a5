/*
 * Implements the overlay display objects and their D3D11 drawables. Each display object takes its
 * shared CPU shape from overlay_shapes in its constructor and releases it in its destructor. Each
 * marker or null drawable uploads that shape once into a file-level GPU buffer shared by its kind
 * and draws it as a line list. A skeleton bone instead finds its parent joint's display object.
 * Its Update rewrites the shared bone line's far end, and the drawable copies that line at once
 * into its own dynamic buffer.
 */
#include "viewer/overlay_drawables.h"

#include "platform/gpu/gpu_device.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_skeleton.h"
#include "viewer/d3d11_scene_renderer.h"
#include "viewer/gpu_buffers.h"
#include "viewer/node_display_object.h"
#include "viewer/overlay_shapes.h"
#include "viewer/vertex_format.h"

namespace {

// The GPU copies of the shared shapes, one per marker type and one for the nulls.
GpuBuffer* gOverlayMarkerVertices[kMarkerTypeCount] = {};
GpuBuffer* gOverlayMarkerIndices[kMarkerTypeCount] = {};
GpuBuffer* gOverlayNullVertices = nullptr;

// Six floats per vertex, position then colour, as OverlayBuild writes them; two vertices make the
// 48-byte bone line.
constexpr uint32_t kOverlayStride = 24;

// Null for any other renderer, so the drawables below skip their GPU setup.
D3D11SceneRenderer* OverlayRenderer(SceneDisplayObject* object) {
  return dynamic_cast<D3D11SceneRenderer*>(object->GetRenderer());
}

}  // namespace

MarkerDisplayObject::MarkerDisplayObject(ZnxMarker* marker, ViewerCore* core) : SceneDisplayObject(marker, core) {
  // A null marker takes type 0, the standard cube.
  mType = ClampMarkerType(marker ? static_cast<int32_t>(marker->GetType()) : 0);
  // A shape that cannot be built marks this object invalid; the owning NodeDisplayObject then
  // invalidates its node.
  if (!AcquireMarkerShape(mType)) SetValid(false);
}

MarkerDisplayObject::~MarkerDisplayObject() { ReleaseMarkerShape(mType); }

MarkerDrawable::MarkerDrawable(ZnxMarker* marker, ViewerCore* core) : MarkerDisplayObject(marker, core) {
  D3D11SceneRenderer* renderer = OverlayRenderer(this);
  if (!renderer || !renderer->GetContext()) return;
  mContext = renderer->GetContext();
  int32_t type = GetShapeType();
  const VertexData* shape = GetMarkerShape(type);
  // Only the first drawable of a type creates the buffers; later ones find the pointer already
  // set.
  if (shape && !gOverlayMarkerVertices[type]) {
    CreateStaticVertexBuffer(&gOverlayMarkerVertices[type], static_cast<uint32_t>(shape->GetVertexBytes()),
                             shape->GetVertexData(), &renderer->GetDevice());
    CreateStaticIndexBuffer(&gOverlayMarkerIndices[type], static_cast<uint32_t>(shape->GetIndexBytes()),
                            shape->GetIndexData(), &renderer->GetDevice());
  }
}

MarkerDrawable::~MarkerDrawable() {
  int32_t type = GetShapeType();
  GpuRelease(gOverlayMarkerVertices[type]);
  GpuRelease(gOverlayMarkerIndices[type]);
}

bool MarkerDrawable::Draw() {
  int32_t type = GetShapeType();
  const VertexData* shape = GetMarkerShape(type);
  if (!shape) return false;
  // The counts come from the CPU shape that the buffers were built from, so they match the
  // uploaded data.
  return DrawBuffers(gOverlayMarkerVertices[type], shape->GetVertexCount(), kOverlayStride, GpuTopology::kLineList,
                     gOverlayMarkerIndices[type], shape->GetIndexCount(), mContext);
}

NullDisplayObject::NullDisplayObject(ZnxNull* null, ViewerCore* core) : SceneDisplayObject(null, core) {
  if (!AcquireNullShape()) SetValid(false);
}

NullDisplayObject::~NullDisplayObject() { ReleaseNullShape(); }

NullDrawable::NullDrawable(ZnxNull* null, ViewerCore* core) : NullDisplayObject(null, core) {
  D3D11SceneRenderer* renderer = OverlayRenderer(this);
  if (!renderer || !renderer->GetContext()) return;
  mContext = renderer->GetContext();
  const VertexData* shape = GetNullShape();
  if (shape && !gOverlayNullVertices) {
    // The size is computed from the vertex count: 6 × 24 = 144 bytes.
    CreateStaticVertexBuffer(&gOverlayNullVertices, shape->GetVertexCount() * kOverlayStride, shape->GetVertexData(),
                             &renderer->GetDevice());
  }
}

NullDrawable::~NullDrawable() { GpuRelease(gOverlayNullVertices); }

bool NullDrawable::Draw() {
  const VertexData* shape = GetNullShape();
  if (!shape) return false;
  // No index buffer: the six cross vertices are drawn as three separate lines.
  return DrawBuffers(gOverlayNullVertices, shape->GetVertexCount(), kOverlayStride, GpuTopology::kLineList, nullptr, 0,
                     mContext);
}

SkeletonDisplayObject::SkeletonDisplayObject(ZnxSkeleton* skeleton, ViewerCore* core)
    : SceneDisplayObject(skeleton, core) {
  if (!AcquireBoneLine()) {
    SetValid(false);
    return;
  }
  if (!skeleton) return;
  int32_t type = skeleton->GetSkeletonType();
  // Only limb and limb-node bones get a line to their parent; for others mParent stays null and
  // Draw returns false.
  if (type != ZnxSkeleton::eLimb && type != ZnxSkeleton::eLimbNode) return;
  ZnxNode* node = skeleton->GetNode(0);
  ZnxNode* parent = node ? node->GetParent() : nullptr;
  // A hidden parent node gets no bone line.
  if (!parent || !parent->Show.Get<bool>()) return;
  ZnxSkeleton* parentBone = ZnxObjectCast<ZnxSkeleton>(parent->GetNodeAttribute());
  // No line is drawn to an effector parent.
  if (!parentBone || parentBone->GetSkeletonType() == ZnxSkeleton::eEffector) return;
  SceneRenderer* renderer = GetRenderer();
  mParent = renderer ? renderer->GetDisplayObject(parent) : nullptr;
  // A parent display that is missing or invalid makes this bone invalid too.
  if (!mParent || !mParent->IsValid()) {
    mParent = nullptr;
    SetValid(false);
  }
}

SkeletonDisplayObject::~SkeletonDisplayObject() { ReleaseBoneLine(); }

bool SkeletonDisplayObject::Update(const ZnxTime& time) {
  // The first instance is the joint's NodeDisplayObject, registered through AddInstance in its
  // constructor.
  if (GetInstanceCount() == 0 || !mParent) return false;
  NodeDisplayObject* self = GetInstance(0);
  // Both joints are updated first so their world matrices hold this time before the relative
  // matrix is taken.
  self->Update(time);
  mParent->Update(time);
  VertexData* line = GetBoneLine();
  if (!line) return false;
  // The parent's origin in this joint's space.
  ZnxAffineMatrix local = self->GetWorld().Inverse() * static_cast<NodeDisplayObject*>(mParent)->GetWorld();
  ZnxVector4 end = local.GetTranslation();
  // Only vertex 1 is written; vertex 0 stays at the origin, so the line runs from this joint to
  // its parent.
  float* v = line->GetVertex(1);
  v[0] = static_cast<float>(end[0]);
  v[1] = static_cast<float>(end[1]);
  v[2] = static_cast<float>(end[2]);
  return true;
}

SkeletonDrawable::SkeletonDrawable(ZnxSkeleton* skeleton, ViewerCore* core) : SkeletonDisplayObject(skeleton, core) {
  D3D11SceneRenderer* renderer = OverlayRenderer(this);
  if (!renderer || !renderer->GetContext()) return;
  mContext = renderer->GetContext();
  // Each bone owns a 48-byte dynamic buffer, because the shared line holds only one bone's end at
  // a time.
  CreateDynamicVertexBuffer(&mVertexBuffer, 2 * kOverlayStride, &renderer->GetDevice());
}

SkeletonDrawable::~SkeletonDrawable() { GpuRelease(mVertexBuffer); }

bool SkeletonDrawable::Update(const ZnxTime& time) {
  bool updated = SkeletonDisplayObject::Update(time);
  const VertexData* line = GetBoneLine();
  // Copies right after the base Update, because the next bone's Update overwrites the same shared
  // line.
  if (updated && line && mVertexBuffer) WriteBuffer(mVertexBuffer, 2 * kOverlayStride, line->GetVertexData(), mContext);
  return updated;
}

bool SkeletonDrawable::Draw() {
  if (!GetParentDisplay() || !mVertexBuffer || !mContext) return false;
  mContext->SetVertexBuffer(mVertexBuffer, kOverlayStride, 0);
  mContext->SetIndexBuffer(nullptr);
  // Two vertices with no index buffer: the single bone segment.
  mContext->Draw(2, 0);
  return true;
}
