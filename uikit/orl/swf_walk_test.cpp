// The Stream's walk of writer-made and haxe-made movies against testdata/swf_walk.py, a walker
// written apart from the kit in Python's standard library, which also makes the compressed forms
// with Python's zlib.

#include "uikit/kernel/sys_file.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/test_movie_dump.h"
#include "uikit/orl/test_swf_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace Calyxa::Orl {
namespace {

class SwfWalkTest : public Testing::KitTest {
 protected:
  void SetUp() override {
    Testing::KitTest::SetUp();
    zlib_ = new ZlibSupport;
  }
  void TearDown() override {
    zlib_->Release();
    Testing::KitTest::TearDown();
  }

  static std::string Walker() { return std::string(VISTREL_TESTDATA_DIR) + "/swf_walk.py"; }

  // The Stream's walk of the file.
  std::string KitWalk(const std::string& path) {
    File* file = new SysFile(path.c_str());
    const std::string text = Testing::DumpMovieBytes(file, zlib_);
    file->Release();
    return text;
  }

  ZlibSupport* zlib_ = nullptr;
};

void SwfWalkWrite(const std::string& path, const Testing::SwfBytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST_F(SwfWalkTest, WriterMoviesInEveryFormWalkAsThePythonWalkerSays) {
  for (const char* magic : {"FWS", "ORL"}) {
    SCOPED_TRACE(magic);
    Testing::TestFolder folder("calyxa_swf_walk");
    const std::string source = folder.PathOf("source.swf");
    SwfWalkWrite(source, Testing::SwfThreeFrameMovie(magic).Bytes());
    const std::string plain = folder.PathOf("plain.swf"), compressed = folder.PathOf("compressed.swf");
    const Testing::ChildResult forms = Testing::RunChildProcess({Testing::Python3(), Walker(), "forms", source, folder.Path()});
    ASSERT_EQ(forms.ExitCode, 0) << "python3 could not run the walker";
    // The walker added a Metadata tag of 62 bytes (short header) and one of 63 (long header).
    EXPECT_NE(forms.Output.find(" 62 "), std::string::npos) << forms.Output;
    EXPECT_NE(forms.Output.find(" 63 "), std::string::npos) << forms.Output;
    EXPECT_EQ(KitWalk(plain), forms.Output);
    const Testing::ChildResult packed = Testing::RunChildProcess({Testing::Python3(), Walker(), "walk", compressed});
    ASSERT_EQ(packed.ExitCode, 0);
    EXPECT_EQ(packed.Output.substr(0, 10), std::string("header ") + (magic[0] == 'F' ? "CWS" : "CZL"));
    EXPECT_EQ(KitWalk(compressed), packed.Output);
  }
}

TEST_F(SwfWalkTest, HaxeMovie) {
#ifndef VISTREL_HAXE_MOVIE
  GTEST_SKIP() << "haxe is not installed (tools/install-deps.sh installs it): no haxe-made movie to read";
#else
  const std::string path = VISTREL_HAXE_MOVIE;
  const Testing::ChildResult walked = Testing::RunChildProcess({Testing::Python3(), Walker(), "walk", path});
  ASSERT_EQ(walked.ExitCode, 0);
  const std::string kit = KitWalk(path);
  EXPECT_EQ(kit, walked.Output);
  // What haxe was asked for: SWF 10.3 is file version 12, 320 x 240 pixels, 30 frames a second.
  File* file = new SysFile(path.c_str());
  Stream stream(nullptr, nullptr);
  MovieHeaderInfo header;
  MovieBodyInfo body;
  ASSERT_TRUE(ReadMovieHeader(&stream, &header, &body, file, nullptr, zlib_, nullptr, false));
  file->Release();
  EXPECT_EQ(header.Flags, uint32_t(MovieHeaderInfo::Flag_Compressed));
  EXPECT_EQ(header.Version, 12);
  EXPECT_EQ(header.FrameRect.x1, 0);
  EXPECT_EQ(header.FrameRect.y1, 0);
  EXPECT_EQ(header.FrameRect.x2, 6400);
  EXPECT_EQ(header.FrameRect.y2, 4800);
  EXPECT_EQ(header.FrameRate, 30.0f);
  EXPECT_TRUE(body.FileAttributes & kFileAttr_ActionScript3);
#endif
}

}  // namespace
}  // namespace Calyxa::Orl
