/*
 * Tests how a field stream embeds files into a scene, extracts them again, and derives paths
 * around the scene. The EmbeddedFiles fixture writes one scene in binary or ASCII form. Each Video
 * field holds a source path and a nested Content field with that file's bytes, and Extract walks
 * the same nesting and collects each field's extraction target. Other tests check that extraction
 * refuses names that are not plain, leaves links planted beside a target alone, replaces targets
 * whole, and uses a private folder below the temporary folder when there is no scene file. The
 * rest cover temporary-file replacement, the side-data redirect, and folder derivation.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_xref_manager.h"

namespace {

// Reads in binary mode so contents compare byte for byte; a file that cannot be opened yields an
// empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Deterministic content whose bytes vary with position and seed, so files of equal length still
// differ. For seed 1: byte 0 is 7, byte 1 is 138, byte 2 is 269 & 0xFF = 13.
std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7) & 0xFF);
  return s;
}

// A scene with embedded files written in one form, then read back.
class EmbeddedFiles : public ::testing::TestWithParam<bool> {
 protected:
  // Writes each entry as a Video field holding the source path, with a block containing a Content
  // field that embeds the file. Status is checked before Close so embedding errors show up.
  void WriteScene(const std::vector<std::pair<std::string, std::string>>& entries) {
    ZnxStatus status;
    ZnxFieldStream w(&status, true);
    w.SetVersion7Mode(true);
    // GetParam picks the form: true for binary, false for ASCII.
    ASSERT_TRUE(w.CreateFileWithHeader(mScene.c_str(), nullptr, GetParam(), false, nullptr));
    for (const auto& [field, path] : entries) {
      w.BeginField("Video");
      w.WriteString(path.c_str());
      w.BeginBlock();
      w.BeginField("Content");
      EXPECT_TRUE(w.EmbedFile(path.c_str(), nullptr));
      w.EndField();
      w.EndBlock();
      w.EndField();
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    ASSERT_TRUE(w.Close());
  }

  // Extracts the Content of every Video field in order.
  std::vector<std::string> Extract(ZnxFieldStream& r, const char* targetFolder = nullptr) {
    // One entry per Video field, in file order; a failed extraction adds an empty string so
    // indexes still line up with the written entries.
    std::vector<std::string> targets;
    while (r.OpenField("Video")) {
      ZnxString path = r.ReadString();
      EXPECT_TRUE(r.EnterBlock());
      ZnxString relative;
      bool written = false;
      // On success ExtractEmbeddedFile replaces path with the target it wrote, which is what gets
      // recorded.
      if (r.OpenField("Content") && r.ExtractEmbeddedFile(path, relative, targetFolder, &written)) {
        targets.push_back(path.CStr());
      } else {
        targets.push_back("");
      }
      // Closing mirrors the writer's nesting: the Content field, then the block, then the Video
      // field.
      r.CloseField();
      r.LeaveBlock();
      r.CloseField();
    }
    return targets;
  }

  ZnxTestFolder mFolder;
  // Uses mFolder, so mFolder must stay declared before this member to be constructed first.
  std::string mScene = mFolder.Sub("scene.znx");
};

TEST_P(EmbeddedFiles, SameNamesFromTwoFoldersGetTheirOwnTargets) {
  std::string a = mFolder.WriteFile("one/tex.png", Pattern(600000, 1));  // more than one chunk
  std::string b = mFolder.WriteFile("two/tex.png", Pattern(1000, 2));
  WriteScene({{"a", a}, {"b", b}, {"again", a}});
  ZnxStatus status;
  ZnxFieldStream r(&status, true);
  r.SetVersion7Mode(true);
  ASSERT_TRUE(r.OpenFile(mScene.c_str())) << status.GetErrorString();
  std::vector<std::string> targets = Extract(r);
  ASSERT_EQ(targets.size(), 3u);
  // With no target folder given, media go to a scene.znm folder beside the scene.
  std::string media = mFolder.Sub("scene.znm/");
  EXPECT_EQ(targets[0], media + "tex.png");
  // A second file with the same name from another folder goes into a numbered subfolder instead of
  // overwriting the first.
  EXPECT_EQ(targets[1], media + "1/tex.png");
  // The same path embedded twice was stored once; the second field answers the first target.
  EXPECT_EQ(targets[2], media + "tex.png");
  EXPECT_EQ(ReadAll(targets[0]), Pattern(600000, 1));
  EXPECT_EQ(ReadAll(targets[1]), Pattern(1000, 2));
  EXPECT_TRUE(r.WasMediaExtracted());
}

TEST_P(EmbeddedFiles, ExistingTargetsAreReplacedWhole) {
  std::string a = mFolder.WriteFile("src/clip.bin", Pattern(5000, 3));
  WriteScene({{"a", a}});
  // A stale target already exists where the extraction will write.
  std::string target = mFolder.WriteFile("out/clip.bin", "old content");
  ZnxStatus status;
  ZnxFieldStream r(&status, true);
  r.SetVersion7Mode(true);
  ASSERT_TRUE(r.OpenFile(mScene.c_str()));
  std::vector<std::string> targets = Extract(r, mFolder.Sub("out").c_str());
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0], target);
  EXPECT_EQ(ReadAll(target), Pattern(5000, 3));
  // No file with the .part suffix may remain beside the target after the replacement.
  EXPECT_FALSE(Exists(target + ".part"));
}

// The target folder may be shared (the temporary folder when there is no media folder): a link
// another user planted at a name the extraction could use is left alone, and so is the file it
// points to; the new file is private to its owner and no temporary file remains.
TEST_P(EmbeddedFiles, PlantedLinksBesideTheTargetAreNotFollowed) {
  std::string a = mFolder.WriteFile("src/clip.bin", Pattern(5000, 4));
  WriteScene({{"a", a}});
  std::string victim = mFolder.WriteFile("victim.txt", "precious");
  std::string out = mFolder.Sub("out");
  // Owner-only folder, so only the link planted below is in it.
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  std::string planted = out + "/clip.bin.part";
  // The link sits at the target name plus .part and points at the victim, so an extraction that
  // followed it would overwrite the victim.
  ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);

  ZnxStatus status;
  ZnxFieldStream r(&status, true);
  r.SetVersion7Mode(true);
  ASSERT_TRUE(r.OpenFile(mScene.c_str()));
  std::vector<std::string> targets = Extract(r, out.c_str());
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0], out + "/clip.bin");
  EXPECT_EQ(ReadAll(targets[0]), Pattern(5000, 4));
  EXPECT_EQ(ReadAll(victim), "precious");
  struct stat info {};
  ASSERT_EQ(lstat(planted.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat(targets[0].c_str(), &info), 0);
  // The extracted file must grant no permissions to group or others.
  EXPECT_EQ(info.st_mode & 077, 0u);
  int entries = 0;
  if (DIR* dir = opendir(out.c_str())) {
    while (dirent* e = readdir(dir)) entries += e->d_name[0] != '.';
    closedir(dir);
  }
  EXPECT_EQ(entries, 2);  // the target and the planted link
}

// The name generator turns the bool parameter into the suffixes Binary and Ascii.
INSTANTIATE_TEST_SUITE_P(Forms, EmbeddedFiles, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Binary" : "Ascii"; });

TEST(ZnxFieldStreamMediaTest, NamesFromTheFileMustBePlainNames) {
  ZnxTestFolder folder;
  std::string scene = folder.Sub("scene.znx");
  // Parent, current and empty names, a trailing parent part, a drive-relative name, a trailing
  // slash and a backslash parent: each must be refused.
  const char* names[] = {"..", ".", "", "dir/..", "C:evil.png", "a/b/", "..\\"};
  {
    ZnxStatus status;
    ZnxFieldStream w(&status, true);
    w.SetVersion7Mode(true);
    ASSERT_TRUE(w.CreateFileWithHeader(scene.c_str(), nullptr, true, false, nullptr));
    // One 7-byte raw Content field per name, so each name gets its own field to try.
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i) w.WriteRawField("Content", "payload", 7);
    ASSERT_TRUE(w.Close());
  }
  ZnxStatus status;
  ZnxFieldStream r(&status, true);
  r.SetVersion7Mode(true);
  ASSERT_TRUE(r.OpenFile(scene.c_str()));
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(r.OpenField("Content"));
    // relative and written are preset so the checks below show that a refused call clears written
    // but leaves path and relative untouched.
    ZnxString path = name, relative = "keep";
    bool written = true;
    EXPECT_FALSE(r.ExtractEmbeddedFile(path, relative, folder.Sub("media").c_str(), &written));
    EXPECT_FALSE(written);
    EXPECT_STREQ(path.CStr(), name);
    EXPECT_STREQ(relative.CStr(), "keep");
    r.CloseField();
  }
  // Nothing escaped the media folder.
  EXPECT_FALSE(Exists(folder.Sub("evil.png")));
  EXPECT_FALSE(Exists(folder.Sub("C:evil.png")));
  // A folder name taken from a template name is cleaned part by part.
  ZnxString templates = r.GetTemplatesFolder("../x/y.sub\\dir.leaf", true);
  EXPECT_EQ(std::string(templates.CStr()).find(".."), std::string::npos);
  EXPECT_EQ(std::string(templates.CStr()).rfind(folder.Sub("scene.znm/templates/"), 0), 0u) << templates.CStr();
}

TEST(ZnxFieldStreamMediaTest, TempFilesReplaceTheFinalFile) {
  ZnxTestFolder folder;
  // A .znx extension is replaced by .tmp; any other extension keeps its name and gets .tmp
  // appended.
  EXPECT_STREQ(ZnxFieldStream::GetTempFileName("/a/scene.znx").CStr(), "/a/scene.tmp");
  EXPECT_STREQ(ZnxFieldStream::GetTempFileName("/a/scene.fbx").CStr(), "/a/scene.fbx.tmp");
  std::string final = folder.WriteFile("scene.znx", "old");
  folder.WriteFile("scene.tmp", "new");
  folder.WriteFile("scene.znd/side.bin", "side");
  char message[260] = {};
  // Given the scene path without extension, this moves scene.tmp over scene.znx and removes the
  // scene.znd side-data folder.
  EXPECT_TRUE(ZnxFieldStream::ReplaceWithTempFile(folder.Sub("scene").c_str(), message, sizeof(message)));
  EXPECT_EQ(ReadAll(final), "new");
  EXPECT_FALSE(Exists(folder.Sub("scene.tmp")));
  EXPECT_FALSE(Exists(folder.Sub("scene.znd")));
  // No temporary file: the final file is left alone and the message names both.
  EXPECT_FALSE(ZnxFieldStream::ReplaceWithTempFile(folder.Sub("other.znx").c_str(), message, 40));
  // With a 40-byte buffer the message is cut to 39 characters plus the terminator.
  EXPECT_EQ(std::string(message).size(), 39u);
  EXPECT_EQ(std::string(message).rfind("Failed at renaming the new saved", 0), 0u);
}

TEST(ZnxFieldStreamMediaTest, SideDataFolderRedirectIsOptIn) {
  ZnxTestFolder folder;
  std::string scene = folder.WriteFile("scene.znx", "; ZNX 6.1.0 project file\nWhere: \"scene\"\n");
  folder.WriteFile("scene.znd/Project.txt", "; ZNX 6.1.0 project file\nWhere: \"project\"\n");
  ZnxStatus status;
  ZnxFieldStream r(&status, false);
  ASSERT_TRUE(r.OpenFile(scene.c_str()));
  EXPECT_STREQ(r.ReadStringField("Where"), "scene");
  // Once the redirect is on, reopening the same scene reads Project.txt from its scene.znd folder
  // instead.
  r.SetSideDataRedirect(true);
  ASSERT_TRUE(r.OpenFile(scene.c_str()));
  EXPECT_STREQ(r.ReadStringField("Where"), "project");
  EXPECT_STREQ(r.GetSideDataFolder(false).CStr(), (folder.Sub("scene.znd/")).c_str());
}

TEST(ZnxFieldStreamMediaTest, PathsRelativeToTheFile) {
  ZnxTestFolder folder;
  std::string scene = folder.WriteFile("sub/scene.znx", "; ZNX 6.1.0 project file\n");
  ZnxStatus status;
  ZnxFieldStream r(&status, false);
  ASSERT_TRUE(r.OpenFile(scene.c_str()));
  EXPECT_STREQ(r.GetFileName().CStr(), "scene.znx");
  // A relative name is resolved against the scene's folder; an absolute one comes back unchanged.
  EXPECT_STREQ(r.GetFullPath("tex/a.png").CStr(), folder.Sub("sub/tex/a.png").c_str());
  EXPECT_STREQ(r.GetFullPath("/abs/b.png").CStr(), "/abs/b.png");
  EXPECT_STREQ(r.GetRelativeToFile(folder.Sub("sub/tex/a.png").c_str()).CStr(), "tex/a.png");
  // With false, nothing is created and a missing folder yields an empty path; with true the folder
  // is created, as the next check shows.
  EXPECT_TRUE(r.GetSideDataFolder(false).IsEmpty());
  EXPECT_STREQ(r.GetSideDataFolder(true).CStr(), folder.Sub("sub/scene.znd/").c_str());
  EXPECT_TRUE(Exists(folder.Sub("sub/scene.znd")));
  EXPECT_STREQ(r.GetMediaFolder(false).CStr(), "");
  EXPECT_STREQ(r.GetMediaFolder(true).CStr(), folder.Sub("sub/scene.znm/").c_str());
}

TEST(ZnxFieldStreamMediaTest, MediaGoesIntoTheEmbeddedFileProjectPerScenePath) {
  ZnxTestFolder folder;
  std::string scene = folder.WriteFile("sub/Scene.znx", "; ZNX 6.1.0 project file\n");
  ZnxXRefManager xref;
  // Registering the embedded-file project moves media into that project's folder instead of beside
  // the scene.
  ASSERT_TRUE(xref.AddProject(ZnxXRefManager::kEmbeddedFileProject, folder.Sub("embedded").c_str()));
  ZnxStatus status;
  ZnxFieldStream r(&status, false);
  r.SetCrossReferenceManager(&xref);
  ASSERT_TRUE(r.OpenFile(scene.c_str()));
  // Adler-32 of the path as given, lower-cased, in upper-case hexadecimal.
  std::string lower = scene;
  // Lower-cases the whole path as given before summing, so the folder name does not depend on the
  // path's case.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  char sum[32];
  std::snprintf(sum, sizeof sum, "%lX",
                adler32(1L, reinterpret_cast<const Bytef*>(lower.data()), uInt(lower.size())));
  // Only the checksum folder is derived from the lower-cased path; the media folder keeps the
  // scene's own spelling, Scene.znm.
  const std::string expected = folder.Sub("embedded/") + sum + "/Scene.znm/";
  EXPECT_STREQ(r.GetMediaFolder(true).CStr(), expected.c_str());
  EXPECT_TRUE(Exists(expected));
  EXPECT_FALSE(Exists(folder.Sub("sub/Scene.znm"))) << "nothing beside the scene";
}

}  // namespace

namespace {

// Without a scene file to put a media folder beside, embedded files go to a folder of the
// process's own below the temporary folder, never into the shared folder itself: a file another
// user planted there under the embedded name is neither replaced nor taken for the content.
TEST(ZnxFieldStreamMediaTest, WithoutAFileMediaGoToAPrivateFolder) {
  ZnxTestFolder folder;
  const std::string clip = folder.WriteFile("src/clip.bin", Pattern(3000, 5));
  std::string bytes;
  {
    ZnxStatus status;
    ZnxFieldStream w(&status, true);
    w.SetVersion7Mode(true);
    const std::string scene = folder.Sub("scene.znx");
    ASSERT_TRUE(w.CreateFileWithHeader(scene.c_str(), nullptr, true, false, nullptr));
    w.BeginField("Content");
    EXPECT_TRUE(w.EmbedFile(clip.c_str(), nullptr));
    w.EndField();
    ASSERT_TRUE(w.Close());
    // Keeps the scene's bytes so it can be read from memory below, with no file path to put a
    // media folder beside.
    bytes = ReadAll(scene);
  }
  const std::string shared = folder.Sub("shared");
  // A file already in the shared folder under the embedded name.
  const std::string planted = folder.WriteFile("shared/clip.bin", "planted by someone else");
  // The temporary folder is redirected to the shared folder and reset to nullptr right after
  // extraction so later tests see the default.
  ASSERT_TRUE(ZnxPathUtils::SetTempFolder((shared + "/").c_str()));
  ZnxStatus status;
  ZnxFieldStream r(&status, true);
  r.SetVersion7Mode(true);
  ASSERT_TRUE(r.OpenMemory(bytes.data(), static_cast<int64_t>(bytes.size())));
  ASSERT_TRUE(r.OpenField("Content"));
  ZnxString path = clip.c_str(), relative;
  bool written = false;
  // No target folder and no scene path, so extraction must choose its own folder below the
  // temporary folder.
  EXPECT_TRUE(r.ExtractEmbeddedFile(path, relative, nullptr, &written));
  ZnxPathUtils::SetTempFolder(nullptr);
  EXPECT_TRUE(written);
  const std::string target = path.CStr();
  // The target lies in a znx-private- folder inside the shared one, not in the shared folder
  // itself.
  EXPECT_EQ(target.rfind(shared + "/znx-private-", 0), 0u) << target;
  EXPECT_EQ(ReadAll(target), Pattern(3000, 5));
  EXPECT_EQ(ReadAll(planted), "planted by someone else");
  struct stat info {};
  // The private folder's mode must be exactly 0700.
  ASSERT_EQ(stat(target.substr(0, target.rfind('/')).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
