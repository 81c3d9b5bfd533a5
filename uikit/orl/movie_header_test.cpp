#include "uikit/orl/movie_header.h"

#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"
#include "uikit/kernel/zlib_file.h"
#include "uikit/orl/loader.h"
#include "uikit/orl/test_swf_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace Calyxa::Orl {
namespace {

using Testing::SwfBytes;
using Testing::SwfMovie;

class MovieHeaderTest : public Testing::KitTest {
 protected:
  void TearDown() override {
    // What the members hold lives on the kit's heaps, which go with the kit.
    header_ = MovieHeaderInfo();
    stream_.ShutDown();
    if (log_) log_->Release();
    if (zlib_) zlib_->Release();
    Testing::KitTest::TearDown();
  }

  // The header check over the bytes; the stream is left on the body.
  bool Check(const SwfBytes& bytes, bool withZlib = true, LoaderOptionsState* control = nullptr) {
    if (!log_) log_ = new Testing::RecordingLog;
    if (!zlib_) zlib_ = new ZlibSupport;
    File* file = new MemoryFile("movie.swf", bytes.data(), int32_t(bytes.size()));
    header_ = MovieHeaderInfo();
    const bool ok = ReadMovieHeader(&stream_, &header_, &body_, file, log_, withZlib ? zlib_ : nullptr, control, true);
    file->Release();
    return ok;
  }
  std::string LastMessage() const { return log_ && !log_->messages.empty() ? log_->messages.back().text : ""; }

  Stream stream_{nullptr, nullptr};
  MovieHeaderInfo header_;
  MovieBodyInfo body_;
  Testing::RecordingLog* log_ = nullptr;
  ZlibSupport* zlib_ = nullptr;
};

TEST_F(MovieHeaderTest, TheThreeFormsOfOneMovieReadAlike) {
  for (const Testing::SwfForm& form : Testing::kSwfForms) {
    SCOPED_TRACE(form.magic);
    const SwfMovie movie = Testing::SwfThreeFrameMovie(form.magic);
    const SwfBytes bytes = movie.Bytes();
    ASSERT_TRUE(Check(bytes)) << LastMessage();
    EXPECT_EQ(header_.Version, 10);
    EXPECT_EQ(header_.FrameRect.x1, 0);
    EXPECT_EQ(header_.FrameRect.y1, 0);
    EXPECT_EQ(header_.FrameRect.x2, 11000);
    EXPECT_EQ(header_.FrameRect.y2, 8000);
    EXPECT_EQ(header_.FrameRate, 24.0f);
    EXPECT_EQ(header_.FrameCount, 3u);
    EXPECT_EQ(header_.Flags, form.flags);
    EXPECT_EQ(body_.FileAttributes, 0x08u);
    const uint32_t length = uint32_t(8 + movie.Body().size());
    EXPECT_EQ(header_.FileLength, length);
    const bool compressed = form.flags & 1;
    EXPECT_EQ(body_.DataStart, 0);
    EXPECT_EQ(body_.DataEnd, int32_t(compressed ? length - 8 : length));
    // The stream is left on the first tag after the exporter information: FileAttributes.
    TagInfo tag;
    EXPECT_EQ(stream_.ReadTagHeader(&tag), Tag_FileAttributes);
    if (form.flags & 16) {
      EXPECT_EQ(header_.Exporter.Version, 0x10Au);
      EXPECT_EQ(header_.Exporter.Format, 11u);
      EXPECT_STREQ(header_.Exporter.Prefix.ToCStr(), "img_");
      EXPECT_STREQ(header_.Exporter.SWFName.ToCStr(), "menu.swf");
    } else {
      EXPECT_EQ(header_.Exporter.Format, 0u);
    }
  }
}

TEST_F(MovieHeaderTest, ExporterInfoFieldsByVersion) {
  const struct {
    uint32_t version;
    uint32_t flags;
    std::vector<uint32_t> values;
    uint32_t flagsRead;
    size_t valuesRead;
  } cases[] = {
      {0x109, 0xDEADBEEF, {}, 0, 0},              // no Flags field yet
      {0x10A, 0xDEADBEEF, {}, 0xDEADBEEF, 0},     // Flags
      {0x400, 7, {}, 7, 0},                       // no value list yet
      {0x401, 7, {5, 0xFFFFFFFF, 9}, 7, 3},       // the value list
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    SwfMovie movie;
    movie.Magic = "ORL";
    movie.Tags = {Testing::SwfExporterInfoTag(c.version, c.flags, 12, "p", "", c.values), Testing::SwfEndTag()};
    ASSERT_TRUE(Check(movie.Bytes()));
    const ExporterInfo& info = header_.Exporter;
    EXPECT_EQ(info.Version, c.version);
    EXPECT_EQ(info.Flags, c.flagsRead);
    EXPECT_EQ(info.Format, 12u);
    EXPECT_STREQ(info.Prefix.ToCStr(), "p");
    EXPECT_STREQ(info.SWFName.ToCStr(), "");
    ASSERT_EQ(info.Values.GetSize(), c.valuesRead);
    for (size_t i = 0; i < c.valuesRead; ++i) EXPECT_EQ(info.Values[i], c.values[i]);
  }
  // A value count the tag cannot hold stops at the tag's end.
  Testing::SwfBitWriter w;
  w.U16(0x401);
  w.U32(0);
  w.U16(3);
  w.U8(0);
  w.U8(0);
  w.U16(60000);
  w.U32(42);
  SwfMovie liar;
  liar.Magic = "ORL";
  liar.Tags = {Testing::SwfTag(1000, w.Data()), Testing::SwfEndTag()};
  ASSERT_TRUE(Check(liar.Bytes()));
  ASSERT_EQ(header_.Exporter.Values.GetSize(), 1u);
  EXPECT_EQ(header_.Exporter.Values[0], 42u);
}

TEST_F(MovieHeaderTest, FailuresAndTheirTexts) {
  SwfMovie noExporter;
  noExporter.Magic = "ORL";
  noExporter.Tags = {Testing::SwfShowFrameTag(), Testing::SwfEndTag()};
  EXPECT_FALSE(Check(noExporter.Bytes()));
  EXPECT_EQ(LastMessage(), "Loader read failed - no mExporterInfo tag in ORL file header");

  EXPECT_FALSE(Check(Testing::SwfThreeFrameMovie("CWS").Bytes(), false));
  EXPECT_EQ(LastMessage(), "Loader - unable to read compressed SWF data; OrlZlibState is not set.");

  SwfBytes notSwf = Testing::SwfThreeFrameMovie("FWS").Bytes();
  notSwf[0] = 'X';
  EXPECT_FALSE(Check(notSwf));
  EXPECT_EQ(LastMessage(), "Loader read failed - file does not start with a SWF header");
  EXPECT_FALSE(Check(SwfBytes{}));
  EXPECT_EQ(LastMessage(), "Loader read failed - file does not start with a SWF header");

  // Short headers fail instead of reading as zeros: the 8-byte header, or the RECT, rate and
  // count behind it (plain, or inflated from a cut zlib stream).
  const SwfBytes whole = Testing::SwfThreeFrameMovie("FWS").Bytes();
  for (size_t size : {size_t(4), size_t(7), size_t(9), size_t(14)}) {
    SCOPED_TRACE(size);
    log_->messages.clear();
    EXPECT_FALSE(Check(SwfBytes(whole.begin(), whole.begin() + long(size))));
    EXPECT_EQ(LastMessage(), "Loader read failed - file is shorter than its SWF header");
  }
  const SwfBytes compressed = Testing::SwfThreeFrameMovie("CWS").Bytes();
  EXPECT_FALSE(Check(SwfBytes(compressed.begin(), compressed.begin() + 10)));
  EXPECT_EQ(LastMessage(), "Loader read failed - file is shorter than its SWF header");
}

TEST_F(MovieHeaderTest, WhatThePeekSeesAndWhatItSkips) {
  // Version 8 is not peeked.
  SwfMovie v8 = Testing::SwfThreeFrameMovie("FWS");
  v8.Version = 8;
  ASSERT_TRUE(Check(v8.Bytes()));
  EXPECT_EQ(body_.FileAttributes, 0u);
  // A first tag other than FileAttributes leaves the word at 0.
  SwfMovie other;
  other.Tags = {Testing::SwfSetBackgroundColorTag(1, 2, 3), Testing::SwfFileAttributesTag(0x08), Testing::SwfEndTag()};
  ASSERT_TRUE(Check(other.Bytes()));
  EXPECT_EQ(body_.FileAttributes, 0u);
  // In the kit's own format, its own tags may stand before FileAttributes.
  SwfMovie own;
  own.Magic = "CZL";
  own.Tags = {Testing::SwfExporterInfoTag(0x10A, 0, 11, "", ""), Testing::SwfTag(1003, {1, 2, 3, 4}),
              Testing::SwfFileAttributesTag(0x19), Testing::SwfEndTag()};
  ASSERT_TRUE(Check(own.Bytes()));
  EXPECT_EQ(body_.FileAttributes, 0x19u);
  TagInfo tag;
  EXPECT_EQ(stream_.ReadTagHeader(&tag), 1003u) << "the peeked tags stay for the frame loader";
  // An own-format file whose body ends after the frame count passes without ExporterInfo.
  SwfMovie empty;
  empty.Magic = "ORL";
  ASSERT_TRUE(Check(empty.Bytes()));
  EXPECT_EQ(header_.Exporter.Format, 0u);
  // Frame rate 0x0C00 is 12; the rectangle stays in twips.
  SwfMovie slow;
  slow.FrameRate = 0x0C00;
  slow.XMin = -40, slow.XMax = 6400, slow.YMin = 20, slow.YMax = 4800;
  slow.Tags = {Testing::SwfEndTag()};
  ASSERT_TRUE(Check(slow.Bytes()));
  EXPECT_EQ(header_.FrameRate, 12.0f);
  EXPECT_EQ(header_.FrameRect.x1, -40);
  EXPECT_EQ(header_.FrameRect.y2, 4800);
}

TEST_F(MovieHeaderTest, DeclaredLengthsAreBoundedAndVerboseParseTraces) {
  // A compressed body declared at 4 GB inflates no more than the cap, and its data ends there.
  SwfMovie bomb = Testing::SwfThreeFrameMovie("CWS");
  bomb.DeclaredLength = 0xFFFFFFFF;
  auto* control = new LoaderOptionsState;
  control->Value = 1;
  ASSERT_TRUE(Check(bomb.Bytes(), true, control));
  EXPECT_EQ(body_.DataEnd, int32_t(kMaxInflatedMovieLength));
  EXPECT_EQ(header_.FileLength, 0xFFFFFFFFu);
  ASSERT_EQ(log_->messages.size(), 2u);
  EXPECT_EQ(log_->messages[0].id, 0x5000);
  EXPECT_EQ(log_->messages[0].text, "SWF File version = 10, File length = -1\n");
  EXPECT_EQ(log_->messages[1].text, "SWF file is compressed.\n");
  // Past the real end of the inflated data: zeros, then the stream stops at the declared end.
  TagInfo tag;
  while (stream_.ReadTagHeader(&tag) != Tag_End) stream_.CloseTag();
  stream_.CloseTag();
  EXPECT_EQ(stream_.ReadTagHeader(&tag), Tag_End);
  control->Release();
  // A plain file whose declared length is beyond its bytes: the data end is the declared one,
  // reads past the bytes are zeros.
  SwfMovie plain = Testing::SwfThreeFrameMovie("FWS");
  plain.DeclaredLength = 0x7FFFFFF0;
  ASSERT_TRUE(Check(plain.Bytes()));
  EXPECT_EQ(body_.DataEnd, 0x7FFFFFF0);
}

}  // namespace
}  // namespace Calyxa::Orl
