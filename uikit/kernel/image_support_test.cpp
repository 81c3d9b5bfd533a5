/*
 * Tests the image helpers. A JPEG is built in memory by libjpeg and decoded through a
 * JpegErrorManager: first whole, then cut short, then replaced by non-JPEG bytes. The test checks
 * that fatal errors come back as false with the library's message and that the same manager
 * decodes again afterwards. Other tests check that Deliver converts before consuming, and check
 * RewindImageSource on a regular file, a pipe and a null source.
 */
#include "uikit/kernel/image_support.h"

#include "uikit/kernel/sys_file.h"
#include "uikit/kernel/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Calyxa {
namespace {

class ImageSupportTest : public Testing::KitTest {};

// A small grey gradient, compressed by libjpeg into memory.
std::vector<uint8_t> ImageTestJpeg(unsigned width, unsigned height) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The compress side uses libjpeg's stock error handler, since its input is built here and never
  // malformed.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates the output with malloc, so the bytes are copied into the vector and
  // the buffer is released with std::free.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(width);
  while (c.next_scanline < height) {
    // Every row is the same ramp: for width 64, x = 32 gives 32 * 255 / 64 = 127.
    for (unsigned x = 0; x < width; ++x) row[x] = uint8_t(x * 255 / width);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// Decodes the whole image as a reader does; false, with the library's message in the manager,
// on a fatal error. No object with a destructor lives across the setjmp.
bool ImageTestDecode(const uint8_t* data, size_t size, JpegErrorManager* manager, unsigned* rowsRead) {
  jpeg_decompress_struct d;
  // err must point at the manager before jpeg_create_decompress, so its error_exit hook is in
  // force from the first library call.
  d.err = &manager->base;
  *rowsRead = 0;
  // One scanline buffer, large enough for a one-component row up to 256 samples wide.
  unsigned char row[256];
  // setjmp returns 0 when armed; a fatal error in any later libjpeg call comes back here with 1,
  // and the object is destroyed before returning false.
  if (setjmp(*manager->jump)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&d, rows, 1);
    // Counts scanlines, so a 16-row image gives 16.
    ++*rowsRead;
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

TEST_F(ImageSupportTest, JpegFatalErrorsReturnToTheReaderWithTheirMessage) {
  const std::vector<uint8_t> jpeg = ImageTestJpeg(64, 16);
  JpegErrorManager manager;
  ASSERT_TRUE(JpegErrorSetup(&manager));
  unsigned rows = 0;
  EXPECT_TRUE(ImageTestDecode(jpeg.data(), jpeg.size(), &manager, &rows));
  EXPECT_EQ(rows, 16u);
  // The message stays empty after a clean decode because Setup cleared it and only error_exit
  // writes it.
  EXPECT_STREQ(manager.message, "");

  // Bytes that do not start with a JPEG marker, so libjpeg fails on the first marker it reads.
  const std::vector<uint8_t> garbage = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  struct {
    const char* what;
    const uint8_t* data;
    size_t size;
    const char* messagePart;
  } cases[] = {
      {"cut inside the headers", jpeg.data(), 20, "JPEG"},
      {"not a JPEG file", garbage.data(), garbage.size(), "Not a JPEG file"},
  };
  // Each case passes when messagePart appears anywhere in the stored message; the first case keeps
  // only 20 bytes of the valid file, ending inside its header segments.
  for (const auto& c : cases) {
    // Clearing the message per case keeps a match from coming from the previous case's text.
    std::memset(manager.message, 0, sizeof(manager.message));
    EXPECT_FALSE(ImageTestDecode(c.data, c.size, &manager, &rows)) << c.what;
    EXPECT_NE(std::string(manager.message).find(c.messagePart), std::string::npos) << c.what << ": " << manager.message;
  }
  // The manager serves again after an error.
  EXPECT_TRUE(ImageTestDecode(jpeg.data(), jpeg.size(), &manager, &rows));
  JpegErrorTeardown(&manager);
  // Teardown must leave jump null.
  EXPECT_EQ(manager.jump, nullptr);
}

TEST_F(ImageSupportTest, RowHookConvertsBeforeTheConsumerWhenAsked) {
  struct Seen {
    std::vector<std::string> calls;
  } seen;
  // Records each call as text: the row index, the bytes, and whether a dest pointer came along.
  auto consumer = [](unsigned row, const uint8_t* data, size_t length, void* dest, void* arg) {
    static_cast<Seen*>(arg)->calls.push_back("consume " + std::to_string(row) + " " +
                                             std::string(reinterpret_cast<const char*>(data), length) +
                                             (dest ? " dest" : " no dest"));
  };
  auto upper = [](uint8_t* to, const uint8_t* from, size_t length, void* dest, void* arg) {
    // Writes length + 1 bytes, so "abc" becomes "ABC!", which is why converted has 4 bytes and
    // convertedLength is 4.
    for (size_t i = 0; i < length; ++i) to[i] = uint8_t(from[i] - 'a' + 'A');
    to[length] = '!';
    EXPECT_NE(dest, nullptr);
    EXPECT_EQ(arg, nullptr);
  };
  const uint8_t source[] = {'a', 'b', 'c'};
  uint8_t converted[4];
  int destination = 0;
  ImageRowSource plain{source, 3, converted, 4, nullptr};
  plain.Deliver(7, &destination, consumer, &seen);
  ImageRowSource withConverter{source, 3, converted, 4, upper};
  withConverter.Deliver(8, &destination, consumer, &seen);
  // Row 7 goes straight to the consumer with dest; row 8 is converted first and reaches the
  // consumer without dest.
  EXPECT_EQ(seen.calls, (std::vector<std::string>{"consume 7 abc dest", "consume 8 ABC! no dest"}));
}

TEST_F(ImageSupportTest, RewindCheckMovesTheSourceBackToItsStart) {
  const std::string path = testing::TempDir() + "calyxa_rewind.bin";
  SysFile* file = new SysFile(path.c_str(), File::Open_ReadWrite | File::Open_Create | File::Open_Truncate);
  const uint8_t bytes[] = "0123456789";
  ASSERT_EQ(file->Write(bytes, 10), 10);
  // After writing 10 bytes the position is 10; the rewind to 4 must succeed and LTell must then
  // report 4.
  EXPECT_TRUE(RewindImageSource(file, 4));
  EXPECT_EQ(file->LTell(), 4);
  file->Release();
  std::remove(path.c_str());

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Opens the pipe's read end through its /proc path, so SysFile wraps a descriptor that cannot
  // seek.
  const std::string pipePath = "/proc/self/fd/" + std::to_string(fds[0]);
  SysFile* unseekable = new SysFile(pipePath.c_str());
  ASSERT_TRUE(unseekable->IsValid());
  EXPECT_FALSE(RewindImageSource(unseekable, 0)) << "a pipe cannot seek back";
  unseekable->Release();
  close(fds[0]);
  close(fds[1]);
  // A null source fails without being touched.
  EXPECT_FALSE(RewindImageSource(nullptr, 0));
}

}  // namespace
}  // namespace Calyxa
