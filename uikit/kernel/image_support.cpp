/*
 * Helpers shared by the image readers. They pass decoded rows to a consumer, optionally through a
 * converter; they check that a source file seeks back to where a reader started; and they provide
 * a libjpeg error manager whose fatal-error hook copies the library's message and long-jumps back
 * to the reader's setjmp.
 */
#include "uikit/kernel/image_support.h"

#include "uikit/kernel/file.h"
#include "uikit/kernel/memory_heap.h"

#include <cstring>

namespace Calyxa {

void ImageRowSource::Deliver(unsigned index, void* dest, ImageRowConsumer consumer, void* arg) const {
  if (!converter) {
    consumer(index, row, rowLength, dest, arg);
    return;
  }
  // The converter gets the reader's dest and a null arg, and the consumer then gets the converted
  // bytes with a null dest, so dest reaches exactly one of the two calls.
  converter(converted, row, rowLength, dest, nullptr);
  consumer(index, converted, convertedLength, nullptr, arg);
}

bool RewindImageSource(File* source, int64_t startPosition) {
  // True only when LSeek reports exactly the requested position; a source that cannot seek reports
  // something else, and the result is false.
  return source && source->LSeek(startPosition, File::Seek_Set) == startPosition;
}

namespace {

// libjpeg calls this on a fatal error and must not get control back.
[[noreturn]] void JpegErrorExit(j_common_ptr info) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  char text[JMSG_LENGTH_MAX + 8];
  text[0] = '\0';
  (*info->err->format_message)(info, text);
  // Terminates the buffer in case format_message filled all of it.
  text[sizeof(text) - 1] = '\0';
  // Truncated to the manager's buffer rather than refused.
  const size_t n = strnlen(text, sizeof(manager->message) - 1);
  std::memcpy(manager->message, text, n);
  manager->message[n] = '\0';
  // Control never returns to libjpeg; setjmp in the reader returns 1 with the message already
  // stored.
  std::longjmp(*manager->jump, 1);
}

// The jump buffer takes at least 256 bytes, even when jmp_buf itself is smaller.
constexpr size_t kJpegJumpBytes = sizeof(std::jmp_buf) > 256 ? sizeof(std::jmp_buf) : 256;

}  // namespace

bool JpegErrorSetup(JpegErrorManager* manager) {
  manager->message[0] = '\0';
  // Without a global heap, or when Alloc fails, setup returns false before libjpeg's defaults are
  // installed.
  manager->jump = static_cast<std::jmp_buf*>(GlobalHeap ? GlobalHeap->Alloc(kJpegJumpBytes, 32) : nullptr);
  if (!manager->jump) return false;
  jpeg_std_error(&manager->base);
  manager->base.error_exit = JpegErrorExit;
  return true;
}

void JpegErrorTeardown(JpegErrorManager* manager) {
  // Nulling jump makes a second teardown do nothing.
  if (manager->jump) GlobalHeap->Free(manager->jump);
  manager->jump = nullptr;
}

}  // namespace Calyxa
