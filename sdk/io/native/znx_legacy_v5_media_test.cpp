// The old layout's media: clips with embedded content extracted into the scene's media folder
// (by a plain name, never outside it and never over another file), clips without content, the
// option that turns extraction off, and the textures, backgrounds and gobos that name a clip.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_test_folder.h"
#include "sdk/io/native/znx_legacy_v5_test_files.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_texture.h"

namespace {

std::string MediaPattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + static_cast<size_t>(seed) * 7) & 0xFF);
  return s;
}

std::string MediaReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct MediaClip {
  const char* name;        // "Video::..."
  std::string fileName;    // "Filename"
  std::string relative;    // "RelativeFilename"
  std::string content;     // a file to embed, or empty
};

class LegacyV5MediaTest : public LegacyV5ReaderFixture {
 protected:
  // An old-layout scene whose mesh carries one texture per media name, and the clips.
  void Read(const std::vector<const char*>& textures, const std::vector<MediaClip>& clips, int32_t version = 5700) {
    // The scene always goes to scene.znx in the test folder, so the extracted media land in the
    // sibling scene.znm folder that Media() builds its paths into. Calling Read a second time
    // rewrites the same scene file and reads it again.
    mPath = mFolder.Sub("scene.znx");
    // Everything is written inside this callback, and a failed write stops the test before
    // anything is read.
    ASSERT_TRUE(WriteLegacyV5TestFile(mPath, {version, true, nullptr}, [&](ZnxFieldStream& w) {
      // The one model Model::Box gets one Texture child per entry of textures, named T0, T1 and so
      // on in order. TextureFile("T<i>") therefore finds the texture whose Media field is
      // textures[i].
      WriteLegacyV5Object(w, "Model", "Model::Box", nullptr, [&] {
        for (size_t i = 0; i < textures.size(); ++i) {
          WriteLegacyV5Object(w, "Texture", ("Texture::T" + std::to_string(i)).c_str(), nullptr, [&] {
            w.WriteStringField("Media", textures[i]);
          });
        }
      });
      // The clips sit under a Media object that holds a single Video object, and each clip is a
      // Video object named clip.name. Repeated names are written just as given.
      WriteLegacyV5Object(w, "Media", "", nullptr, [&] {
        WriteLegacyV5Object(w, "Video", "", nullptr, [&] {
          for (const MediaClip& clip : clips) {
            WriteLegacyV5Object(w, "Video", clip.name, nullptr, [&] {
              w.WriteStringField("Type", "Clip");
              w.WriteStringField("Filename", clip.fileName.c_str());
              w.WriteStringField("RelativeFilename", clip.relative.c_str());
              // A Content field is written only when a source file is named. A failed embed is
              // reported, but the file is still finished and read.
              if (!clip.content.empty()) {
                w.BeginField("Content");
                EXPECT_TRUE(w.EmbedFile(clip.content.c_str(), nullptr));
                w.EndField();
              }
            });
          }
        });
      });
    }));
    // The scene is read with the fixture's current settings, so options set before Read apply. On
    // failure the status text is printed.
    ASSERT_TRUE(ReadFile(mPath)) << mStatus.GetErrorString();
  }
  // Searches the scene's textures one by one, by name. Textures that are not file textures fail
  // the cast and are skipped. When nothing matches, it returns a marker text that no expected path
  // can equal, so the failure message names the missing texture.
  std::string TextureFile(const char* name) {
    for (int32_t i = 0, n = mScene->GetSourceObjectCount<ZnxTexture>(); i < n; ++i) {
      auto* texture = ZnxObjectCast<ZnxFileTexture>(mScene->GetSourceObject<ZnxTexture>(i));
      if (texture && std::string(texture->GetName()) == name) return texture->GetFileName();
    }
    return "(no texture " + std::string(name) + ")";
  }
  // Builds a path inside the media folder; for example, Media("1/wood.png") is <test
  // folder>/scene.znm/1/wood.png.
  std::string Media(const char* name) { return mFolder.Sub((std::string("scene.znm/") + name).c_str()); }

  // A fresh folder for each test; the scene, its media folder and the source files all live in it.
  ZnxTestFolder mFolder;
  std::string mPath;
};

TEST_F(LegacyV5MediaTest, EmbeddedContentIsExtractedByItsPlainName) {
  // A 0x80000-byte (512 KiB) pattern; the extracted copy must match it byte for byte.
  const std::string bytes = MediaPattern(0x80000, 1);
  const std::string original = mFolder.WriteFile("art/wood.png", bytes);
  // The clip's Filename is an absolute Windows name and its RelativeFilename is a relative one,
  // but the extracted file takes only the base name wood.png. The second texture names
  // Video::other, which no clip has.
  Read({"Video::wood", "Video::other"}, {{"Video::wood", "C:\\art\\wood.png", "art\\wood.png", original}});
  EXPECT_EQ(TextureFile("T0"), Media("wood.png"));
  EXPECT_EQ(MediaReadAll(Media("wood.png")), bytes);
  EXPECT_EQ(TextureFile("T1"), "") << "a texture naming no clip keeps its (empty) file";
}

TEST_F(LegacyV5MediaTest, NamesFromTheFileStayInsideTheMediaFolder) {
  // Names that point upward or outside the folder: a parent step, a Unix absolute path, a drive
  // path, a network path, a bare "..", and a drive-relative path. Only the first four end in a
  // usable base name, x.png.
  const char* names[] = {"../x.png", "/abs/x.png", "C:\\x.png", "\\\\srv\\s\\x.png", "..", "C:x.png"};
  std::vector<MediaClip> clips;
  std::vector<const char*> textures;
  // Each clip has its own name and its own source file src<i>/x.png with distinct bytes. All of
  // them want the name x.png, so the checks below look only at the folder prefix, the suffix and
  // the content, not at the exact path.
  static const char* const kClips[] = {"Video::a", "Video::b", "Video::c", "Video::d", "Video::e", "Video::f"};
  for (size_t i = 0; i < 6; ++i) {
    const std::string index = std::to_string(i);
    clips.push_back({kClips[i], names[i], "", mFolder.WriteFile("src" + index + "/x.png", "x bytes " + index)});
    textures.push_back(kClips[i]);
  }
  Read(textures, clips);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(names[i]);
    const std::string file = TextureFile(("T" + std::to_string(i)).c_str());
    // For the first four names, the file must sit under scene.znm/, end in /x.png and hold that
    // clip's own bytes, so no two clips share one file.
    if (i < 4) {
      EXPECT_EQ(file.rfind(mFolder.Sub("scene.znm/"), 0), 0u) << file;
      // The length check keeps substr from failing on a short result such as an empty file name; a
      // short result is compared whole.
      EXPECT_EQ(file.size() > 6 ? file.substr(file.size() - 6) : file, "/x.png");
      EXPECT_EQ(MediaReadAll(file), "x bytes " + std::to_string(i));
    } else {
      // Not a file name: nothing is written, and no file outside answers for it.
      EXPECT_EQ(file.find(mFolder.Sub("scene.znm/")), std::string::npos) << file;
    }
  }
  // Nothing may be written at the test folder's root or at the absolute path that one clip named.
  EXPECT_FALSE(ZnxFileUtils::Exist(mFolder.Sub("x.png").c_str()));
  EXPECT_FALSE(ZnxFileUtils::Exist("/abs/x.png"));
}

TEST_F(LegacyV5MediaTest, AnotherFileAtTheNameIsKept) {
  const std::string original = mFolder.WriteFile("art/wood.png", "new bytes");
  // A file with other bytes already sits where the clip would be extracted.
  mFolder.WriteFile("scene.znm/wood.png", "someone else's");
  // The clip's Filename and its embedded source are the same file.
  Read({"Video::wood"}, {{"Video::wood", original, "", original}});
  EXPECT_EQ(MediaReadAll(Media("wood.png")), "someone else's");
  // The extracted copy goes into a numbered subfolder, 1/, and the existing file stays untouched.
  EXPECT_EQ(TextureFile("T0"), Media("1/wood.png"));
  EXPECT_EQ(MediaReadAll(TextureFile("T0")), "new bytes");
  // Read again: the same bytes are found where they were put, and no third copy is made.
  Read({"Video::wood"}, {{"Video::wood", original, "", original}});
  EXPECT_EQ(TextureFile("T0"), Media("1/wood.png"));
  // The second read reuses 1/wood.png, so no 2/ folder appears.
  EXPECT_FALSE(ZnxFileUtils::Exist(Media("2/wood.png").c_str()));
}

TEST_F(LegacyV5MediaTest, WithoutExtractionOrContentTheNamesAsWritten) {
  const std::string original = mFolder.WriteFile("art/wood.png", "bytes");
  // Turns off the extraction of embedded data. The same property is turned back on further down in
  // this test.
  mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|ExtractEmbeddedData", false);
  Read({"Video::wood", "Video::bare"},
       {{"Video::wood", "/gone/wood.png", "", original}, {"Video::bare", "/gone/bare.png", "", ""}});
  // With extraction off, a clip with content keeps its Filename as written, even though /gone does
  // not exist. A clip without content does the same.
  EXPECT_EQ(TextureFile("T0"), "/gone/wood.png");
  EXPECT_EQ(TextureFile("T1"), "/gone/bare.png");
  EXPECT_FALSE(ZnxFileUtils::Exist(Media("wood.png").c_str()));

  // With extraction on, a clip whose file is gone takes the file beside the scene; the first
  // medium of a name wins.
  mSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Znx|ExtractEmbeddedData", true);
  // The relative name maps/bare.png exists beside the scene, while the clip's Filename does not
  // exist.
  mFolder.WriteFile("maps/bare.png", "beside");
  // Two clips share the name Video::bare; the texture must take the first one's relative file,
  // never /gone/second.png.
  Read({"Video::bare"}, {{"Video::bare", "/gone/bare.png", "maps/bare.png", ""},
                         {"Video::bare", "/gone/second.png", "", ""}});
  EXPECT_EQ(TextureFile("T0"), mFolder.Sub("maps/bare.png"));
}

TEST_F(LegacyV5MediaTest, NewLayoutFilesHaveNoMediaSection) {
  const std::string original = mFolder.WriteFile("art/wood.png", "bytes");
  // Version 5801 with no textures: the Media section is still written, but nothing is extracted
  // from it.
  Read({}, {{"Video::wood", original, "", original}}, 5801);
  EXPECT_FALSE(ZnxFileUtils::Exist(Media("wood.png").c_str()));
}

}  // namespace
