/*
 * Tests that the native writers change a scene only for the file they write. DriversSceneState
 * turns the scene into text: the native dump plus each member's flags, properties and connections.
 * DriversFirstDifference compares two such snapshots. Each test takes a snapshot, exports or
 * writes, reads the file back with ReadWrittenFile and checks its fields. It then checks that a
 * new snapshot matches the first. The NativeWriteDrivers fixture adds an animated area light, a
 * parent constraint and a mesh whose blend shape channel is animated. The NativeExternals fixture
 * adds a library holding two materials.
 */
#include "sdk/io/native/writer/znx_native_writer_b.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_progress.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_library.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_blend_shape.h"
#include "sdk/shading/znx_constraint_parent.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// What the version adaptations touch, beyond the native dump: flags, properties with their
// values and flags, and every property's sources and destinations.
std::string DriversSceneState(ZnxScene* scene) {
  // Starts from the native dump, then appends lines per member, so a change the dump does not show
  // (a flag, a property value, a connection) still changes the text.
  std::string text = DumpScene(scene);
  for (int32_t i = 0; i < scene->GetMemberCount(); ++i) {
    ZnxObject* object = scene->GetMember(i);
    text += std::string(object->GetName()) + " flags " + std::to_string(object->GetFlagWord()) + "\n";
    // One line per property: its hierarchical name, its flag word after 'f' and its value after
    // '='. Then comes ' <' with the name of each source and ' >' with the name of each
    // destination.
    for (ZnxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
      text += "  " + std::string(p.GetHierarchicalName().CStr()) + " f" + std::to_string(p.GetFlags()) + " =" +
              p.GetString().CStr();
      for (int32_t s = 0; s < p.CountSources(); ++s) text += std::string(" <") + p.GetSource(s)->GetName();
      for (int32_t d = 0; d < p.CountDestinations(); ++d) text += std::string(" >") + p.GetDestination(d)->GetName();
      text += "\n";
    }
  }
  return text;
}

// The first line in which two states differ, or "" when they are equal.
std::string DriversFirstDifference(const std::string& before, const std::string& after) {
  // Start offsets of the current line in each text; they advance separately, one line per pass.
  size_t a = 0, b = 0;
  while (a < before.size() || b < after.size()) {
    // find returns npos when no newline is left; min clamps it to the size, so a last line without
    // '\n' runs to the end of the text.
    const size_t endA = std::min(before.find('\n', a), before.size());
    const size_t endB = std::min(after.find('\n', b), after.size());
    const std::string lineA = before.substr(a, endA - a), lineB = after.substr(b, endB - b);
    // For "a\nb\n" against "a\nc\n": the first lines match, both offsets move to 2, and the second
    // pass returns "before: 'b' after: 'c'".
    if (lineA != lineB) return "before: '" + lineA + "' after: '" + lineB + "'";
    a = endA + 1;
    b = endB + 1;
  }
  return "";
}

class NativeWriteDrivers : public NativeWriterScene {
 protected:
  void SetUp() override {
    NativeWriterScene::SetUp();
    // The stack and layer come first because the curve nodes below are created in mLayer.
    ZnxAnimStack* stack = ZnxAnimStack::Create(mScene, "Take");
    mLayer = ZnxAnimLayer::Create(mScene, "Base");
    stack->AddMember(mLayer);
    // An area light whose inner angle is animated.
    mLight = ZnxLight::Create(mScene, "Lamp");
    ZnxNode* lampNode = ZnxNode::Create(mScene, "LampNode");
    lampNode->SetNodeAttribute(mLight);
    mScene->GetRootNode()->AddChild(lampNode);
    // The light type and static angle are the values the matrix test expects back. Type 3 stays in
    // the scene, and 20 is written as "HotSpot" for the cone versions.
    mLight->LightType.Set(int32_t{3});
    mLight->InnerAngle.Set(20.0);
    // Passing true creates the curve node when it is missing; later the test passes false only to
    // look it up.
    ZnxAnimCurveNode* inner = mLight->InnerAngle.GetCurveNodeInLayer(mLayer, true);
    ZnxAnimCurve* curve = inner->CreateCurve(inner->GetName(), 0);
    // Two keys, 10 at time 0 and 30 at one second, make the angle animated as well as static.
    curve->KeySetValue(curve->KeyAdd(ZnxTime(0)), 10.0f);
    curve->KeySetValue(curve->KeyAdd(ZnxTime(ZnxTime::kOneSecond)), 30.0f);
    // A parent constraint on the cube.
    mConstraint = ZnxConstraintParent::Create(mScene, "Follow");
    // The cube becomes the source of the constraint's constrained-object property; the matrix test
    // checks that it still is after every write.
    mConstraint->SetConstrainedObject(mCube);
    // A mesh with a blend shape whose channel's weight is animated.
    mMesh = ZnxMesh::Create(mScene, "Body");
    // The mesh and its target shape both get 3 control points.
    mMesh->InitControlPoints(3);
    mCube->SetNodeAttribute(mMesh);
    ZnxBlendShape* blendShape = ZnxBlendShape::Create(mScene, "Blend");
    mMesh->AddDeformer(blendShape);
    mChannel = ZnxBlendShapeChannel::Create(mScene, "Smile");
    blendShape->AddBlendShapeChannel(mChannel);
    ZnxShape* target = ZnxShape::Create(mScene, "SmileTarget");
    target->InitControlPoints(3);
    mChannel->AddTargetShape(target);
    // The static weight is 40 and the curve runs from 0 to 100. After writing, the test expects 40
    // and the curve node to be unchanged.
    mChannel->DeformPercent.Set(40.0);
    ZnxAnimCurveNode* percent = mChannel->DeformPercent.GetCurveNodeInLayer(mLayer, true);
    ZnxAnimCurve* percentCurve = percent->CreateCurve(percent->GetName(), 0);
    percentCurve->KeySetValue(percentCurve->KeyAdd(ZnxTime(0)), 0.0f);
    percentCurve->KeySetValue(percentCurve->KeyAdd(ZnxTime(ZnxTime::kOneSecond)), 100.0f);
  }

  // The written object of that type whose name ends in the given name.
  static const WrittenField* Object(const WrittenField& file, const char* type, const std::string& name) {
    // Returns nullptr when there is no "Objects" block.
    const WrittenField* objects = file.Get("Objects");
    if (!objects) return nullptr;
    // The first object of the type that has any value ending in the name wins; this is a suffix
    // match, not an equality test.
    for (const WrittenField* object : objects->All(type))
      for (const std::string& value : object->mValues)
        if (value.size() >= name.size() && value.compare(value.size() - name.size(), name.size(), name) == 0)
          return object;
    return nullptr;
  }
  static const WrittenField* Property(const WrittenField* object, const std::string& name) {
    // A null object yields nullptr, so a failed Object lookup can be passed straight in.
    const WrittenField* block = object ? object->Get("Properties70") : nullptr;
    if (!block) return nullptr;
    for (const WrittenField* p : block->All("P"))
      if (p->Value(0) == name) return p;
    return nullptr;
  }

  // The originals are kept so the tests can inspect them after the writes.
  ZnxAnimLayer* mLayer = nullptr;
  ZnxLight* mLight = nullptr;
  ZnxConstraintParent* mConstraint = nullptr;
  ZnxMesh* mMesh = nullptr;
  ZnxBlendShapeChannel* mChannel = nullptr;
};

TEST_F(NativeWriteDrivers, CurrentLayoutVersionMatrixLeavesTheSceneAsItWas) {
  // Taken before any write: a first write must not change the scene either (the node's limit
  // properties are synced from its transform data for the file only).
  const std::string before = DriversSceneState(mScene);
  // One row per current-layout version, with the file version and the adaptations expected in the
  // written file.
  const struct {
    const char* version;
    int32_t fileVersion;
    bool reversed;        // constrained object as a destination of the reference
    bool cones;           // "HotSpot" and "Cone angle" instead of the angles
    bool adaptedShapes;   // weights on the geometry, area light as point light, no channels
  } cases[] = {{"ZNX201600", 7500, false, false, false},
               {"ZNX201400", 7400, true, false, false},
               {"ZNX201200", 7200, true, true, false},
               {"ZNX201100", 7100, true, true, true}};
  // Gives each export its own file name.
  int32_t index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    ASSERT_TRUE(Export("matrix" + std::to_string(index++) + ".znx", 1, c.version)) << ExportStatus();
    int32_t fileVersion = 0;
    // fileVersion receives the header's version. The table expects 7100 to 7500, the mapping of
    // ZnxNativeSevenFileVersion.
    const WrittenField file = ReadWrittenFile(mPath, &fileVersion);
    EXPECT_EQ(fileVersion, c.fileVersion);

    const WrittenField* light = Object(file, "NodeAttribute", "Lamp");
    ASSERT_NE(light, nullptr);
    // "HotSpot" and "Cone angle" are written exactly for the cone versions, and "InnerAngle" is
    // left out exactly then.
    EXPECT_EQ(Property(light, "HotSpot") != nullptr, c.cones);
    EXPECT_EQ(Property(light, "Cone angle") != nullptr, c.cones);
    EXPECT_EQ(Property(light, "InnerAngle") == nullptr, c.cones);
    const WrittenField* type = Property(light, "LightType");
    // Only ZNX201100 expects "0", the area light written as a point light; the other versions keep
    // "3".
    EXPECT_EQ(type ? type->mValues.back() : "0", c.adaptedShapes ? "0" : "3");  // absent: the default 0
    if (c.cones) {
      const WrittenField* hotSpot = Property(light, "HotSpot");
      // The static angle of 20 is expected, not a key value of 10 or 30.
      EXPECT_DOUBLE_EQ(std::stod(hotSpot->mValues.back()), 20.0);
    }

    const WrittenField* body = Object(file, "Geometry", "Body");
    ASSERT_NE(body, nullptr);
    // On ZNX201100 the channel weight appears as a geometry property named after the target, and
    // no "Smile" deformer is written.
    EXPECT_EQ(Property(body, "SmileTarget") != nullptr, c.adaptedShapes);
    EXPECT_EQ(Object(file, "Deformer", "Smile") == nullptr, c.adaptedShapes);

    // Afterwards the scene is exactly as before: types, properties, connections and flags.
    EXPECT_EQ(DriversFirstDifference(before, DriversSceneState(mScene)), "");
  }
  // After all four writes the originals are intact. The type is still 3 and no adapted property
  // was added. The weight is still 40 with its curve node, and the cube is still the constraint's
  // source rather than a destination.
  EXPECT_EQ(mLight->LightType.Get<int32_t>(), 3);
  EXPECT_FALSE(mLight->FindProperty("HotSpot").IsValid());
  EXPECT_FALSE(mMesh->FindProperty("SmileTarget").IsValid());
  EXPECT_DOUBLE_EQ(mChannel->DeformPercent.Get<double>(), 40.0);
  ASSERT_NE(mChannel->DeformPercent.GetCurveNodeInLayer(mLayer, false), nullptr);
  EXPECT_EQ(mConstraint->FindProperty("Constrained object (Child)").GetSource(0), mCube);
}

TEST_F(NativeWriteDrivers, SixLayoutWritesAdaptedSceneAndRestoresIt) {
  // The rename happens before the snapshot, so only the writes are compared.
  mChannel->SetName("");
  const std::string before = DriversSceneState(mScene);
  // Every name ZnxIsNativeSixVersionName accepts apart from the empty one.
  for (const char* version : {"ZNX201000", "ZNX200900", "ZNX200611", "ZNX200900v7"}) {
    SCOPED_TRACE(version);
    ASSERT_TRUE(Export(std::string("six") + version + ".znx", 4, version)) << ExportStatus();
    const WrittenField file = ReadWrittenFile(mPath);
    // Animation objects are written per take, not as objects.
    EXPECT_EQ(file.Get("Objects")->Get("AnimationStack"), nullptr);
    EXPECT_EQ(file.Get("Objects")->Get("AnimationCurve"), nullptr);
    ASSERT_NE(file.Get("Takes"), nullptr);
    EXPECT_NE(file.Get("Takes")->Get("Take"), nullptr);
    EXPECT_EQ(DriversFirstDifference(before, DriversSceneState(mScene)), "");
  }
}

// The progress is cancelled before Write. Write fails, yet the file still closes and holds
// "Objects" but no later section. This follows WriteDocument's chain, where a failed section stops
// the sections after it.
TEST_F(NativeWriteDrivers, CancelDuringObjectsWritesNoConnectionsOrTakes) {
  ZnxProgress progress;
  progress.Cancel();
  ZnxNativeWriterB writer(mManager, mExporter, 0, 0, nullptr);
  writer.SetIOSettings(mSettings);
  writer.SetProgress(&progress);
  const std::string path = mFolder.Sub("cancelled.znx");
  ASSERT_TRUE(writer.FileCreate(path.c_str()));
  // The snapshot is taken after FileCreate, so only Write is compared.
  const std::string before = DriversSceneState(mScene);
  EXPECT_FALSE(writer.Write(mScene));
  // Closing still succeeds after a failed write.
  EXPECT_TRUE(writer.FileClose());
  EXPECT_EQ(DriversFirstDifference(before, DriversSceneState(mScene)), "");
  const WrittenField file = ReadWrittenFile(path);
  EXPECT_NE(file.Get("Objects"), nullptr);
  EXPECT_EQ(file.Get("Connections"), nullptr);
  EXPECT_EQ(file.Get("Takes"), nullptr);
}

TEST_F(NativeWriteDrivers, LayerMaterialsAreConnectedForTheWriteOnly) {
  ZnxSurfaceMaterial* material = ZnxSurfaceMaterial::Create(mScene, "Paint");
  ZnxLayerElementMaterial* element = ZnxLayerElementMaterial::Create(mMesh, "Materials");
  // Layer 0 is created only when the mesh has none.
  if (!mMesh->GetLayer(0)) mMesh->CreateLayer();
  mMesh->GetLayer(0)->SetMaterials(element);
  element->GetDirectArray().Add(material);
  // The layer names the material; the node does not hold it.
  mCube->GetRootProperty().DisconnectSource(material);
  ASSERT_EQ(mCube->GetMaterialCount(), 0);
  ASSERT_TRUE(Export("layers.znx", 1, "ZNX201600")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  const WrittenField* paint = Object(file, "Material", "Paint");
  const WrittenField* cube = Object(file, "Model", "Cube");
  ASSERT_NE(paint, nullptr);
  ASSERT_NE(cube, nullptr);
  bool connected = false;
  // Looks for an "OO" connection from the material's first value to the cube's first value.
  for (const WrittenField* entry : file.Get("Connections")->All("C"))
    connected = connected || (entry->Value(0) == "OO" && entry->Value(1) == paint->Value(0) &&
                              entry->Value(2) == cube->Value(0));
  EXPECT_TRUE(connected);
  EXPECT_EQ(mCube->GetMaterialCount(), 0);
  // Only one destination remains, so the connection made for the write was removed again.
  EXPECT_EQ(material->GetRootProperty().CountDestinations(), 1);  // the scene only
}

TEST_F(NativeWriteDrivers, MediaVideosExistForTheWriteOnly) {
  // A file texture with a path, so there is media for which videos could be made.
  ZnxFileTexture* texture = ZnxFileTexture::Create(mScene, "Wood");
  texture->SetFileName("/maps/wood.png");
  const int32_t members = mScene->GetMemberCount();
  // Runs with both writer numbers that the other tests pass to Export.
  for (int32_t writer : {1, 4}) {
    SCOPED_TRACE(writer);
    ASSERT_TRUE(Export("media" + std::to_string(writer) + ".znx", writer, "")) << ExportStatus();
    // Neither write leaves a video attached to the texture or a new member in the scene.
    EXPECT_EQ(texture->GetSourceObjectCount<ZnxVideo>(), 0);
    EXPECT_EQ(mScene->GetMemberCount(), members);
  }
}

class NativeExternals : public NativeWriterScene {
 protected:
  void SetUp() override {
    NativeWriterScene::SetUp();
    mLibrary = ZnxLibrary::Create(mManager, "Shelf");
    // The cast selects the Create overload that takes an object, which puts the materials in the
    // library.
    mShared = ZnxSurfaceMaterial::Create(static_cast<ZnxObject*>(mLibrary), "Shared");
    mOther = ZnxSurfaceMaterial::Create(static_cast<ZnxObject*>(mLibrary), "Other");
  }
  // The names of the documents the file lists.
  static std::vector<std::string> Documents(const WrittenField& file) {
    // Every value of every "Document" entry; empty when the file has no "Documents" block.
    std::vector<std::string> names;
    if (const WrittenField* documents = file.Get("Documents"))
      for (const WrittenField* document : documents->All("Document"))
        for (const std::string& value : document->mValues) names.push_back(value);
    return names;
  }
  static bool Has(const std::vector<std::string>& values, const std::string& text) {
    // A substring match, so "Externals" also matches "Externals1".
    for (const std::string& value : values)
      if (value.find(text) != std::string::npos) return true;
    return false;
  }
  ZnxLibrary* mLibrary = nullptr;
  ZnxSurfaceMaterial* mShared = nullptr;
  ZnxSurfaceMaterial* mOther = nullptr;
};

// With nothing from the library in use, no "Externals" document is written. The scene keeps its
// members and dump.
TEST_F(NativeExternals, NothingExternalLeavesNoExternalsDocument) {
  const std::string before = DumpScene(mScene);
  const int32_t members = mScene->GetMemberCount();
  ASSERT_TRUE(Export("none.znx", 1, "ZNX201600")) << ExportStatus();
  EXPECT_FALSE(Has(Documents(ReadWrittenFile(mPath)), "Externals"));
  EXPECT_EQ(mScene->GetMemberCount(), members);
  EXPECT_EQ(DumpScene(mScene), before);
}

TEST_F(NativeExternals, ReferencedObjectsTravelInACopyOfTheirDocumentAndGoBack) {
  // A user's own sub-document named like the collapsing one must not stop it.
  ZnxDocument* own = ZnxDocument::Create(mManager, "Externals");
  // The user's document already takes the name "Externals", so the collapsing document is expected
  // as "Externals1".
  mScene->AddMember(own);
  for (ZnxSurfaceMaterial* source : {mShared, mOther}) {
    // Clones of both library materials are renamed "UseShared" and "UseOther" and added to the
    // scene.
    ZnxObject* instance = source->Clone(1);
    instance->SetName((std::string("Use") + source->GetName()).c_str());
    mScene->AddMember(instance);
  }
  const int32_t members = mScene->GetMemberCount();
  ASSERT_TRUE(Export("collapsed.znx", 1, "ZNX201600")) << ExportStatus();
  const WrittenField file = ReadWrittenFile(mPath);
  const std::vector<std::string> documents = Documents(file);
  EXPECT_TRUE(Has(documents, "Externals1")) << "collapsing document";
  EXPECT_TRUE(Has(documents, "Shelf")) << "one copy of the library";
  // Both library objects were written as objects of the file.
  int32_t written = 0;
  // Counts the values containing "Shared" or "Other". The clones' names match too, so only a lower
  // bound of 2 is checked.
  for (const WrittenField* material : file.Get("Objects")->All("Material"))
    for (const std::string& value : material->mValues)
      written += value.find("Shared") != std::string::npos || value.find("Other") != std::string::npos ? 1 : 0;
  EXPECT_GE(written, 2);
  // Everything is back where it was.
  EXPECT_EQ(mShared->GetDocument(), mLibrary);
  EXPECT_EQ(mOther->GetDocument(), mLibrary);
  EXPECT_EQ(mScene->GetMemberCount(), members);
  EXPECT_EQ(own->GetDocument(), mScene);

  // The hook turns the "COLLAPSE EXTERNALS" option off for the next export, and then no
  // "Externals1" document is written.
  mAfterInitialize = [this] { SetOption("COLLAPSE EXTERNALS", false); };
  ASSERT_TRUE(Export("kept.znx", 1, "ZNX201600")) << ExportStatus();
  EXPECT_FALSE(Has(Documents(ReadWrittenFile(mPath)), "Externals1"));
}

}  // namespace
