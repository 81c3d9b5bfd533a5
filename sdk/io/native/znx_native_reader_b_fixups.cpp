// The steps that bring a freshly read 7.x scene into its current form: producer cameras and the
// switcher move into the global camera settings, trimmed surfaces rebuild their regions, sparse
// blend-shape targets become full shapes, older files get their layered-texture alphas, light
// angles, characters and constraint links upgraded, vertex-cache deformers take their channel
// types from their caches, and nested documents' objects lose their document prefix.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_trim_nurbs_surface.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/native/znx_native_scene_fixups.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_camera_switcher.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_global_camera_settings.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_constraint_aim.h"
#include "sdk/shading/znx_constraint_parent.h"
#include "sdk/shading/znx_constraint_single_chain_ik.h"
#include "sdk/shading/znx_constraint_transfer.h"
#include "sdk/shading/znx_layered_texture.h"
#include "sdk/shading/znx_texture.h"

namespace {

constexpr const char* kFixupsShapeOption = "Import|AdvOptGrp|FileFormat|Znx|Shape";
constexpr double kFixupsTolerance = 0.000001;

bool FixupsIsZero(const ZnxVector4& v) {
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(v[i]) > kFixupsTolerance) return false;
  }
  return true;
}

bool FixupsSame(const ZnxVector4& a, const ZnxVector4& b) {
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(a[i] - b[i]) > kFixupsTolerance) return false;
  }
  return true;
}

ZnxVector4 FixupsNormalizedSum(const ZnxVector4& base, const ZnxVector4& offset) {
  ZnxVector4 sum(base[0] + offset[0], base[1] + offset[1], base[2] + offset[2], base[3] + offset[3]);
  sum.Normalize();
  return sum;
}

ZnxLayerElementNormal* FixupsLayerNormals(ZnxGeometryBase* geometry, bool create) {
  ZnxLayer* layer = geometry->GetLayer(0);
  if (!layer && create) layer = geometry->GetLayer(geometry->CreateLayer());
  if (!layer) return nullptr;
  ZnxLayerElementNormal* normals = layer->GetNormals();
  if (!normals && create) {
    normals = static_cast<ZnxLayerElementNormal*>(layer->CreateLayerElementOfType(ZnxLayerElement::eNormal));
  }
  return normals;
}

std::vector<ZnxVector4> FixupsValues(ZnxLayerElementNormal* element) {
  std::vector<ZnxVector4> out;
  if (!element) return out;
  auto& array = element->GetDirectArray();
  const int32_t count = array.GetCount();
  out.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) out.push_back(array.GetAt(i));
  return out;
}

// True when the two meshes have the same polygons over the same point indices, so that normals
// generated on one fit the other's corners.
bool FixupsSameTopology(const ZnxMesh* a, const ZnxMesh* b) {
  const int32_t polygons = a->GetPolygonCount();
  const int32_t corners = a->GetPolygonVertexCount();
  if (polygons != b->GetPolygonCount() || corners != b->GetPolygonVertexCount()) return false;
  for (int32_t p = 0; p < polygons; ++p) {
    if (a->GetPolygonVertexIndex(p) != b->GetPolygonVertexIndex(p) || a->GetPolygonSize(p) != b->GetPolygonSize(p)) {
      return false;
    }
  }
  const int32_t* first = a->GetPolygonVertices();
  const int32_t* second = b->GetPolygonVertices();
  if (corners == 0 || first == second) return true;
  return first && second && std::equal(first, first + corners, second);
}

// The per-point tables of the temporary mesh: each point's polygon vertices and neighbours.
struct FixupsPointTables {
  int32_t mPoints = -1;
  std::vector<std::vector<int32_t>> mCorners;
  std::vector<std::vector<int32_t>> mNeighbours;

  void Build(const ZnxMesh* mesh, int32_t points) {
    mPoints = points;
    mCorners.assign(static_cast<size_t>(points), {});
    mNeighbours.assign(static_cast<size_t>(points), {});
    const int32_t* vertices = mesh->GetPolygonVertices();
    const int32_t corners = mesh->GetPolygonVertexCount();
    for (int32_t p = 0, polygons = mesh->GetPolygonCount(); p < polygons && vertices; ++p) {
      const int32_t start = mesh->GetPolygonVertexIndex(p);
      const int32_t size = mesh->GetPolygonSize(p);
      if (start < 0 || size <= 0 || size > corners - start) continue;
      for (int32_t c = 0; c < size; ++c) {
        const int32_t v = start + c;
        const int32_t point = vertices[v];
        const int32_t next = vertices[start + (c + 1) % size];
        if (point < 0 || point >= points || next < 0 || next >= points) continue;
        mCorners[static_cast<size_t>(point)].push_back(v);
        Link(point, next);
        Link(next, point);
      }
    }
  }
  void Link(int32_t a, int32_t b) {
    auto& list = mNeighbours[static_cast<size_t>(a)];
    if (a != b && std::find(list.begin(), list.end(), b) == list.end()) list.push_back(b);
  }
};

// Rebuilds the normals of an expanded shape whose base is a mesh.
void FixupsShapeNormals(ZnxShape* shape, ZnxMesh* base, ZnxMesh* temp, bool refresh, FixupsPointTables& tables,
                        const std::vector<int32_t>& indices, std::map<int32_t, int32_t>& positions) {
  ZnxLayerElementNormal* element = FixupsLayerNormals(shape, true);
  if (!element) return;
  ZnxLayerElementNormal* baseNormals = FixupsLayerNormals(base, false);
  element->SetMappingMode(baseNormals ? baseNormals->GetMappingMode() : ZnxLayerElement::eByVertice);
  element->SetReferenceMode(ZnxLayerElement::eDirect);
  const bool byPoint = element->GetMappingMode() == ZnxLayerElement::eByVertice;
  const std::vector<ZnxVector4> offsets = FixupsValues(element);
  bool zeroOffsets = true;
  for (const ZnxVector4& d : offsets) zeroOffsets = zeroOffsets && FixupsIsZero(d);

  if (refresh) temp->Copy(*base);
  const int32_t m = shape->GetControlPointsCount();
  temp->InitControlPoints(m);
  for (int32_t i = 0; i < m; ++i) temp->SetControlPointAt(shape->GetControlPointAt(i), i);
  temp->GenerateNormals(true, byPoint, false);
  const std::vector<ZnxVector4> generated = FixupsValues(FixupsLayerNormals(temp, false));
  const std::vector<ZnxVector4> baseValues = baseNormals ? FixupsValues(baseNormals) : generated;
  auto& values = element->GetDirectArray();
  auto offsetAt = [&](int32_t j) { return j >= 0 && j < static_cast<int32_t>(offsets.size()) ? offsets[j] : ZnxVector4(0, 0, 0, 0); };

  if (byPoint) {
    values.Resize(static_cast<int32_t>(generated.size()));
    for (size_t i = 0; i < generated.size(); ++i) values.SetAt(static_cast<int32_t>(i), generated[i]);
    if (zeroOffsets) return;
    for (size_t j = 0; j < indices.size(); ++j) {
      const int32_t index = indices[j];
      if (index < 0 || index >= static_cast<int32_t>(baseValues.size()) || index >= values.GetCount()) continue;
      values.SetAt(index, FixupsNormalizedSum(baseValues[static_cast<size_t>(index)], offsetAt(static_cast<int32_t>(j))));
    }
    return;
  }
  if (tables.mPoints != m) tables.Build(temp, m);
  // The shape's points and their neighbours, then the polygon vertices of those.
  std::vector<int32_t> affected(indices.begin(), indices.end());
  for (const int32_t index : indices) {
    for (const int32_t neighbour : tables.mNeighbours[static_cast<size_t>(index)]) {
      if (std::find(affected.begin(), affected.end(), neighbour) == affected.end()) affected.push_back(neighbour);
    }
  }
  values.Resize(static_cast<int32_t>(baseValues.size()));
  for (size_t i = 0; i < baseValues.size(); ++i) values.SetAt(static_cast<int32_t>(i), baseValues[i]);
  const int32_t* corners = base->GetPolygonVertices();
  const int32_t cornerCount = base->GetPolygonVertexCount();
  for (const int32_t point : affected) {
    for (const int32_t v : tables.mCorners[static_cast<size_t>(point)]) {
      if (v >= static_cast<int32_t>(generated.size()) || v >= static_cast<int32_t>(baseValues.size()) ||
          v >= cornerCount) {
        continue;
      }
      if (FixupsSame(generated[static_cast<size_t>(v)], baseValues[static_cast<size_t>(v)])) continue;
      values.SetAt(v, generated[static_cast<size_t>(v)]);
      const int32_t p = corners[v];
      const auto found = positions.find(p);
      if (found == positions.end()) {
        // A neighbour whose normal changed joins the shape's points.
        shape->AddControlPointIndex(p);
        positions[p] = -1;
      } else if (found->second != -1 && !zeroOffsets && !FixupsIsZero(offsetAt(found->second))) {
        values.SetAt(v, FixupsNormalizedSum(baseValues[static_cast<size_t>(v)], offsetAt(found->second)));
      }
    }
  }
}

// A blend weight the shape's base kept under the shape's name moves to the channel.
void FixupsMoveLegacyWeight(ZnxScene* scene, ZnxShape* shape, ZnxGeometry* base, ZnxBlendShapeChannel* channel) {
  ZnxProperty old = base->FindProperty(shape->GetName());
  if (!old.IsValid() && base->GetNode(0)) old = base->GetNode(0)->FindProperty(shape->GetName());
  if (!old.IsValid()) return;
  channel->DeformPercent.CopyValue(old);
  for (int32_t s = 0, stacks = scene->GetSourceObjectCount<ZnxAnimStack>(); s < stacks; ++s) {
    ZnxAnimStack* stack = scene->GetSourceObject<ZnxAnimStack>(s);
    for (int32_t l = 0, layers = stack->GetLayerCount(); l < layers; ++l) {
      ZnxAnimLayer* layer = stack->GetLayer(l);
      ZnxAnimCurveNode* from = old.GetCurveNodeInLayer(layer, false);
      if (!from) continue;
      ZnxAnimCurveNode* to = channel->DeformPercent.GetCurveNodeInLayer(layer, true);
      if (to) {
        for (int32_t k = 0, channels = from->GetChannelCount(); k < channels && k < to->GetChannelCount(); ++k) {
          to->SetChannelValue(k, from->GetChannelValue(k, 0.0f));
          while (from->GetCurveCount(k) > 0) {
            ZnxAnimCurve* curve = from->GetCurve(k);
            if (!curve || !from->DisconnectFromChannel(curve, k)) break;
            to->ConnectToChannel(curve, k);
          }
        }
      }
      from->Destroy();
    }
  }
  old.Destroy();
}

}  // namespace

void ZnxNativeReaderB::AdoptProducerCameras(ZnxScene* scene) {
  ZnxGlobalCameraSettings* settings = scene ? scene->GetGlobalCameraSettings() : nullptr;
  if (!settings) return;
  ZnxNameMap& models = mContext->mModelsByName;
  std::vector<int32_t> adopted;
  for (int32_t i = 0; i < models.GetCount(); ++i) {
    auto* node = static_cast<ZnxNode*>(models.GetAt(i));
    if (!node || node->GetParent()) continue;
    if (ZnxCamera* camera = node->GetCamera(); camera && settings->CopyProducerCamera(node->GetName(), camera)) {
      adopted.push_back(i);
    }
    if (ZnxCameraSwitcher* switcher = node->GetCameraSwitcher()) {
      ZnxCameraSwitcher* previous = settings->GetCameraSwitcher();
      ZnxNode* previousNode = previous && previous != switcher ? previous->GetNode(0) : nullptr;
      if (previousNode) {
        // The settings destroy the node of the switcher they give up.
        mContext->ForgetObject(previousNode);
        for (int32_t k = 0; k < models.GetCount(); ++k) {
          if (models.GetAt(k) == previousNode) models.ValueRefAt(k) = nullptr;
        }
      }
      settings->SetCameraSwitcher(switcher);
    }
  }
  for (auto it = adopted.rbegin(); it != adopted.rend(); ++it) {
    auto* node = static_cast<ZnxNode*>(models.GetAt(*it));
    models.RemoveAt(*it);
    if (!node) continue;
    mContext->ForgetObject(node);
    node->Destroy(false);
  }
}

void ZnxNativeReaderB::RebuildTrimSurfaces(ZnxScene* scene) {
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxTrimNurbsSurface>(); i < n; ++i) {
    scene->GetSourceObject<ZnxTrimNurbsSurface>(i)->RebuildRegions();
  }
}

void ZnxNativeReaderB::ExpandSparseShapes(ZnxScene* scene) {
  // The work mesh is made for the first shape that needs it: most files hold no shape, and
  // making a mesh for nothing cost each of their reads more than a small scene's objects.
  ZnxMesh* temp = nullptr;
  FixupsPointTables tables;
  int32_t remembered = -1;
  std::vector<ZnxShape*> shapes;
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxShape>(); i < n; ++i) shapes.push_back(scene->GetSourceObject<ZnxShape>(i));
  for (ZnxShape* shape : shapes) {
    ZnxBlendShapeChannel* channel = shape->GetBlendShapeChannel();
    ZnxGeometry* base = shape->GetBaseGeometry();
    if (!channel || !base || base == static_cast<ZnxGeometryBase*>(shape)) continue;
    if (!temp) temp = ZnxMesh::Create(mManager, "tempWork");
    if (!temp) return;
    const int32_t m = base->GetControlPointsCount();
    // Only the offsets of indices inside the base are kept; the others name no point.
    const int32_t r = shape->GetControlPointIndicesCount();
    const int32_t* read = shape->GetControlPointIndices();
    std::vector<int32_t> indices;
    std::vector<ZnxVector4> offsets;
    std::vector<int32_t> keptPositions;
    for (int32_t j = 0; j < r && read; ++j) {
      if (read[j] < 0 || read[j] >= m) continue;
      indices.push_back(read[j]);
      offsets.push_back(j < shape->GetControlPointsCount() ? shape->GetControlPointAt(j) : ZnxVector4(0, 0, 0, 0));
      keptPositions.push_back(j);
    }
    // The normal offsets follow their indices.
    if (ZnxLayerElementNormal* normals = FixupsLayerNormals(shape, false)) {
      const std::vector<ZnxVector4> old = FixupsValues(normals);
      auto& array = normals->GetDirectArray();
      array.Resize(static_cast<int32_t>(keptPositions.size()));
      for (size_t k = 0; k < keptPositions.size(); ++k) {
        const auto from = static_cast<size_t>(keptPositions[k]);
        array.SetAt(static_cast<int32_t>(k), from < old.size() ? old[from] : ZnxVector4(0, 0, 0, 0));
      }
    }
    std::map<int32_t, int32_t> positions;
    for (size_t j = 0; j < indices.size(); ++j) positions.emplace(indices[j], static_cast<int32_t>(j));
    shape->SetControlPointIndicesCount(0);
    for (const int32_t index : indices) shape->AddControlPointIndex(index);
    // A base of another point count or other polygons needs its own copy: normals generated on
    // the previous base's polygons would not fit this one's.
    auto* mesh = ZnxObjectCast<ZnxMesh>(base);
    const bool refresh = m != remembered || (mesh && !FixupsSameTopology(temp, mesh));
    remembered = m;
    shape->InitControlPoints(m);
    for (int32_t i = 0; i < m; ++i) shape->SetControlPointAt(base->GetControlPointAt(i), i);
    for (size_t j = 0; j < indices.size(); ++j) {
      ZnxVector4 point = shape->GetControlPointAt(indices[j]);
      for (int k = 0; k < 3; ++k) point[k] += offsets[j][k];
      shape->SetControlPointAt(point, indices[j]);
    }
    if (mesh) {
      if (refresh) tables.mPoints = -1;
      FixupsShapeNormals(shape, mesh, temp, refresh, tables, indices, positions);
    }
    FixupsMoveLegacyWeight(scene, shape, base, channel);
  }
  if (temp) temp->Destroy();
}

void ZnxNativeReaderB::FixLayeredTextureAlphas(ZnxScene* scene) {
  int32_t major = 0, minor = 0, revision = 0;
  ZnxFieldStream::SplitVersionNumber(GetStream() ? GetStream()->GetFileVersion() : 0, &major, &minor, &revision);
  if (major >= 7 && minor >= 2) return;
  for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxLayeredTexture>(); i < n; ++i) {
    ZnxLayeredTexture* layered = scene->GetSourceObject<ZnxLayeredTexture>(i);
    for (int32_t t = 0, textures = layered->GetSourceObjectCount<ZnxTexture>(); t < textures; ++t) {
      const ZnxProperty alpha = layered->GetSourceObject<ZnxTexture>(t)->FindProperty("Texture alpha");
      if (alpha.IsValid()) layered->SetTextureAlpha(t, alpha.Get<double>());
    }
  }
}

void ZnxNativeReaderB::UpgradeLightAngles(ZnxScene* scene) { ZnxNativeUpgradeLightAngles(scene); }

void ZnxNativeReaderB::ReconnectConstraints(ZnxScene* scene) { ZnxNativeReconnectConstraints(scene); }

void ZnxNativeReaderB::BindProducerCameraPositions(ZnxScene* scene) { ZnxNativeBindProducerCameraPositions(scene); }

void ZnxNativeReaderB::StripDocumentNamespaces(ZnxDocument* document) {
  if (!document) return;
  for (int32_t i = 0, n = document->GetSourceObjectCount<ZnxDocument>(); i < n; ++i) {
    ZnxDocument* sub = document->GetSourceObject<ZnxDocument>(i);
    if (sub && sub != document) StripDocumentNamespaces(sub);
  }
  if (document->GetDestinationObjectCount<ZnxDocument>() == 0) return;
  const ZnxString prefix = document->GetNameWithoutNameSpace() + "::";
  const size_t length = std::strlen(prefix.CStr());
  for (int32_t i = 0, n = document->GetRootProperty().CountSources(); i < n; ++i) {
    ZnxObject* object = document->GetRootProperty().GetSource(i);
    if (!object) continue;
    const ZnxString name = object->GetNameWithoutNameSpace();
    if (std::strncmp(name.CStr(), prefix.CStr(), length) != 0) continue;
    const ZnxString rest(name.CStr() + length);
    object->SetInitialName(rest.CStr());
    object->SetName(rest.CStr());
  }
}

void ZnxNativeReaderB::RunPostReadFixups(ZnxScene* scene) {
  AdoptProducerCameras(scene);
  // Marked skeleton nodes of old models inherit as their parents expect.
  if (scene->GetRootNode()) scene->FixLegacyInheritType(scene->GetRootNode());
  RemapCameraSwitcherIndices(scene);
  RebuildTrimSurfaces(scene);
  const ZnxIOSettings* settings = mContext->mIOSettings;
  if (!settings || settings->GetBoolProp(kFixupsShapeOption, true)) ExpandSparseShapes(scene);
  FixLayeredTextureAlphas(scene);
  const int32_t version = GetStream() ? GetStream()->GetFileVersion() : 0;
  if (version <= 7200) {
    UpgradeLightAngles(scene);
    for (int32_t i = 0, n = scene->GetSourceObjectCount<ZnxCharacter>(); i < n; ++i) {
      scene->GetSourceObject<ZnxCharacter>(i)->ConvertFromLegacy();
    }
  }
  if (version <= 7400) ReconnectConstraints(scene);
  ZnxNativeFixVertexCacheChannelTypes(scene);
  BindProducerCameraPositions(scene);
}
