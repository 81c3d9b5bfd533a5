#pragma once
// The YZR toolkit's error list, its table of open files and its current file.
//
// Every toolkit operation reports a failure by pushing an error code here and stops as soon as
// an error is pending; the flag stays set until YzrClearErrors. The state is kept per thread,
// so two imports on two threads never see each other's errors, files or node lists; within a
// thread one YZR read or write runs at a time, and each read starts by clearing the errors.

#include <cstdint>
#include <cstdio>

class ZnxFile;
class ZnxStatus;
struct YzrNodeListEntry;

enum YzrErrorCode : int32_t {
  NO_FTK_ERRORS = 0,
  ERR_NO_MEM = 1,
  ERR_INVALID_ARG = 2,
  ERR_INVALID_DATA = 3,
  ERR_INVALID_CHUNK = 4,
  ERR_INVALID_DATABASE = 5,
  ERR_WRONG_DATABASE = 6,
  ERR_UNFOUND_CHUNK = 7,
  ERR_WRONG_OBJECT = 8,
  ERR_NO_SUCH_FILE = 9,
  ERR_INIT_FAILED = 10,
  ERR_OPENING_FILE = 11,
  ERR_CLOSING_FILE = 12,
  ERR_READING_FILE = 13,
  ERR_CREATING_DATABASE = 14,
  ERR_READING_DATABASE = 15,
  ERR_WRITING_DATABASE = 16,
  ERR_WRITING_FILE = 17,
  ERR_STRING_TOO_LONG = 18,
  ERR_TOO_MANY_FILES = 19,
  N_ERRORS = 22,
};

struct YzrErrorEntry {
  int32_t code;
  const char* text;
};

// The list holds 19 errors and a terminator; the overflow entry follows it.
constexpr int32_t kYzrErrorListSize = 20;
constexpr int32_t kYzrMaxFiles = 252;
constexpr uint8_t kYzrNoSlot = 255;

// An open YZR file.
struct YzrFile {
  ZnxFile* file;
  char* name;
  int32_t mode;  // 1 read, 2 write, 3 both
  uint8_t slot;
  uint8_t removeAtClose;
  // The name the file had before it was moved aside; null unless removeAtClose.
  char* originalName;
  // A file opened for writing is written beside its name under this one and takes its name
  // when it closes, unless `failed` is set: a failed save never replaces what was there.
  char* temporaryName;
  uint8_t failed;
};

void YzrPushError(int32_t code);
const char* YzrErrorText(int32_t code);
const char* YzrLastErrorText();
int32_t YzrLastError();
void YzrDumpErrors(FILE* stream);
void YzrClearErrors();
// The 20 list entries followed by the overflow entry.
const YzrErrorEntry* YzrGetErrorList();
bool YzrErrorsPending();
ZnxStatus* YzrStatusSink();
void YzrSetStatusSink(ZnxStatus* status);

void YzrInitFileTable();
void YzrReleaseFileTable();
void YzrRegisterFile(YzrFile* file);
void YzrUnregisterFile(YzrFile* file);
void YzrSelectFile(uint8_t slot);
bool YzrIsFileSlotOpen(uint8_t slot);
YzrFile* YzrGetFileBySlot(uint8_t slot);
// One past the highest slot ever filled while the table lives.
int32_t YzrGetFileTableCount();
void YzrSetCurrentFile(YzrFile* file);
YzrFile* YzrGetCurrentFile();
uint8_t YzrGetCurrentFileSlot();
void YzrSetCurrentFileName(const char* name);
const char* YzrGetCurrentFileName();
void YzrSetCurrentStream(ZnxFile* stream);
ZnxFile* YzrGetCurrentStream();
void YzrNewFile(YzrFile** out);
uint32_t YzrTell();
void YzrSeek(uint32_t position);

// The head of this thread's key-framer node list (used only during one parent conversion).
YzrNodeListEntry*& YzrNodeListHead();
// Its last entry, so that appending stays cheap; null when the list is empty.
YzrNodeListEntry*& YzrNodeListTail();
