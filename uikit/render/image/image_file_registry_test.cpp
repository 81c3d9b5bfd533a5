// The handler registry's order and detection, on-demand images, and the image creator's loads
// by name: extension fallbacks, twins the texture manager asks for, URLs fetched over loopback,
// and names confined to the movie's folder.

#include "uikit/kernel/file_opener.h"
#include "uikit/kernel/test_folder.h"
#include "uikit/kernel/test_loopback_server.h"
#include "uikit/kernel/test_support.h"
#include "uikit/render/image/image_creator.h"
#include "uikit/render/image/image_file_handler.h"
#include "uikit/render/image/png_image_file.h"
#include "uikit/render/image/test_image_headers.h"
#include "uikit/render/image/test_memory_textures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace Calyxa::Render {
namespace {

using ImageFileRegistryTest = Calyxa::Testing::KitTest;
using Calyxa::Testing::LoopbackHttpServer;
using Calyxa::Testing::TestFolder;
using namespace Testing;

// 12 bytes are exactly 2 x 2 pixels of 3 bytes; with 11 the TGA reader would not match.
std::vector<uint8_t> TgaBytes() { return BuildTga({.width = 2, .height = 2}, std::vector<uint8_t>(12, 0x40)); }
// Loads as BC1 below; its 8 bytes are one BC1 block.
std::vector<uint8_t> DdsBytes() { return BuildDds({}, std::vector<uint8_t>(8, 0x55)); }

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The temporary stream is flushed and closed at the end of the statement, before any load reads
  // the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint32_t> Ids(const ImageFileHandlerRegistry& r) {
  std::vector<uint32_t> ids;
  // Format ids in the order the registry holds its handlers, which is the order readers are asked
  // in.
  for (size_t i = 0; i < r.GetHandlerCount(); ++i) ids.push_back(r.GetHandler(i)->GetFormatId());
  return ids;
}

class TwinTextureManager : public MemoryTextureManager {
 public:
  // The creator reads this mask to choose twins: 0x1 makes an extensionless name load the ".dds"
  // twin, while 0x10 alone does not.
  uint32_t GetSupportedFileFormats() const override { return formats; }
  uint32_t formats = 0;
};

TEST_F(ImageFileRegistryTest, OrderAndDetection) {
  auto* builtIn = new ImageFileHandlerRegistry(true);
  // YIF, TGA, JPEG, PNG, DDS.
  EXPECT_EQ(Ids(*builtIn), (std::vector<uint32_t>{11, 5, 2, 4, 3}));
  auto* viewer = new ImageFileHandlerRegistry(false);
  EXPECT_EQ(viewer->GetHandlerCount(), 0u);
  AddViewerImageHandlers(viewer);
  EXPECT_EQ(Ids(*viewer), (std::vector<uint32_t>{2, 5, 4, 3}));
  // A second reader of a format leaves the first in place.
  static PngImageFileReader secondPng;
  viewer->AddHandler(&secondPng);
  EXPECT_EQ(viewer->GetReader(FileFormat_PNG), GetPngReader());
  EXPECT_EQ(viewer->GetReader(FileFormat_YIF), nullptr);

  // Detection never moves the file; a 1-byte file matches nothing.
  struct Case {
    std::vector<uint8_t> bytes;
    ImageFileFormat format;
  } cases[] = {
      {TgaBytes(), FileFormat_TGA},
      {DdsBytes(), FileFormat_DDS},
      {BuildYif({.records = {{16, 64}}}), FileFormat_YIF},
      {{0xFF, 0xD8, 0xFF, 0xE0}, FileFormat_JPEG},
      {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, FileFormat_PNG},
      {{0xFF}, FileFormat_Unknown},
  };
  for (const Case& c : cases) {
    File* file = BytesFile(c.bytes);
    // Each case starts at position 0, so the later Tell check shows that detection moved nothing.
    file->Seek(0);
    ImageFileReader* reader = nullptr;
    EXPECT_EQ(builtIn->DetectFormat(&reader, file), c.format);
    // The out pointer is set exactly when a format is found.
    EXPECT_EQ(reader != nullptr, c.format != FileFormat_Unknown);
    EXPECT_EQ(file->Tell(), 0);
    if (c.format == FileFormat_Unknown) {
      EXPECT_EQ(builtIn->ReadImage(file, ImageCreateArgs()), nullptr);
    }
    file->Release();
  }
  viewer->Release();
  builtIn->Release();
}

TEST_F(ImageFileRegistryTest, OnDemandImageHoldsTheRestOfTheFile) {
  std::vector<uint8_t> bytes(1000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i);
  File* file = BytesFile(bytes);
  // Starting at 100, the image copies bytes 100 to 999 of the 1000: 900 bytes whose first value is
  // 100.
  auto* image = new PngOnDemandImage(Format_R8G8B8A8, {1, 1}, 0, nullptr, file, 100);
  EXPECT_EQ(image->FileBytes.GetSize(), 900u);
  EXPECT_EQ(image->FileBytes[0], 100);
  EXPECT_STREQ(image->FilePath.ToCStr(), "bytes");
  EXPECT_EQ(image->GetFormat(), uint32_t(Format_R8G8B8A8));
  EXPECT_EQ(image->GetDecodeSource(), image);
  image->Release();
  // A start past the end leaves the image without bytes and format.
  image = new PngOnDemandImage(Format_R8G8B8A8, {1, 1}, 0, nullptr, file, 1001);
  EXPECT_EQ(image->GetFormat(), 0u);
  image->Release();
  file->Release();
}

class ImageCreatorTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // The viewer's four readers, so no YIF reader is present.
    registry = new ImageFileHandlerRegistry(false);
    AddViewerImageHandlers(registry);
    opener = new FileOpener;
    manager = new TwinTextureManager;
    creator = new ImageCreator(registry, manager);
    // Registry and opener are both required; NamesAndFallbacks shows nothing loads without the
    // registry.
    info.Registry = registry;
    info.Opener = opener;
  }
  void TearDown() override {
    creator->Release();
    manager->Release();
    opener->Release();
    registry->Release();
    // The string lives on the kit's heap, which the kit's teardown takes away.
    info.BaseFolder.Clear();
    KitTest::TearDown();
  }

  // The format of the loaded image, 0 for none.
  ImageFormat Load(const std::string& path, bool twin = true) {
    // With twin set, LoadImage applies the extension fallbacks and twins; otherwise LoadImageFile
    // loads the name as given.
    Image* image = twin ? creator->LoadImage(info, String(path.c_str())) : creator->LoadImageFile(info, String(path.c_str()));
    if (!image) return 0;
    const ImageFormat format = image->GetFormat();
    image->Release();
    return format;
  }

  ImageFileHandlerRegistry* registry;
  FileOpener* opener;
  TwinTextureManager* manager;
  ImageCreator* creator;
  ImageCreateInfo info;
};

TEST_F(ImageCreatorTest, NamesAndFallbacks) {
  TestFolder folder("image_creator");
  WriteFile(folder.PathOf("pic.tga"), TgaBytes());
  WriteFile(folder.PathOf("pic.dds"), DdsBytes());
  WriteFile(folder.PathOf("only.dds"), DdsBytes());
  const std::string dir = folder.Path() + "/";

  // Without an extension: ".tga" unless the manager reads ".dds" twins and one exists.
  EXPECT_EQ(Load(dir + "pic"), uint32_t(Format_B8G8R8));
  manager->formats = 0x1;
  EXPECT_EQ(Load(dir + "pic"), uint32_t(Format_BC1));
  manager->formats = 0x10;
  EXPECT_EQ(Load(dir + "pic"), uint32_t(Format_B8G8R8));

  // A failed ".PNG" is retried as ".dds"; a failed ".DDS" is not, nor is LoadImageFile.
  EXPECT_EQ(Load(dir + "only.PNG"), uint32_t(Format_BC1));
  EXPECT_EQ(Load(dir + "only.PNG", false), 0u);
  EXPECT_EQ(Load(dir + "only.DDS"), 0u);
  EXPECT_EQ(Load(dir + "missing.png"), 0u);

  // Alpha-only images are asked for with kind 3.
  info.Kind = 3;
  EXPECT_EQ(Load(dir + "pic.dds"), 0u);
  info.Kind = 0;

  // Without a registry or an opener nothing loads.
  info.Registry = nullptr;
  EXPECT_EQ(Load(dir + "pic.tga"), 0u);
}

TEST_F(ImageCreatorTest, MovieNamesStayInTheMovieFolder) {
  TestFolder folder("image_confine");
  WriteFile(folder.PathOf("pic.tga"), TgaBytes());
  info.BaseFolder = folder.Path().c_str();
  const std::string abs = folder.Path() + "/pic.tga";
  EXPECT_EQ(Load("pic.tga"), uint32_t(Format_B8G8R8));
  // An absolute path, or a file URL, that points inside the base folder is accepted.
  EXPECT_EQ(Load(abs), uint32_t(Format_B8G8R8));
  EXPECT_EQ(Load("file://" + abs), uint32_t(Format_B8G8R8));
  // Going up and back into the same folder is refused even though it names the same file; so is
  // sub/../pic.tga, which stays inside.
  EXPECT_EQ(Load("../" + folder.Path().substr(folder.Path().rfind('/') + 1) + "/pic.tga"), 0u);
  EXPECT_EQ(Load("sub/../pic.tga"), 0u);
  EXPECT_EQ(Load("/etc/hostname"), 0u);
  EXPECT_EQ(Load("file:///etc/hostname"), 0u);

  EXPECT_EQ(ConfineImagePath(String("/movies"), String("a/b.png")), String("/movies/a/b.png"));
  // A refusal is an empty String; a backslash ".." counts too, even with an empty base.
  EXPECT_EQ(ConfineImagePath(String(""), String("..\\x.png")), String());
  // "/movies2" shares the text prefix "/movies" but is outside "/movies/", so it is refused.
  EXPECT_EQ(ConfineImagePath(String("/movies/"), String("/movies2/x.png")), String());
}

TEST_F(ImageCreatorTest, UrlsAreFetchedIntoMemory) {
  const std::vector<uint8_t> tga = TgaBytes();
  LoopbackHttpServer server({"HTTP/1.1 200 OK\r\n", {std::string(tga.begin(), tga.end())}, false});
  EXPECT_EQ(Load(server.Url("/images/pic.tga")), uint32_t(Format_B8G8R8));
  ASSERT_FALSE(server.Requests().empty());
  // The request keeps the URL's path unchanged.
  EXPECT_EQ(server.Requests()[0].requestLine, "GET /images/pic.tga HTTP/1.1");

  LoopbackHttpServer notFound({"HTTP/1.1 404 Not Found\r\n", {"<html></html>"}, false});
  // A 404 loads nothing, although a body is sent with it.
  EXPECT_EQ(Load(notFound.Url("/pic.tga"), false), 0u);
}

}  // namespace
}  // namespace Calyxa::Render
