#pragma once
// The loader state through which the kit opens files by name. A host derives its own opener to
// serve files from elsewhere (the viewer serves its built-in movies this way).

#include "uikit/kernel/file.h"
#include "uikit/kernel/state_bag.h"

namespace Calyxa {

class Log;

class FileOpener : public State {
 public:
  FileOpener() : State(State_FileOpener) {}

  // A SysFile opened with the arguments, returned even when it did not open; null only when
  // memory is short.
  virtual File* OpenFile(const char* path, int32_t flags = File::Open_Read | File::Open_Buffered, int32_t mode = 0666);
  // The file's modification time, or -1.
  virtual int64_t GetFileModifyTime(const char* path);
  // The opened file, or null: a file that reports an error is released and, with a log,
  // "Loader failed to open '<path>'" is logged.
  virtual File* OpenFileEx(const char* path, Log* log, int32_t flags = File::Open_Read | File::Open_Buffered,
                           int32_t mode = 0666);
};

}  // namespace Calyxa
