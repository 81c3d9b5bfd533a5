/*
 * Defines the destructor and the default ReadString, which builds text from single-byte Read
 * calls.
 */
#include "sdk/foundation/znx_stream.h"

ZnxStream::~ZnxStream() = default;

char* ZnxStream::ReadString(char* buffer, int32_t size, bool stopAtSpace) {
  if (!buffer) return nullptr;
  if (size <= 1) {
    if (size == 1) buffer[0] = '\0';
    return buffer;
  }
  int32_t stored = 0;
  bool readAny = false;
  while (stored < size - 1) {
    char c;
    if (Read(&c, 1) != 1) break;
    readAny = true;
    if (stopAtSpace && (c == ' ' || (c >= 9 && c <= 13))) break;
    buffer[stored++] = c;
    if (!stopAtSpace && (c == '\r' || c == '\n')) break;
  }
  // A read that ends after consuming only a delimiter still counts as reading and gives an empty
  // text rather than null.
  if (!readAny) return nullptr;
  buffer[stored] = '\0';
  return buffer;
}
