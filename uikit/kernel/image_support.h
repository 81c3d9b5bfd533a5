#pragma once
// Pieces the kit's image readers share: the row hook that passes decoded rows through an
// optional pixel converter, the rewind check of a reader's source file, and the libjpeg error
// manager that turns the library's fatal errors into a failure the reader recovers from, with
// the library's message kept.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace Calyxa {

class File;

using ImageRowConsumer = void (*)(unsigned row, const uint8_t* data, size_t length, void* dest, void* arg);
using ImageRowConverter = void (*)(uint8_t* to, const uint8_t* from, size_t length, void* dest, void* arg);

struct ImageRowSource {
  const uint8_t* row = nullptr;
  size_t rowLength = 0;
  uint8_t* converted = nullptr;
  size_t convertedLength = 0;
  ImageRowConverter converter = nullptr;

  // Hands row `index` to the consumer, converted first when a converter is set.
  void Deliver(unsigned index, void* dest, ImageRowConsumer consumer, void* arg) const;
};

// Moves the file back to where the reader started; false without a file or when it cannot.
bool RewindImageSource(File* source, int64_t startPosition);

struct JpegErrorManager {
  jpeg_error_mgr base;
  char message[200];
  std::jmp_buf* jump;
};

// Arms `manager` for a libjpeg object (assign &manager->base to its err field). A reader calls
// setjmp(*manager->jump) before any libjpeg call; a fatal error returns there with 1 and the
// message in manager->message. False when the jump buffer cannot be had.
bool JpegErrorSetup(JpegErrorManager* manager);
void JpegErrorTeardown(JpegErrorManager* manager);

}  // namespace Calyxa
