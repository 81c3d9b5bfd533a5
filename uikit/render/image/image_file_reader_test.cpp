// The PNG, TGA, DDS and JPEG readers against independent decoders: a script writes the files
// (by hand, with Pillow, ImageMagick and cjpeg) with the bytes Pillow or djpeg decode them to.

#include "uikit/kernel/memory_file.h"
#include "uikit/kernel/sys_file.h"
#include "uikit/kernel/test_child_process.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/image/image_convert.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/jpeg_image_file.h"
#include "uikit/render/image/jpeg_tables_data.h"
#include "uikit/render/image/png_image_file.h"
#include "uikit/render/image/raw_image.h"
#include "uikit/render/image/test_image_headers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Calyxa::Render {
namespace {

// One line of the script's manifest, read field by field in this order: the reader kind, the file,
// the file of expected bytes, the format to ask for, the level count the source must report, the
// largest per-byte difference allowed, and how many levels are compared.
struct Case {
  std::string kind, file, expected;
  ImageFormat target = 0;
  uint32_t levels = 1;
  int tolerance = 0;
  uint32_t compared = 1;
};

using Testing::BytesFile;

// The whole file as bytes; a file that cannot be opened gives an empty vector, which then fails
// the size check in ExpectBytes.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Tightly packed rows of the first `levels` levels of the image's first plane.
std::vector<uint8_t> TightLevels(RawImage* image, uint32_t levels) {
  // Levels are concatenated in order, so the expected file must hold level 0's rows followed by
  // level 1's and so on.
  std::vector<uint8_t> out;
  const ImageData& data = image->GetData();
  // Stops at whichever is smaller, the levels asked for or the levels the image has, so a case may
  // compare fewer levels than the source decodes.
  for (uint32_t level = 0; level < levels && level < data.Levels; ++level) {
    ImagePlane plane;
    data.GetPlane(level, 0, &plane);
    // Row bytes and row count come from the format, so the padding between a row's end and Pitch
    // is left out of the result.
    const uint64_t rowBytes = GetRowBytes(data.Format, plane.Width);
    for (uint32_t row = 0; row < GetRowCount(data.Format, plane.Height); ++row) {
      const uint8_t* p = plane.Data + row * plane.Pitch;
      out.insert(out.end(), p, p + rowBytes);
    }
  }
  return out;
}

// Decodes a source into a raw image of its own format, size and levels.
RawImage* DecodeSource(ImageSource* source) {
  // The destination matches the source exactly, so Decode converts nothing and the bytes are the
  // reader's own output.
  RawImage* image = RawImage::Create(source->GetFormat(), source->GetMipmapCount(), source->GetSize(), 0, nullptr, nullptr);
  if (!image) return nullptr;
  ImageData copy;
  image->GetImageData(&copy);
  // On failure the half-written image is released and null is returned, so callers check only for
  // null.
  if (!source->Decode(&copy, CopyScanline, nullptr)) {
    image->Release();
    return nullptr;
  }
  return image;
}

class ImageFileReaderTest : public Calyxa::Testing::KitTest {
 protected:
  // Runs once for the suite. The strings are heap-allocated here and deleted in TearDownTestSuite;
  // if mkdtemp fails, status_ stays -1 and every test skips, reporting the message set just above.
  static void SetUpTestSuite() {
    folder_ = new std::string(testing::TempDir() + "image_files_XXXXXX");
    report_ = new std::string("no temporary folder");
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, which is why the string's
    // writable data is passed.
    if (!mkdtemp(folder_->data())) return;
    const std::string script = std::string(VISTREL_SOURCE_DIR) + "/uikit/render/image/testdata/image_file_cases.py";
    const auto r = Calyxa::Testing::RunChildProcess({Calyxa::Testing::Python3(), script, *folder_});
    // 77 means a tool the script needs is missing (see SetUp); any other nonzero code fails each
    // test with the script's output.
    status_ = r.ExitCode;
    *report_ = r.Output;
  }
  static void TearDownTestSuite() {
    // The error code keeps a failed removal from throwing during teardown.
    std::error_code ignored;
    std::filesystem::remove_all(*folder_, ignored);
    delete folder_;
    delete report_;
  }

  // Reads the manifest again on each call and keeps only the lines whose first field equals kind.
  std::vector<Case> CasesOf(const std::string& kind) {
    std::vector<Case> cases;
    std::ifstream in(*folder_ + "/manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      Case c;
      fields >> c.kind >> c.file >> c.expected >> c.target >> c.levels >> c.tolerance >> c.compared;
      if (c.kind == kind) cases.push_back(c);
    }
    return cases;
  }

  void SetUp() override {
    KitTest::SetUp();
    // A missing tool or a missing folder skips the test; every other failure of the script is an
    // error.
    if (status_ == 77 || status_ == -1) GTEST_SKIP() << "Pillow, numpy, ImageMagick or djpeg missing: " << *report_;
    ASSERT_EQ(status_, 0) << *report_;
  }

  std::string Path(const std::string& name) { return *folder_ + "/" + name; }

  // The file through the registry's detection and its reader, decoded to the case's target.
  void CheckCase(const Case& c, ImageFileHandlerRegistry* registry) {
    SCOPED_TRACE(c.file);
    // Each case goes through DetectFormat first, so a file the registry does not recognise fails
    // at the null-reader check rather than in the decode.
    SysFile* file = new SysFile(Path(c.file).c_str(), File::Open_Read | File::Open_Buffered);
    ImageFileReader* reader = nullptr;
    // The detected id is not checked, only the reader; detection leaves the position at the start,
    // where ReadImageSource expects it.
    registry->DetectFormat(&reader, file);
    ASSERT_NE(reader, nullptr);
    ImageCreateArgs args;
    args.Format = c.target;
    ImageSource* source = reader->ReadImageSource(file, args);
    // The file is released before decoding, so the source must keep what it needs to decode later.
    file->Release();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetMipmapCount(), c.levels);
    RawImage* image = DecodeSource(source);
    source->Release();
    ASSERT_NE(image, nullptr);
    ExpectBytes(TightLevels(image, c.compared), ReadBytes(Path(c.expected)), c.tolerance);
    image->Release();
  }

  // The size check ends only this helper. Each byte off by more than tolerance is counted and the
  // first one's index is kept; with tolerance 1, got 10 and want 12 count as bad, while 11 and 12
  // do not.
  static void ExpectBytes(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, int tolerance) {
    ASSERT_EQ(got.size(), want.size());
    size_t bad = 0, first = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      if (std::abs(int(got[i]) - int(want[i])) > tolerance && bad++ == 0) first = i;
    }
    // first stays 0 when nothing is bad, and the message is shown only when bad is nonzero.
    EXPECT_EQ(bad, 0u) << "first at byte " << first << ": " << int(got[first]) << " for " << int(want[first]);
  }

  static std::string* folder_;
  static std::string* report_;
  static int status_;
};

std::string* ImageFileReaderTest::folder_ = nullptr;
std::string* ImageFileReaderTest::report_ = nullptr;
// -1 is also what SetUp treats as a skip, so a suite whose setup returned early skips instead of
// failing.
int ImageFileReaderTest::status_ = -1;

TEST_F(ImageFileReaderTest, FilesDecodeAsTheIndependentDecodersDo) {
  ImageFileHandlerRegistry* registry = new ImageFileHandlerRegistry(true);
  // Every kind must have at least one case, so a manifest missing a kind fails instead of passing
  // vacuously.
  for (const char* kind : {"png", "tga", "dds", "jpeg"}) {
    const std::vector<Case> cases = CasesOf(kind);
    EXPECT_FALSE(cases.empty()) << kind;
    for (const Case& c : cases) CheckCase(c, registry);
  }
  registry->Release();
}


TEST_F(ImageFileReaderTest, JpegTablesFromASeparateStream) {
  const std::vector<uint8_t> tableBytes = ReadBytes(Path("jpeg_split.tables"));
  // The separate tables stream is copied into a buffer of exactly its size.
  Orl::JPEGTablesData* tables = Orl::JPEGTablesData::Create(uint32_t(tableBytes.size()));
  std::memcpy(tables->Data, tableBytes.data(), tableBytes.size());
  SysFile* file = new SysFile(Path("jpeg_split.jpg").c_str(), File::Open_Read | File::Open_Buffered);
  // Without the tables the image cannot be read.
  EXPECT_EQ(GetJpegReader()->ReadImageSource(file, ImageCreateArgs()), nullptr);
  // The failed attempt may have moved the file, so it is rewound before the second read.
  file->LSeek(0);
  ImageSource* source = GetJpegReader()->ReadImageSourceWithTables(file, ImageCreateArgs(), tables, 0, false);
  ASSERT_NE(source, nullptr);
  RawImage* image = DecodeSource(source);
  ASSERT_NE(image, nullptr);
  ExpectBytes(TightLevels(image, 1), ReadBytes(Path("jpeg_split.tables+jpeg_split.jpg.expected")), 0);
  image->Release();

  // An on-demand image shares the tables and decodes the same rows later; a second decode of
  // the source reads the file again.
  Image* onDemand = source->CreateImage(ImageCreateArgs());
  ASSERT_NE(onDemand, nullptr);
  EXPECT_EQ(onDemand->GetImageType(), uint32_t(ImageKind_Base));
  // Three references: this test's, the source's and the on-demand image's.
  EXPECT_EQ(tables->GetRefCount(), 3);
  // The on-demand image decodes into a fresh image made from its own size.
  RawImage* later = RawImage::Create(Format_R8G8B8, 1, onDemand->GetSize(), 0, nullptr, nullptr);
  ImageData data;
  later->GetImageData(&data);
  EXPECT_TRUE(onDemand->Decode(&data, CopyScanline, nullptr));
  ExpectBytes(TightLevels(later, 1), ReadBytes(Path("jpeg_split.tables+jpeg_split.jpg.expected")), 0);
  // The source decodes again into the same data, reading the file a second time; only success is
  // checked here.
  EXPECT_TRUE(source->Decode(&data, CopyScanline, nullptr));
  later->Release();
  onDemand->Release();
  source->Release();
  // The file is released last, after both decodes have read it.
  file->Release();
  tables->Release();
}

TEST_F(ImageFileReaderTest, JpegStreamEdges) {
  const std::vector<uint8_t> base = ReadBytes(Path("jpeg_base.jpg"));
  const std::vector<uint8_t> expected = ReadBytes(Path("jpeg_base.jpg.expected"));
  // Takes ownership of the source and releases it. A null source, or a decode that fails, gives
  // empty rows, which never equal a non-empty expected vector.
  auto decodeSource = [](ImageSource* source) {
    std::vector<uint8_t> rows;
    if (!source) return rows;
    RawImage* image = DecodeSource(source);
    source->Release();
    if (image) rows = TightLevels(image, 1), image->Release();
    return rows;
  };

  // Asked for RGBA or BGRA, libjpeg writes the rows in that order itself.
  for (ImageFormat target : {ImageFormat(Format_R8G8B8A8), ImageFormat(Format_B8G8R8A8)}) {
    File* file = BytesFile(base);
    ImageCreateArgs args;
    args.Format = target;
    std::vector<uint8_t> want;
    // Expected holds RGB triples, and each becomes four bytes: R, G, B, 255 for RGBA, or with R
    // and B swapped for BGRA. For example, 10, 20, 30 gives 10, 20, 30, 255 or 30, 20, 10, 255.
    for (size_t i = 0; i < expected.size(); i += 3) {
      const bool swap = target == Format_B8G8R8A8;
      want.insert(want.end(), {expected[i + (swap ? 2 : 0)], expected[i + 1], expected[i + (swap ? 0 : 2)], 255});
    }
    EXPECT_EQ(decodeSource(GetJpegReader()->ReadImageSource(file, args)), want);
    file->Release();
  }

  // A stray end marker ahead of the start marker reads as an empty tables stream.
  std::vector<uint8_t> stray = {0xFF, 0xD9, 0xFF, 0xD8};
  // The stray end and start markers are placed ahead of the whole image, so the real stream
  // follows them unchanged.
  stray.insert(stray.end(), base.begin(), base.end());
  File* file = BytesFile(stray);
  EXPECT_EQ(decodeSource(GetJpegReader()->ReadImageSourceWithTables(file, ImageCreateArgs(), nullptr, 0, true)), expected);
  file->Release();

  // An empty file fails at the header.
  const std::string empty = Path("empty.jpg");
  // Creates a zero-length file in the temporary folder.
  std::ofstream(empty).close();
  SysFile* emptyFile = new SysFile(empty.c_str());
  EXPECT_EQ(GetJpegReader()->ReadImageSource(emptyFile, ImageCreateArgs()), nullptr);
  emptyFile->Release();

  // A truncated stream in memory (as movie JPEG data is) still decodes to its last row.
  const std::vector<uint8_t> cut(base.begin(), base.begin() + base.size() * 3 / 5);
  JpegDecoder* decoder = GetJpegReader()->CreateDecoderFromMemory(cut.data(), cut.size());
  ASSERT_NE(decoder, nullptr);
  // StartImage reads the header, and GetSize is used only after it.
  ASSERT_TRUE(decoder->StartImage());
  RawImage* image = RawImage::Create(Format_R8G8B8, 1, decoder->GetSize(), 0, nullptr, nullptr);
  ImageData data;
  image->GetImageData(&data);
  // Decodes from row 0 directly, without a source; the expected file holds what djpeg gives for
  // the same cut.
  EXPECT_TRUE(DecodeJpegRows(decoder, 0, &data, CopyScanline, nullptr));
  ExpectBytes(TightLevels(image, 1), ReadBytes(Path("jpeg_truncated.jpg.expected")), 0);
  image->Release();

  // A loader's on-demand image learns its size and format from its bytes.
  file = BytesFile(base);
  // The size and format passed here are placeholders; until a source is made, the image's format
  // reads 0.
  Image* onDemand = GetJpegReader()->CreateOnDemandImage(file, ImageCreateArgs(), {1, 1}, 0);
  file->Release();
  ASSERT_NE(onDemand, nullptr);
  EXPECT_EQ(onDemand->GetFormat(), 0u);
  // Making the source reads the stored bytes, which fills in the image's real size and format.
  ImageSource* source = GetJpegReader()->CreateSourceForImage(static_cast<OnDemandImage*>(onDemand));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(onDemand->GetSize(), (ImageSize{45, 37}));
  EXPECT_EQ(onDemand->GetFormat(), uint32_t(Format_R8G8B8));
  EXPECT_EQ(source->GetAsImage(), onDemand);
  // decodeSource releases the source before onDemand is released.
  EXPECT_EQ(decodeSource(source), expected);
  onDemand->Release();
}

TEST_F(ImageFileReaderTest, PngShortReadsAndLaterDecodes) {
  const std::vector<uint8_t> png = ReadBytes(Path("png_c6_d8.png"));
  // Cut inside the header chunks, and inside the pixel data.
  for (size_t length : {size_t(40), png.size() - 20}) {
    SCOPED_TRACE(length);
    File* file = BytesFile(std::vector<uint8_t>(png.begin(), png.begin() + length));
    PngDecoder* decoder = new PngDecoder(file);
    file->Release();
    // A decoder that already failed at the header is not decoded. One that got past the header
    // must fail its decode and become invalid then; either way the error text is the same.
    if (decoder->IsValid()) {
      RawImage* image = RawImage::Create(Format_R8G8B8A8, 1, decoder->GetSize(), 0, nullptr, nullptr);
      ImageData data;
      image->GetImageData(&data);
      EXPECT_FALSE(decoder->Decode(0, &data, CopyScanline, nullptr));
      image->Release();
    }
    EXPECT_FALSE(decoder->IsValid());
    EXPECT_STREQ(decoder->GetErrorText(), "Read Error.");
    delete decoder;
  }

  // An on-demand PNG image decodes what the source decodes, and the source decodes twice.
  File* file = BytesFile(png);
  ImageSource* source = GetPngReader()->ReadImageSource(file, ImageCreateArgs());
  file->Release();
  ASSERT_NE(source, nullptr);
  Image* onDemand = source->CreateImage(ImageCreateArgs());
  ASSERT_NE(onDemand, nullptr);
  const std::vector<uint8_t> expected = ReadBytes(Path("png_c6_d8.png.expected"));
  // The on-demand image first, then the source twice, each into a fresh image, so a second decode
  // of the source must give the same bytes.
  for (ImageBase* decoding : {static_cast<ImageBase*>(onDemand), static_cast<ImageBase*>(source), static_cast<ImageBase*>(source)}) {
    RawImage* image = RawImage::Create(Format_R8G8B8A8, 1, source->GetSize(), 0, nullptr, nullptr);
    ImageData data;
    image->GetImageData(&data);
    EXPECT_TRUE(decoding->Decode(&data, CopyScanline, nullptr));
    ExpectBytes(TightLevels(image, 1), expected, 0);
    image->Release();
  }
  onDemand->Release();
  source->Release();
}

}  // namespace
}  // namespace Calyxa::Render
