/*
 * Keeps one state record per thread: an error list with an overflow entry, the last error code, an
 * optional status sink, a table of registered files with a current file, and the head and tail of
 * the key-framer node list. YzrPushError records a code, sets the pending flag and forwards the
 * code's text to the sink; YzrClearErrors resets the list and both flags. A file gets a slot only
 * through YzrRegisterFile. Selecting a slot, or setting the current file directly, picks the file
 * that the name, stream, tell and seek helpers act on. The file table is allocated by the first
 * registration or by YzrInitFileTable and lives until YzrReleaseFileTable.
 */
#include "sdk/formats/yzr/toolkit/yzr_errors.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"

namespace {

// Indexed directly by error code, so entry k must stay the text of code k from 0 through
// ERR_TOO_MANY_FILES; a new code needs its text at the matching position.
const char* const kYzrErrorTexts[] = {
    "YZR-NO_FTK_ERRORS: No errors are pending",
    "YZR-ERR_NO_MEM: Not enough memory to complete operation",
    "YZR-ERR_INVALID_ARG: The argument passed to the function is invalid.  Usually caused by a "
    "NULL pointer or an out of range numeric argument.",
    "YZR-ERR_INVALID_DATA: The structure passed as an argument to the function has invalid or "
    "out of range data in its fields.",
    "YZR-ERR_INVALID_CHUNK: An invalid chunk structure was encountered while reading the "
    "database. Usually caused by a corrupt database or file",
    "YZR-ERR_INVALID_DATABASE: The database passed as an argument has not be created yet.",
    "YZR-ERR_WRONG_DATABASE: The database passed as an argument is the wrong kind of database "
    "for this function.",
    "YZR-ERR_UNFOUND_CHUNK: The database is missing important file chunks needed to fill out "
    "the requested structure.  Usually caused by a corrupt database or file",
    "YZR-ERR_WRONG_OBJECT: The name passed to the functions exists, but is not the type of "
    "object asked for.  For example, asking for a mesh object with the GetCameraByNameyzr "
    "function.",
    "YZR-ERR_NO_SUCH_FILE: The filename passed as an argument for reading does not exist",
    "YZR-ERR_INIT_FAILED: Failed to initialize structure passed as an argument",
    "YZR-ERR_OPENING_FILE: Could not open requested file",
    "YZR-ERR_CLOSING_FILE: Could not close requested file",
    "YZR-ERR_READING_FILE: Error occurred while reading file",
    "YZR-ERR_CREATING_DATABASE: Error occurred while creating database",
    "YZR-ERR_READING_DATABASE: Error occurred while reading database",
    "YZR-ERR_WRITING_DATABASE: Error occurred while writing database",
    "YZR-ERR_WRITING_FILE: Error occurred while writing file",
    "YZR-ERR_STRING_TOO_LONG: String encountered in file, structure, or as an argument was "
    "longer than expected.  Possibly caused by an uninitialized pointer, corrupt file or "
    "database",
    "YZR-ERR_TOO_MANY_FILES: The toolkit has reached its maximum open file limit of 252 files.",
};
// Returned only for N_ERRORS, which lies outside the table's range; codes 20 and 21 fall through
// to the unknown text.
const char* const kYzrOverflowText = "YZR-N_ERRORS: More errors were reported then could be recorded.";
const char* const kYzrUnknownText = "Unknown error code was encountered";

// Zero-initialised. errors holds kYzrErrorListSize entries plus an overflow entry at index
// kYzrErrorListSize, and a zero code marks the end of the used part of the list.
struct YzrToolkitState {
  YzrErrorEntry errors[kYzrErrorListSize + 1] = {};
  bool errorsPending = false;
  int32_t lastError = 0;
  ZnxStatus* statusSink = nullptr;
  YzrFile** slots = nullptr;
  uint8_t count = 0;
  YzrFile* current = nullptr;
  YzrNodeListEntry* nodeList = nullptr;
  YzrNodeListEntry* nodeListTail = nullptr;
};

// thread_local gives each thread its own state, created on first use, so there is no locking but a
// file registered on one thread is invisible on another.
YzrToolkitState& State() {
  thread_local YzrToolkitState state;
  return state;
}

}  // namespace

void YzrPushError(int32_t code) {
  YzrToolkitState& s = State();
  // lastError follows every push, including code 0, which resets it without touching the list or
  // the pending flag.
  s.lastError = code;
  if (code == 0) return;
  s.errorsPending = true;
  const char* text = YzrErrorText(code);
  bool stored = false;
  // Only indices 0 to 18 take errors, and each store zeroes the next entry, so index 19 stays a
  // terminator; with four errors pushed, entries 0 to 3 hold them and entry 4 is zero.
  for (int32_t i = 0; i < kYzrErrorListSize - 1; ++i) {
    if (s.errors[i].code == 0) {
      s.errors[i] = {code, text};
      s.errors[i + 1].code = 0;
      stored = true;
      break;
    }
  }
  // Past 19 errors, the first extra one is kept whole in the overflow entry and any later one
  // turns that entry into N_ERRORS, so the 20th error stays visible while the 21st and later show
  // only as overflow.
  if (!stored) {
    YzrErrorEntry& overflow = s.errors[kYzrErrorListSize];
    overflow = overflow.code == 0 ? YzrErrorEntry{code, text}
                                  : YzrErrorEntry{N_ERRORS, YzrErrorText(N_ERRORS)};
  }
  // The sink receives the pushed code's own text even when the list has overflowed.
  if (s.statusSink) s.statusSink->SetCodeFormatted(1, "%s", text);
}

// Negative codes, 20, 21 and anything above 22 map to the unknown text, so any int32 is accepted.
const char* YzrErrorText(int32_t code) {
  if (code >= 0 && code <= ERR_TOO_MANY_FILES) return kYzrErrorTexts[code];
  if (code == N_ERRORS) return kYzrOverflowText;
  return kYzrUnknownText;
}

const char* YzrLastErrorText() { return YzrErrorText(State().lastError); }
int32_t YzrLastError() { return State().lastError; }

void YzrDumpErrors(FILE* stream) {
  if (!stream) return;
  const YzrToolkitState& s = State();
  int32_t used = 0;
  while (used < kYzrErrorListSize - 1 && s.errors[used].code != 0) ++used;
  // Prints newest first: used counts the leading non-zero entries (at most 19) and the loop walks
  // them backwards; the overflow entry is never printed.
  for (int32_t i = used - 1; i >= 0; --i) std::fprintf(stream, "%s\n", s.errors[i].text);
}

void YzrClearErrors() {
  YzrToolkitState& s = State();
  // Zeroes the 20 list entries; the overflow entry at index kYzrErrorListSize lies outside this
  // loop.
  for (int32_t i = 0; i < kYzrErrorListSize; ++i) s.errors[i].code = 0;
  s.errorsPending = false;
  s.lastError = 0;
}

const YzrErrorEntry* YzrGetErrorList() { return State().errors; }
bool YzrErrorsPending() { return State().errorsPending; }
ZnxStatus* YzrStatusSink() { return State().statusSink; }
void YzrSetStatusSink(ZnxStatus* status) { State().statusSink = status; }

void YzrInitFileTable() {
  YzrToolkitState& s = State();
  // 252 null slots. count is the high-water mark of used slots, so it fits in uint8_t and every
  // valid slot stays below kYzrNoSlot (255).
  s.slots = static_cast<YzrFile**>(ZnxCalloc(kYzrMaxFiles, sizeof(YzrFile*)));
  s.count = 0;
  if (!s.slots) YzrPushError(ERR_NO_MEM);
}

void YzrReleaseFileTable() {
  YzrToolkitState& s = State();
  ZnxFree(s.slots);
  s.slots = nullptr;
  s.count = 0;
}

void YzrRegisterFile(YzrFile* file) {
  if (!file) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrToolkitState& s = State();
  // On allocation failure YzrInitFileTable has already pushed ERR_NO_MEM, and the file stays
  // unregistered.
  if (!s.slots) YzrInitFileTable();
  if (!s.slots) return;
  // Reuses the lowest emptied slot below count and otherwise appends at count; with slots 0 to 2
  // used and slot 1 released, the next file gets slot 1 and count stays 3.
  int32_t candidate = s.count;
  for (int32_t i = 0; i < s.count; ++i) {
    if (!s.slots[i]) {
      candidate = i;
      break;
    }
  }
  // Appending when count is 252 pushes ERR_TOO_MANY_FILES instead of writing past the 252-entry
  // table.
  if (candidate >= kYzrMaxFiles) {
    YzrPushError(ERR_TOO_MANY_FILES);
    return;
  }
  s.slots[candidate] = file;
  file->slot = uint8_t(candidate);
  if (candidate == s.count) ++s.count;
}

void YzrUnregisterFile(YzrFile* file) {
  YzrToolkitState& s = State();
  // Ignores any file whose recorded slot does not hold it, including files never registered (slot
  // kYzrNoSlot). count is not lowered, so YzrRegisterFile later reuses the emptied slot.
  if (!file || !s.slots || file->slot >= s.count || s.slots[file->slot] != file) return;
  s.slots[file->slot] = nullptr;
  if (s.current == file) s.current = nullptr;
  file->slot = kYzrNoSlot;
}

// An empty or out-of-range slot leaves the current file unchanged and pushes no error.
void YzrSelectFile(uint8_t slot) {
  YzrToolkitState& s = State();
  if (s.slots && slot < s.count && s.slots[slot]) s.current = s.slots[slot];
}

bool YzrIsFileSlotOpen(uint8_t slot) {
  const YzrToolkitState& s = State();
  return slot != kYzrNoSlot && s.slots && slot < s.count && s.slots[slot];
}

YzrFile* YzrGetFileBySlot(uint8_t slot) {
  const YzrToolkitState& s = State();
  return s.slots && slot < s.count ? s.slots[slot] : nullptr;
}

int32_t YzrGetFileTableCount() { return State().count; }

void YzrSetCurrentFile(YzrFile* file) { State().current = file; }
YzrFile* YzrGetCurrentFile() { return State().current; }
uint8_t YzrGetCurrentFileSlot() {
  const YzrFile* file = State().current;
  return file ? file->slot : kYzrNoSlot;
}

void YzrSetCurrentFileName(const char* name) {
  YzrFile* file = State().current;
  if (!file) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  const size_t length = YzrCheckedStrLen(name, 512);
  char* copy = static_cast<char*>(ZnxMalloc(length + 1));
  if (!copy) {
    YzrPushError(ERR_NO_MEM);
    return;
  }
  if (length > 0) std::memcpy(copy, name, length);
  copy[length] = '\0';
  // The old name is freed only after the new copy exists, so an ERR_NO_MEM failure above leaves
  // the previous name in place.
  ZnxFree(file->name);
  file->name = copy;
}

const char* YzrGetCurrentFileName() {
  const YzrFile* file = State().current;
  // Gives an empty string rather than null when there is no current file or it has no name.
  return file && file->name ? file->name : "";
}

void YzrSetCurrentStream(ZnxFile* stream) {
  YzrFile* file = State().current;
  if (!stream || !file) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  file->file = stream;
}

ZnxFile* YzrGetCurrentStream() {
  const YzrFile* file = State().current;
  return file ? file->file : nullptr;
}

void YzrNewFile(YzrFile** out) {
  if (!out) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // The new file is zero-filled apart from slot kYzrNoSlot and is not registered; it gets a slot
  // only through YzrRegisterFile.
  auto* file = static_cast<YzrFile*>(ZnxMalloc(sizeof(YzrFile)));
  if (!file) {
    YzrPushError(ERR_NO_MEM);
    return;
  }
  *file = YzrFile{nullptr, nullptr, 0, kYzrNoSlot, 0, nullptr, nullptr, 0};
  *out = file;
}

// Returns 0 without a current stream, the same value as a stream at its start; positions are
// narrowed to 32 bits.
uint32_t YzrTell() {
  ZnxFile* stream = YzrGetCurrentStream();
  return stream ? uint32_t(stream->Tell()) : 0;
}

// Does nothing without a current stream; the position is widened to 64 bits and passed with origin
// 0.
void YzrSeek(uint32_t position) {
  if (ZnxFile* stream = YzrGetCurrentStream()) stream->Seek(int64_t(position), 0);
}

// These return references, so callers reset or append to this thread's list directly and must keep
// head and tail consistent themselves.
YzrNodeListEntry*& YzrNodeListHead() { return State().nodeList; }
YzrNodeListEntry*& YzrNodeListTail() { return State().nodeListTail; }
