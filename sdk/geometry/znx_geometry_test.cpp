/*
 * Exercises the geometry's deformer and blend-shape calls against a fresh manager and scene per
 * test. It covers deformer lookup by type, shape addressing by blend shape, channel and flat
 * index, deform-percent curves and their evaluation, pivot application, copy and clone, shape
 * properties with the older names, and merging older curves. The fixture helper puts a skin in
 * front of one blend shape, so tests also check that blend-shape indices skip other deformers.
 * Later tests cover shapes alone, weighted maps between two geometries, and class lookup by file
 * type.
 */
#include "sdk/geometry/znx_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/geometry/znx_geometry_weighted_map.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_procedural_geometry.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/geometry/znx_weighted_mapping.h"
#include "sdk/object/znx_convert_value.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_clone_manager.h"
#include "sdk/scene/znx_evaluation_cache.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_deformer.h"

namespace {

class GeometryDeformerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
  }
  // Only the manager is destroyed; every test creates its objects under it or its scene.
  void TearDown() override { mManager->Destroy(); }

  // A geometry with a skin first, then a blend shape of one channel per entry, each with
  // that many target shapes of `points` points.
  template <typename G>
  G* WithBlendShape(const char* name, std::initializer_list<int> targets, int32_t points = 2) {
    G* geometry = G::Create(static_cast<ZnxObject*>(mScene), name);
    geometry->InitControlPoints(points);
    ZnxObject* scene = mScene;
    // The skin goes first, so the blend shape is deformer 1 overall but blend shape 0 by type.
    geometry->AddDeformer(ZnxSkin::Create(scene, "skin"));
    ZnxBlendShape* blendShape = ZnxBlendShape::Create(scene, "blend");
    geometry->AddDeformer(blendShape);
    int shapeNumber = 0;
    for (int count : targets) {
      ZnxBlendShapeChannel* channel = ZnxBlendShapeChannel::Create(scene, "channel");
      blendShape->AddBlendShapeChannel(channel);
      for (int t = 0; t < count; ++t) {
        // Numbering runs across channels: {1, 2} gives target0 in channel 0, and target1 and
        // target2 in channel 1.
        std::string shapeName = "target" + std::to_string(shapeNumber++);
        ZnxShape* shape = ZnxShape::Create(scene, shapeName.c_str());
        shape->InitControlPoints(points);
        channel->AddTargetShape(shape, 100.0);
      }
    }
    return geometry;
  }

  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
};

TEST_F(GeometryDeformerTest, DeformersAreCountedAndFoundByType) {
  ZnxGeometry* geometry = WithBlendShape<ZnxGeometry>("g", {1});
  ZnxStatus status;
  EXPECT_EQ(geometry->GetDeformerCount(), 2);
  EXPECT_EQ(geometry->GetDeformerCount(ZnxDeformer::eBlendShape), 1);
  // A type argument of 0 yields the same count as the untyped call here.
  EXPECT_EQ(geometry->GetDeformerCount(0), 2);
  ZnxDeformer* blendShape = geometry->GetDeformer(0, ZnxDeformer::eBlendShape, &status);
  ASSERT_NE(blendShape, nullptr);
  EXPECT_EQ(blendShape->GetDeformerType(), ZnxDeformer::eBlendShape);
  EXPECT_FALSE(status.Error());
  // Only one blend shape exists, so typed index 1 fails with UnknownError and a message. The
  // untyped index 2 below reports IndexOutOfRange instead.
  EXPECT_EQ(geometry->GetDeformer(1, ZnxDeformer::eBlendShape, &status), nullptr);
  EXPECT_EQ(status.GetCode(), ZnxStatus::UnknownError);
  EXPECT_STREQ(status.GetErrorString(), "Cannot retrieve deformer");
  EXPECT_EQ(geometry->GetDeformer(2, &status), nullptr);
  EXPECT_EQ(status.GetCode(), ZnxStatus::IndexOutOfRange);
  EXPECT_EQ(geometry->RemoveDeformer(-1, &status), nullptr);
  EXPECT_EQ(status.GetCode(), ZnxStatus::IndexOutOfRange);
  EXPECT_EQ(geometry->AddDeformer(nullptr), -1);
  // Removing deformer 0 returns the skin and moves the blend shape to index 0.
  EXPECT_EQ(geometry->RemoveDeformer(0, &status)->GetDeformerType(), ZnxDeformer::eSkin);
  EXPECT_FALSE(status.Error());
  EXPECT_EQ(geometry->GetDeformer(0), blendShape);
  EXPECT_EQ(static_cast<ZnxBlendShape*>(blendShape)->GetGeometry(), geometry);
}

TEST_F(GeometryDeformerTest, ShapesAreAddressedThroughBlendShapesAndChannels) {
  ZnxGeometry* geometry = WithBlendShape<ZnxGeometry>("g", {1, 2});
  // Three targets across both channels.
  EXPECT_EQ(geometry->GetShapeCount(), 3);
  ZnxStatus status;
  EXPECT_EQ(geometry->GetShapeCount(0, 1, &status), 2);
  EXPECT_EQ(geometry->GetShapeCount(0, 2, &status), -1);
  EXPECT_EQ(status.GetCode(), ZnxStatus::IndexOutOfRange);
  EXPECT_STREQ(geometry->GetShape(0, 1, 1)->GetName(), "target2");
  // At flat index 2, channel 0's single target is skipped, leaving index 1 in channel 1.
  EXPECT_STREQ(geometry->GetShapeAt(2)->GetName(), "target2");
  EXPECT_EQ(geometry->GetShape(0, 1, 2, &status), nullptr);
  EXPECT_EQ(status.GetCode(), ZnxStatus::IndexOutOfRange);

  // Blend shape 0 is the first blend shape, not the skin in front of it.
  ZnxShape* extra = ZnxShape::Create(mManager, "extra");
  struct Case {
    int32_t b;
    int32_t c;
    ZnxShape* shape;
    bool result;
    int32_t code;
  } cases[] = {{0, 0, extra, true, 0},
               {0, 0, nullptr, false, ZnxStatus::InvalidParameter},
               {1, 0, extra, false, ZnxStatus::IndexOutOfRange},
               {0, 5, extra, false, ZnxStatus::IndexOutOfRange}};
  // All cases reuse one status, so the passing case's code 0 also shows that success clears an
  // earlier failure. The null shape fails before its indices are checked.
  for (const Case& c : cases) {
    EXPECT_EQ(geometry->AddShape(c.b, c.c, c.shape, 100.0, &status), c.result) << c.b << c.c;
    EXPECT_EQ(status.GetCode(), c.code);
  }
  // extra is appended after target0 in channel 0, which shifts the flat indices used further down.
  EXPECT_EQ(geometry->GetShape(0, 0, 1), extra);
  EXPECT_EQ(extra->GetBaseGeometry(), geometry);

  geometry->SetShapeDeformPercent(0, 1, 40.0);
  EXPECT_EQ(geometry->GetShapeDeformPercent(0, 1), 40.0);
  geometry->SetShapeDeformPercent(3, 0, 40.0);  // nothing there
  EXPECT_EQ(geometry->GetShapeDeformPercent(3, 0), 0.0);
  // A null layer is rejected before any curve lookup.
  EXPECT_EQ(geometry->GetShapeChannel(0, 0, nullptr, true, &status), nullptr);
  EXPECT_EQ(status.GetCode(), ZnxStatus::UnknownError);
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(ZnxAnimStack::Create(mScene, "take"), "base");
  // Without create nothing exists yet, which gives a null result but no error.
  EXPECT_EQ(geometry->GetShapeChannel(0, 1, layer, false, &status), nullptr);
  EXPECT_FALSE(status.Error());
  // Asking to create makes the percentage's curve node on the layer; its curve is the one
  // on the node's channel.
  ZnxAnimCurve* curve = geometry->GetShapeChannel(0, 1, layer, true, &status);
  ZnxBlendShapeChannel* channel = nullptr;
  geometry->GetShapeAt(2, &channel);  // target1, behind target0 and extra
  ZnxAnimCurveNode* node = channel->DeformPercent.GetCurveNodeInLayer(layer, false);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(node->GetCurve(0), curve);
  EXPECT_EQ(geometry->GetShapeChannel(0, 1, layer, false), curve);
  EXPECT_EQ(geometry->GetShapeChannel(0, 1, layer, true), curve);  // not made twice
  // Channel 2 does not exist, so even with create nothing is made.
  EXPECT_EQ(geometry->GetShapeChannel(0, 2, layer, true, &status), nullptr);
  EXPECT_EQ(status.GetCode(), ZnxStatus::IndexOutOfRange);

  // Only blend shapes are disconnected; the skin remains as the single deformer.
  geometry->ClearShape();
  EXPECT_EQ(geometry->GetShapeCount(), 0);
  EXPECT_EQ(geometry->GetDeformerCount(), 1);
}

TEST_F(GeometryDeformerTest, TheShapeChannelCurveAnimatesTheDeformPercent) {
  ZnxGeometry* geometry = WithBlendShape<ZnxGeometry>("g", {1});
  ZnxAnimStack* stack = ZnxAnimStack::Create(mScene, "take");
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(static_cast<ZnxObject*>(mScene), "base");
  stack->AddMember(layer);
  // The layer is added to the stack, and the stack is made current before the property is
  // evaluated.
  mScene->SetCurrentAnimationStack(stack);
  // Set before the curve exists, so the stored value differs from what the curve later yields.
  geometry->SetShapeDeformPercent(0, 0, 25.0);

  ZnxAnimCurve* curve = geometry->GetShapeChannel(0, 0, layer, true);
  ASSERT_NE(curve, nullptr);
  struct Key {
    double seconds;
    float value;
  } keys[] = {{0.0, 0.0f}, {1.0, 100.0f}};
  for (const Key& key : keys) {
    // Key times are whole seconds converted to ticks.
    const int32_t index =
        curve->KeyAdd(ZnxTime(static_cast<int64_t>(key.seconds * ZnxTime::kOneSecond)));
    curve->KeySetValue(index, key.value);
    curve->KeySetInterpolation(index, 4);  // linear
  }

  ZnxBlendShapeChannel* channel = nullptr;
  geometry->GetShapeAt(0, &channel);
  ASSERT_NE(channel, nullptr);
  ZnxProperty percent = channel->DeformPercent;
  struct Case {
    int64_t ticks;
    double expected;
  } cases[] = {{0, 0.0}, {ZnxTime::kOneSecond / 2, 50.0}, {ZnxTime::kOneSecond, 100.0}};
  // Keys from 0 at 0 s to 100 at 1 s give 50 at half a second.
  for (const Case& c : cases) {
    ZnxPropertyEvaluation* evaluation = percent.EvaluateValue(ZnxTime(c.ticks));
    ASSERT_NE(evaluation, nullptr);
    double value = -1.0;
    // The evaluation's value is converted into a double before comparing.
    ZnxConvertValue(&value, 12, evaluation->GetValue(), evaluation->GetTypeCode());
    EXPECT_NEAR(value, c.expected, 1e-4) << c.ticks;
  }
  // The set value stays what it was; only the evaluation follows the curve.
  EXPECT_EQ(geometry->GetShapeDeformPercent(0, 0), 25.0);
}

TEST_F(GeometryDeformerTest, PivotMovesPointsSameSizeTargetsAndTurnsNormals) {
  // The first pivot only shifts by (1, 0, 0): the point goes to (2, 0, 0), while the normal, a
  // direction with w 0, stays. The second turns 90 degrees about z, taking both onto y.
  struct Case {
    ZnxAffineMatrix pivot;
    ZnxVector4 point;   // where (1, 0, 0) goes
    ZnxVector4 normal;  // where the normal (1, 0, 0) goes
  } cases[] = {
      {ZnxAffineMatrix(ZnxVector4(1, 0, 0, 1), ZnxVector4(0, 0, 0, 1), ZnxVector4(1, 1, 1, 1)),
       ZnxVector4(2, 0, 0, 1), ZnxVector4(1, 0, 0, 0)},
      {ZnxAffineMatrix(ZnxVector4(0, 0, 0, 1), ZnxVector4(0, 0, 90, 1), ZnxVector4(1, 1, 1, 1)),
       ZnxVector4(0, 1, 0, 1), ZnxVector4(0, 1, 0, 0)},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh geometry with one control point and two targets in one channel.
    ZnxGeometry* geometry = WithBlendShape<ZnxGeometry>("g", {2}, 1);
    geometry->GetShape(0, 0, 1)->InitControlPoints(3);  // another size: untouched
    geometry->SetControlPointAt(ZnxVector4(1, 0, 0, 1), 0);
    geometry->GetShape(0, 0, 0)->SetControlPointAt(ZnxVector4(1, 0, 0, 1), 0);
    geometry->GetShape(0, 0, 1)->SetControlPointAt(ZnxVector4(1, 0, 0, 1), 0);
    geometry->InitNormals(0);
    geometry->GetLayer(0)->GetNormals()->GetDirectArray().SetAt(0, ZnxVector4(1, 0, 0, 0));
    // Before SetPivot the pivot is identity.
    EXPECT_TRUE(geometry->GetPivot().Equals(ZnxAffineMatrix()));
    geometry->ApplyPivot();  // no pivot: nothing
    geometry->SetPivot(c.pivot);
    geometry->ApplyPivot();
    for (int a = 0; a < 4; ++a) {
      EXPECT_NEAR(geometry->GetControlPointAt(0)[a], c.point[a], 1e-12);
      EXPECT_NEAR(geometry->GetShape(0, 0, 0)->GetControlPointAt(0)[a], c.point[a], 1e-12);
      EXPECT_NEAR(geometry->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(0)[a], c.normal[a], 1e-12);
    }
    // The resized target keeps its x of 1.
    EXPECT_EQ(geometry->GetShape(0, 0, 1)->GetControlPointAt(0)[0], 1.0);
    EXPECT_TRUE(geometry->HasPivot());
  }
}

TEST_F(GeometryDeformerTest, CopyReplacesDeformersAndCloneBringsThemAlong) {
  ZnxGeometry* source = WithBlendShape<ZnxGeometry>("source", {1});
  // An empty list still makes a skin and a blend shape, just without channels.
  ZnxGeometry* target = WithBlendShape<ZnxGeometry>("target", {});
  // The target's own deformers are destroyed by the copy; their names outlive them.
  for (int32_t i = 0; i < target->GetDeformerCount(); ++i) target->GetDeformer(i)->SetName("own");
  ZnxDeformer* sourceSkin = source->GetDeformer(0);
  source->SetPivot(ZnxAffineMatrix());
  target->Copy(*source);
  EXPECT_FALSE(target->HasPivot());  // an identity pivot is not worth one
  ASSERT_EQ(target->GetDeformerCount(), 2);
  // The copy gets its own deformers of the same types, not the source's objects.
  EXPECT_NE(target->GetDeformer(0), sourceSkin);
  EXPECT_EQ(target->GetDeformer(0)->GetDeformerType(), ZnxDeformer::eSkin);
  EXPECT_EQ(target->GetDeformer(1)->GetDeformerType(), ZnxDeformer::eBlendShape);
  EXPECT_EQ(mManager->FindClass("ZnxSkin").IsValid(), true);
  for (int32_t i = 0; i < target->GetDeformerCount(); ++i) EXPECT_STRNE(target->GetDeformer(i)->GetName(), "own");
  // Copying leaves the source's deformers where they were.
  EXPECT_EQ(source->GetDeformer(0), sourceSkin);

  ZnxCloneTable table;
  // The clone table records each cloned object, so the source skin can be looked up to find its
  // clone.
  auto* clone = ZnxObjectCast<ZnxGeometry>(source->Clone(0, mScene, &table));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetDeformerCount(), 2);
  ASSERT_NE(table.Find(sourceSkin), nullptr);
  EXPECT_EQ(table.Find(sourceSkin)->GetValue().mClone, clone->GetDeformer(0));
  EXPECT_EQ(source->GetDeformerCount(), 2);

  // A mesh clones as a mesh with its polygons.
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "mesh");
  mesh->InitControlPoints(3);
  mesh->BeginPolygon();
  for (int32_t c : {0, 1, 2}) mesh->AddPolygon(c);
  // No container and no clone table.
  auto* meshClone = ZnxObjectCast<ZnxMesh>(mesh->Clone(0, nullptr, nullptr));
  ASSERT_NE(meshClone, nullptr);
  EXPECT_EQ(meshClone->GetPolygonVertexCount(), 3);
}

TEST_F(GeometryDeformerTest, ShapePropertiesAndOlderNamesRoundTrip) {
  ZnxProceduralGeometry* geometry = WithBlendShape<ZnxProceduralGeometry>("g", {2});
  // Made as an animatable number at 0.0; the second call finds the property and still succeeds.
  EXPECT_TRUE(geometry->EnsureShapeProperty("Smile"));
  ZnxProperty smile = geometry->FindProperty("Smile");
  ASSERT_TRUE(smile.IsValid());
  EXPECT_TRUE(smile.HasFlag(ZnxPropertyFlags::eAnimatable));
  EXPECT_EQ(smile.Get<double>(), 0.0);
  EXPECT_TRUE(geometry->EnsureShapeProperty("Smile"));

  // Without a node nothing is renamed.
  geometry->ApplyLegacyShapeNames("take");
  EXPECT_STREQ(geometry->GetShapeAt(0)->GetName(), "target0");
  ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "node");
  // Attaching to a node makes the scene, and through it the take's layer, reachable.
  node->SetNodeAttribute(geometry);
  ZnxAnimStack* stack = ZnxAnimStack::Create(mScene, "take");
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(stack, "base");
  ZnxBlendShapeChannel* channel = nullptr;
  geometry->GetShapeAt(1, &channel);
  // Both targets sit in this one channel, so this curve node serves both of them.
  ZnxAnimCurveNode* curveNode = channel->DeformPercent.GetCurveNodeInLayer(layer, true);
  ASSERT_NE(curveNode, nullptr);

  // Procedural geometry is not a mesh, so shapes get numbered names.
  geometry->ApplyLegacyShapeNames("take");
  EXPECT_STREQ(geometry->GetShapeAt(0)->GetName(), "Shape 01");
  EXPECT_STREQ(geometry->GetShapeAt(1)->GetName(), "Shape 02");
  // Neither target has a same-named property, so both use the channel's DeformPercent. The node is
  // renamed for target0, then for target1, and keeps the last name.
  EXPECT_STREQ(curveNode->GetName(), "target1");
  ASSERT_EQ(geometry->GetShapeNameListCount(), 2);
  EXPECT_STREQ(geometry->GetShapeNameListEntry(0, 1), "target1");
  // List 2 holds the numbered curve name for index 1.
  EXPECT_STREQ(geometry->GetShapeNameListEntry(2, 1), "Shape 02 (Shape)");

  geometry->RestoreShapeNames("take");
  EXPECT_STREQ(geometry->GetShapeAt(1)->GetName(), "target1");
  // Restoring likewise renames the shared node twice and leaves the last recorded curve name.
  EXPECT_STREQ(curveNode->GetName(), "Shape 02 (Shape)");
  EXPECT_STREQ(geometry->GetShapeAt(0)->GetName(), "target0");  // the same channel, animated
  geometry->ClearShapeNameLists();
  EXPECT_EQ(geometry->GetShapeNameListCount(), 0);
}

TEST_F(GeometryDeformerTest, OlderShapeCurvesMergeIntoTheShapeProperty) {
  ZnxAnimStack* stack = ZnxAnimStack::Create(mScene, "take");
  ZnxAnimLayer* layer = ZnxAnimLayer::Create(stack, "base");
  // An animatable property of the geometry with a curve on its first channel.
  auto animate = [&](ZnxGeometry* geometry, const char* name, ZnxDataType type) {
    ZnxProperty property = ZnxProperty::Create(geometry, type, name, "");
    property.SetFlag(ZnxPropertyFlags::eAnimatable, true);
    ZnxAnimCurveNode* node = property.GetCurveNodeInLayer(layer, true);
    EXPECT_NE(node, nullptr) << name;
    // The curve sits on channel 0 of the node.
    return node ? node->CreateCurve(name, 0) : nullptr;
  };
  auto onNode = [&](ZnxGeometry* geometry) {
    ZnxNode* node = ZnxNode::Create(static_cast<ZnxObject*>(mScene), "node");
    node->SetNodeAttribute(geometry);
  };
  auto nodeOf = [&](ZnxGeometry* geometry, const char* name) {
    return geometry->FindProperty(name).GetCurveNodeInLayer(layer);
  };

  ZnxProceduralGeometry* geometry = WithBlendShape<ZnxProceduralGeometry>("g", {2});
  // Shape 0 gets its own curve here, and an older curve sits under the suffixed name.
  ZnxAnimCurve* own = animate(geometry, "target0", ZnxNumberDT);
  ZnxAnimCurve* older = animate(geometry, "target0 (Shape)", ZnxNumberDT);
  animate(geometry, "target1", ZnxNumberDT);
  animate(geometry, "Shape 02 (Shape)", ZnxLclTranslationDT);  // three channels: no match
  geometry->MergeLegacyShapeCurves(layer);  // on no node yet: nothing
  EXPECT_NE(nodeOf(geometry, "target0 (Shape)"), nullptr);

  onNode(geometry);
  geometry->MergeLegacyShapeCurves(nullptr);
  // A null layer also leaves everything in place.
  EXPECT_NE(nodeOf(geometry, "target0 (Shape)"), nullptr);
  geometry->MergeLegacyShapeCurves(layer);
  ZnxAnimCurveNode* first = nodeOf(geometry, "target0");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->GetCurveCount(0), 2);  // the older curve behind the shape's own
  EXPECT_EQ(first->GetCurve(0, 0), own);
  EXPECT_EQ(first->GetCurve(0, 1), older);
  // The older node is gone once its curve has moved across.
  EXPECT_EQ(nodeOf(geometry, "target0 (Shape)"), nullptr);
  EXPECT_EQ(nodeOf(geometry, "target1")->GetCurveCount(0), 1);  // found by number, not merged
  // "target1 (Shape)" is missing, so the number finds "Shape 02 (Shape)". Its three channels
  // against one mean no curve moves, but the node is still destroyed.
  EXPECT_EQ(nodeOf(geometry, "Shape 02 (Shape)"), nullptr);

  // A mesh keeps both curve nodes.
  ZnxMesh* mesh = WithBlendShape<ZnxMesh>("m", {1});
  animate(mesh, "target0", ZnxNumberDT);
  animate(mesh, "target0 (Shape)", ZnxNumberDT);
  onNode(mesh);
  mesh->MergeLegacyShapeCurves(layer);
  // Mesh geometry returns before any lookup, so neither node changes.
  EXPECT_EQ(nodeOf(mesh, "target0")->GetCurveCount(0), 1);
  EXPECT_NE(nodeOf(mesh, "target0 (Shape)"), nullptr);
}

// ---- shapes, weighted maps, procedural geometry ---------------------------------------------

TEST_F(GeometryDeformerTest, ShapeIndicesChannelsCopyAndClone) {
  ZnxShape* shape = ZnxShape::Create(mManager, "shape");
  EXPECT_EQ(shape->GetAttributeType(), ZnxNodeAttribute::eShape);
  EXPECT_STREQ(ZnxShape::ClassId.GetFileSubType(), "Shape");
  EXPECT_EQ(shape->GetControlPointIndicesCount(), 0);
  EXPECT_EQ(shape->GetControlPointIndices(), nullptr);
  EXPECT_EQ(shape->GetBlendShapeChannel(), nullptr);
  EXPECT_EQ(shape->GetBaseGeometry(), nullptr);
  // A negative index is ignored; only 5 is stored.
  shape->AddControlPointIndex(-1);
  shape->AddControlPointIndex(5);
  ASSERT_EQ(shape->GetControlPointIndicesCount(), 1);
  EXPECT_EQ(shape->GetControlPointIndices()[0], 5);
  // A negative count is refused. Growing the count fills the new entries with 0.
  EXPECT_FALSE(shape->SetControlPointIndicesCount(-1));
  EXPECT_TRUE(shape->SetControlPointIndicesCount(3));
  EXPECT_EQ(shape->GetControlPointIndices()[2], 0);
  shape->InitControlPoints(2);
  shape->SetControlPointAt(ZnxVector4(1, 2, 3, 1), 1);

  ZnxBlendShapeChannel* first = ZnxBlendShapeChannel::Create(mManager, "first");
  ZnxBlendShapeChannel* second = ZnxBlendShapeChannel::Create(mManager, "second");
  EXPECT_TRUE(shape->SetBlendShapeChannel(first));
  // Setting the same channel again does not add the shape twice.
  EXPECT_TRUE(shape->SetBlendShapeChannel(first));
  EXPECT_EQ(first->GetTargetShapeCount(), 1);
  // Moving to another channel takes the shape out of the first.
  EXPECT_TRUE(shape->SetBlendShapeChannel(second));
  EXPECT_EQ(first->GetTargetShapeCount(), 0);
  EXPECT_EQ(shape->GetBlendShapeChannel(), second);

  ZnxShape* copy = ZnxShape::Create(mManager, "copy");
  copy->Copy(*shape);
  // Copy keeps the channel link while a clone drops it; both keep the indices and points.
  EXPECT_EQ(copy->GetBlendShapeChannel(), second);
  EXPECT_EQ(copy->GetControlPointIndicesCount(), 3);
  auto* clone = ZnxObjectCast<ZnxShape>(shape->Clone(0, nullptr, nullptr));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetBlendShapeChannel(), nullptr);
  EXPECT_EQ(clone->GetControlPointIndicesCount(), 3);
  EXPECT_EQ(clone->GetControlPointAt(1)[2], 3.0);
  EXPECT_EQ(shape->GetKindFlags().GetCount(), 1);

  // Reset drops both the indices and the channel link.
  shape->Reset();
  EXPECT_EQ(shape->GetControlPointIndicesCount(), 0);
  EXPECT_EQ(shape->GetBlendShapeChannel(), nullptr);
}

TEST_F(GeometryDeformerTest, WeightedMapOwnsACopyBetweenTwoGeometries) {
  ZnxGeometryWeightedMap* map = ZnxGeometryWeightedMap::Create(mManager, "map");
  EXPECT_STREQ(map->GetClassNamePrefix(), "GeometryWeightedMap::");
  map->SetValues(nullptr);
  EXPECT_EQ(map->GetValues(), nullptr);
  ZnxWeightedMapping mapping(2, 3);
  mapping.Add(1, 2, 0.5);
  map->SetValues(&mapping);
  // Added after SetValues, this relation does not reach the map, which holds its own copy.
  mapping.Add(0, 0, 1.0);
  ASSERT_NE(map->GetValues(), nullptr);
  EXPECT_EQ(map->GetValues()->GetRelationCount(ZnxWeightedMapping::eSource, 0), 0);
  EXPECT_EQ(map->GetValues()->GetRelationCount(ZnxWeightedMapping::eSource, 1), 1);

  ZnxGeometry* surface = ZnxProceduralGeometry::Create(mManager, "surface");
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "mesh");
  // The surface becomes the map's source and the mesh its destination, and each geometry reports
  // the map from its own side.
  map->GetRootProperty().ConnectSource(surface);
  map->GetRootProperty().ConnectDestination(mesh);
  EXPECT_EQ(map->GetSourceGeometry(), surface);
  EXPECT_EQ(map->GetDestinationGeometry(), mesh);
  EXPECT_EQ(mesh->GetSourceGeometryWeightedMap(), map);
  EXPECT_EQ(surface->GetDestinationGeometryWeightedMapCount(), 1);
  EXPECT_EQ(surface->GetDestinationGeometryWeightedMap(0), map);
  // Past the count the lookup returns null.
  EXPECT_EQ(surface->GetDestinationGeometryWeightedMap(1), nullptr);

  ZnxGeometryWeightedMap* other = ZnxGeometryWeightedMap::Create(mManager, "other");
  other->Copy(*map);
  ASSERT_NE(other->GetValues(), nullptr);
  // Copy gives the other map a separate mapping with the same relations.
  EXPECT_NE(other->GetValues(), map->GetValues());
  EXPECT_EQ(other->GetValues()->GetRelationCount(ZnxWeightedMapping::eDestination, 2), 1);
  // Procedural geometry reports no specific attribute type.
  EXPECT_EQ(surface->GetAttributeType(), ZnxNodeAttribute::eUnknown);
  // The "Geometry" file type resolves to the base geometry class.
  EXPECT_EQ(mManager->FindClassByFileType("Geometry", nullptr), mManager->FindClass("ZnxGeometryBase"));
}

}  // namespace
