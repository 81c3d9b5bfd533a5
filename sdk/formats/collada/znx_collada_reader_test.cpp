// The reader plug-in: opening and closing, the read driver, the asset, the visual scene with
// its extensions, nodes and library nodes, and the limits that keep hostile files in bounds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <libxml/tree.h>

#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/formats/collada/znx_collada_document.h"
#include "sdk/formats/collada/znx_collada_test_support.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_display_layer.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_null.h"
#include "sdk/scene/znx_skeleton.h"

namespace {

using namespace collada_test;

// Counts the scene members of exactly the given class, through the scene's member filter.
int CountOfClass(ZnxScene* scene, const ZnxClassId& id) {
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(id);
  return scene->GetMemberCount(filter.Get());
}

// Finds a display layer by its name, or returns null. When two layers share a name, the first
// match wins.
ZnxDisplayLayer* LayerNamed(ZnxScene* scene, const char* name) {
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(ZnxDisplayLayer::ClassId);
  for (int32_t i = 0; i < scene->GetMemberCount(filter.Get()); ++i) {
    auto* layer = static_cast<ZnxDisplayLayer*>(scene->GetMember(filter.Get(), i));
    if (std::string(layer->GetName()) == name) return layer;
  }
  return nullptr;
}

// The fixture supplies the manager, scene, temporary folder, import helpers and the captured
// notification details used below.
class ColladaReaderTest : public ColladaTest {};

TEST_F(ColladaReaderTest, UnparsableFileFailsAtOpen) {
  // The asset element is never closed, so libxml2 rejects the file before any reading starts.
  const std::string path = Write("broken.dae", "<COLLADA><asset></COLLADA>");
  ZnxStatus status;
  ZnxColladaReader reader(mManager, 0, &status);
  EXPECT_FALSE(reader.FileOpen(path.c_str()));
  EXPECT_STREQ(status.GetErrorString(), "Unable to parse xml/dae file");
  // The reader logs its own message with a trailing newline, and then the parser's reason follows
  // as a separate detail.
  EXPECT_TRUE(HasDetail("ERROR: Unable to parse xml/dae file\n"));
  // libxml2's own account follows, with the line.
  EXPECT_TRUE(HasDetailContaining("ERROR: Line 1: "));
  // The import path gives the same status text as a direct FileOpen.
  EXPECT_FALSE(ImportFile(path));
  EXPECT_EQ(mStatusText, "Unable to parse xml/dae file");
}

TEST_F(ColladaReaderTest, MissingFileAndClosingTwice) {
  ZnxStatus status;
  ZnxColladaReader reader(mManager, 0, &status);
  // A missing file fails inside FileOpen's open call, before any parse.
  EXPECT_FALSE(reader.FileOpen(mFolder.Sub("absent.dae").c_str()));
  EXPECT_STREQ(status.GetErrorString(), "File not opened");
  // The status is cleared so the next check sees only what FileClose reported.
  status.Clear();
  EXPECT_FALSE(reader.FileClose());
  EXPECT_STREQ(status.GetErrorString(), "File not opened");
}

TEST_F(ColladaReaderTest, RootOtherThanColladaFailsAtRead) {
  // This XML is well formed, so FileOpen succeeds. The failure comes from ReadDocument's root-name
  // check, and Read then fills the still-successful status with the generic message.
  EXPECT_FALSE(Import("<?xml version=\"1.0\"?><scene/>"));
  EXPECT_EQ(mStatusText, "Unable to parse xml/dae file");
  EXPECT_TRUE(Nodes().empty());
  // The default take is made before the document is looked at.
  ASSERT_EQ(CountOfClass(mScene, ZnxAnimStack::ClassId), 1);
  ZnxObjectFilterRef stacks = ZnxObjectFilter::OfClass(ZnxAnimStack::ClassId);
  auto* stack = static_cast<ZnxAnimStack*>(mScene->GetMember(stacks.Get(), 0));
  EXPECT_STREQ(stack->GetName(), "Take 001");
  ASSERT_EQ(stack->GetLayerCount(), 1);
  EXPECT_STREQ(stack->GetLayer(0)->GetName(), "Layer0");
}

// A document without a scene imports nothing and still succeeds, because the problem is only
// logged as a detail and the status stays Success.
TEST_F(ColladaReaderTest, DocumentWithoutSceneImportsNothingAndSucceeds) {
  EXPECT_TRUE(Import("<COLLADA version=\"1.4.1\"><library_geometries/></COLLADA>"));
  EXPECT_TRUE(Nodes().empty());
  EXPECT_TRUE(HasDetail("ERROR: There is no <scene> element in this COLLADA file."));

  std::string document = Document("", "<node id=\"n\"/>");
  const std::string url = "url=\"#scene\"";
  // Dropping the '#' leaves a URL that names no visual scene. The error reports the ID as empty.
  document.replace(document.find(url), url.size(), "url=\"scene\"");
  EXPECT_TRUE(Import(document));
  EXPECT_TRUE(HasDetail("ERROR: There is no <visual_scene> element with ID \"\"."));
}

// FileOpen alone is enough to list the takes, one per animation_clip and in document order, before
// any Read.
TEST_F(ColladaReaderTest, ClipsAreTakesBeforeTheRead) {
  ZnxStatus status;
  ZnxColladaReader reader(mManager, 0, &status);
  ASSERT_TRUE(reader.FileOpen((std::string(VISTREL_TESTDATA_DIR) + "/clips.dae").c_str()));
  ZnxArray<ZnxTakeInfo*>* takes = reader.GetTakeInfoList();
  ASSERT_NE(takes, nullptr);
  std::vector<std::string> names;
  for (ZnxTakeInfo* take : *takes) names.push_back(take->mName.CStr());
  EXPECT_EQ(names, (std::vector<std::string>{"walk", "run", "idle"}));
  ASSERT_EQ(reader.GetClips().size(), 3u);
  // The second clip, "run", instances the animation "move", and its record holds that ID.
  EXPECT_EQ(reader.GetClips()[1].mAnimations.count("move"), 1u);

  // Opening again closes the first file and parses anew.
  ASSERT_TRUE(reader.FileOpen((std::string(VISTREL_TESTDATA_DIR) + "/layers.dae").c_str()));
  EXPECT_TRUE(reader.IsFileOpen());
  EXPECT_TRUE(reader.Read(mScene));
  EXPECT_NE(Node("a"), nullptr);
  EXPECT_TRUE(reader.FileClose());
  EXPECT_FALSE(reader.IsFileOpen());
}

// The fixture's asset gives Z up, which yields an axis system with up axis 2 and front axis 1 with
// sign -1. The same asset also fills every document information field and the scene's name.
TEST_F(ColladaReaderTest, AssetGivesAxesUnitAndDocumentInformation) {
  ASSERT_TRUE(ImportFixture("asset_z_up.dae"));
  ZnxGlobalSettings* settings = mScene->GetGlobalSettings();
  const ZnxAxisSystem axes = settings->GetAxisSystem();
  // Up +Z, front -Y.
  EXPECT_EQ(axes.GetUpAxis(), 2);
  EXPECT_EQ(axes.GetUpSign(), 1);
  EXPECT_EQ(axes.GetFrontAxis(), 1);
  EXPECT_EQ(axes.GetFrontSign(), -1);
  EXPECT_DOUBLE_EQ(settings->GetSystemUnit().GetScaleFactor(), 1.0);
  ZnxDocumentInfo* info = mScene->GetDocumentInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->mAuthor.CStr(), "Jane");
  EXPECT_STREQ(info->mComment.CStr(), "Written");
  EXPECT_STREQ(info->mTitle.CStr(), "A");
  EXPECT_STREQ(info->mSubject.CStr(), "Axes");
  EXPECT_STREQ(info->mKeywords.CStr(), "fixture");
  EXPECT_STREQ(info->mRevision.CStr(), "7");
  EXPECT_STREQ(mScene->GetName(), "Up");
  EXPECT_STREQ(mScene->FindProperty("COLLADA_ID").Get<ZnxString>().CStr(), "scene");
}

TEST_F(ColladaReaderTest, UpAxisAndUnitTexts) {
  struct Row {
    const char* asset;
    int upAxis;
    double centimetres;
    bool warns;
  };
  // Rows test three cases. A meter of 0.01 gives a scale factor of 1. An empty unit gives 100.
  // Spaces around Z_UP are accepted, but lowercase "z_up" is not recognised: it warns and leaves
  // up axis 1 with the default unit.
  const Row rows[] = {
      {"<unit meter=\"0.01\"/><up_axis> Z_UP </up_axis>", 2, 1.0, false},
      {"<unit/><up_axis>X_UP</up_axis>", 0, 100.0, false},
      {"<up_axis>z_up</up_axis>", 1, -1.0, true},
  };
  for (const Row& row : rows) {
    // Each row starts from a fresh scene and an empty detail list, so one row's warning cannot
    // satisfy the next.
    TearDown();
    SetUp();
    ASSERT_TRUE(Import(Document("", "<node id=\"n\"/>", row.asset))) << row.asset;
    ZnxGlobalSettings* settings = mScene->GetGlobalSettings();
    EXPECT_EQ(settings->GetAxisSystem().GetUpAxis(), row.upAxis) << row.asset;
    // A negative value in the table stands for "whatever a fresh ZnxGlobalSettings reports", which
    // is what the unrecognised row keeps.
    const double expected = row.centimetres > 0.0 ? row.centimetres
                                                  : ZnxGlobalSettings::Create(mManager, "")->GetSystemUnit().GetScaleFactor();
    EXPECT_DOUBLE_EQ(settings->GetSystemUnit().GetScaleFactor(), expected) << row.asset;
    EXPECT_EQ(HasDetail("Warning: Unrecognized up_axis value: z_up"), row.warns) << row.asset;
  }
}

TEST_F(ColladaReaderTest, VersionsOutsideOneFourWarn) {
  struct Row {
    const char* version;
    const char* warning;
  };
  const std::string old = "Old Collada format (";
  // "1.4" and "1.4.0" pass quietly like "1.4.1". An empty version counts as old, and "1.5.0" and
  // "2.0" count as new.
  const Row rows[] = {
      {"1.3.1", "old"}, {"", "old"}, {"1.4", nullptr}, {"1.4.0", nullptr},
      {"1.4.1", nullptr}, {"1.5.0", "new"}, {"2.0", "new"},
  };
  for (const Row& row : rows) {
    TearDown();
    SetUp();
    // A null status is allowed here, since CheckVersion only writes notification details.
    ZnxColladaReader reader(mManager, 0, nullptr);
    EXPECT_TRUE(reader.CheckVersion(row.version));
    const std::string version = row.version;
    const std::vector<std::string> details = Details();
    if (!row.warning) {
      EXPECT_TRUE(details.empty()) << version;
    } else if (std::string(row.warning) == "old") {
      EXPECT_EQ(details, (std::vector<std::string>{
                             "Warning: Old Collada format (" + version +
                             "). This format is weakly supported and could cause read errors. "
                             "There is strong support for Collada format 1.4.*."}));
    } else {
      // The double space in ")  newer" comes from joining ") " and " newer" in CheckVersion, and
      // the comparison is exact.
      EXPECT_EQ(details, (std::vector<std::string>{
                             "Warning: Collada format (" + version +
                             ")  newer than supported format 1.4.*. Might be weakly supported."}));
    }
  }
}

// The visual scene has its own unit in inches, and its root children are converted into the
// document's unit, so 100 inches become 2.54 along x.
TEST_F(ColladaReaderTest, VisualSceneUnitConvertsTheRootsChildren) {
  ASSERT_TRUE(ImportFixture("visual_scene_unit.dae"));
  ZnxNode* node = Node("inch-node");
  ASSERT_NE(node, nullptr);
  // 100 inches are 2.54 metres, the document's unit.
  EXPECT_NEAR(node->EvaluateGlobalTransform().GetTranslation()[0], 2.54, 1e-12);
  EXPECT_DOUBLE_EQ(mScene->GetGlobalSettings()->GetSystemUnit().GetScaleFactor(), 100.0);
}

TEST_F(ColladaReaderTest, SceneExtensionsSetTimeAndWarnOfOthers) {
  ASSERT_TRUE(ImportFixture("scene_extensions.dae"));
  ZnxGlobalSettings* settings = mScene->GetGlobalSettings();
  // A rate of 24 fps maps to a standard time mode, not the custom one. The timeline span, 1.5 s to
  // 4.0 s, also comes from the extension.
  EXPECT_DOUBLE_EQ(ZnxTime::GetFrameRate(settings->GetTimeMode()), 24.0);
  EXPECT_NE(settings->GetTimeMode(), ZnxTime::kCustomMode);
  const ZnxTimeSpan span = settings->GetTimelineDefaultTimeSpan();
  EXPECT_NEAR(span.GetStart().GetSecondDouble(), 1.5, 1e-9);
  EXPECT_NEAR(span.GetStop().GetSecondDouble(), 4.0, 1e-9);
  EXPECT_TRUE(HasDetail("Warning: The unsupported technique element with profile \"OTHER\" in "
                        "visual_scene element \"scene\""));

  TearDown();
  SetUp();
  // A rate of 23.5 fps has no standard mode, so it is stored as a custom frame rate. The unknown
  // "speed" child only warns.
  ASSERT_TRUE(Import(Document("", "<node id=\"n\"/><extra><technique profile=\"VEP3D\">"
                                  "<frame_rate>23.5</frame_rate><speed/></technique></extra>")));
  EXPECT_EQ(mScene->GetGlobalSettings()->GetTimeMode(), ZnxTime::kCustomMode);
  EXPECT_DOUBLE_EQ(mScene->GetGlobalSettings()->GetCustomFrameRate(), 23.5);
  EXPECT_TRUE(HasDetail("Warning: The unsupported element in visual_scene VEP3D extension: \"speed\""));
}

// Membership in a layer comes both from nodes and from the scene extension. "walls" holds only
// node a, while "picked" gathers two nodes.
TEST_F(ColladaReaderTest, DisplayLayersFromNodesAndTheSceneExtension) {
  ASSERT_TRUE(ImportFixture("layers.dae"));
  ZnxDisplayLayer* walls = LayerNamed(mScene, "walls");
  ASSERT_NE(walls, nullptr);
  ASSERT_EQ(walls->GetMemberCount(), 1);
  EXPECT_EQ(walls->GetMember(0), Node("a"));
  ZnxDisplayLayer* picked = LayerNamed(mScene, "picked");
  ASSERT_NE(picked, nullptr);
  EXPECT_EQ(picked->GetMemberCount(), 2);
}

// g1 and g2 are two one-triangle meshes that the nodes below instance in different ways.
TEST_F(ColladaReaderTest, NodesTakeNamesAndAttributesByWhatTheyHold) {
  const std::string libraries = Geometries(
      Geometry("g1", "0 0 0 1 0 0 0 1 0", 3, "<triangles count=\"1\"><input semantic=\"VERTEX\" "
                                             "source=\"#g1-vertices\" offset=\"0\"/><p>0 1 2</p></triangles>") +
      Geometry("g2", "0 0 0 1 0 0 0 1 0", 3, "<triangles count=\"1\"><input semantic=\"VERTEX\" "
                                             "source=\"#g2-vertices\" offset=\"0\"/><p>0 1 2</p></triangles>"));
  ASSERT_TRUE(Import(Document(libraries,
                              "<node id=\"one\" name=\"One\"><instance_geometry url=\"#g1\"/></node>"
                              "<node id=\"two\"><instance_geometry url=\"#g1\"/><instance_geometry url=\"#g2\"/></node>"
                              "<node id=\"bone\" type=\"JOINT\"><translate>0 1 0</translate></node>"
                              "<node id=\"plain\"/>"
                              "<node id=\"group\"><node id=\"inner\"/></node>")));
  // The name attribute wins over the id for the node name, and the id is kept in the COLLADA_ID
  // property.
  ZnxNode* one = Node("One");
  ASSERT_NE(one, nullptr);
  EXPECT_NE(one->GetMesh(), nullptr);
  EXPECT_STREQ(one->FindProperty("COLLADA_ID").Get<ZnxString>().CStr(), "one");
  ZnxNode* two = Node("two");
  ASSERT_NE(two, nullptr);
  // A second instance_geometry in the same node becomes a child node named after that geometry.
  ASSERT_EQ(two->GetChildCount(), 1);
  EXPECT_STREQ(two->GetChild(0)->GetName(), "g2");
  EXPECT_NE(two->GetChild(0)->GetMesh(), nullptr);
  // Both nodes instancing g1 share its mesh.
  EXPECT_EQ(two->GetMesh(), one->GetMesh());
  ZnxNode* bone = Node("bone");
  ASSERT_NE(bone, nullptr);
  ASSERT_NE(bone->GetSkeleton(), nullptr);
  // A node of type JOINT gets a skeleton attribute of the limb-node kind.
  EXPECT_EQ(bone->GetSkeleton()->GetSkeletonType(), ZnxSkeleton::eLimbNode);
  // An empty node gets a null attribute. A node that only holds child nodes gets no attribute at
  // all.
  EXPECT_NE(Node("plain")->GetNull(), nullptr);
  EXPECT_EQ(Node("group")->GetNodeAttribute(), nullptr);
  EXPECT_NE(Node("inner")->GetNull(), nullptr);
}

TEST_F(ColladaReaderTest, NodeExtensionsAndUnknownChildren) {
  // One node carries ZNX, FCOLLADA, PEK and MAX3D techniques: the first three are read and MAX3D
  // only warns. A sibling, odd, has an unknown child element.
  ASSERT_TRUE(Import(Document("",
                              "<node id=\"looker\"><extra><technique profile=\"ZNX\"><target>#seen</target>"
                              "</technique><technique profile=\"FCOLLADA\"><visibility>0</visibility></technique>"
                              "<technique profile=\"PEK\"><QJ_Visibility><bool sid=\"visibility\">FALSE</bool>"
                              "</QJ_Visibility></technique><technique profile=\"MAX3D\"/></extra></node>"
                              "<node id=\"seen\"/><node id=\"odd\"><foo/></node>")));
  ZnxNode* looker = Node("looker");
  ASSERT_NE(looker, nullptr);
  // The ZNX target "#seen" resolves to a node read after the looker, and both visibility
  // extensions leave a visibility of 0.
  EXPECT_EQ(looker->GetTarget(), Node("seen"));
  EXPECT_EQ(looker->Visibility.Get<double>(), 0.0);
  EXPECT_TRUE(HasDetail("Warning: The unsupported technique element with profile \"MAX3D\" in node "
                        "element \"looker\""));
  // An unknown child produces two details, one with the trailing newline and one without, and the
  // node is still made.
  EXPECT_TRUE(HasDetail("ERROR: Structure foo unknown\n"));
  EXPECT_TRUE(HasDetail("ERROR: Structure foo unknown"));
  EXPECT_NE(Node("odd"), nullptr);
}

// The camera node "persp" and the node under it are left out with a warning. Other nodes are still
// imported.
TEST_F(ColladaReaderTest, DefaultCamerasAreNotImported) {
  ASSERT_TRUE(ImportFixture("default_camera.dae"));
  EXPECT_EQ(Node("persp"), nullptr);
  EXPECT_EQ(Node("under-persp"), nullptr);
  EXPECT_NE(Node("kept"), nullptr);
  EXPECT_TRUE(HasDetail("Warning: Camera persp will not be imported."));
}

TEST_F(ColladaReaderTest, LibraryNodesAreCopiedPerInstanceAndCyclesEnd) {
  ASSERT_TRUE(ImportFixture("instance_node.dae"));
  // Each instance_node makes its own copy of the library node, so "part" appears twice.
  EXPECT_EQ(NodesNamed("part"), 2);
  ZnxNode* pair = Node("pair");
  ZnxNode* shifted = Node("shifted");
  ASSERT_NE(pair, nullptr);
  ASSERT_NE(shifted, nullptr);
  ZnxNode* first = pair->GetChild(0);
  ZnxNode* second = shifted->GetChild(0);
  ASSERT_STREQ(first->GetName(), "part");
  ASSERT_STREQ(second->GetName(), "part");
  EXPECT_NE(first, second);
  // The two copies are separate nodes that share the same mesh.
  EXPECT_EQ(first->GetMesh(), second->GetMesh());
  // The copy under "shifted" inherits that node's transform, which puts it at x 2 and z 1.
  EXPECT_NEAR(second->EvaluateGlobalTransform().GetTranslation()[0], 2.0, 1e-12);
  EXPECT_NEAR(second->EvaluateGlobalTransform().GetTranslation()[2], 1.0, 1e-12);
  // The node that instances itself is read once; its own instance ends with a message.
  ZnxNode* looping = Node("looping");
  ASSERT_NE(looping, nullptr);
  // The self-instancing library node gets one level of copying. The inner instance is then
  // refused, so the copy has no children.
  ASSERT_EQ(looping->GetChildCount(), 1);
  EXPECT_EQ(looping->GetChild(0)->GetChildCount(), 0);
  EXPECT_TRUE(HasDetail("ERROR: The <instance_node> of \"loop\" lies inside a copy of that node: "
                        "it is not imported."));
}

TEST_F(ColladaReaderTest, LibraryLookUpKeepsToItsKind) {
  const std::string libraries = Geometries(Geometry(
      "g", "0 0 0 1 0 0 0 1 0", 3,
      "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#g-vertices\" offset=\"0\"/><p>0 1 2</p></triangles>"));
  // A URL naming a geometry ID, and one naming no ID, both fail the node lookup with the same
  // message and add no child.
  ASSERT_TRUE(Import(Document(libraries, "<node id=\"n\"><instance_node url=\"#g\"/><instance_node url=\"#none\"/></node>")));
  EXPECT_EQ(Node("n")->GetChildCount(), 0);
  EXPECT_TRUE(HasDetail("ERROR: No <node> element with ID \"g\" exists."));
  EXPECT_TRUE(HasDetail("ERROR: No <node> element with ID \"none\" exists."));
}

TEST_F(ColladaReaderTest, DeepNestingEndsWithoutCrash) {
  // Nodes nested 10^5 deep: the parse refuses the document.
  std::string nodes;
  constexpr int kDepth = 100000;
  nodes.reserve(size_t(kDepth) * 20);
  for (int i = 0; i < kDepth; ++i) nodes += "<node>";
  for (int i = 0; i < kDepth; ++i) nodes += "</node>";
  // The parser's own depth limit of 1024 elements refuses the 100,000-deep document before any
  // node is read.
  EXPECT_FALSE(Import(Document("", nodes)));
  EXPECT_EQ(mStatusText, "Unable to parse xml/dae file");
  EXPECT_TRUE(HasDetail("ERROR: The document is nested deeper than 1024 elements."));

  // A chain of library nodes, each instancing the next: shallow XML, deep nodes.
  TearDown();
  SetUp();
  std::string library = "<library_nodes>";
  constexpr int kChain = 600;
  for (int i = 0; i < kChain; ++i) {
    library += "<node id=\"n" + std::to_string(i) + "\">" +
               (i + 1 < kChain ? "<instance_node url=\"#n" + std::to_string(i + 1) + "\"/>" : "") + "</node>";
  }
  library += "</library_nodes>";
  // The chain has 600 library nodes. Reading stops at kMaxNodeDepth levels, and the nodes below
  // that level are skipped with a detail.
  ASSERT_TRUE(Import(Document(library, "<node id=\"start\"><instance_node url=\"#n0\"/></node>")));
  // Nodes nest one per level down the chain, so the node count equals the depth limit.
  EXPECT_EQ(int64_t(Nodes().size()), ZnxColladaReader::kMaxNodeDepth);
  EXPECT_TRUE(HasDetailContaining("levels: it and the nodes below it are not imported."));
}

TEST_F(ColladaReaderTest, InstancesCannotMultiplyWithoutBound) {
  // Twenty levels of two instances each would make a million nodes.
  std::string library = "<library_nodes>";
  constexpr int kLevels = 20;
  for (int i = 0; i < kLevels; ++i) {
    const std::string next = "<instance_node url=\"#l" + std::to_string(i + 1) + "\"/>";
    // Each level instances the next twice, so 20 levels would make about 2^20 copies without the
    // node budget.
    library += "<node id=\"l" + std::to_string(i) + "\">" + (i + 1 < kLevels ? next + next : "") + "</node>";
  }
  library += "</library_nodes>";
  ASSERT_TRUE(Import(Document(library, "<node id=\"start\"><instance_node url=\"#l0\"/></node>")));
  const size_t made = Nodes().size();
  // The count lands just at or above kNodeBudgetBase, which shows the cap stopped the growth, not
  // the shape of the document.
  EXPECT_GT(made, size_t(ZnxColladaReader::kNodeBudgetBase) - 10);
  // The budget grows by a share per element of the document, which has under 200.
  EXPECT_LT(made, size_t(ZnxColladaReader::kNodeBudgetBase + ZnxColladaReader::kNodesPerElement * 200));
  EXPECT_TRUE(HasDetailContaining("nodes; the nodes after them are not imported."));
}

TEST_F(ColladaReaderTest, DocumentTypesAndParseLimitsRefuse) {
  const std::string path = Write("doctype.dae",
                                 "<?xml version=\"1.0\"?>\n<!DOCTYPE COLLADA [<!ENTITY e \"x\">]>\n"
                                 "<COLLADA version=\"1.4.1\"><asset><title>&e;</title></asset></COLLADA>");
  // A DOCTYPE with an entity is refused outright, so the entity is never expanded into the title.
  EXPECT_FALSE(ImportFile(path));
  EXPECT_TRUE(HasDetail("ERROR: The document has a document type declaration (DOCTYPE), which is "
                        "not read."));

  ZnxFile file;
  ASSERT_TRUE(file.Open((std::string(VISTREL_TESTDATA_DIR) + "/primitive_kinds.dae").c_str(), ZnxFile::kRead, true));
  ZnxColladaParseLimits limits;
  // With a limit of 1000 bytes, the reason reports the limit in whole MiB, which rounds down to 0.
  limits.mMaxFileBytes = 1000;
  ZnxColladaParseResult result = ZnxColladaParseFile(file, "primitive_kinds.dae", limits);
  EXPECT_EQ(result.mDocument, nullptr);
  EXPECT_STREQ(result.mReason.CStr(), "The file is larger than 0 MiB.");
  limits = ZnxColladaParseLimits();
  // The same open file is parsed again under a limit of 10 elements, and the element count stops
  // it.
  limits.mMaxElements = 10;
  result = ZnxColladaParseFile(file, "primitive_kinds.dae", limits);
  EXPECT_EQ(result.mDocument, nullptr);
  EXPECT_STREQ(result.mReason.CStr(), "The document holds more than 10 elements.");
  // With the default limits the parse succeeds and reports more than 10 elements.
  result = ZnxColladaParseFile(file, "primitive_kinds.dae");
  ASSERT_NE(result.mDocument, nullptr);
  EXPECT_GT(result.mElementCount, 10);
  // No reader owns this tree, so the test must free it.
  xmlFreeDoc(result.mDocument);
}

// The position array is built as one text node larger than 10 MiB.
TEST_F(ColladaReaderTest, TextNodesBeyondTenMegabytesAreRead) {
  // libxml2's default limit refuses text nodes over 10 MB; a large model's arrays pass it.
  constexpr int kPoints = 1000000;
  std::string positions;
  positions.reserve(size_t(kPoints) * 12);
  // Each pass appends two numbers. After the trailing space is trimmed, the " 0.5" below brings
  // the total to 2,000,001 numbers.
  for (int i = 0; i < kPoints; ++i) positions += "0.125 0.25 ";
  positions.resize(positions.size() - 1);
  ASSERT_GT(positions.size(), size_t(10) << 20);
  // Points of three numbers: 2,000,001 numbers make 666,667 points.
  const std::string text = Document(
      Geometries(Geometry("big", positions + " 0.5", (kPoints * 2 + 1) / 3,
                          "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#big-vertices\" "
                          "offset=\"0\"/><p>0 1 2</p></triangles>")),
      "<node id=\"n\"><instance_geometry url=\"#big\"/></node>");
  ASSERT_TRUE(Import(text));
  ZnxMesh* mesh = Node("n")->GetMesh();
  ASSERT_NE(mesh, nullptr);
  // 2,000,001 numbers divided into points of three give 666,667 points.
  EXPECT_EQ(mesh->GetControlPointsCount(), (kPoints * 2 + 1) / 3);
  // Point 1 starts at number index 3 in the repeating sequence 0.125, 0.25, 0.125, 0.25, so its x
  // is 0.25.
  EXPECT_EQ(mesh->GetControlPointAt(1)[0], 0.25);
}

}  // namespace
