/*
 * Checks that embedding a video's media copies only existing files inside the output's folder,
 * never image sequences, that the write leaves the scene as it was, and that the 6.x text form
 * embeds nothing. Videos are added by absolute file name. A written "Video" field is found by
 * searching its values for the name, and mElsewhere supplies a folder outside the output's.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/io/native/writer/znx_native_writer_test_scene.h"
#include "sdk/io/native/znx_native_scene_dump.h"
#include "sdk/scene/znx_video.h"

namespace {

class NativeVideoSections : public NativeWriterScene {
 protected:
  ZnxVideo* AddVideo(const char* name, const std::string& file) {
    ZnxVideo* video = ZnxVideo::Create(mScene, name);
    video->SetFileName(file.c_str());
    return video;
  }
  static const WrittenField* Video(const WrittenField& file, const std::string& name) {
    const WrittenField* objects = file.Get("Objects");
    // With no "Objects" field the loop runs over an empty list and the helper answers null.
    // Otherwise the first "Video" with any value containing the name wins, so the names used here
    // are chosen not to contain one another.
    for (const WrittenField* video : objects ? objects->All("Video") : std::vector<const WrittenField*>{})
      for (const std::string& value : video->mValues)
        if (value.find(name) != std::string::npos) return video;
    return nullptr;
  }
  ZnxTestFolder mElsewhere;
};

TEST_F(NativeVideoSections, OnlyMediaBesideTheOutputIsEmbedded) {
  const std::string beside = mFolder.WriteFile("media/clip.png", "PNGDATA");
  const std::string outside = mElsewhere.WriteFile("secret.txt", "SECRET");
  AddVideo("Beside", beside);
  AddVideo("Outside", outside);
  AddVideo("Sequence", beside)->SetImageSequence(true);
  AddVideo("Missing", mFolder.Sub("media/none.png"));
  SetOption("EMBEDDED", true);

  const std::string before = DumpScene(mScene);
  ASSERT_TRUE(Export("videos.znx", 0, "ZNX201600")) << ExportStatus();
  // An unchanged dump shows that embedding, and the notifications for the failed cases, left the
  // scene untouched.
  EXPECT_EQ(DumpScene(mScene), before);
  const WrittenField file = ReadWrittenFile(mPath);
  // All four videos are written even though three fail to embed, since a failed embed only changes
  // the section's result.
  EXPECT_EQ(file.Get("Objects")->All("Video").size(), 4u);
  struct Case {
    const char* name;
    bool content;
  };
  // "Outside" lies beyond the output's folder, "Sequence" is an image sequence, and "Missing"
  // names a file that does not exist.
  for (const Case& c : {Case{"Beside", true}, Case{"Outside", false}, Case{"Sequence", false}, Case{"Missing", false}}) {
    SCOPED_TRACE(c.name);
    const WrittenField* video = Video(file, c.name);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Get("Type")->Value(0), "Clip");
    EXPECT_EQ(video->Get("Content") != nullptr, c.content);
  }
  // The relative name is computed against the output's folder, which holds media/clip.png.
  EXPECT_EQ(Video(file, "Beside")->Get("RelativeFilename")->Value(0), "media/clip.png");
  // The file's bytes are not in the output, not even as text.
  std::FILE* written = std::fopen(mPath.c_str(), "rb");
  ASSERT_NE(written, nullptr);
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, written)) > 0;) bytes.append(buffer, n);
  std::fclose(written);
  // The embedded file's bytes appear in the raw output, while the outside file's bytes must not.
  EXPECT_NE(bytes.find("PNGDATA"), std::string::npos);
  EXPECT_EQ(bytes.find("SECRET"), std::string::npos);

  // The 6.x text form never embeds.
  ASSERT_TRUE(Export("videos6.znx", 4, "")) << ExportStatus();
  const WrittenField six = ReadWrittenFile(mPath);
  const WrittenField* video = Video(six, "Beside");
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->Get("Content"), nullptr);
  EXPECT_EQ(video->Get("OriginalFormat"), nullptr);
  EXPECT_EQ(video->Get("Filename")->Value(0), beside);
}

}  // namespace
