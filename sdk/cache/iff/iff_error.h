#pragma once
// The file library's process-wide state, shared by both builds: the last-error number, the
// options word, the read retry count and the saved errno. None of it is locked: the library is
// used from one thread at a time.

#include <cstdint>

// The last error: 0 none; the codes are listed beside the operations that set them.
extern int32_t IffError;
// Options (IffSetOption); bit 0x1 is the search path's move-to-front.
extern uint32_t IffOptions;

// errno := e, and IffError := 40 when e is not 0, else 0.
void IffSetErrno(int e);
// Keeps errno aside and clears it before a C runtime call; puts it back afterwards.
void IffSaveErrno();
void IffRestoreErrno();
int IffGetErrno();

// kind 1: copying of non-seekable input opened with "r+" (0 never, 2 or other: copy);
// kind 2: the "mmap:" prefix for every plain file read; kind 3: 0 disables the ".Z" output
// test; kind 4: 0 disables compressed-input detection. Other kinds are ignored.
void IffSetOption(int32_t kind, int32_t value);

// How many times a read that meets the end of a file waits 1 ms and tries again.
int32_t IffGetReadRetryCount();
void IffSetReadRetryCount(int32_t count);

// 1 for a mode beginning with "r", 2 for "w", else 0.
int32_t IffModeKind(const char* mode);

// Chunk ids: the first character in the high byte ("FOR4" is 0x464F5234).
using IffTag = uint32_t;
constexpr IffTag IffMakeTag(char a, char b, char c, char d) {
  return (IffTag(uint8_t(a)) << 24) | (IffTag(uint8_t(b)) << 16) | (IffTag(uint8_t(c)) << 8) | IffTag(uint8_t(d));
}
// The first four characters of a text (shorter texts are padded with NULs).
IffTag IffTagFromText(const char* text);
constexpr IffTag IffSwapTag(IffTag tag) {
  return (tag >> 24) | ((tag >> 8) & 0xFF00u) | ((tag << 8) & 0xFF0000u) | (tag << 24);
}
constexpr bool IffTagsEqual(IffTag a, IffTag b) { return a == b; }
constexpr bool IffTagsDiffer(IffTag a, IffTag b) { return a != b; }
