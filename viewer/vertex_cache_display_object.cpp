#include "viewer/vertex_cache_display_object.h"

#include <cstring>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/utils/znx_geometry_converter.h"
#include "viewer/mesh_display_object.h"
#include "viewer/scene_renderer.h"

namespace {

// The element of the deformer's channel type; any other type writes positions.
VertexElement VertexCacheTargetElement(int32_t channelType) {
  switch (channelType) {
    case 1: return {kSemanticNormal, 0, 3};
    case 2: return {kSemanticTexCoord, 0, 2};
    case 3: return {kSemanticTangent, 0, 3};
    case 4: return {kSemanticBinormal, 0, 3};
    default: return {kSemanticPosition, 0, 3};
  }
}

}  // namespace

VertexCacheDisplayObject::VertexCacheDisplayObject(ZnxVertexCacheDeformer* deformer, ViewerCore* core)
    : SceneDisplayObject(deformer, core) {
  if (!deformer) return;
  ZnxCache* cache = deformer->GetCache();
  ZnxMesh* mesh = deformer->GetDestinationObject<ZnxMesh>();
  SceneRenderer* renderer = GetRenderer();
  if (!mesh || !renderer) return;
  // The mesh's display object is usually being built: it asks for this one.
  mMesh = dynamic_cast<MeshDisplayObject*>(renderer->GetDisplayObject(mesh));
  const int32_t channelType = deformer->ChannelType.Get<int32_t>();
  mElement = VertexCacheTargetElement(channelType);
  const ZnxString channelName = deformer->ChannelName.Get<ZnxString>();
  mChannel = cache ? cache->GetChannelIndex(channelName.CStr()) : -1;
  mByControlPoint = mMesh ? mMesh->IsElementByControlPoint(mElement) : true;
  if (channelType != 0) {
    // Normals, UVs and tangent frames of a triangulated mesh no longer match the cache's.
    if (mesh->GetSourcePolygons().GetCount() > 0) {
      deformer->Active.Set(false);
      return;
    }
    uint32_t count = 0;
    if (!cache || !cache->Read(nullptr, count, ZnxTime(0), mChannel)) {
      SetValid(false);
      return;
    }
    const int64_t expected =
        3 * int64_t(mByControlPoint ? mesh->GetControlPointsCount() : mesh->GetPolygonVertexCount());
    if (int64_t(count) != expected) {
      deformer->Active.Set(false);
      return;
    }
  }
  if (!mByControlPoint) BuildCornerTable();
}

VertexCacheDisplayObject::~VertexCacheDisplayObject() { ZnxFree(mCorners); }

void VertexCacheDisplayObject::BuildCornerTable() {
  ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(mMesh ? mMesh->GetObject() : nullptr);
  if (!mesh) return;
  const int64_t capacity = 3 * int64_t(mesh->GetPolygonCount());
  if (capacity <= 0 || capacity > INT32_MAX) return;
  mCorners = static_cast<int32_t*>(ZnxMalloc(size_t(capacity) * sizeof(int32_t)));
  if (!mCorners) return;
  mCornerCapacity = static_cast<int32_t>(capacity);
  auto append = [this](int32_t value) {
    if (mCornerCount < mCornerCapacity) mCorners[mCornerCount++] = value;
  };
  // The polygons the mesh was triangulated from, else its own. A polygon of n corners gives
  // n - 2 triangles: a quadrilateral is cut from its first corner, larger polygons in the strip
  // order of the geometry converter.
  const bool source = mesh->GetSourcePolygons().GetCount() > 0;
  const int32_t polygons = source ? mesh->GetSourcePolygons().GetCount() : mesh->GetPolygonCount();
  std::vector<int32_t> strip;
  for (int32_t i = 0; i < polygons; ++i) {
    const int32_t start = source ? mesh->GetSourcePolygons()[i].mStart : mesh->GetPolygonVertexIndex(i);
    const int32_t size = source ? mesh->GetSourcePolygons()[i].mSize : mesh->GetPolygonSize(i);
    if (size < 3) continue;
    if (size <= 4) {
      // A triangle takes the first three entries, a quadrilateral all six.
      const int32_t corners[6] = {0, 1, 2, 0, 2, 3};
      for (int32_t n = 0; n < 3 * (size - 2); ++n) append(start + corners[n]);
      continue;
    }
    strip.resize(3 * size_t(size - 2));
    const int32_t written = ZnxGeometryConverter::FillStripTriangleIndices(strip.data(), size);
    for (int32_t n = 0; n < written; ++n) append(start + strip[size_t(n)]);
  }
}

bool VertexCacheDisplayObject::Update(const ZnxTime& time) {
  auto* deformer = static_cast<ZnxVertexCacheDeformer*>(GetObject());
  ZnxCache* cache = deformer ? deformer->GetCache() : nullptr;
  ZnxMesh* mesh = ZnxObjectCast<ZnxMesh>(mMesh ? mMesh->GetObject() : nullptr);
  if (!cache || !mesh || !mTarget) return false;
  float* values = nullptr;
  uint32_t count = 0;
  if (!cache->Read(&values, count, time, mChannel) || !values) return false;
  // A block without the element has nowhere to put the values.
  if (!mTarget->GetFormat().FindElement(mElement.semantic, mElement.set)) return true;
  const uint32_t size = mElement.semantic == kSemanticTexCoord ? 2 : 3;
  const bool indexed = mMesh->IsIndexed();
  const uint32_t vertexCount = mTarget->GetVertexCount();
  const int32_t polygonCount = mesh->GetPolygonCount();
  int32_t k = 0;
  // The corner table's first entry of the polygon: its triangles' corners come in order.
  int32_t first = 0;
  for (int32_t i = 0; i < polygonCount; ++i) {
    const int32_t polygonSize = mesh->GetPolygonSize(i);
    for (int32_t j = 0; j < 3; ++j, ++k) {
      const int32_t c = j < polygonSize ? mesh->GetPolygonVertex(i, j) : -1;
      int32_t g = c;
      if (!mByControlPoint) g = first + j < mCornerCount ? mCorners[first + j] : -1;
      if (g < 0 || 3 * uint64_t(g) + size > count) return false;
      const int64_t destination = indexed ? c : k;
      if (destination < 0 || uint64_t(destination) >= vertexCount) return false;
      float* target = mTarget->GetElement(static_cast<uint32_t>(destination), mElement.semantic, mElement.set);
      std::memcpy(target, values + 3 * size_t(g), size * sizeof(float));
    }
    // Every polygon is drawn as its first three corners (the block is filled so); the corner
    // table holds all the triangles of a polygon left untriangulated.
    if (polygonSize >= 3) first += 3 * (polygonSize - 2);
  }
  return true;
}
