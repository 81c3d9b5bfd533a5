/*
 * Checks the manager's class registry against a fixed expected table, with a fresh manager per
 * test. The first test compares each registered row's name, parent, file type, sub-type, name
 * prefix and allocator presence, then checks that the number of matched rows equals the manager's
 * registered count. The second checks the table itself: names are unique, parents come earlier,
 * and kRegisteredNow follows table order. The third derives the expected result of each file-type
 * lookup from the table by taking the earliest registered row with the same pair. The fourth
 * checks case-sensitive lookups and creating an object from a class id.
 */
#include <gtest/gtest.h>

#include <string>

#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_object.h"

namespace {

// The registration table of the SDK classes, in order: name, parent, own file type, own file
// sub-type, own object type prefix, whether the class can create instances.
struct ExpectedClass {
  // Rows are matched to the registry by this name alone, through FindClass.
  const char* mName;
  // Null only for the root row; compared as an empty string. When set, the parent must also be
  // registered and must sit earlier in the table.
  const char* mParent;
  // Compared with GetFileType(false). A null here must come back as an empty string, and such rows
  // are skipped by the file-type lookup test.
  const char* mFileType;
  // Through Text, a null sub-type and an empty one compare equal, both here and in the
  // earliest-row search of the lookup test.
  const char* mFileSubType;
  // Compared with the name prefix stored on the class record, not with a value read through the
  // class id.
  const char* mPrefix;
  // Compared with whether the class record holds a non-null allocator.
  bool mAllocates;
};

// Row order carries meaning. The order test requires each parent to precede its children. The
// lookup test expects each (type, sub-type) pair to resolve to the earliest registered row that
// has it, so moving a row can change an expected lookup result. For example, (Geometry, null) is
// shared by ZnxGeometryBase and ZnxProceduralGeometry, and the earlier ZnxGeometryBase is
// expected.
const ExpectedClass kTable[] = {
    {"ZnxObject", nullptr, "Object", nullptr, nullptr, true},
    {"ZnxThumbnail", "ZnxObject", "Thumbnail", nullptr, "Thumbnail::", true},
    {"ZnxDocumentInfo", "ZnxObject", "SceneInfo", nullptr, nullptr, true},
    {"ZnxGeometryWeightedMap", "ZnxObject", "GeometryWeightedMap", nullptr, "GeometryWeightedMap::", true},
    {"ZnxPose", "ZnxObject", "Pose", nullptr, "Pose::", true},
    {"ZnxControlSetPlug", "ZnxObject", "ControlSetPlug", "ControlSetPlug", "ControlSetPlug::", true},
    {"ZnxCharacterPose", "ZnxObject", "Pose", "CharacterPose", "Pose::", true},
    {"ZnxIOSettings", "ZnxObject", nullptr, nullptr, nullptr, true},
    {"ZnxCache", "ZnxObject", "Cache", nullptr, "Cache::", true},
    {"ZnxGlobalSettings", "ZnxObject", "GlobalSettings", nullptr, nullptr, true},
    {"ZnxIOBase", "ZnxObject", nullptr, nullptr, nullptr, true},
    {"ZnxEnvironment", "ZnxObject", "WqZnxEnvironment", nullptr, "WqZnxEnvironment::", true},
    {"ZnxObjectMetaData", "ZnxObject", "ObjectMetaData", "ObjectMetaData", "ObjectMetaData::", true},
    {"ZnxCollection", "ZnxObject", "Collection", nullptr, "Collection::", true},
    {"ZnxCollectionExclusive", "ZnxCollection", "CollectionExclusive", nullptr, "CollectionExclusive::", true},
    {"ZnxDocument", "ZnxCollection", "Document", nullptr, "Document::", true},
    {"ZnxScene", "ZnxDocument", "Scene", nullptr, "Scene::", true},
    {"ZnxLibrary", "ZnxDocument", nullptr, nullptr, nullptr, true},
    {"ZnxContainer", "ZnxObject", "Container", "Container", "Container::", true},
    {"ZnxContainerTemplate", "ZnxObject", "Container", "ContainerTemplate", nullptr, true},
    {"ZnxSceneReference", "ZnxObject", "SceneReference", "SceneReference", "SceneReference::", true},
    {"ZnxSelectionSet", "ZnxCollection", "Collection", "SelectionSet", "SelectionSet::", true},
    {"ZnxSelectionNode", "ZnxObject", "SelectionNode", nullptr, "SelectionNode::", true},
    {"ZnxDisplayLayer", "ZnxCollectionExclusive", "CollectionExclusive", "DisplayLayer", "DisplayLayer::", true},
    {"ZnxAnimStack", "ZnxCollection", "AnimationStack", nullptr, "AnimStack::", true},
    {"ZnxAnimLayer", "ZnxCollection", "AnimationLayer", nullptr, "AnimLayer::", true},
    {"ZnxAnimCurveNode", "ZnxObject", "AnimationCurveNode", nullptr, "AnimCurveNode::", true},
    {"ZnxAnimCurveBase", "ZnxObject", nullptr, nullptr, nullptr, false},
    // Registered without an allocator; the key-frame curve's is installed right after.
    {"ZnxAnimCurve", "ZnxAnimCurveBase", "AnimationCurve", nullptr, "AnimCurve::", true},
    {"ZnxAnimCurveWqFCurve", "ZnxAnimCurve", "AnimationCurve", nullptr, nullptr, true},
    {"ZnxAnimEvaluator", "ZnxObject", nullptr, nullptr, "AnimEvaluator::", false},
    {"ZnxAnimEvalClassic", "ZnxAnimEvaluator", "AnimationEvaluator", nullptr, nullptr, true},
    {"ZnxImporter", "ZnxIOBase", nullptr, nullptr, nullptr, true},
    {"ZnxExporter", "ZnxIOBase", nullptr, nullptr, nullptr, true},
    {"ZnxNode", "ZnxObject", "Model", nullptr, "Model::", true},
    {"ZnxGenericNode", "ZnxObject", "GenericNode", "GenericNode", nullptr, true},
    {"ZnxDeformer", "ZnxObject", "Deformer", nullptr, "Deformer::", true},
    {"ZnxSubDeformer", "ZnxObject", "SubDeformer", nullptr, "SubDeformer::", true},
    {"ZnxConstraint", "ZnxObject", "Constraint", "Constraint", "Constraint::", true},
    {"ZnxVideo", "ZnxObject", "Video", "Clip", "Video::", true},
    {"ZnxSurfaceMaterial", "ZnxObject", "Material", nullptr, "Material::", true},
    {"ZnxNodeAttribute", "ZnxObject", "NodeAttribute", "NodeAttribute", "NodeAttribute::", true},
    {"ZnxSkin", "ZnxDeformer", "Deformer", "Skin", nullptr, true},
    {"ZnxBlendShape", "ZnxDeformer", "Deformer", "BlendShape", nullptr, true},
    {"ZnxVertexCacheDeformer", "ZnxDeformer", "Deformer", "VertexCacheDeformer", nullptr, true},
    {"ZnxCluster", "ZnxSubDeformer", "Deformer", "Cluster", nullptr, true},
    {"ZnxBlendShapeChannel", "ZnxSubDeformer", "Deformer", "BlendShapeChannel", nullptr, true},
    {"ZnxConstraintAim", "ZnxConstraint", "Constraint", "Aim", nullptr, true},
    {"ZnxConstraintParent", "ZnxConstraint", "Constraint", "Parent-Child", nullptr, true},
    {"ZnxConstraintPosition", "ZnxConstraint", "Constraint", "Position From Positions", nullptr, true},
    {"ZnxConstraintRotation", "ZnxConstraint", "Constraint", "Rotation From Rotations", nullptr, true},
    {"ZnxConstraintScale", "ZnxConstraint", "Constraint", "Scale From Scales", nullptr, true},
    {"ZnxCharacter", "ZnxConstraint", "Constraint", "Character", nullptr, true},
    {"ZnxConstraintSingleChainIK", "ZnxConstraint", "Constraint", "Single Chain IK", nullptr, true},
    {"ZnxConstraintCustom", "ZnxConstraint", "Constraint", "Custom", nullptr, true},
    {"ZnxCachedEffect", "ZnxNodeAttribute", nullptr, nullptr, nullptr, true},
    {"ZnxLODGroup", "ZnxNodeAttribute", "NodeAttribute", "LodGroup", nullptr, true},
    {"ZnxNull", "ZnxNodeAttribute", "NodeAttribute", "Null", nullptr, true},
    {"ZnxMarker", "ZnxNodeAttribute", nullptr, nullptr, nullptr, true},
    {"ZnxCamera", "ZnxNodeAttribute", "NodeAttribute", "Camera", nullptr, true},
    {"ZnxCameraStereo", "ZnxCamera", "NodeAttribute", "CameraStereo", nullptr, true},
    {"ZnxCameraSwitcher", "ZnxNodeAttribute", "NodeAttribute", "CameraSwitcher", nullptr, true},
    {"ZnxLight", "ZnxNodeAttribute", "NodeAttribute", "Light", nullptr, true},
    {"ZnxSkeleton", "ZnxNodeAttribute", nullptr, nullptr, nullptr, true},
    {"ZnxOpticalReference", "ZnxNodeAttribute", "NodeAttribute", "Optical", nullptr, true},
    {"ZnxLayerContainer", "ZnxNodeAttribute", nullptr, nullptr, nullptr, true},
    {"ZnxGeometryBase", "ZnxLayerContainer", "Geometry", nullptr, "Geometry::", true},
    {"ZnxShape", "ZnxGeometryBase", "Geometry", "Shape", nullptr, true},
    {"ZnxGeometry", "ZnxGeometryBase", nullptr, nullptr, nullptr, true},
    {"ZnxMesh", "ZnxGeometry", "Geometry", "Mesh", nullptr, true},
    {"ZnxPatch", "ZnxGeometry", "Geometry", "Patch", nullptr, true},
    {"ZnxNurbs", "ZnxGeometry", "Geometry", "Nurb", nullptr, true},
    {"ZnxNurbsSurface", "ZnxGeometry", "Geometry", "NurbsSurface", nullptr, true},
    {"ZnxNurbsCurve", "ZnxGeometry", "Geometry", "NurbsCurve", nullptr, true},
    {"ZnxLine", "ZnxGeometry", "Geometry", "Line", nullptr, true},
    {"ZnxTrimNurbsSurface", "ZnxGeometry", "Geometry", "TrimNurbsSurface", nullptr, true},
    {"ZnxBoundary", "ZnxGeometry", "Geometry", "Boundary", nullptr, true},
    {"ZnxProceduralGeometry", "ZnxGeometry", "Geometry", nullptr, nullptr, true},
    {"ZnxSubDiv", "ZnxGeometry", "Geometry", "Subdiv", nullptr, true},
    {"ZnxImplementation", "ZnxObject", "Implementation", nullptr, "Implementation::", true},
    {"ZnxBindingTableBase", "ZnxObject", nullptr, nullptr, nullptr, false},
    {"ZnxBindingTable", "ZnxBindingTableBase", "BindingTable", nullptr, "BindingTable::", true},
    {"ZnxBindingOperator", "ZnxBindingTableBase", "BindingOperator", nullptr, "BindingOperator::", true},
    {"ZnxTexture", "ZnxObject", nullptr, nullptr, nullptr, true},
    {"ZnxFileTexture", "ZnxTexture", "Texture", nullptr, "Texture::", true},
    {"ZnxLayeredTexture", "ZnxTexture", "LayeredTexture", nullptr, "LayeredTexture::", true},
    {"ZnxProceduralTexture", "ZnxTexture", "ProceduralTexture", nullptr, "ProceduralTexture::", true},
    {"ZnxSurfaceLambert", "ZnxSurfaceMaterial", "Material", nullptr, nullptr, true},
    {"ZnxSurfacePhong", "ZnxSurfaceLambert", "Material", nullptr, nullptr, true},
    {"ZnxCameraManipulator", "ZnxObject", nullptr, nullptr, nullptr, true},
    {"ZnxProcessor", "ZnxObject", nullptr, nullptr, nullptr, true},
    {"ZnxProcessorXRefCopy", "ZnxProcessor", nullptr, nullptr, nullptr, true},
    {"ZnxProcessorXRefCopyUserLibrary", "ZnxProcessorXRefCopy", nullptr, nullptr, nullptr, true},
    {"ZnxProcessorShaderDependency", "ZnxProcessor", nullptr, nullptr, nullptr, true},
};

// The rows whose classes exist today, in table order. Each must be registered: the table test
// skips rows that are not, so without this list a class that stopped being registered would
// go unnoticed. A class joins this list when it joins the registration.
const char* const kRegisteredNow[] = {
    "ZnxObject", "ZnxThumbnail", "ZnxDocumentInfo", "ZnxGeometryWeightedMap", "ZnxPose",
    "ZnxControlSetPlug", "ZnxCharacterPose", "ZnxIOSettings", "ZnxCache", "ZnxGlobalSettings", "ZnxIOBase", "ZnxEnvironment",
    "ZnxObjectMetaData", "ZnxCollection", "ZnxCollectionExclusive", "ZnxDocument", "ZnxScene",
    "ZnxLibrary", "ZnxContainer", "ZnxContainerTemplate", "ZnxSceneReference", "ZnxSelectionSet",
    "ZnxSelectionNode", "ZnxDisplayLayer", "ZnxAnimStack", "ZnxAnimLayer", "ZnxAnimCurveNode",
    "ZnxAnimCurveBase", "ZnxAnimCurve", "ZnxAnimCurveWqFCurve", "ZnxAnimEvaluator",
    "ZnxAnimEvalClassic", "ZnxImporter", "ZnxNode", "ZnxGenericNode", "ZnxDeformer",
    "ZnxSubDeformer", "ZnxConstraint", "ZnxVideo", "ZnxSurfaceMaterial", "ZnxNodeAttribute", "ZnxSkin",
    "ZnxBlendShape", "ZnxVertexCacheDeformer", "ZnxCluster", "ZnxBlendShapeChannel",
    "ZnxConstraintAim", "ZnxConstraintParent", "ZnxConstraintPosition", "ZnxConstraintRotation",
    "ZnxConstraintScale", "ZnxCharacter", "ZnxConstraintSingleChainIK", "ZnxConstraintCustom",
    "ZnxCachedEffect", "ZnxLODGroup", "ZnxNull", "ZnxMarker", "ZnxCamera", "ZnxCameraStereo",
    "ZnxCameraSwitcher", "ZnxLight", "ZnxSkeleton", "ZnxOpticalReference", "ZnxLayerContainer",
    "ZnxGeometryBase", "ZnxShape", "ZnxGeometry", "ZnxMesh", "ZnxPatch", "ZnxNurbs",
    "ZnxNurbsSurface", "ZnxNurbsCurve", "ZnxLine", "ZnxTrimNurbsSurface", "ZnxBoundary",
    "ZnxProceduralGeometry", "ZnxSubDiv", "ZnxImplementation", "ZnxBindingTableBase",
    "ZnxBindingTable", "ZnxBindingOperator", "ZnxTexture", "ZnxCameraManipulator", "ZnxProcessor", "ZnxProcessorXRefCopy",
    "ZnxProcessorXRefCopyUserLibrary", "ZnxProcessorShaderDependency",
};

// Turns a null table field into "" so EXPECT_STREQ can compare it with the empty strings the class
// id returns. It also lets a null sub-type match an empty one.
const char* Text(const char* text) { return text ? text : ""; }

// Each test works on its own manager, created in SetUp and destroyed in TearDown.
class ClassRegistration : public ::testing::Test {
 protected:
  void SetUp() override { mManager = ZnxManager::Create(); }
  void TearDown() override { mManager->Destroy(); }
  ZnxManager* mManager = nullptr;
};

}  // namespace

// Classes join the registration as their subsystems are built; every registered class must
// match its row, and no class outside the table may be registered by the SDK itself.
TEST_F(ClassRegistration, RegisteredClassesMatchTheTable) {
  // Counts the table rows the manager knows. This count is later checked against the registry size
  // and against the length of kRegisteredNow.
  int32_t found = 0;
  for (const ExpectedClass& row : kTable) {
    const ZnxClassId id = mManager->FindClass(row.mName);
    if (!id.IsValid()) continue;
    ++found;
    // Tags every failure in this iteration with the row's class name, since the checks below print
    // no name of their own.
    SCOPED_TRACE(row.mName);
    EXPECT_STREQ(id.GetName(), row.mName);
    // A class with no valid parent yields "", which matches a null mParent. In the table, only
    // ZnxObject has no parent.
    EXPECT_STREQ(id.GetParent().IsValid() ? id.GetParent().GetName() : "", Text(row.mParent));
    if (row.mParent) {
      // A registered child whose parent is not registered fails here, even when the parent name
      // itself is right.
      EXPECT_TRUE(mManager->FindClass(row.mParent).IsValid());
    }
    EXPECT_STREQ(id.GetFileType(false), Text(row.mFileType));
    EXPECT_STREQ(id.GetFileSubType(), Text(row.mFileSubType));
    EXPECT_STREQ(id.GetRecord()->mNamePrefix.CStr(), Text(row.mPrefix));
    // Both sides are reduced to bool, so only whether an allocator exists is checked, not which
    // one.
    EXPECT_EQ(id.GetRecord()->mAllocator != nullptr, row.mAllocates);
  }
  // Every registered class that is not in the table raises the registered count above found, so
  // equality means the registry holds nothing outside the table.
  EXPECT_EQ(found, mManager->GetRegisteredClassCount());
  for (const char* built : kRegisteredNow) {
    EXPECT_TRUE(mManager->FindClass(built).IsValid()) << built;
  }
  // The order test requires every name in kRegisteredNow to be in the table, so when the loop
  // above passes, found must be at least that list's length. The length is taken with sizeof
  // because the list is a plain array.
  EXPECT_GE(found, static_cast<int32_t>(sizeof(kRegisteredNow) / sizeof(kRegisteredNow[0])));
}

// The table is the registration order: a parent comes before its children, and the list of
// registered rows follows the table.
TEST_F(ClassRegistration, TableIsInRegistrationOrder) {
  // Linear search by string content. Returns the first index with that name, or -1.
  const auto indexOf = [](const char* name) {
    for (size_t i = 0; i < sizeof(kTable) / sizeof(kTable[0]); ++i) {
      if (std::string(kTable[i].mName) == name) return static_cast<int>(i);
    }
    return -1;
  };
  for (size_t i = 0; i < sizeof(kTable) / sizeof(kTable[0]); ++i) {
    // A name equals its own index only if no earlier row has it, so a duplicate fails at its later
    // copy.
    EXPECT_EQ(indexOf(kTable[i].mName), static_cast<int>(i)) << kTable[i].mName << " twice";
    if (kTable[i].mParent) {
      // The parent's index must be lower than the child's. For example, ZnxScene's parent
      // ZnxDocument must sit above it.
      EXPECT_LT(indexOf(kTable[i].mParent), static_cast<int>(i)) << kTable[i].mName;
    }
  }
  // Starting at -1 lets the first name sit at index 0. Strictly rising indices then mean the list
  // is in table order with no repeats, and each name is found in the table, since -1 can never
  // exceed the previous index.
  int previous = -1;
  for (const char* name : kRegisteredNow) {
    const int at = indexOf(name);
    EXPECT_GT(at, previous) << name;
    previous = at;
  }
  // Pairs that several rows share resolve to the earliest registered row.
  EXPECT_EQ(mManager->FindClassByFileType("Geometry", nullptr),
            mManager->FindClass("ZnxGeometryBase"));
  // (Material, null) is shared by ZnxSurfaceMaterial, ZnxSurfaceLambert and ZnxSurfacePhong, and
  // the first of these is expected.
  EXPECT_EQ(mManager->FindClassByFileType("Material", nullptr),
            mManager->FindClass("ZnxSurfaceMaterial"));
  // (AnimationCurve, null) is shared by ZnxAnimCurve and ZnxAnimCurveWqFCurve, and the earlier
  // ZnxAnimCurve is expected.
  EXPECT_EQ(mManager->FindClassByFileType("AnimationCurve", nullptr),
            mManager->FindClass("ZnxAnimCurve"));
}

// A file object finds the first registered class of its (type, sub-type) pair in table order.
TEST_F(ClassRegistration, FileTypesFindTheFirstRegisteredRow) {
  // Rows without a file type, and rows whose class is not registered, have no lookup to check.
  for (const ExpectedClass& row : kTable) {
    if (!row.mFileType || !mManager->FindClass(row.mName).IsValid()) continue;
    const char* first = nullptr;
    // Scans from the top of the table for the first registered row with the same type and
    // sub-type. The current row always qualifies, so first is set before the lookup. For example,
    // ZnxProceduralGeometry gives ZnxGeometryBase.
    for (const ExpectedClass& earlier : kTable) {
      if (!earlier.mFileType || !mManager->FindClass(earlier.mName).IsValid()) continue;
      if (std::string(earlier.mFileType) == row.mFileType &&
          std::string(Text(earlier.mFileSubType)) == Text(row.mFileSubType)) {
        first = earlier.mName;
        break;
      }
    }
    const ZnxClassId id = mManager->FindClassByFileType(row.mFileType, row.mFileSubType);
    // A registered class that cannot be found by its own pair stops the test, because the name
    // comparison below would be meaningless.
    ASSERT_TRUE(id.IsValid()) << row.mName;
    EXPECT_STREQ(id.GetName(), first) << row.mName;
  }
  // The Scene row has a null sub-type, and an empty sub-type must find it just the same.
  EXPECT_EQ(mManager->FindClassByFileType("Scene", ""), mManager->FindClass("ZnxScene"));
  // File types are matched case-sensitively.
  EXPECT_FALSE(mManager->FindClassByFileType("scene", nullptr).IsValid());
  // A sub-type that no row has finds nothing, even when the type exists.
  EXPECT_FALSE(mManager->FindClassByFileType("Scene", "Other").IsValid());
  // A null type finds nothing.
  EXPECT_FALSE(mManager->FindClassByFileType(nullptr, nullptr).IsValid());
}

TEST_F(ClassRegistration, LookupsAreCaseSensitiveAndCreateByClass) {
  // Class names are matched case-sensitively.
  EXPECT_FALSE(mManager->FindClass("znxscene").IsValid());
  EXPECT_FALSE(mManager->FindClass(nullptr).IsValid());
  // The class id comes from a file-type lookup, which ties creation to the (Scene, null) row.
  ZnxObject* scene = mManager->CreateObjectOfClass(mManager->FindClassByFileType("Scene", nullptr),
                                                   "s", nullptr, nullptr);
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->GetClassId(), mManager->FindClass("ZnxScene"));
  // Is follows the parent chain: ZnxScene, then ZnxDocument, then ZnxCollection.
  EXPECT_TRUE(scene->GetClassId().Is(mManager->FindClass("ZnxCollection")));
  EXPECT_STREQ(scene->GetClassNamePrefix(), "Scene::");
  // A default-constructed class id is invalid, and creating from it must return null instead of an
  // object.
  EXPECT_EQ(mManager->CreateObjectOfClass(ZnxClassId(), "none", nullptr, nullptr), nullptr);
}
