/*
 * Holds the library's process-wide error, option and retry state, along with small helpers.
 * IffSetErrno and the save/restore pair set errno around runtime calls, IffSetOption maps
 * kind/value pairs onto bits of IffOptions, and tags are built from text.
 */
#include "sdk/cache/iff/iff_error.h"

#include <cerrno>

int32_t IffError = 0;
uint32_t IffOptions = 0;

namespace {

int gSavedErrno = 0;
int32_t gReadRetryCount = 0;

}  // namespace

void IffSetErrno(int e) {
  errno = e;
  IffError = e != 0 ? 40 : 0;
}

void IffSaveErrno() {
  gSavedErrno = errno;
  errno = 0;
}

void IffRestoreErrno() { errno = gSavedErrno; }

int IffGetErrno() { return errno; }

void IffSetOption(int32_t kind, int32_t value) {
  switch (kind) {
    case 1:
      // The four bits are cleared first, so value 0 sets all of 0xF0, value 2 sets only 0x10, and
      // any other value leaves them clear.
      IffOptions &= ~0xF0u;
      if (value == 0)
        IffOptions |= 0xF0u;
      else if (value == 2)
        IffOptions |= 0x10u;
      break;
    case 2:
      if (value)
        IffOptions |= 0x100u;
      else
        IffOptions &= ~0x100u;
      break;
    case 3:
      // Kinds 3 and 4 keep their bit inverted: a nonzero value clears it.
      if (value)
        IffOptions &= ~0x200u;
      else
        IffOptions |= 0x200u;
      break;
    case 4:
      if (value)
        IffOptions &= ~0x400u;
      else
        IffOptions |= 0x400u;
      break;
    default:
      break;
  }
}

int32_t IffGetReadRetryCount() { return gReadRetryCount; }

// A negative count is stored as 0.
void IffSetReadRetryCount(int32_t count) { gReadRetryCount = count < 0 ? 0 : count; }

int32_t IffModeKind(const char* mode) {
  if (!mode) return 0;
  if (mode[0] == 'r') return 1;
  if (mode[0] == 'w') return 2;
  return 0;
}

IffTag IffTagFromText(const char* text) {
  char c[4] = {0, 0, 0, 0};
  // Copying stops at the first NUL, so "AB" gives 'A', 'B', 0, 0, and a null text gives four zero
  // bytes.
  for (int i = 0; i < 4 && text && text[i]; ++i) c[i] = text[i];
  return IffMakeTag(c[0], c[1], c[2], c[3]);
}
