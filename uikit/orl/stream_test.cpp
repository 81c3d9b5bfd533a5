#include "uikit/kernel/stream.h"

#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/sys_file.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/memory_bit_reader.h"
#include "uikit/orl/test_swf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace Calyxa::Orl {
namespace {

using Testing::SwfBitWriter;
using Testing::SwfBytes;

class StreamTest : public Testing::KitTest {};

TEST_F(StreamTest, BitsIntegersAndEncodedNumbers) {
  const SwfBytes bytes = {0xAB, 0xE0, 0x12, 0x34, 0xFF, 0x01, 0x80, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x55,
                          0x7F, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xC0, 0x3F};
  Stream s(bytes.data(), uint32_t(bytes.size()), nullptr);
  EXPECT_EQ(s.ReadUInt(0), 0u);
  EXPECT_EQ(s.GetPosition(), 0) << "no bits, no byte";
  EXPECT_EQ(s.ReadU8(), 0xABu);
  EXPECT_EQ(s.ReadSInt(3), -1) << "bits 111";
  // 0x12 0x34 = 0001 0010 0011 0100; a byte read first ends the bit reading of 0xE0.
  EXPECT_EQ(s.ReadU8(), 0x12u);
  s.SetPosition(2);
  EXPECT_EQ(s.ReadUInt(4), 0x1u);
  EXPECT_EQ(s.ReadUInt(8), 0x23u);
  EXPECT_EQ(s.ReadUInt(4), 0x4u);
  EXPECT_EQ(s.ReadUInt(3), 0x7u);  // 0xFF
  EXPECT_EQ(s.ReadU8(), 0x01u) << "the rest of 0xFF is dropped";
  EXPECT_EQ(s.ReadEncodedU32(), 128u);
  EXPECT_EQ(s.ReadEncodedU32(), 0xFFFFFFFFu);
  EXPECT_EQ(s.ReadU8(), 0x55u) << "five groups at most";
  EXPECT_EQ(s.ReadEncodedU32(), 127u);
  EXPECT_EQ(s.ReadU16(), 0x1234u);
  EXPECT_EQ(s.ReadS16(), -2);
  EXPECT_EQ(s.ReadU32(), 0x12345678u);
  EXPECT_FLOAT_EQ(s.ReadFloat(), 1.5f);
  EXPECT_FALSE(s.HasReadPastEnd());
  EXPECT_EQ(s.ReadU32(), 0u) << "past the block";
  EXPECT_TRUE(s.HasReadPastEnd());
  EXPECT_EQ(s.GetPosition(), int32_t(bytes.size()));
}

TEST_F(StreamTest, RecordsAndColours) {
  SwfBitWriter w;
  w.Rect(-20, 11000, 5, 8000);
  w.Matrix(false, 0, 0, false, 0, 0, 0, 0);
  w.Matrix(true, 2 << 16, -(1 << 15), true, 1 << 14, -(3 << 16), 200, -40);
  const int32_t mult[4] = {256, 128, -256, 64};
  const int32_t add[4] = {255, 0, -255, 51};
  w.Cxform(true, true, mult, true, add);
  w.Cxform(true, false, mult, true, add);
  w.U8(0x33), w.U8(0x66), w.U8(0x99);
  w.U8(1), w.U8(2), w.U8(3), w.U8(4);
  const SwfBytes bytes = w.Take();
  Stream s(bytes.data(), uint32_t(bytes.size()), nullptr);
  RectF r;
  s.ReadRect(&r);
  EXPECT_EQ(r.x1, -20);
  EXPECT_EQ(r.x2, 11000);
  EXPECT_EQ(r.y1, 5);
  EXPECT_EQ(r.y2, 8000);
  Render::Matrix2x4 m;
  s.ReadMatrix(&m);
  const Render::Matrix2x4 identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}}};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.M[i][j], identity.M[i][j]) << i << j;
  }
  // Rows {ScaleX, RotateSkew1, 0, TranslateX} and {RotateSkew0, ScaleY, 0, TranslateY}.
  s.ReadMatrix(&m);
  const Render::Matrix2x4 expected = {{{2, -3, 0, 200}, {0.25f, -0.5f, 0, -40}}};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(m.M[i][j], expected.M[i][j]) << i << j;
  }
  Render::Cxform c;
  s.ReadCxformRgba(&c);
  const float multExpected[4] = {1, 0.5f, -1, 0.25f};
  const float addExpected[4] = {1, 0, -1, 51 / 255.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(c.M[0][i], multExpected[i]) << i;
    EXPECT_FLOAT_EQ(c.M[1][i], addExpected[i]) << "additions count in 0..1: " << i;
  }
  s.ReadCxformRgba(&c);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c.M[0][i], 1.0f) << "no multiply terms";
    EXPECT_FLOAT_EQ(c.M[1][i], addExpected[i]);
  }
  EXPECT_EQ(s.ReadRgb(), 0xFF336699u);
  EXPECT_EQ(s.ReadRgba(), 0x04010203u);
}

TEST_F(StreamTest, Strings) {
  SwfBitWriter w;
  w.String("menu");
  w.StringWithLength("");
  w.StringWithLength("prefix");
  w.StringWithLength("name");
  w.Bytes(std::string("unterminated"));
  const SwfBytes bytes = w.Take();
  Stream s(bytes.data(), uint32_t(bytes.size()), nullptr);
  String text;
  EXPECT_TRUE(s.ReadString(&text));
  EXPECT_STREQ(text.ToCStr(), "menu");
  EXPECT_FALSE(s.ReadStringWithLength(&text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(s.ReadStringWithLength(&text));
  EXPECT_STREQ(text.ToCStr(), "prefix");
  char* block = s.ReadStringWithLength(GlobalHeap);
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "name");
  GlobalHeap->Free(block);
  // A text running into the end of the data ends there.
  EXPECT_TRUE(s.ReadString(&text));
  EXPECT_STREQ(text.ToCStr(), "unterminated");
}

// The tag records one after the other.
SwfBytes StreamTestTags(std::initializer_list<SwfBytes> tags) {
  SwfBytes all;
  for (const SwfBytes& t : tags) all.insert(all.end(), t.begin(), t.end());
  return all;
}

TEST_F(StreamTest, TagHeadersShortAndLong) {
  const SwfBytes body62(62, 0x11), body63(63, 0x22);
  const SwfBytes bytes = StreamTestTags({Testing::SwfTag(77, body62), Testing::SwfTag(77, body63),
                                         Testing::SwfTag(9, {1, 2, 3}, true), Testing::SwfEndTag()});
  Stream s(bytes.data(), uint32_t(bytes.size()), nullptr);
  const struct {
    uint32_t type, length;
    int32_t offset, dataOffset;
  } expected[] = {{77, 62, 0, 2}, {77, 63, 64, 70}, {9, 3, 133, 139}, {0, 0, 142, 144}};
  for (const auto& e : expected) {
    TagInfo tag;
    EXPECT_EQ(s.ReadTagHeader(&tag), e.type);
    EXPECT_EQ(tag.TagLength, e.length);
    EXPECT_EQ(tag.TagOffset, e.offset);
    EXPECT_EQ(tag.TagDataOffset, e.dataOffset);
    EXPECT_EQ(s.GetTagEndPosition(), e.dataOffset + int32_t(e.length));
    s.CloseTag();
    EXPECT_EQ(s.GetTagEndPosition(), 0);
  }
  EXPECT_EQ(s.GetPosition(), int32_t(bytes.size()));
}

TEST_F(StreamTest, ReadsStayInsideTheirTag) {
  SwfBitWriter sprite;
  sprite.U16(7);  // an id, then a nested tag, then more
  sprite.Bytes(Testing::SwfTag(9, {0x33, 0x66}));
  sprite.U8(0xEE);
  const SwfBytes bytes = StreamTestTags({Testing::SwfTag(39, sprite.Data()), Testing::SwfTag(1, {}),
                                         Testing::SwfTag(9, {1, 2, 3}), Testing::SwfEndTag()});
  Stream s(bytes.data(), uint32_t(bytes.size()), nullptr);
  TagInfo outer, inner;
  s.ReadTagHeader(&outer);
  EXPECT_EQ(s.ReadU16(), 7u);
  s.ReadTagHeader(&inner);
  EXPECT_EQ(s.GetTagDepth(), 2u);
  EXPECT_EQ(s.GetTagEndPosition(), inner.TagDataOffset + 2);
  // An over-reading loader gets zeros past its tag, not the sprite's next byte.
  EXPECT_EQ(s.ReadRgb(), 0xFF336600u);
  EXPECT_EQ(s.ReadU32(), 0u);
  EXPECT_EQ(s.GetPosition(), inner.TagDataOffset + 2) << "it stays at the tag's end";
  EXPECT_FALSE(s.HasReadPastEnd()) << "a tag ended, not the data";
  s.CloseTag();
  EXPECT_EQ(s.ReadU8(), 0xEEu);
  // Closing after a partial read continues exactly at the tag's end.
  s.CloseTag();
  EXPECT_EQ(s.GetPosition(), outer.TagDataOffset + int32_t(outer.TagLength));
  TagInfo next;
  EXPECT_EQ(s.ReadTagHeader(&next), 1u);
  s.CloseTag();
  EXPECT_EQ(s.ReadTagHeader(&next), 9u);
  EXPECT_EQ(s.ReadU8(), 1u);
  s.CloseTag();
  EXPECT_EQ(s.ReadTagHeader(&next), 0u);
}

TEST_F(StreamTest, DamagedTagLengthsAreClippedToTheData) {
  const SwfBytes tags = StreamTestTags({Testing::SwfTagHeader(77, 0xFFFFFFFFu, true), SwfBytes(10, 0x41)});
  Stream s(tags.data(), uint32_t(tags.size()), nullptr);
  TagInfo tag;
  s.ReadTagHeader(&tag);
  EXPECT_EQ(tag.TagLength, 10u) << "the length a u32 claims, clipped to what the data holds";
  s.CloseTag();
  EXPECT_EQ(s.GetPosition(), int32_t(tags.size()));
  // Inside a tag, a nested tag cannot reach beyond it; a third level is read but not tracked.
  SwfBitWriter w;
  w.Bytes(Testing::SwfTagHeader(39, 12, false));
  w.Bytes(Testing::SwfTagHeader(39, 1000, true));
  w.Bytes(Testing::SwfTagHeader(9, 40, false));
  w.U32(0x01020304);
  const SwfBytes nested = w.Take();
  Stream n(nested.data(), uint32_t(nested.size()), nullptr);
  TagInfo a, b, c;
  n.ReadTagHeader(&a);
  n.ReadTagHeader(&b);
  EXPECT_EQ(b.TagLength, 6u) << "up to the end of the enclosing tag";
  n.ReadTagHeader(&c);
  EXPECT_EQ(n.GetTagDepth(), 2u);
  EXPECT_EQ(n.ReadU32(), 0x01020304u);
  EXPECT_EQ(n.ReadU8(), 0u) << "bounded by the innermost tracked tag";
  n.CloseTag();
  n.CloseTag();
  n.CloseTag();
  EXPECT_EQ(n.GetTagDepth(), 0u);
}

TEST_F(StreamTest, FileStreamBuffersSeeksAndZeroFills) {
  constexpr int32_t B = int32_t(Stream::kBufferSize);
  constexpr int32_t N = 2 * B + 1000;
  auto at = [](int32_t i) { return uint32_t(i % 251); };
  Testing::TestFolder folder("calyxa_stream");
  const std::string path = folder.PathOf("data.bin");
  std::string content(size_t(N), '\0');
  for (int32_t i = 0; i < N; ++i) content[size_t(i)] = char(at(i));
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);

  File* file = new SysFile(path.c_str());
  Stream stream(file, nullptr);
  file->Release();
  EXPECT_EQ(stream.ReadU8(), 0u);
  EXPECT_EQ(stream.GetPosition(), 1);
  // Inside the buffered bytes only the buffer position moves.
  stream.SetPosition(300);
  EXPECT_EQ(stream.ReadU8(), at(300));
  EXPECT_EQ(file->Tell(), B);
  // A multi-byte read across a refill keeps the unread bytes.
  stream.SetPosition(B - 2);
  EXPECT_EQ(stream.ReadU32(), at(B - 2) | at(B - 1) << 8 | at(B) << 16 | at(B + 1) << 24);
  // Outside, the file seeks.
  stream.SetPosition(N - 10);
  EXPECT_EQ(stream.GetPosition(), N - 10);
  uint8_t bytes[32];
  std::memset(bytes, 0xEE, sizeof(bytes));
  EXPECT_EQ(stream.ReadToBuffer(bytes, 32), 10);
  EXPECT_EQ(bytes[9], at(N - 1));
  for (int i = 10; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_TRUE(stream.HasReadPastEnd());
  EXPECT_EQ(stream.GetPosition(), N);
  // A seek the file refuses leaves the stream where it was.
  stream.SetPosition(-5);
  EXPECT_EQ(stream.GetPosition(), N);
  // Zeros past the file's end.
  stream.SetPosition(N - 2);
  EXPECT_EQ(stream.ReadU32(), at(N - 2) | at(N - 1) << 8);
  // Past the end the stream goes on with zeros, one byte after the other: it never steps back to
  // where the file stopped.
  for (int32_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(stream.ReadU16(), 0u);
    EXPECT_EQ(stream.GetPosition(), N + 2 + 2 * i);
  }
}

// Stepping over zeros past a file's end leaves the stream as reading them one by one does: the
// same position, stopped by the tag's end, and the same reads after it, including a step back
// into what is buffered. Anywhere else the step does nothing.
TEST_F(StreamTest, ZerosPastTheFileEndAreSteppedOverAsRead) {
  // A long-form tag announcing 40 bytes of which the file holds 5.
  const SwfBytes bytes = {uint8_t(57 << 6 | 0x3F), uint8_t(57 >> 2), 40, 0, 0, 0, 1, 2, 3, 4, 5};
  auto open = [&bytes](Stream* s) {
    File* file = new MemoryFile("short", bytes.data(), int32_t(bytes.size()));
    s->Initialize(file, nullptr, nullptr);
    file->Release();
    s->ReadTagHeaderType();
  };
  for (uint32_t step : {1u, 3u, 17u, 34u, 35u, 100u}) {
    Stream read(nullptr, nullptr), skip(nullptr, nullptr);
    open(&read);
    open(&skip);
    EXPECT_EQ(skip.SkipZerosPastFileEnd(step), 0u) << "bytes before the end are data";
    for (Stream* s : {&read, &skip}) {
      for (uint8_t b = 1; b <= 5; ++b) EXPECT_EQ(s->ReadU8(), b);
      EXPECT_EQ(s->SkipZerosPastFileEnd(step), 0u) << "the end is not found yet";
      EXPECT_EQ(s->ReadU8(), 0u);
    }
    const uint32_t expected = std::min(step, 34u);
    for (uint32_t i = 0; i < step; ++i) EXPECT_EQ(read.ReadU8(), 0u);
    EXPECT_EQ(skip.SkipZerosPastFileEnd(step), expected) << step;
    EXPECT_EQ(skip.GetPosition(), read.GetPosition()) << step;
    EXPECT_TRUE(skip.HasReadPastEnd());
    for (Stream* s : {&read, &skip}) {
      EXPECT_EQ(s->ReadU16(), 0u);
      s->SetPosition(s->GetPosition() - 1);
      EXPECT_EQ(s->ReadU8(), 0u);
    }
    EXPECT_EQ(skip.GetPosition(), read.GetPosition()) << step;
    read.CloseTag();
    skip.CloseTag();
    EXPECT_EQ(skip.GetPosition(), read.GetPosition()) << step;
    EXPECT_EQ(skip.ReadU32(), read.ReadU32());
    EXPECT_EQ(skip.GetPosition(), read.GetPosition()) << step;
  }
  // A stream over a block, without a file, has no file end to step past.
  Stream block(bytes.data(), uint32_t(bytes.size()), nullptr);
  block.SetPosition(int32_t(bytes.size()));
  EXPECT_EQ(block.ReadU8(), 0u);
  EXPECT_EQ(block.SkipZerosPastFileEnd(3), 0u);
}

TEST_F(StreamTest, MemoryBitReaderKeepsToItsBody) {
  SwfBitWriter w;
  w.Matrix(true, 1 << 16, 1 << 17, false, 0, 0, -100, 100);
  const int32_t mult[4] = {128, 256, 512, 0};
  const int32_t add[4] = {10, 20, 30, 99};
  w.Cxform(false, true, mult, true, add);
  w.Bytes(std::string("abc"));
  SwfBytes bytes = w.Take();
  bytes.push_back(0);
  bytes.push_back('x');
  MemoryBitReader r(bytes.data(), uint32_t(bytes.size()));
  EXPECT_EQ(r.ReadUInt(0), 0u);
  Render::Matrix2x4 m;
  r.ReadMatrix(&m);
  EXPECT_FLOAT_EQ(m.M[0][0], 1);
  EXPECT_FLOAT_EQ(m.M[1][1], 2);
  EXPECT_FLOAT_EQ(m.M[0][3], -100);
  EXPECT_FLOAT_EQ(m.M[1][3], 100);
  Render::Cxform c;
  r.ReadCxformRgb(&c);
  EXPECT_FLOAT_EQ(c.M[0][0], 0.5f);
  EXPECT_FLOAT_EQ(c.M[0][2], 2);
  EXPECT_FLOAT_EQ(c.M[1][2], 30 / 255.0f);
  EXPECT_EQ(c.M[0][3], 1.0f) << "no alpha term in CXFORM";
  EXPECT_EQ(c.M[1][3], 0.0f);
  String text;
  r.ReadString(&text);
  EXPECT_STREQ(text.ToCStr(), "abc");
  // A name without its zero ends at the body's end; reads past it are zeros.
  r.ReadString(&text);
  EXPECT_STREQ(text.ToCStr(), "x");
  EXPECT_FALSE(r.IsPastEnd());
  EXPECT_EQ(r.ReadUInt(32), 0u);
  EXPECT_TRUE(r.IsPastEnd());
  EXPECT_EQ(r.GetByteOffset(), uint32_t(bytes.size()));
  // Bits across bytes, and the sign of a short field.
  const uint8_t packed[] = {0b10110011, 0b01010101, 0b11110000};
  MemoryBitReader p(packed, 3);
  EXPECT_EQ(p.ReadUInt(3), 0b101u);
  EXPECT_EQ(p.ReadUInt(10), 0b1001101010u);
  EXPECT_EQ(p.ReadSInt(5), -9) << "bits 101 and 11: 10111";
  MemoryBitReader empty(nullptr, 100);
  EXPECT_EQ(empty.ReadUInt(17), 0u) << "no data: no length";
}

}  // namespace
}  // namespace Calyxa::Orl
