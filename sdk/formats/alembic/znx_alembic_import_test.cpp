// Archives of an independent writer (testdata/ogawa_writer.py) imported through the plug-in
// registry, as the viewer opens them, and compared with the values that numpy and scipy give
// for what was written: nodes, meshes with their normals and UVs, materials, static transforms
// and keys, the take, the cache and its deformers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/alembic/znx_alembic_test_support.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Tolerance for static transform vectors, colours and DiffuseFactor; other checks use their own,
// such as 1e-9 s for times and 1e-7 for normals and UVs.
constexpr double kTolerance = 1e-6;

// Leaf of a slash path, so "/mats/red" gives "red". A name without '/' gives itself, because
// rfind's npos plus one wraps to 0.
std::string Last(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Each instance runs on one archive named by its base name without ".abc". The base fixture
// supplies mScene, Import and mStatus, and the Check methods compare that scene with expected
// values stored under '|'-joined keys.
class AlembicImportTest : public AlembicSceneTest<::testing::TestWithParam<const char*>> {
 protected:
  // Every source object of type T in the scene's order; the deformer check relies on that order
  // matching the expected list.
  template <typename T>
  std::vector<T*> All() const {
    std::vector<T*> objects;
    for (int32_t i = 0; i < mScene->GetSourceObjectCount<T>(); ++i) objects.push_back(mScene->GetSourceObject<T>(i));
    return objects;
  }

  // Compares the three components with the expected values under key|0, key|1 and key|2, within
  // kTolerance.
  void ExpectVector(const AlembicExpected& e, const std::string& key, const ZnxVector3& actual) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], e.Number(key + "|" + std::to_string(i)), kTolerance) << key;
  }

  void CheckNodes(const AlembicExpected& e);
  void CheckTransform(const AlembicExpected& e, const std::string& object, ZnxNode* node);
  void CheckMesh(const AlembicExpected& e, const std::string& object, ZnxNode* node);
  void CheckKeysAtSampleTimes(const AlembicExpected& e, const std::string& object, ZnxNode* node, ZnxAnimLayer* layer);
  void CheckNormals(const AlembicExpected& e, const std::string& key, ZnxMesh* mesh);
  void CheckUVs(const AlembicExpected& e, const std::string& key, ZnxMesh* mesh);
  void CheckMaterial(const AlembicExpected& e, const std::string& object);
  void CheckTakeCacheAndDeformers(const AlembicExpected& e);

};

// Each expected node is found by name, and its parent is compared by leaf name, with the root
// written as "null". The mesh attribute is checked next. When the archive has an object record at
// the node's path, its transform or mesh is checked too, except for meshes marked damaged.
void AlembicImportTest::CheckNodes(const AlembicExpected& e) {
  // The root and the nodes the archive makes, nothing else.
  EXPECT_EQ(mScene->GetNodeCount(), 1 + e.Count("nodes"));
  for (int i = 0; i < e.Count("nodes"); ++i) {
    const std::string key = "nodes|" + std::to_string(i);
    const std::string path = e.Text(key + "|path");
    ZnxNode* node = mScene->FindNodeByName(ZnxString(e.Text(key + "|name").c_str()));
    ASSERT_NE(node, nullptr) << path;
    const std::string parent = e.Text(key + "|parent");
    ASSERT_NE(node->GetParent(), nullptr) << path;
    // An expected parent "/xf" requires the node's parent to be named "xf".
    EXPECT_EQ(node->GetParent() == mScene->GetRootNode() ? "null" : std::string(node->GetParent()->GetName()),
              parent == "null" ? "null" : Last(parent))
        << path;
    const bool mesh = e.Text(key + "|attribute") == "mesh";
    EXPECT_EQ(node->GetMesh() != nullptr, mesh) << path;
    const std::string object = "objects|" + path;
    if (!e.Has(object + "|kind")) continue;
    if (e.Text(object + "|kind") == "xform") CheckTransform(e, object, node);
    if (e.Text(object + "|kind") == "polymesh" && !e.Has(object + "|damaged")) CheckMesh(e, object, node);
  }
}

// Checks the static local translation, rotation and scaling first, then the keys on layer 0 of the
// first animation stack. Objects with sample times are checked by CheckKeysAtSampleTimes instead
// of per curve.
void AlembicImportTest::CheckTransform(const AlembicExpected& e, const std::string& object, ZnxNode* node) {
  ExpectVector(e, object + "|static|Lcl Translation", node->LclTranslation.Get<ZnxVector3>());
  ExpectVector(e, object + "|static|Lcl Rotation", node->LclRotation.Get<ZnxVector3>());
  ExpectVector(e, object + "|static|Lcl Scaling", node->LclScaling.Get<ZnxVector3>());
  ZnxAnimStack* stack = All<ZnxAnimStack>().front();
  ZnxAnimLayer* layer = stack->GetLayer(0);
  ASSERT_NE(layer, nullptr);
  // Only the channels that change keep curves; their keys are every key time of the take.
  if (e.Has(object + "|keys|sample_times")) {
    CheckKeysAtSampleTimes(e, object, node, layer);
    return;
  }
  // Names of the curves that change, such as "Lcl Translation.X", in the same form as name is
  // built below.
  std::vector<std::string> animated;
  for (int i = 0; i < e.Count(object + "|keys|animated_curves"); ++i) {
    animated.push_back(e.Text(object + "|keys|animated_curves|" + std::to_string(i)));
  }
  // Three parallel tables: p picks a property together with its name, and c picks its X, Y or Z
  // curve.
  ZnxProperty* properties[3] = {&node->LclTranslation, &node->LclRotation, &node->LclScaling};
  const char* names[3] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
  const char* channels[3] = {"X", "Y", "Z"};
  for (int p = 0; p < 3; ++p) {
    ZnxAnimCurveNode* curveNode = properties[p]->GetCurveNodeInLayer(layer, false);
    bool anyAnimated = false;
    for (int c = 0; c < 3; ++c) {
      const std::string name = std::string(names[p]) + "." + channels[c];
      const bool expected = std::find(animated.begin(), animated.end(), name) != animated.end();
      anyAnimated = anyAnimated || expected;
      ZnxAnimCurve* curve = curveNode ? curveNode->GetCurve(c) : nullptr;
      const int32_t keys = curve ? curve->KeyGetCount() : 0;
      // A curve has keys exactly when its name is listed as animated, so an unlisted curve must be
      // absent or empty.
      EXPECT_EQ(keys > 0, expected) << object << " " << name;
      if (!expected || !curve) continue;
      // The reducer may drop keys inside runs that hold still: every key left is one of the key
      // times, with the value of that time's sample.
      const std::string times = object + "|keys|times";
      ASSERT_LE(keys, e.Count(times)) << object << " " << name;
      // at is a cursor over the key times that only moves forward, so keys must come in time order
      // and each must match a key time within 1e-9 s. With key times 0, 1/24 and 2/24 s and keys
      // at 0 and 2/24 s, at becomes 0 and then 2, and the second key's value is read at index 2.
      int32_t at = 0;
      for (int32_t k = 0; k < keys; ++k) {
        const double time = curve->KeyGetTime(k).GetSecondDouble();
        while (at < e.Count(times) && std::fabs(e.Number(times + "|" + std::to_string(at)) - time) > 1e-9) ++at;
        ASSERT_LT(at, e.Count(times)) << name << " key " << k << " at " << time << " s is no key time";
        EXPECT_NEAR(curve->KeyGetValue(k),
                    e.Number(object + "|keys|" + names[p] + "|" + std::to_string(at) + "|" + std::to_string(c)), 1e-4)
            << name << " key " << k;
      }
    }
    // A property keeps a curve node only when at least one of its three curves is animated.
    EXPECT_EQ(curveNode != nullptr, anyAnimated) << object << " " << names[p];
  }
}

// A sampling without a usable step (acyclic, or shorter than a tick) is keyed at its own sample
// times, those that fall on distinct ticks: the X translation moves with them, or, when they all
// fall on one tick, holds a single key that the reducer removes.
void AlembicImportTest::CheckKeysAtSampleTimes(const AlembicExpected& e, const std::string& object, ZnxNode* node,
                                               ZnxAnimLayer* layer) {
  // Each sample time is turned into ticks and kept only when later than the last kept tick, so
  // samples landing on one tick give a single key. Two times on one tick plus one on a later tick
  // give two ticks.
  std::vector<int64_t> ticks;
  for (double seconds : e.Numbers(object + "|keys|sample_times")) {
    ZnxTime time;
    time.SetSecondDouble(seconds);
    if (ticks.empty() || time.Get() > ticks.back()) ticks.push_back(time.Get());
  }
  // Only translation may be keyed here; rotation and scaling must have no curve node.
  EXPECT_EQ(node->LclRotation.GetCurveNodeInLayer(layer, false), nullptr) << object;
  EXPECT_EQ(node->LclScaling.GetCurveNodeInLayer(layer, false), nullptr) << object;
  ZnxAnimCurveNode* curveNode = node->LclTranslation.GetCurveNodeInLayer(layer, false);
  // With one distinct tick the single key is removed by the reducer, and the curve node goes with
  // it.
  if (ticks.size() < 2) {
    EXPECT_EQ(curveNode, nullptr) << object;
    return;
  }
  ASSERT_NE(curveNode, nullptr) << object;
  ZnxAnimCurve* curve = curveNode->GetCurve(0);
  ASSERT_NE(curve, nullptr);
  // One key per distinct tick: the k-th key sits at the k-th tick and holds the X translation of
  // sample k.
  ASSERT_EQ(curve->KeyGetCount(), int32_t(ticks.size())) << object;
  for (size_t k = 0; k < ticks.size(); ++k) {
    EXPECT_EQ(curve->KeyGetTime(int32_t(k)).Get(), ticks[k]);
    EXPECT_NEAR(curve->KeyGetValue(int32_t(k)), e.Number(object + "|samples|" + std::to_string(k) + "|translation|0"), 1e-6);
  }
}

// Control points are compared exactly and polygons corner by corner, each only when the expected
// data lists them. The polygon vertex total and the normals are always checked.
void AlembicImportTest::CheckMesh(const AlembicExpected& e, const std::string& object, ZnxNode* node) {
  ZnxMesh* mesh = node->GetMesh();
  ASSERT_NE(mesh, nullptr) << object;
  if (e.Has(object + "|control_points")) {
    ASSERT_EQ(mesh->GetControlPointsCount(), e.Count(object + "|control_points")) << object;
    for (int32_t i = 0; i < mesh->GetControlPointsCount(); ++i) {
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(mesh->GetControlPointAt(i)[c], e.Number(object + "|control_points|" + std::to_string(i) + "|" +
                                                          std::to_string(c)));
      }
    }
  }
  if (e.Has(object + "|polygons")) {
    ASSERT_EQ(mesh->GetPolygonCount(), e.Count(object + "|polygons")) << object;
    for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) {
      const std::string key = object + "|polygons|" + std::to_string(p);
      ASSERT_EQ(mesh->GetPolygonSize(p), e.Count(key)) << key;
      for (int32_t c = 0; c < mesh->GetPolygonSize(p); ++c) {
        EXPECT_EQ(mesh->GetPolygonVertex(p, c), int32_t(e.Number(key + "|" + std::to_string(c)))) << key;
      }
    }
  }
  EXPECT_EQ(mesh->GetPolygonVertexCount(), int32_t(e.Number(object + "|polygon_vertex_count"))) << object;
  CheckNormals(e, object + "|normals", mesh);
  // An expected UV of "null" means the mesh has no UV element on layer 0.
  if (e.Has(object + "|uv") && e.Text(object + "|uv") == "null") {
    EXPECT_EQ(mesh->GetElementUVCount(0), 0) << object;
  } else {
    CheckUVs(e, object + "|uv", mesh);
  }
  // An assigned material gives one material element that is all-same and index-to-direct with the
  // single index 0, plus one node material named after the material's leaf.
  if (e.Has(object + "|material|path")) {
    ZnxLayerElementMaterial* element = mesh->GetElementMaterial(0);
    ASSERT_NE(element, nullptr) << object;
    EXPECT_EQ(element->GetMappingMode(), ZnxLayerElement::eAllSame);
    EXPECT_EQ(element->GetReferenceMode(), ZnxLayerElement::eIndexToDirect);
    ASSERT_EQ(element->GetIndexArray().GetCount(), 1);
    EXPECT_EQ(element->GetIndexArray().GetAt(0), 0);
    ASSERT_EQ(node->GetMaterialCount(), 1);
    EXPECT_STREQ(node->GetMaterial(0)->GetName(), Last(e.Text(object + "|material|path")).c_str());
  }
}

// Exactly one normal element is required. Normals not read from the file are checked only for
// per-corner mapping and, on 8-point meshes, for a positive dot product with their corner's point,
// which puts them on the same side of the origin as that corner.
void AlembicImportTest::CheckNormals(const AlembicExpected& e, const std::string& key, ZnxMesh* mesh) {
  ZnxLayerElementNormal* normals = mesh->GetElementNormal(0);
  ASSERT_NE(normals, nullptr) << key;
  ASSERT_EQ(mesh->GetElementNormalCount(), 1) << key;
  const std::string source = e.Text(key + "|source");
  if (source != "file") {
    // Generated from the polygons as built: each corner's normal leaves the solid.
    EXPECT_EQ(normals->GetMappingMode(), ZnxLayerElement::eByPolygonVertex) << key;
    for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) {
      for (int32_t c = 0; c < mesh->GetPolygonSize(p); ++c) {
        // GetPolygonVertexIndex(p) + c is the corner's position in the per-corner direct array.
        const ZnxVector4 n = normals->GetDirectArray().GetAt(mesh->GetPolygonVertexIndex(p) + c);
        const ZnxVector4 point = mesh->GetControlPointAt(mesh->GetPolygonVertex(p, c));
        if (mesh->GetControlPointsCount() == 8) {
          EXPECT_GT(n[0] * point[0] + n[1] * point[1] + n[2] * point[2], 0.0) << key;
        }
      }
    }
    return;
  }
  // For normals from the file, by_control_point maps to eByVertice and any other mapping to
  // eByPolygonVertex; direct maps to eDirect and any other reference to eIndexToDirect.
  const std::string mapping = e.Text(key + "|mapping"), reference = e.Text(key + "|reference");
  EXPECT_EQ(normals->GetMappingMode(),
            mapping == "by_control_point" ? ZnxLayerElement::eByVertice : ZnxLayerElement::eByPolygonVertex)
      << key;
  EXPECT_EQ(normals->GetReferenceMode(),
            reference == "direct" ? ZnxLayerElement::eDirect : ZnxLayerElement::eIndexToDirect)
      << key;
  // Values given per face corner follow their corners when the face is turned round.
  const std::string direct = e.Has(key + "|direct_following_polygons") ? key + "|direct_following_polygons" : key + "|direct";
  ASSERT_EQ(normals->GetDirectArray().GetCount(), e.Count(direct)) << key;
  for (int32_t i = 0; i < normals->GetDirectArray().GetCount(); ++i) {
    const ZnxVector4 n = normals->GetDirectArray().GetAt(i);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(n[c], e.Number(direct + "|" + std::to_string(i) + "|" + std::to_string(c)), 1e-7);
  }
  // An empty expected index list requires an empty index array.
  const std::vector<double> index = e.Numbers(key + "|index");
  ASSERT_EQ(normals->GetIndexArray().GetCount(), int32_t(index.size())) << key;
  for (size_t i = 0; i < index.size(); ++i) EXPECT_EQ(normals->GetIndexArray().GetAt(int32_t(i)), int32_t(index[i]));
}

// Requires exactly one UV element on layer 0 with the expected name, modes, direct values within
// 1e-7 and index array. The following-polygons index list is used when present.
void AlembicImportTest::CheckUVs(const AlembicExpected& e, const std::string& key, ZnxMesh* mesh) {
  ASSERT_EQ(mesh->GetElementUVCount(0), 1) << key;
  ZnxLayerElementUV* uvs = mesh->GetElementUV(0, 0);
  ASSERT_NE(uvs, nullptr);
  EXPECT_STREQ(uvs->GetName(), e.Text(key + "|name").c_str());
  const bool perCorner = e.Text(key + "|mapping") == "by_polygon_vertex";
  EXPECT_EQ(uvs->GetMappingMode(), perCorner ? ZnxLayerElement::eByPolygonVertex : ZnxLayerElement::eByVertice);
  EXPECT_EQ(uvs->GetReferenceMode(),
            e.Text(key + "|reference") == "direct" ? ZnxLayerElement::eDirect : ZnxLayerElement::eIndexToDirect);
  ASSERT_EQ(uvs->GetDirectArray().GetCount(), e.Count(key + "|direct"));
  for (int32_t i = 0; i < uvs->GetDirectArray().GetCount(); ++i) {
    const ZnxVector2 uv = uvs->GetDirectArray().GetAt(i);
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(uv[c], e.Number(key + "|direct|" + std::to_string(i) + "|" + std::to_string(c)), 1e-7);
  }
  const std::string index = e.Has(key + "|index_following_polygons") ? key + "|index_following_polygons" : key + "|index";
  const std::vector<double> expected = e.Numbers(index);
  ASSERT_EQ(uvs->GetIndexArray().GetCount(), int32_t(expected.size())) << key;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(uvs->GetIndexArray().GetAt(int32_t(i)), int32_t(expected[i]));
}

// Finds the scene material named after the object's leaf (the last one when several share that
// name). It then checks the material's class and the colours, factors and textures the expected
// data lists.
void AlembicImportTest::CheckMaterial(const AlembicExpected& e, const std::string& object) {
  ZnxSurfaceMaterial* material = nullptr;
  for (ZnxSurfaceMaterial* candidate : All<ZnxSurfaceMaterial>()) {
    if (candidate->GetName() == Last(object)) material = candidate;
  }
  ASSERT_NE(material, nullptr) << object;
  const bool phong = e.Text(object + "|class") == "Phong";
  EXPECT_EQ(material->GetClassId().Is(ZnxSurfacePhong::ClassId), phong) << object;
  auto* lambert = static_cast<ZnxSurfaceLambert*>(material);
  // The SpecularColor entry is null for non-Phong materials and is read only when the expected
  // data lists that colour.
  const struct {
    const char* name;
    ZnxProperty* property;
  } colours[] = {{"DiffuseColor", &lambert->DiffuseColor},
                 {"AmbientColor", &lambert->AmbientColor},
                 {"EmissiveColor", &lambert->EmissiveColor},
                 {"TransparentColor", &lambert->TransparentColor},
                 {"SpecularColor", phong ? &static_cast<ZnxSurfacePhong*>(material)->SpecularColor : nullptr}};
  for (const auto& colour : colours) {
    const std::string key = object + "|properties|" + colour.name;
    if (e.Has(key + "|0")) ExpectVector(e, key, colour.property->Get<ZnxVector3>());
  }
  if (e.Has(object + "|properties|DiffuseFactor")) {
    EXPECT_NEAR(lambert->DiffuseFactor.Get<double>(), e.Number(object + "|properties|DiffuseFactor"), kTolerance);
  }
  if (e.Has(object + "|properties|ShininessExponent")) {
    // Worked in single precision, as numpy's float32 does.
    EXPECT_NEAR(static_cast<ZnxSurfacePhong*>(material)->ShininessExponent.Get<double>(),
                e.Number(object + "|properties|ShininessExponent"), 1e-5)
        << object;
  }
  // The number of DiffuseColor sources must equal the number of expected textures, each of which
  // must be listed on DiffuseColor and be a file texture.
  const int textures = e.Count(object + "|textures");
  EXPECT_EQ(lambert->DiffuseColor.CountSources(), textures) << object;
  for (int t = 0; t < textures; ++t) {
    const std::string key = object + "|textures|" + std::to_string(t);
    ASSERT_EQ(e.Text(key + "|property"), "DiffuseColor");
    ZnxObject* source = lambert->DiffuseColor.GetSource(t);
    ASSERT_TRUE(source && source->GetClassId().Is(ZnxFileTexture::ClassId)) << key;
    std::string utf8;
    // The expected file name arrives as byte values, one number per byte, and only the file-name
    // parts of both paths are compared.
    for (double byte : e.Numbers(key + "|file_utf8")) utf8 += char(int(byte));
    EXPECT_STREQ(ZnxPathUtils::GetFileName(static_cast<ZnxFileTexture*>(source)->GetFileName()).CStr(),
                 ZnxPathUtils::GetFileName(utf8.c_str()).CStr())
        << key;
  }
}

// Requires exactly one animation stack whose name and whose local and reference spans match the
// take. There is one cache when the expected data says it was kept, else none. Deformers must come
// in the expected order, each active and pointing at that cache, or at null without one.
void AlembicImportTest::CheckTakeCacheAndDeformers(const AlembicExpected& e) {
  const std::vector<ZnxAnimStack*> stacks = All<ZnxAnimStack>();
  ASSERT_EQ(stacks.size(), 1u);
  EXPECT_STREQ(stacks[0]->GetName(), e.Text("take|name").c_str());
  for (const ZnxTimeSpan& span : {stacks[0]->GetLocalTimeSpan(), stacks[0]->GetReferenceTimeSpan()}) {
    EXPECT_NEAR(span.GetStart().GetSecondDouble(), e.Number("take|start_seconds"), 1e-9);
    EXPECT_NEAR(span.GetStop().GetSecondDouble(), e.Number("take|end_seconds"), 1e-9);
  }
  const std::vector<ZnxCache*> caches = All<ZnxCache>();
  ASSERT_EQ(caches.size(), e.Text("cache|kept") == "true" ? 1u : 0u);
  if (!caches.empty()) {
    EXPECT_STREQ(caches[0]->GetName(), e.Text("cache|name").c_str());
    EXPECT_EQ(caches[0]->CacheFileType.Get<int32_t>(), int32_t(e.Number("cache|CacheFileType")));
  }
  const std::vector<ZnxVertexCacheDeformer*> deformers = All<ZnxVertexCacheDeformer>();
  ASSERT_EQ(int(deformers.size()), e.Count("deformers"));
  for (int i = 0; i < e.Count("deformers"); ++i) {
    const std::string key = "deformers|" + std::to_string(i);
    ZnxVertexCacheDeformer* deformer = deformers[size_t(i)];
    EXPECT_STREQ(deformer->GetName(), e.Text(key + "|name").c_str());
    EXPECT_EQ(deformer->ChannelName.Get<ZnxString>(), ZnxString(e.Text(key + "|ChannelName").c_str()));
    EXPECT_EQ(deformer->ChannelType.Get<int32_t>(), int32_t(e.Number(key + "|ChannelType")));
    EXPECT_TRUE(deformer->Active.Get<bool>());
    EXPECT_EQ(deformer->GetCache(), caches.empty() ? nullptr : caches[0]);
    ZnxMesh* mesh = mScene->FindNodeByName(ZnxString(Last(e.Text(key + "|node")).c_str()))->GetMesh();
    ASSERT_NE(mesh, nullptr);
    // Each listed node's mesh must carry as many deformers as the whole list holds.
    EXPECT_EQ(mesh->GetDeformerCount(), e.Count("deformers"));
  }
}

// Archives whose expected data has an "expect" entry only check that no curve holds more than one
// key. All others check nodes, take, cache, deformers and the listed materials that the archive
// defines.
TEST_P(AlembicImportTest, MatchesWhatWasWritten) {
  ALEMBIC_NEED_FIXTURES();
  const std::string archive = std::string(GetParam()) + ".abc";
  const AlembicExpected e(archive);
  ASSERT_TRUE(e.Loaded()) << archive;
  ASSERT_TRUE(Import(AlembicFixture(archive))) << mStatus;
  if (e.Has("expect")) {
    // A step that is no number: no more keys than the stored samples, on distinct ticks.
    for (ZnxAnimCurve* curve : All<ZnxAnimCurve>()) EXPECT_LE(curve->KeyGetCount(), 1) << e.Text("expect");
    return;
  }
  CheckNodes(e);
  CheckTakeCacheAndDeformers(e);
  // Each material path is checked only when the expected data gives it a class.
  for (const std::string& object : {std::string("/mats/red"), std::string("/mats/blinn_ecc_001"), std::string("/mats/blinn_ecc_03"),
                                    std::string("/mats/blinn_ecc_09"), std::string("/mats/lambert_specular"),
                                    std::string("/mats/phong_full"), std::string("/mats/file_then_lambert"),
                                    std::string("/mats/lambert_then_file"), std::string("/mats/wide_file_name")}) {
    if (e.Has("objects|" + object + "|class")) CheckMaterial(e, "objects|" + object);
  }
}

// Each value is an archive base name and becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(Fixtures, AlembicImportTest,
                         ::testing::Values("cube", "cube_deform", "normals", "uv", "parallel_edges", "materials",
                                           "nested_sampling", "late_start", "camera_mesh", "selfbnds_animated",
                                           "rotate_z", "custom_channel", "topology_change", "acyclic", "tiny_step", "cyclic",
                                           "layout_limits", "nan_step"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
