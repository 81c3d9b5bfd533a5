#pragma once
// flash.filesystem.FileStream and FileMode: synchronous typed reading and writing of one file
// named by a File, inside the running movie's folder. One offset serves reads and writes: a
// write moves the position past what it wrote, so a read after it continues from there.

#include "uikit/orl/as3/classes/events/event_dispatcher.h"
#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Calyxa {
class SysFile;
}

namespace Calyxa::Orl::AS3 {

class FileInstance;

class FileStreamInstance : public EventDispatcherInstance {
 public:
  enum Mode : int { Mode_Append = 0, Mode_Read = 1, Mode_Update = 2, Mode_Write = 3 };

  explicit FileStreamInstance(InstanceTraits* traits);
  ~FileStreamInstance() override;

  // Opens the file in the mode's sense ("read": reading; "write": created or emptied; "append":
  // created when missing, writes at the end; "update": reading and writing, created when
  // missing). Raises and returns false as the members do.
  bool Open(FileInstance* file, const char* mode, bool async);
  void Close();
  bool IsOpen() const;

  // Every read and write goes through these: false with the error raised (EOFError at the end,
  // IOError for a failed write).
  bool ReadRaw(uint8_t* out, size_t n);
  bool WriteRaw(const uint8_t* data, size_t n);
  bool ReadOrdered(uint8_t* bigEndian, size_t n);
  bool WriteOrdered(const uint8_t* bigEndian, size_t n);
  // B4's text read: an unavailable count gives "" with the position kept.
  bool ReadUTFBytes(uint32_t n, std::string& out);
  // Raises EOFError after the "End of file." event.
  void ThrowEOF();
  void ThrowIOError();
  void DispatchIOError(const char* text);
  void DispatchSimple(unsigned builtinType);
  void DispatchProgress(double loaded, double total);

  uint8_t Async = 0;
  uint32_t ObjectEncoding = 3;
  int32_t Endian = 0;
  uint32_t Position = 0;
  int32_t Length = 0;

 private:
  bool SeekToPosition();

  SysFile* file_ = nullptr;
  bool writable_ = false;
  bool appending_ = false;
};

extern const ClassTypeRecord kFileStreamType;
extern const ClassInfoRecord kFileStreamClassInfo;
extern const ClassTypeRecord kFileModeType;
extern const ClassInfoRecord kFileModeClassInfo;

}  // namespace Calyxa::Orl::AS3
