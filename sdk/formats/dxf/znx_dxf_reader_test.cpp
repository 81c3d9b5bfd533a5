// The DXF reader plug-in: opening, options, the section scan, the LAYER table and blocks.

#include <gtest/gtest.h>

#include "sdk/foundation/znx_status.h"
#include "sdk/formats/dxf/znx_dxf_reader.h"
#include "sdk/formats/dxf/znx_dxf_test_fixture.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/utils/znx_export_test_scene.h"

namespace {

TEST_F(DxfReaderTest, RegisteredForDxfFilesWithItsOptions) {
  int32_t id = -1;
  ASSERT_TRUE(mManager->GetIOPluginRegistry()->FindReaderForFileName("plan.DXF", &id));
  EXPECT_STREQ(mManager->GetIOPluginRegistry()->GetReaderDescription(id), "Plotwyn DXF (*.dxf)");
  ZnxIOSettings* settings = ZnxIOSettings::Create(mManager, "IOSRoot");
  EXPECT_TRUE(settings->GetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", false));
  EXPECT_TRUE(settings->GetBoolProp("Import|AdvOptGrp|Dxf|ReferenceNode", false));
  EXPECT_EQ(settings->GetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", -1), 0);
}

TEST_F(DxfReaderTest, OpenAndReadFailures) {
  ZnxStatus status;
  ZnxDxfReader reader(mManager, 0, &status);
  EXPECT_FALSE(reader.FileOpen(mFolder.Sub("missing.dxf").c_str()));
  EXPECT_STREQ(status.GetErrorString(), "File not opened");
  EXPECT_FALSE(reader.FileOpen(mFolder.Path()));
  EXPECT_FALSE(reader.Read(mScene));
  EXPECT_STREQ(status.GetErrorString(), "File not opened");
  EXPECT_FALSE(reader.Read(nullptr));
  EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
  ASSERT_TRUE(reader.FileOpen(Write("a.dxf", Text().Eof().Text()).c_str()));
  EXPECT_TRUE(reader.IsFileOpen());
  EXPECT_FALSE(reader.Read(ZnxDocument::Create(mManager, "not a scene")));
  EXPECT_STREQ(status.GetErrorString(), "Document not supported");
  EXPECT_TRUE(reader.FileClose());
  EXPECT_FALSE(reader.IsFileOpen());
}

TEST_F(DxfReaderTest, AHeaderOnlyFileGivesTheReferenceNodeAlone) {
  ASSERT_TRUE(Import(Text().Section("HEADER").Pair(9, "$ACADVER").Pair(1, "AC1009").EndSection().Eof().Text()));
  ASSERT_EQ(ChildNames(Root()), std::vector<std::string>{"Znx_Root"});
  EXPECT_EQ(Reference()->LclRotation.Get<ZnxVector3>(), ZnxVector3(90, 0, 0));
  EXPECT_EQ(Reference()->GetChildCount(), 0);
  Reset();
  ASSERT_TRUE(Import(Text().Eof().Text(), {.reference = false}));
  EXPECT_EQ(Root()->GetChildCount(), 0);
}

// A drawing stands with Z up. A wall 5 high on the drawing's Z: with the reference node the
// world holds the drawing's own coordinates and the scene says it is Z up, so a Y-up reader
// (the viewer converts every scene to Y up) finds the wall 5 high on its Y; without the node the
// points are Y up already. Either way the corners keep the file's order.
TEST_F(DxfReaderTest, ADrawingStandsUprightInAYUpScene) {
  const std::string wall = Drawing(Text().Face("wall", 1, {{1, 2, 0}, {3, 2, 0}, {1, 2, 5}}));
  const auto expectCorners = [&](const std::vector<double>& expected) {
    const std::vector<double> corners = export_test::WorldTriangles(mScene);
    ASSERT_EQ(corners.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(corners[i], expected[i], 1e-9) << i;
  };
  // Z up to Y up by hand: (x, y, z) is (x, z, -y).
  const std::vector<double> upright{1, 0, -2, 3, 0, -2, 1, 5, -2};
  const ZnxAxisSystem zUp(ZnxAxisSystem::eZAxis, -ZnxAxisSystem::eParityOdd, ZnxAxisSystem::eRightHanded);
  ASSERT_TRUE(Import(wall));
  EXPECT_TRUE(mScene->GetGlobalSettings()->GetAxisSystem() == zUp);
  expectCorners({1, 2, 0, 3, 2, 0, 1, 2, 5});
  ZnxAxisSystem().ConvertScene(mScene);
  expectCorners(upright);

  Reset();
  ASSERT_TRUE(Import(wall, {.reference = false}));
  EXPECT_TRUE(mScene->GetGlobalSettings()->GetAxisSystem() == ZnxAxisSystem());
  expectCorners(upright);
}

TEST_F(DxfReaderTest, WhereTheFileEnds) {
  const Text face = Text().Face("0", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // Behind the ENTITIES section nothing is read, so a last line without its line end is no
  // matter there; CR LF files read alike.
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    const std::string text =
        Text().LineEnd(end).Section("ENTITIES").Face("0", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).EndSection().Text() +
        "  0" + end + "EOF";
    Reset();
    EXPECT_TRUE(Import(text)) << mStatus;
    EXPECT_NE(Mesh("0"), nullptr);
  }
  // Before it, the file must end with a line end, and a file that stops inside the ENTITIES
  // section fails.
  Reset();
  EXPECT_FALSE(Import("  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF"));
  EXPECT_EQ(mStatusCode, ZnxStatus::InvalidFile);
  EXPECT_EQ(mStatus, "Unexpected end of the DXF file");
  Reset();
  EXPECT_FALSE(Import(Text().Section("ENTITIES").Raw(face.Text()).Text()));
  EXPECT_EQ(mStatus, "Unexpected end of the DXF file");
  // "EOF" ends the read wherever it stands, whatever its group code.
  Reset();
  EXPECT_TRUE(Import(Text().Section("HEADER").Pair(1, "EOF").Text()));
}

TEST_F(DxfReaderTest, LayerTableColoursAndNamesCutAtTheFirstBlank) {
  // Entity colour 0 takes its layer's colour; layer names are matched without regard to
  // case, and "Layer 1" is read as "Layer".
  const Text layers = Text().Layers({{"Layer 1", 3}, {"walls", 5}});
  const Text entities = Text()
                            .Face("Layer", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                            .Face("WALLS", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_TRUE(Import(Drawing(entities, layers), {.derivation = 1}));
  const std::vector<std::string> names = ChildNames(Reference());
  ASSERT_EQ(names, (std::vector<std::string>{"3DFACE", "3DFACE1"}));
  const ZnxVector3 green(0, 1, 0), blue(0, 0, 1);
  auto diffuse = [&](const char* node) {
    auto* lambert = static_cast<ZnxSurfaceLambert*>(Node(node)->GetMaterial(0));
    return lambert ? lambert->DiffuseColor.Get<ZnxVector3>() : ZnxVector3(-1, -1, -1);
  };
  EXPECT_EQ(diffuse("3DFACE"), green);
  EXPECT_EQ(diffuse("3DFACE1"), blue);
}

TEST_F(DxfReaderTest, UnknownSectionsTablesAndEntitiesAreSkipped) {
  const Text before = Text()
                          .Section("HEADER").Pair(9, "$EXTMIN").Pair(10, 0.0).EndSection()
                          .Section("CLASSES").Pair(0, "CLASS").Pair(1, "X").EndSection()
                          .Section("TABLES")
                          .Pair(0, "TABLE").Pair(2, "LTYPE").Pair(0, "LTYPE").Pair(2, "DASHED").Pair(0, "ENDTAB")
                          .Pair(0, "TABLE").Pair(2, "LAYER").Pair(0, "VPORT").Pair(2, "ignored")
                          .Pair(0, "LAYER").Pair(2, "red").Pair(62, 1).Pair(0, "ENDTAB")
                          .EndSection();
  const Text entities = Text()
                            .Pair(0, "LINE").Pair(8, "red").Pair(10, 0.0).Pair(11, 5.0)
                            .Pair(0, "CIRCLE").Pair(8, "red").Pair(40, 2.0)
                            .Face("red", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  std::string text = Drawing(entities, before);
  text += Text().Section("OBJECTS").Pair(0, "DICTIONARY").EndSection().Text();
  ASSERT_TRUE(Import(text)) << mStatus;
  EXPECT_EQ(ChildNames(Reference()), std::vector<std::string>{"red"});
  auto* lambert = static_cast<ZnxSurfaceLambert*>(Node("red")->GetMaterial(0));
  ASSERT_NE(lambert, nullptr);
  EXPECT_EQ(lambert->DiffuseColor.Get<ZnxVector3>(), ZnxVector3(1, 0, 0));
}

TEST_F(DxfReaderTest, AnUnknownObjectDerivationFails) {
  ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
  ASSERT_TRUE(importer->Initialize(Write("a.dxf", Drawing(Text())).c_str()));
  // The option holds three values; a caller that bypasses it reaches the reader directly.
  ZnxStatus status;
  ZnxDxfReader reader(mManager, 0, &status);
  ZnxIOSettings* settings = importer->GetIOSettings();
  settings->GetOption("Import|AdvOptGrp|Dxf|ObjectDerivation").Set<int32_t>(3);
  reader.SetIOSettings(settings);
  ASSERT_TRUE(reader.FileOpen(mFolder.Sub("a.dxf").c_str()));
  EXPECT_FALSE(reader.Read(mScene));
  EXPECT_STREQ(status.GetErrorString(), "Unsupported DXF object derivation 3");
  importer->Destroy();
}

TEST_F(DxfReaderTest, ABlocksSectionBehindTheEntitiesIsStillFound) {
  const std::string text = Text()
                               .Section("ENTITIES").Insert("PART", {5, 0, 0}).EndSection()
                               .Section("BLOCKS").Block("PART")
                               .Face("0", 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                               .EndBlock().EndSection()
                               .Eof().Text();
  for (int derivation : {0, 1, 2}) {
    SCOPED_TRACE(derivation);
    Reset();
    ASSERT_TRUE(Import(text, {.derivation = derivation})) << mStatus;
    ZnxNode* part = Node("PART");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetParent(), Reference());
    ASSERT_NE(part->GetMesh(), nullptr);
    EXPECT_EQ(part->GetMesh()->GetPolygonCount(), 1);
    EXPECT_EQ(part->LclTranslation.Get<ZnxVector3>(), ZnxVector3(5, 0, 0));
  }
}

TEST_F(DxfReaderTest, BlocksThatInsertThemselvesFailTheRead) {
  const Text face = Text().Face("0", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  const struct {
    const char* name;
    std::string blocks;
    const char* message;
  } cases[] = {
      {"directly", Text().Block("A").Raw(face.Text()).Insert("A", {1, 0, 0}).EndBlock().Text(),
       "DXF block \"A\" inserts itself"},
      {"through another",
       Text().Block("A").Insert("B", {0, 0, 0}).EndBlock().Block("B").Raw(face.Text()).Insert("A", {0, 0, 0}).EndBlock().Text(),
       "DXF block \"A\" inserts itself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    const std::string text = Text().Section("BLOCKS").Raw(c.blocks).EndSection()
                                 .Section("ENTITIES").Insert("A", {0, 0, 0}).EndSection().Eof().Text();
    EXPECT_FALSE(Import(text));
    EXPECT_EQ(mStatusCode, ZnxStatus::InvalidFile);
    EXPECT_EQ(mStatus, c.message);
  }
}

TEST_F(DxfReaderTest, DeepInsertNestingFailsTheRead) {
  // Blocks B0 .. B99, each inserting the next: deeper than any drawing needs.
  Text blocks = Text().Section("BLOCKS");
  for (int i = 0; i < 100; ++i) {
    blocks.Block("B" + std::to_string(i)).Insert("B" + std::to_string(i + 1), {1, 0, 0}).EndBlock();
  }
  blocks.Block("B100").Face("0", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).EndBlock().EndSection();
  EXPECT_FALSE(Import(blocks.Section("ENTITIES").Insert("B0", {0, 0, 0}).EndSection().Eof().Text()));
  EXPECT_EQ(mStatus, "DXF block inserts are nested too deeply at block \"B64\"");
}

TEST_F(DxfReaderTest, InsertsThatMultiplyStopAtTheLimits) {
  // Each block inserts the next twice: 2^40 nodes if nothing stopped it.
  Text blocks = Text().Section("BLOCKS");
  for (int i = 0; i < 40; ++i) {
    const std::string next = "B" + std::to_string(i + 1);
    blocks.Block("B" + std::to_string(i)).Insert(next, {1, 0, 0}).Insert(next, {0, 1, 0}).EndBlock();
  }
  blocks.Block("B40").Face("0", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).EndBlock().EndSection();
  const std::string path = Write("many.dxf", blocks.Section("ENTITIES").Insert("B0", {0, 0, 0}).EndSection().Eof().Text());
  // A node limit, then a limit on the bytes read again (the file's size 16 times over and
  // 64 KiB), each lowered from their defaults to keep the test short.
  const struct {
    int32_t nodes;
    int64_t bytes;
    int32_t most;
  } cases[] = {{500, int64_t(1) << 40, 500}, {1000000, 65536, 5000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nodes);
    Reset();
    ZnxStatus status;
    ZnxDxfReader reader(mManager, 0, &status);
    reader.SetInsertLimits(c.nodes, c.bytes);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    ASSERT_TRUE(reader.Read(mScene));
    const int32_t made = Reference()->GetChildCount(true);
    EXPECT_GT(made, 20);
    EXPECT_LE(made, c.most);
    EXPECT_EQ(Details(), std::vector<std::string>{
                             "The DXF file inserts more blocks than can be read; further inserts were left out"});
  }
}

TEST_F(DxfReaderTest, AMissingBlockAddsNothingAndReadingGoesOn) {
  const std::string text = Text()
                               .Section("ENTITIES")
                               .Insert("NOWHERE", {1, 2, 3})
                               .Face("0", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
                               .EndSection().Eof().Text();
  ASSERT_TRUE(Import(text)) << mStatus;
  EXPECT_EQ(ChildNames(Reference()), std::vector<std::string>{"0"});
  EXPECT_EQ(Details(), std::vector<std::string>{"DXF block \"NOWHERE\" was not found"});
}

}  // namespace
