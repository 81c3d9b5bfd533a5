// The archive reader: which file of an archive is imported, what is unpacked where, and what
// hostile archives get.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/formats/dxf/znx_dxf_test_text.h"
#include "sdk/formats/zip/znx_zip_reader.h"
#include "sdk/formats/zip/znx_zip_test_writer.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/io/znx_importer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

namespace fs = std::filesystem;

// One triangle in a group named tri, which the tests look for as the node "tri".
const std::string kTriangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng tri\nf 1 2 3\n";

// A DXF with one three-point face on the layer "plan", found in the scene as a node of that name.
std::string TriangleDxf() {
  return ZnxDxfTestText().Section("ENTITIES").Face("plan", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).EndSection().Eof().Text();
}

// Every path below a folder, relative to it; links are listed, never followed.
std::set<std::string> Tree(const std::string& folder) {
  // The error_code overloads end the walk quietly, so a missing folder gives an empty set instead
  // of throwing.
  std::set<std::string> paths;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    paths.insert(fs::relative(it->path(), folder).string());
  }
  return paths;
}

std::string WorkingFolder() {
  char buffer[4096];
  // getcwd returns null when it fails or the path does not fit in the 4096 bytes; the helper then
  // gives an empty string.
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

class ZipReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mManager = ZnxManager::Create();
    mScene = ZnxScene::Create(mManager, "scene");
    // Details reads entry 7 of this notification, the entry the reader's notes go to.
    mNotification = ZnxUserNotification::Create(mManager, "", "");
    mMedia = mFolder.Sub("media");
    // The media folder has to exist before an import, since each private folder is made directly
    // inside it.
    mkdir(mMedia.c_str(), 0700);
    mkdir(mFolder.Sub("input").c_str(), 0700);
    mWorking = WorkingFolder();
    // Snapshot of everything below the working folder, compared again in TearDown.
    mWorkingTree = Tree(mWorking);
  }
  void TearDown() override {
    // No archive, however hostile, moves the process's working folder or writes into it.
    EXPECT_EQ(WorkingFolder(), mWorking);
    EXPECT_EQ(Tree(mWorking), mWorkingTree);
    mManager->Destroy();
  }
  // Runs several cases in one test, each with a fresh manager, scene and working-folder check;
  // mFolder is kept, so archives written before stay readable.
  void Reset() {
    TearDown();
    SetUp();
  }

  std::string Archive(const std::string& name, const std::vector<ZnxZipTestEntry>& entries) {
    const std::string path = mFolder.Sub("input/" + name);
    EXPECT_TRUE(ZnxWriteTestZip(path, entries));
    return path;
  }
  // Writes the archive to input/name and reads it back, for tests that alter the bytes or nest
  // them in another archive.
  std::string ArchiveBytes(const std::string& name, const std::vector<ZnxZipTestEntry>& entries) {
    return mFolder.ReadFile(Archive(name, entries));
  }

  // The error string is taken whether or not the import worked, and the importer is destroyed, so
  // the tests also check what outlives it.
  bool Import(const std::string& path) {
    ZnxImporter* importer = ZnxImporter::Create(mManager, "importer");
    importer->SetMediaFolder(mMedia.c_str());
    bool ok = importer->Initialize(path.c_str());
    if (ok) ok = importer->Import(mScene);
    mStatus = importer->GetStatus().GetErrorString();
    importer->Destroy();
    return ok;
  }

  // Depth-first search from the root over the whole scene; the first node of that name, or null
  // when there is none.
  ZnxNode* Node(const char* name) const {
    std::vector<ZnxNode*> stack{mScene->GetRootNode()};
    while (!stack.empty()) {
      ZnxNode* node = stack.back();
      stack.pop_back();
      if (std::string(node->GetName()) == name) return node;
      for (int32_t c = 0; c < node->GetChildCount(); ++c) stack.push_back(node->GetChild(c));
    }
    return nullptr;
  }

  std::vector<std::string> Details() const {
    std::vector<std::string> details;
    // Entry 7 is the one named by ZnxZipReader::kNotificationEntry.
    const ZnxUserNotificationEntry* entry = mNotification->GetEntry(7);
    for (int32_t i = 0; entry && i < entry->GetDetailCount(); ++i) details.push_back(entry->GetDetail(i)->CStr());
    return details;
  }

  // The private folders made below the media folder.
  std::vector<std::string> PrivateFolders() const {
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(mMedia)) folders.push_back(entry.path().string());
    return folders;
  }

  ZnxTestFolder mFolder;
  std::string mMedia;
  ZnxManager* mManager = nullptr;
  ZnxScene* mScene = nullptr;
  ZnxUserNotification* mNotification = nullptr;
  std::string mStatus;
  std::string mWorking;
  std::set<std::string> mWorkingTree;
};

TEST_F(ZipReaderTest, TheFirstFileWithAReaderIsImported) {
  const std::string mtl = "newmtl Wood\nKd 1 0 0\nmap_Kd textures/wood.png\n";
  const std::string obj = "mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\ng tri\nusemtl Wood\nf 1/1 2/1 3/1\n";
  // readme.txt comes first but the OBJ is what gets imported; other.dxf, later in the archive, is
  // never read.
  const std::string path = Archive("scene.zip", {{"readme.txt", "not a scene"},
                                                 {"scene.mtl", mtl},
                                                 {"textures/wood.png", "png bytes"},
                                                 {"scene.obj", obj},
                                                 {"other.dxf", TriangleDxf()}});
  ASSERT_TRUE(Import(path)) << mStatus;
  ASSERT_NE(Node("tri"), nullptr);
  EXPECT_EQ(Node("Znx_Root"), nullptr) << "only the first file a reader knows is read";
  // The material library and the texture were found beside the unpacked OBJ, with no change of
  // the working folder.
  ZnxNode* tri = Node("tri");
  ASSERT_EQ(tri->GetMaterialCount(), 1);
  const std::vector<std::string> folders = PrivateFolders();
  ASSERT_EQ(folders.size(), 1u);
  // Private folders are named with the prefix "znx-zip-".
  EXPECT_EQ(fs::path(folders[0]).filename().string().rfind("znx-zip-", 0), 0u);
  EXPECT_EQ(Tree(folders[0]), (std::set<std::string>{"readme.txt", "scene.mtl", "textures", "textures/wood.png",
                                                     "scene.obj", "other.dxf"}));
  struct stat info;
  ASSERT_EQ(stat(folders[0].c_str(), &info), 0);
  // Only the permission bits are compared: 0700, no access for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "the folder is the user's alone";
  // The texture named by the library resolves into the private folder.
  ZnxSurfaceMaterial* wood = tri->GetMaterial(0);
  ASSERT_NE(wood, nullptr);
  ZnxProperty diffuse = wood->FindProperty("DiffuseColor");
  ASSERT_GT(diffuse.CountSources(), 0);
  auto* texture = ZnxObjectCast<ZnxFileTexture>(diffuse.GetSource(0));
  ASSERT_NE(texture, nullptr);
  // The texture path is absolute, the private folder followed by the name given in the material
  // library.
  EXPECT_EQ(std::string(texture->GetFileName()), folders[0] + "/textures/wood.png");
}

TEST_F(ZipReaderTest, TheFirstKnownFileDecidesEvenWhenItFails) {
  // "v 1" has too few numbers: the OBJ fails, and b.dxf is not tried.
  ASSERT_FALSE(Import(Archive("two.zip", {{"a.obj", "v 1\nf 1 2 3\n"}, {"b.dxf", TriangleDxf()}})));
  // The status is the inner OBJ reader's own message, copied up through the zip reader.
  EXPECT_EQ(mStatus, "Invalid OBJ statement \"v\"");
  EXPECT_EQ(Node("Znx_Root"), nullptr);
  EXPECT_EQ(Node("plan"), nullptr);
}

TEST_F(ZipReaderTest, FoldersOfEntryNamesAreMadeInsideThePrivateFolder) {
  ASSERT_TRUE(Import(Archive("part.zip", {{"models/part.dxf", TriangleDxf()}}))) << mStatus;
  ZnxNode* plan = Node("plan");
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->GetMesh()->GetPolygonCount(), 1);
  const std::vector<std::string> folders = PrivateFolders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(Tree(folders[0]), (std::set<std::string>{"models", "models/part.dxf"}));
}

TEST_F(ZipReaderTest, DamagedAndEmptyArchivesFail) {
  // A stored entry whose bytes change after the archive was written fails its checksum.
  std::string bytes = ArchiveBytes("crc.zip", {{"scene.obj", kTriangleObj, true}});
  const size_t at = bytes.find("g tri");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = 'h';
  const std::string damaged = mFolder.WriteFile("input/damaged.zip", bytes);
  const struct {
    std::string path;
    const char* status;
  } cases[] = {
      {damaged, "Archive entry \"scene.obj\" is damaged: its checksum does not match"},
      {Archive("empty.zip", {}), "The archive holds no file of a format that can be read"},
      {mFolder.WriteFile("input/text.zip", "not an archive at all"), "The file is not a zip archive that can be read"},
      {Archive("textonly.zip", {{"readme.txt", "words"}}), "The archive holds no file of a format that can be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case starts from a fresh scene and notification, so the child count and folder checks
    // see only that case.
    Reset();
    EXPECT_FALSE(Import(c.path));
    EXPECT_EQ(mStatus, c.status);
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
    // Even when unpacking fails partway, the private folder and what was unpacked are deleted.
    EXPECT_TRUE(PrivateFolders().empty()) << "nothing of a failed archive stays";
  }
}

TEST_F(ZipReaderTest, NamesThatLeaveTheFolderAreSkippedWithAMessage) {
  const std::string escaped = mFolder.Sub("escaped.obj");
  // Parent references, backslash forms, a drive letter, a network share path, a 304-character name
  // and an absolute path inside the scratch folder.
  const std::vector<std::string> hostile = {
      "../x.obj", "a/../../x.obj", "..\\x.obj", "C:\\x.obj", "\\\\srv\\s\\x.obj", std::string(300, 'n') + ".obj", escaped,
  };
  std::vector<ZnxZipTestEntry> entries;
  for (const std::string& name : hostile) entries.push_back({name, kTriangleObj});
  // One harmless entry, so the import succeeds and the test can check that only it was written.
  entries.push_back({"scene.obj", kTriangleObj});
  const std::string path = Archive("hostile.zip", entries);
  const std::set<std::string> before = Tree(mFolder.Path());

  ASSERT_TRUE(Import(path)) << mStatus;
  EXPECT_NE(Node("tri"), nullptr);
  const std::vector<std::string> folders = PrivateFolders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(Tree(folders[0]), std::set<std::string>{"scene.obj"});
  // Nothing else appeared anywhere in the scratch folder.
  std::set<std::string> after = Tree(mFolder.Path());
  // Tree gives paths relative to mFolder, so the private folder and its one file are taken out by
  // those names before the comparison.
  const std::string privateName = "media/" + fs::path(folders[0]).filename().string();
  after.erase(privateName);
  after.erase(privateName + "/scene.obj");
  EXPECT_EQ(after, before);
  EXPECT_FALSE(fs::exists(escaped));
  EXPECT_FALSE(fs::exists(fs::path(mFolder.Path()).parent_path() / "x.obj"));
  const std::vector<std::string> details = Details();
  // One detail per hostile name, in archive order.
  ASSERT_EQ(details.size(), hostile.size());
  EXPECT_EQ(details[0], "Archive entry \"../x.obj\" has a name that leaves the archive's folder and was left out");
  // The long name is cut to its first 255 characters, followed by "...".
  EXPECT_EQ(details[5], "Archive entry \"" + std::string(255, 'n') + "...\" has a name too long and was left out");
}

TEST_F(ZipReaderTest, LinksAndEncryptedEntriesAreSkipped) {
  // The link's bytes are its target path and its type comes from the Unix mode; the last two
  // entries share a name.
  const std::string path = Archive("special.zip", {{"link.obj", mFolder.Sub("target.obj"), false, S_IFLNK | 0777},
                                                   {"fifo.obj", "", false, S_IFIFO | 0600},
                                                   {"secret.obj", kTriangleObj, false, 0, "password"},
                                                   {"scene.obj", kTriangleObj},
                                                   {"scene.obj", "v 1\n"}});
  ASSERT_TRUE(Import(path)) << mStatus;
  EXPECT_NE(Node("tri"), nullptr) << "the first scene.obj is read; the second of that name is left out";
  const std::vector<std::string> folders = PrivateFolders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(Tree(folders[0]), std::set<std::string>{"scene.obj"});
  // The second scene.obj is refused because files are created new and never opened over one
  // already there.
  EXPECT_EQ(Details(), (std::vector<std::string>{
                           "Archive entry \"link.obj\" is not a regular file (a link or a device) and was left out",
                           "Archive entry \"fifo.obj\" is not a regular file (a link or a device) and was left out",
                           "Archive entry \"secret.obj\" is encrypted and was left out",
                           "Archive entry \"scene.obj\" could not be written and was left out",
                       }));
}

TEST_F(ZipReaderTest, SizeLimitsStopZipBombs) {
  const struct {
    const char* name;
    uint64_t zeros;
    const char* status;
  } cases[] = {
      // Past the size of any one entry.
      {"huge.bin", uint64_t(1) << 30, "Archive entry \"huge.bin\" unpacks to more than the size limit"},
      // Within it, but a thousand times its compressed size.
      {"dense.bin", uint64_t(64) << 20, "Archive entry \"dense.bin\" unpacks to more than the size limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    ZnxZipTestEntry bomb{c.name, ""};
    bomb.zeros = c.zeros;
    // The bomb comes first, so its failure stops the whole archive before scene.obj is reached.
    const std::string path = Archive("bomb.zip", {bomb, {"scene.obj", kTriangleObj}});
    // The archive itself stays small: the limits act on unpacked sizes, not on the archive's.
    EXPECT_LT(fs::file_size(path), uint64_t(2) << 20);
    EXPECT_FALSE(Import(path));
    EXPECT_EQ(mStatus, c.status);
    EXPECT_TRUE(PrivateFolders().empty());
  }
}

// The archive is read through a window of its bytes: entries and a central directory larger
// than the window, read in pieces across it, must unpack byte for byte.
TEST_F(ZipReaderTest, EntriesAndDirectoriesLargerThanTheReadWindowUnpackWhole) {
  uint32_t seed = 12345;
  const auto noise = [&](size_t size) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
      // A linear congruential step that keeps the top byte of each state, so the same seed always
      // gives the same bytes and they barely compress.
      seed = seed * 1103515245u + 12345u;
      c = char(seed >> 24);
    }
    return bytes;
  };
  std::vector<ZnxZipTestEntry> entries = {{"scene.obj", kTriangleObj}};
  entries.push_back({"stored.bin", noise(100000), true});
  entries.push_back({"deflated.bin", noise(70000)});
  // Some 400 entries with long names: a central directory of about 40 KB.
  for (int i = 0; i < 400; ++i) entries.push_back({"many/" + std::string(60, 'a' + i % 26) + std::to_string(i), noise(i)});
  ASSERT_TRUE(Import(Archive("large.zip", entries))) << mStatus;
  const std::vector<std::string> folders = PrivateFolders();
  ASSERT_EQ(folders.size(), 1u);
  for (const ZnxZipTestEntry& entry : entries) {
    // Every entry, the empty ones included, must read back exactly as written.
    ASSERT_EQ(mFolder.ReadFile(folders[0] + "/" + entry.name), entry.bytes) << entry.name;
  }
}

TEST_F(ZipReaderTest, ArchivesInsideArchivesStopAtTheNestingLimit) {
  // c.zip holds the OBJ, b.zip holds c.zip and a.zip holds b.zip: three levels, one more than
  // kMaxNesting.
  const std::string c = ArchiveBytes("c.zip", {{"scene.obj", kTriangleObj}});
  const std::string b = ArchiveBytes("b.zip", {{"c.zip", c}});
  const std::string a = Archive("a.zip", {{"b.zip", b}});
  EXPECT_FALSE(Import(a));
  EXPECT_EQ(mStatus, "An archive inside an archive is opened only 2 levels deep");
  EXPECT_EQ(Node("tri"), nullptr);
  // The failed levels delete their folders, so nothing is left below the media folder.
  EXPECT_TRUE(PrivateFolders().empty());
  // One archive inside the archive is read.
  Reset();
  ASSERT_TRUE(Import(Archive("a.zip", {{"c.zip", c}}))) << mStatus;
  EXPECT_NE(Node("tri"), nullptr);
  const std::vector<std::string> folders = PrivateFolders();
  ASSERT_EQ(folders.size(), 1u);
  std::set<std::string> inner;
  // The inner archive's private folder sits inside the outer one's, so its scene.obj shows up as a
  // nested path.
  for (const std::string& entry : Tree(folders[0])) {
    if (entry.find("/scene.obj") != std::string::npos) inner.insert(entry);
  }
  EXPECT_EQ(inner.size(), 1u) << "the inner archive is unpacked once, into the outer one's folder";
}

TEST_F(ZipReaderTest, UnpackedFilesStayUntilTheCallerRemovesTheMediaFolder) {
  ASSERT_TRUE(Import(Archive("scene.zip", {{"scene.obj", kTriangleObj}})));
  const std::vector<std::string> folders = PrivateFolders();
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(fs::exists(folders[0] + "/scene.obj")) << "the importer is gone; the files stay";
  // Deleting the media folder also removes the private folder and its files.
  ASSERT_TRUE(ZnxPathUtils::Delete(mMedia.c_str()));
  EXPECT_FALSE(fs::exists(mMedia));
}

TEST_F(ZipReaderTest, ReadWithoutAnArchive) {
  ZnxStatus status;
  ZnxZipReader reader(mManager, 0, &status, mMedia.c_str());
  EXPECT_FALSE(reader.IsFileOpen());
  // Read checks the document first, then whether an archive is open.
  EXPECT_FALSE(reader.Read(mScene));
  EXPECT_STREQ(status.GetErrorString(), "Cannot access file content");
  EXPECT_FALSE(reader.Read(nullptr));
  EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
  EXPECT_FALSE(reader.FileOpen(nullptr));
  // An archive that cannot be read fails FileOpen.
  EXPECT_FALSE(reader.FileOpen(mFolder.Sub("missing.zip").c_str()));
  ASSERT_TRUE(reader.FileOpen(Archive("scene.zip", {{"scene.obj", kTriangleObj}}).c_str()));
  EXPECT_TRUE(reader.IsFileOpen());
  // The chosen file is the private folder joined with the entry's name.
  EXPECT_EQ(std::string(reader.GetChosenFile()), std::string(reader.GetPrivateFolder()) + "/scene.obj");
  EXPECT_TRUE(reader.Read(mScene));
  EXPECT_TRUE(reader.FileClose());
  EXPECT_FALSE(reader.IsFileOpen());
  // FileClose keeps the private folder's name and leaves its files on disk.
  EXPECT_TRUE(fs::exists(std::string(reader.GetPrivateFolder()) + "/scene.obj"));
}

}  // namespace
