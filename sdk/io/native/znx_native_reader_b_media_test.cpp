/*
 * Checks how the reader turns 7.x video, layered texture, binding table, selection, constraint,
 * cache, container and vertex-cache deformer records into scene objects. The fixture writes each
 * case as a fresh native file of records followed by a Connections block, imports it into a new
 * scene and finds members by name, so each iteration of a case loop reads its own file. Options
 * are set on mSettings before a Read call, and the importer's status is checked after it. The
 * fallback tests touch files inside, or one level above, the test folder to steer the
 * relative-name lookup.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_native_test_files.h"
#include "sdk/io/native/znx_native_test_records.h"
#include "sdk/io/znx_builtin_plugin_options.h"
#include "sdk/io/znx_importer.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_io_settings_defaults.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_container.h"
#include "sdk/scene/znx_container_template.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_selection_node.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_layered_texture.h"

namespace {

// Each test gets its own manager, importer and IO settings; TearDown destroys the manager that
// SetUp created.
class NativeRead7MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mImporter = ZnxImporter::Create(mManager, "importer");
    mSettings = ZnxIOSettings::Create(mManager, "IOSRoot");
    // Defaults are filled first and the native reader's options added on top, so the native
    // options exist before the settings are handed to the importer.
    ZnxFillIOSettingsDefaults(mSettings, true);
    FillNativeFormatReaderIOSettings(mSettings, nullptr);
    mImporter->SetIOSettings(mSettings);
  }
  void TearDown() override { mManager->Destroy(); }

  // Reads a scene file of the records the body writes, with the links given as (child, parent).
  void Read(const std::vector<const char*>& types, const NativeTestBody& objects,
            const std::vector<std::pair<int64_t, int64_t>>& links = {}) {
    // mFiles counts up, giving scene0.znx, scene1.znx and so on, so no two Read calls in one test
    // share a file; the container test uses mFiles - 1 to find the media folder of the last file
    // read.
    const std::string path = mFolder.Sub("scene" + std::to_string(mFiles++) + ".znx");
    ZnxNativeTestFile form;
    // The callback writes the typed records first and then one "C" field per link, holding "OO",
    // the child id and the parent id; with no links the Connections block is written empty.
    EXPECT_TRUE(WriteNativeTestFile(path, form, [&](ZnxFieldStream& w) {
      NativeTestRecords(w, types, objects);
      w.BeginField("Connections");
      w.BeginBlock();
      for (const auto& link : links) {
        w.BeginField("C");
        w.WriteString("OO");
        w.WriteInt64(link.first);
        w.WriteInt64(link.second);
        w.EndField();
      }
      w.EndBlock();
      w.EndField();
    }));
    // Every Read imports into a new scene, and Member searches only this latest one.
    mScene = ZnxScene::Create(mManager, "scene");
    EXPECT_TRUE(mImporter->Initialize(path.c_str(), -1, mImporter->GetIOSettings()));
    // The import's return value is not checked; each test judges the result by the members it
    // finds and by the importer's status.
    mImporter->Import(mScene);
  }
  template <typename T>
  T* Member(const char* name) const {
    // Linear scan that returns the first member with that exact name, cast to T; a missing name or
    // a member of another class both give nullptr.
    for (int32_t i = 0; i < mScene->GetMemberCount(); ++i) {
      if (std::string(mScene->GetMember(i)->GetName()) == name) return ZnxObjectCast<T>(mScene->GetMember(i));
    }
    return nullptr;
  }
  // Writes a few bytes, so the file exists for the fallback lookups.
  void Touch(const std::string& path) { std::ofstream(path) << "data"; }

  ZnxTestFolder mFolder;
  ZnxManager* mManager = nullptr;
  ZnxImporter* mImporter = nullptr;
  ZnxIOSettings* mSettings = nullptr;
  ZnxScene* mScene = nullptr;
  int mFiles = 0;
};

// Writes one Properties70 entry whose single value is the given text.
void Media7Text(ZnxFieldStream& w, const char* name, const char* type, const char* value) {
  BeginP(w, name, type, "", "");
  w.WriteString(value);
  w.EndField();
}

// Wraps the entries in the Properties70 block that the 7.x property reader expects inside a
// record.
void Media7Properties(ZnxFieldStream& w, const std::function<void(ZnxFieldStream&)>& entries) {
  w.BeginField("Properties70");
  w.BeginBlock();
  entries(w);
  w.EndBlock();
  w.EndField();
}

}  // namespace

// A video whose absolute file is gone is found beside the scene by its relative name, only
// when extraction is on and only inside the scene's folder.
TEST_F(NativeRead7MediaTest, VideoFallsBackToItsRelativeNameInsideTheSceneFolder) {
  // One file sits beside the scene and one sits a folder above it; only the first may ever be
  // picked up.
  Touch(mFolder.Sub("clip.avi"));
  Touch(mFolder.Sub("../znx_media_outside.avi"));
  // Traced: "clip.avi" with extraction on exists beside the scene, so the file name becomes
  // mFolder/clip.avi; with extraction off it stays "/gone/clip.avi"; "../znx_media_outside.avi"
  // exists but lies outside the folder, and "missing.avi" does not exist, so both keep the Path
  // value.
  const struct {
    const char* relative;
    bool extract;
    bool beside;
  } cases[] = {
      {"clip.avi", true, true},
      {"clip.avi", false, false},
      {"../znx_media_outside.avi", true, false},
      {"missing.avi", true, false},
  };
  for (const auto& c : cases) {
    // The option is set again on every iteration because the cases differ only in it and in the
    // relative name.
    mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|ExtractEmbeddedData", c.extract);
    Read({"Video"}, [&](ZnxFieldStream& w) {
      NativeTestRecord(w, "Video", 30, "Clip", "Clip", [&](ZnxFieldStream& s) {
        s.WriteIntField("UseMipMap", 1);
        Media7Properties(s, [](ZnxFieldStream& p) { Media7Text(p, "Path", "WqString", "/gone/clip.avi"); });
        // RelativeFilename is a plain field after the property block, which is where ReadVideo
        // reads it.
        s.WriteStringField("RelativeFilename", c.relative);
      });
    });
    auto* video = Member<ZnxVideo>("Clip");
    ASSERT_NE(video, nullptr) << c.relative;
    EXPECT_EQ(video->GetFileName(), c.beside ? ZnxString(mFolder.Sub(c.relative).c_str()) : ZnxString("/gone/clip.avi"))
        << c.relative << " extract " << c.extract;
    EXPECT_STREQ(video->GetRelativeFileName(), c.relative);
    // UseMipMap was written as 1, and any non-zero value reads as true.
    EXPECT_TRUE(video->GetUseMipMap());
    // In the 7.x layout ReadVideo marks the original format and copies the Path value as the
    // original name before the file is placed, so both hold even when the file name moves beside
    // the scene.
    EXPECT_TRUE(video->GetOriginalFormat());
    EXPECT_STREQ(video->GetOriginalFilename(), "/gone/clip.avi");
  }
  // The file above the test folder is removed by hand.
  std::remove(mFolder.Sub("../znx_media_outside.avi").c_str());
}

// Embedded content is written into the media folder and the video points at the written file.
TEST_F(NativeRead7MediaTest, VideoContentIsExtractedIntoTheMediaFolder) {
  Read({"Video"}, [](ZnxFieldStream& w) {
    NativeTestRecord(w, "Video", 30, "Clip", "Clip", [](ZnxFieldStream& s) {
      Media7Properties(s, [](ZnxFieldStream& p) { Media7Text(p, "Path", "WqString", "/gone/picture.png"); });
      s.WriteStringField("RelativeFilename", "picture.png");
      // The seven raw bytes are the content that the reader writes into the media folder.
      s.WriteRawField("Content", "PNGDATA", 7);
    });
  });
  auto* video = Member<ZnxVideo>("Clip");
  ASSERT_NE(video, nullptr);
  const std::string name = video->GetFileName().CStr();
  // The file name no longer matches the Path property once the content has been written.
  EXPECT_NE(name, "/gone/picture.png");
  std::ifstream in(name);
  std::string bytes;
  in >> bytes;
  EXPECT_EQ(bytes, "PNGDATA") << name;
}

// Blend modes and alphas from the file stay on the layers when the textures are connected.
TEST_F(NativeRead7MediaTest, LayeredTextureKeepsItsModesAndAlphasThroughTheConnections) {
  // Traced with modes {3, 40, -1}: 40 is above the last known mode, 30, and -1 is below 0, so both
  // become 5. Alphas {0.5, 2.0, -1.0, 0.1} outnumber the three layers, which sets the message; 2.0
  // clamps to 1.0, -1.0 to 0.0 and 0.1 is dropped. With no modes the reader has zero layers, so
  // even one alpha is too many and the message is set.
  const struct {
    bool blendModes;
    std::vector<double> alphas;
    std::vector<std::pair<int32_t, double>> layers;
    bool message;
  } cases[] = {
      {true, {}, {{3, 1.0}, {5, 1.0}, {5, 1.0}}, false},
      {true, {0.5, 2.0, -1.0, 0.1}, {{3, 0.5}, {5, 1.0}, {5, 0.0}}, true},
      {true, {0.25}, {{3, 0.25}, {5, 1.0}, {5, 1.0}}, false},
      // Without modes the layers come from the connected textures alone.
      {false, {0.5}, {{5, 1.0}, {5, 1.0}, {5, 1.0}}, true},
  };
  for (const auto& c : cases) {
    Read({"Texture", "LayeredTexture"},
         [&](ZnxFieldStream& w) {
           NativeTestRecord(w, "LayeredTexture", 40, "Stack", "", [&](ZnxFieldStream& s) {
             // The version is read and then ignored by the layered texture reader.
             s.WriteIntField("Version", 101);
             if (c.blendModes) {
               s.BeginField("BlendModes");
               for (const int32_t mode : {3, 40, -1}) s.WriteInt(mode);
               s.EndField();
             }
             if (!c.alphas.empty()) {
               s.BeginField("Alphas");
               for (const double alpha : c.alphas) s.WriteDouble(alpha);
               s.EndField();
             }
           });
           // The three textures link to the layered texture with id 40, and these connections are
           // what give it three inputs even when no BlendModes field is written.
           for (int64_t id : {41, 42, 43}) {
             NativeTestRecord(w, "Texture", id, ("T" + std::to_string(id)).c_str(), "", [](ZnxFieldStream&) {});
           }
         },
         {{41, 40}, {42, 40}, {43, 40}});
    auto* layered = Member<ZnxLayeredTexture>("Stack");
    ASSERT_NE(layered, nullptr);
    ASSERT_EQ(layered->GetInputCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
      // Both values start at -1 so that a getter which writes nothing leaves a value that no case
      // expects.
      int32_t mode = -1;
      double alpha = -1;
      layered->GetTextureBlendMode(i, mode);
      layered->GetTextureAlpha(i, alpha);
      EXPECT_EQ(mode, c.layers[static_cast<size_t>(i)].first) << i;
      EXPECT_EQ(alpha, c.layers[static_cast<size_t>(i)].second) << i;
    }
    const ZnxStatus& status = mImporter->GetStatus();
    // The message must appear exactly when a case sets it; any other status, or another text,
    // compares as false.
    EXPECT_EQ(status.GetCode() == ZnxStatus::InvalidParameter && std::string(status.GetErrorString()) ==
                                                                     "Invalid parameter while reading layered texture Alphas",
              c.message)
        << status.GetErrorString();
  }
}

TEST_F(NativeRead7MediaTest, BindingTableEntriesReadInFileOrder) {
  // Each Entry field holds four strings in this order: source, source type, destination and
  // destination type.
  Read({"BindingTable"}, [](ZnxFieldStream& w) {
    NativeTestRecord(w, "BindingTable", 50, "Table", "", [](ZnxFieldStream& s) {
      s.WriteIntField("Version", 100);
      for (const char* which : {"a", "b"}) {
        s.BeginField("Entry");
        s.WriteString((std::string("src.") + which).c_str());
        s.WriteString("ZnxPropertyEntry");
        s.WriteString((std::string("dst.") + which).c_str());
        s.WriteString("ZnxSemanticEntry");
        s.EndField();
      }
    });
  });
  auto* table = Member<ZnxBindingTable>("Table");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetEntryCount(), 2u);
  for (uint64_t i = 0; i < 2; ++i) {
    const std::string which = i == 0 ? "a" : "b";
    const ZnxBindingTableEntry& entry = table->GetEntry(i);
    EXPECT_EQ(entry.GetSource(), "src." + which);
    EXPECT_EQ(entry.GetDestination(), "dst." + which);
    // GetEntryType(true) gives the source's type and GetEntryType(false) the destination's.
    EXPECT_STREQ(entry.GetEntryType(true), "ZnxPropertyEntry");
    EXPECT_STREQ(entry.GetEntryType(false), "ZnxSemanticEntry");
  }
}

// Index lists come as plain values or as one array; both append in file order.
TEST_F(NativeRead7MediaTest, SelectionNodeFlagAndIndexLists) {
  Read({"SelectionNode"}, [](ZnxFieldStream& w) {
    NativeTestRecord(w, "SelectionNode", 60, "Pick", "", [](ZnxFieldStream& s) {
      s.WriteIntField("SelectionNode", 100);
      s.WriteStringField("Node", "Model::Box");
      s.WriteIntField("IsTheNodeInSet", 1);
      // The vertex indices go through NativeTestInts, while the polygon indices are written below
      // as plain values in the field.
      NativeTestInts(s, "VertexIndexArray", {4, 2, 9});
      s.BeginField("PolygonIndexArray");
      s.WriteInt(1);
      s.WriteInt(0);
      s.EndField();
    });
  });
  auto* node = Member<ZnxSelectionNode>("Pick");
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->mIsTheNodeInSet);
  ASSERT_EQ(node->mVertexIndexArray.GetCount(), 3);
  EXPECT_EQ(node->mVertexIndexArray[0], 4);
  EXPECT_EQ(node->mVertexIndexArray[2], 9);
  // No edge field is written, so the edge list stays empty.
  EXPECT_EQ(node->mEdgeIndexArray.GetCount(), 0);
  ASSERT_EQ(node->mPolygonIndexArray.GetCount(), 2);
  EXPECT_EQ(node->mPolygonIndexArray[0], 1);
}

// Only version 101 parent constraints take their first source's offsets from "Offset".
TEST_F(NativeRead7MediaTest, ParentConstraintLegacyOffsets) {
  // Traced: version 101 with Offset takes 1, 2, 3 as rotation and 4, 5, 6 as translation in place
  // of the 7s and 8s from the properties; version 101 without Offset ends up with zeros; version
  // 102 ignores Offset and keeps 7 and 8.
  const struct {
    int32_t version;
    bool offset;
    double rotation[3];
    double translation[3];
  } cases[] = {
      {101, true, {1, 2, 3}, {4, 5, 6}},
      {101, false, {0, 0, 0}, {0, 0, 0}},
      {102, true, {7, 7, 7}, {8, 8, 8}},
  };
  for (const auto& c : cases) {
    Read({"Constraint"}, [&](ZnxFieldStream& w) {
      // The sub-type "Parent-Child" is what makes the constraint kind eParent.
      NativeTestRecord(w, "Constraint", 70, "Hold", "Parent-Child", [&](ZnxFieldStream& s) {
        s.WriteIntField("Version", c.version);
        Media7Properties(s, [](ZnxFieldStream& p) {
          BeginP(p, "Hand.Offset R", "Vector3D", "Vector", "U");
          for (double v : {7.0, 7.0, 7.0}) p.WriteDouble(v);
          p.EndField();
          BeginP(p, "Hand.Offset T", "Vector3D", "Vector", "U");
          for (double v : {8.0, 8.0, 8.0}) p.WriteDouble(v);
          p.EndField();
        });
        if (c.offset) {
          s.BeginField("Offset");
          for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}) s.WriteDouble(v);
          s.EndField();
        }
      });
    });
    auto* constraint = Member<ZnxConstraint>("Hold");
    ASSERT_NE(constraint, nullptr);
    EXPECT_EQ(constraint->GetConstraintKind(), ZnxConstraint::eParent);
    const ZnxVector4 r = constraint->FindProperty("Hand.Offset R").GetDouble4();
    const ZnxVector4 t = constraint->FindProperty("Hand.Offset T").GetDouble4();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(r[i], c.rotation[i]) << c.version << " " << c.offset;
      EXPECT_EQ(t[i], c.translation[i]) << c.version << " " << c.offset;
    }
  }
}

TEST_F(NativeRead7MediaTest, ConstraintsSwitchedOffLeaveNothing) {
  // With the constraint option off, the record must leave neither a named member nor any
  // constraint among the scene's sources.
  mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|Constraint", false);
  Read({"Constraint"}, [](ZnxFieldStream& w) {
    NativeTestRecord(w, "Constraint", 70, "Hold", "Parent-Child", [](ZnxFieldStream& s) { s.WriteIntField("Version", 101); });
  });
  EXPECT_EQ(Member<ZnxObject>("Hold"), nullptr);
  EXPECT_EQ(mScene->GetSourceObjectCount<ZnxConstraint>(), 0);
}

// A cache whose absolute file is gone is pointed beside the scene, never outside it.
TEST_F(NativeRead7MediaTest, CacheFallsBackBesideTheScene) {
  // Only the first case names a file that exists inside the scene folder; "../points.pc2" leaves
  // the folder and "other.pc2" does not exist, so both keep the absolute name.
  Touch(mFolder.Sub("points.pc2"));
  const struct {
    const char* relative;
    bool beside;
  } cases[] = {{"points.pc2", true}, {"../points.pc2", false}, {"other.pc2", false}};
  for (const auto& c : cases) {
    Read({"Cache"}, [&](ZnxFieldStream& w) {
      NativeTestRecord(w, "Cache", 80, "Points", "", [&](ZnxFieldStream& s) {
        Media7Properties(s, [&](ZnxFieldStream& p) {
          Media7Text(p, "CacheFileName", "WqString", c.relative);
          Media7Text(p, "CacheAbsoluteFileName", "WqString", "/gone/points.pc2");
        });
      });
    });
    auto* cache = Member<ZnxCache>("Points");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->CacheAbsoluteFileName.Get<ZnxString>(),
              c.beside ? ZnxString(mFolder.Sub(c.relative).c_str()) : ZnxString("/gone/points.pc2"))
        << c.relative;
    // The relative name itself is kept exactly as written, whichever case applies.
    EXPECT_EQ(cache->CacheFileName.Get<ZnxString>(), ZnxString(c.relative));
  }
}

// The container's embedded template goes into the templates folder under its dotted name, and
// each template it extends takes the next "Content" field; names from the file choose no
// folder outside the media folder.
TEST_F(NativeRead7MediaTest, ContainerTemplatesAreExtractedUnderTheTemplatesFolder) {
  // The leaf template extends lib.Base, so parsing it yields one further name, and that name takes
  // the second Content field.
  const std::string leaf = "<templates><template><extends template=\"lib.Base\"/></template></templates>";
  const std::string base = "<templates><template/></templates>";
  const struct {
    const char* name;
    const char* leafFile;
  } cases[] = {{"lib.pkg.Leaf", "templates/lib/pkg/Leaf.template"}, {"..\\x/../y.z/..", nullptr}};
  for (const auto& c : cases) {
    Read({"Container"}, [&](ZnxFieldStream& w) {
      NativeTestRecord(w, "Container", 90, "Box", "", [&](ZnxFieldStream& s) {
        Media7Properties(s, [&](ZnxFieldStream& p) { Media7Text(p, "templateName", "WqString", c.name); });
        s.WriteRawField("Content", leaf.data(), static_cast<int64_t>(leaf.size()));
        s.WriteRawField("Content", base.data(), static_cast<int64_t>(base.size()));
      });
    });
    auto* container = Member<ZnxContainer>("Box");
    ASSERT_NE(container, nullptr);
    ASSERT_NE(container->GetTemplate(), nullptr);
    const std::string written = container->GetTemplate()->ContainerTemplatePath.Get<ZnxString>().CStr();
    // The media folder is the scene file's name with ".znm" and a slash; mFiles has already been
    // incremented by Read, hence mFiles - 1.
    const std::string media = mFolder.Sub("scene" + std::to_string(mFiles - 1) + ".znm/");
    // The written path must begin with the media folder and, as the next check requires, contain
    // no "..".
    EXPECT_EQ(written.compare(0, media.size(), media), 0) << written;
    EXPECT_EQ(written.find(".."), std::string::npos) << written;
    std::ifstream in(written);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, leaf) << written;
    if (c.leafFile) {
      EXPECT_EQ(written, media + c.leafFile);
      // The extended template is written under the folder derived from its own dotted name,
      // lib.Base.
      std::ifstream extended(media + "templates/lib/Base.template");
      std::string extendedText((std::istreambuf_iterator<char>(extended)), std::istreambuf_iterator<char>());
      EXPECT_EQ(extendedText, base);
    }
  }
}

// A 7.x file's vertex-cache deformers take their channel type from their cache channel's
// interpretation; a deformer whose cache does not open keeps its own.
TEST_F(NativeRead7MediaTest, VertexCacheDeformersTakeTheirChannelTypeFromTheirCache) {
  // Traced by this table: "Normal" turns 0 into 1, "Binormals" turns 1 into 4, "PointUV" gives 2
  // and "Tangent" gives 3, while "position" turns 1 into 0. "normals" and "Points" leave the
  // deformer's own value unchanged, and so does a cache whose description file is absent.
  const struct {
    const char* interpretation;
    int32_t before;
    int32_t after;
    bool present;
  } cases[] = {{"Normal", 0, 1, true},   {"Binormals", 1, 4, true}, {"normals", 1, 1, true},
               {"PointUV", 0, 2, true},  {"Tangent", 0, 3, true},   {"Points", 2, 2, true},
               {"position", 1, 0, true}, {"Normal", 0, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.interpretation) + (c.present ? "" : " (no cache file)"));
    const std::string description = mFolder.Sub("take.xml");
    // The description file is removed first, so the absent case does not pick up the file an
    // earlier case wrote.
    unlink(description.c_str());
    if (c.present) {
      std::ofstream(description)
          << "<?xml version=\"1.0\"?>\n<Quarnell_Cache_File>\n  <cacheType Type=\"OneFilePerFrame\" Format=\"vcc\"/>\n"
             "  <time Range=\"0-250\"/>\n  <cacheTimePerFrame TimePerFrame=\"250\"/>\n"
             "  <cacheVersion Version=\"2.0\"/>\n  <Channels>\n    <channel0 ChannelName=\"nrm\" "
             "ChannelType=\"FloatVectorArray\" ChannelInterpretation=\""
          << c.interpretation
          << "\" SamplingType=\"Regular\" SamplingRate=\"250\" StartTime=\"0\" EndTime=\"250\"/>\n"
             "  </Channels>\n</Quarnell_Cache_File>\n";
    }
    Read({"Cache", "Deformer"},
         [&](ZnxFieldStream& w) {
           NativeTestRecord(w, "Cache", 80, "Points", "", [&](ZnxFieldStream& s) {
             Media7Properties(s, [&](ZnxFieldStream& p) {
               Media7Text(p, "CacheFileName", "WqString", "take.xml");
               Media7Text(p, "CacheAbsoluteFileName", "WqString", description.c_str());
               BeginP(p, "CacheFileType", "enum", "", ""), p.WriteInt(2), p.EndField();
             });
           });
           NativeTestRecord(w, "Deformer", 90, "Deform", "VertexCacheDeformer", [&](ZnxFieldStream& s) {
             s.WriteIntField("Version", 100);
             Media7Properties(s, [&](ZnxFieldStream& p) {
               // The deformer's channel name "nrm" matches channel0 in the description file.
               Media7Text(p, "ChannelName", "KString", "nrm");
               BeginP(p, "ChannelType", "enum", "", ""), p.WriteInt(c.before), p.EndField();
             });
           });
         },
         {{80, 90}});
    auto* deformer = Member<ZnxVertexCacheDeformer>("Deform");
    ASSERT_NE(deformer, nullptr);
    ASSERT_NE(deformer->GetCache(), nullptr);
    EXPECT_EQ(deformer->ChannelType.Get<int32_t>(), c.after);
    EXPECT_FALSE(deformer->GetCache()->IsOpen());  // the fix-up closes what it opened
  }
}
