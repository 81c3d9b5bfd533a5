/*
 * Implements the script FileStream class, which reads and writes a File's bytes through SysFile.
 * Open resolves the File's system path, checks the mode, then sets Length (capped at the int32
 * maximum) and Position; ReadRaw and WriteRaw then work at Position and move it. The ordered and
 * UTF helpers are built on top of ReadRaw and WriteRaw. Failures go out as ioError events and
 * thrown errors. Events are dispatched only when Async is set and a listener exists for the type.
 */
#include "uikit/orl/as3/classes/filesystem/file_stream.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/sys_file.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/filesystem/file_class.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/constants_class.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <sys/stat.h>

#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {

// Raises a new flash.errors class without a message, unless an error is pending.
void ThrowPlainError(VM& vm, const ClassTypeRecord& type) {
  // An error already pending is kept rather than replaced.
  if (vm.IsExceptionPending()) return;
  Value made;
  ClassTraits* errorClass = vm.GetClassTraitsForType(type);
  InstanceTraits* instances = errorClass ? errorClass->GetInstanceTraits() : nullptr;
  if (instances) instances->MakeInstance(made);
  if (!made.IsObject() || !made.GetObject()) {
    // Failing to make the instance is reported as a memory error unless constructing raised
    // something else first.
    if (!vm.IsExceptionPending()) vm.RaiseMemoryError();
    return;
  }
  instances->RunConstructor(made.GetObject(), 0, nullptr);
  // Throws only if the constructor did not raise an error of its own.
  if (!vm.IsExceptionPending()) vm.Throw(made);
}

// Returns the index of the name in kModes, or -1 for null or unknown names. Open compares this
// index with the Mode_ values, so the list order must match them.
int ModeOfName(const char* name) {
  static const char* const kModes[] = {"append", "read", "update", "write"};
  for (int i = 0; i < 4; ++i) {
    if (name && std::strcmp(name, kModes[i]) == 0) return i;
  }
  return -1;
}

}  // namespace

FileStreamInstance::FileStreamInstance(InstanceTraits* traits) : EventDispatcherInstance(traits) {}

FileStreamInstance::~FileStreamInstance() {
  // The destructor closes the file without dispatching close, unlike Close.
  if (file_) {
    file_->Close();
    file_->Release();
  }
}

bool FileStreamInstance::IsOpen() const { return file_ && file_->IsValid(); }

void FileStreamInstance::Close() {
  const bool wasOpen = IsOpen();
  if (file_) {
    file_->Close();
    file_->Release();
    file_ = nullptr;
  }
  // close is dispatched only when a valid file was actually open, so repeated Close calls send it
  // at most once.
  if (wasOpen) DispatchSimple(BuiltinStrings::Str_close);
}

bool FileStreamInstance::Open(FileInstance* file, const char* modeName, bool async) {
  VM& vm = GetVM();
  // Any previous file is closed first, which may dispatch close. Async is set before the checks,
  // so the error events below follow the new setting.
  Close();
  Async = async ? 1 : 0;
  if (!file) {
    vm.ThrowTypeError(VM::Error(vm, 1507));
    return false;
  }
  const int mode = ModeOfName(modeName);
  if (mode < 0) {
    vm.ThrowTypeError(VM::Error(vm, 1508));
    return false;
  }
  std::string path;
  const bool inside = file->GetSystemPath(path);
  // Writes go through app-storage: and native paths inside the movie's folder, never app:.
  if (mode != Mode_Read && (file->Where == FileInstance::Location_App || !inside)) {
    DispatchIOError("Cannot open file.");
    vm.ThrowSecurityError(VM::Error(vm, 1500));
    return false;
  }
  // Write creates and empties the file, append creates but keeps its contents, and read opens
  // as-is.
  int32_t flags = File::Open_Read;
  if (mode == Mode_Write) flags = File::Open_ReadWrite | File::Open_Create | File::Open_Truncate;
  if (mode == Mode_Append) flags = File::Open_ReadWrite | File::Open_Create;
  if (mode == Mode_Update) {
    // "r+b" neither creates nor empties: a missing file is made first.
    struct stat info;
    if (inside && stat(path.c_str(), &info) != 0) {
      // The file is made and released at once, only so the read-write open below finds it.
      auto* made = new SysFile(path.c_str(), File::Open_Write | File::Open_Create);
      made->Close();
      made->Release();
    }
    flags = File::Open_ReadWrite;
  }
  file_ = new SysFile;
  // A path outside the movie folder and a failed open both end as Error 3003, with file_ left
  // null.
  if (!inside || !file_->Open(path.c_str(), flags, 0666)) {
    file_->Release();
    file_ = nullptr;
    DispatchIOError("File doesn't exist.");
    vm.ThrowError(VM::Error(vm, 3003));
    return false;
  }
  writable_ = mode != Mode_Read;
  appending_ = mode == Mode_Append;
  const int64_t length = file_->LGetLength();
  // Length is capped, so a file longer than 0x7FFFFFFF bytes reports 0x7FFFFFFF.
  Length = length > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(length);
  // Appends start at the end; every other mode at the start.
  Position = appending_ ? uint32_t(Length) : 0;
  // Only read and update announce the whole file as already loaded, with progress followed by
  // complete.
  if (mode == Mode_Read || mode == Mode_Update) {
    DispatchProgress(0, double(Length));
    DispatchSimple(BuiltinStrings::Str_complete);
  }
  return true;
}

// True only when the seek lands exactly on Position.
bool FileStreamInstance::SeekToPosition() { return file_->LSeek(int64_t(Position)) == int64_t(Position); }

void FileStreamInstance::ThrowEOF() {
  DispatchIOError("End of file.");
  ThrowPlainError(GetVM(), kEOFErrorType);
}

void FileStreamInstance::ThrowIOError() {
  DispatchIOError("File operation cannot be performed.");
  ThrowPlainError(GetVM(), kIOErrorType);
}

bool FileStreamInstance::ReadRaw(uint8_t* out, size_t n) {
  if (!IsOpen()) {
    DispatchIOError("File is closed.");
    return false;
  }
  // The sum is taken in 64 bits so it cannot wrap. With Position 10, Length 12 and n 4, the sum 14
  // exceeds 12, so EOFError is raised and nothing is read.
  if (Position >= uint32_t(Length) || uint64_t(Position) + n > uint64_t(uint32_t(Length))) {
    ThrowEOF();
    return false;
  }
  if (!SeekToPosition() || file_->Read(out, int32_t(n)) != int32_t(n)) {
    // After a failed seek or short read, Position moves to the end, so later reads also raise EOF.
    Position = uint32_t(Length);
    ThrowEOF();
    return false;
  }
  Position += uint32_t(n);
  return true;
}

bool FileStreamInstance::WriteRaw(const uint8_t* data, size_t n) {
  // n must fit the int32 that Write takes; read-only streams and closed files also raise IOError.
  if (!IsOpen() || !writable_ || n > 0x7FFFFFFF) {
    ThrowIOError();
    return false;
  }
  if (n == 0) return true;
  // An append-mode file writes at its end whatever the offset says.
  if (appending_) Position = uint32_t(Length);
  if (!SeekToPosition() || file_->Write(data, int32_t(n)) != int32_t(n)) {
    ThrowIOError();
    return false;
  }
  // Position is capped at the uint32 maximum and Length grows only when the write passes it. With
  // Position 3 and Length 5, a 4-byte write sets both to 7.
  const uint64_t end = uint64_t(Position) + n;
  Position = uint32_t(end > 0xFFFFFFFFu ? 0xFFFFFFFFu : end);
  if (end > uint64_t(uint32_t(Length))) Length = int32_t(end > 0x7FFFFFFF ? 0x7FFFFFFF : end);
  return true;
}

// n is at most 8. With Endian nonzero the bytes are reversed, so file bytes 01 02 03 04 land in
// bigEndian as 04 03 02 01.
bool FileStreamInstance::ReadOrdered(uint8_t* bigEndian, size_t n) {
  uint8_t raw[8];
  if (!ReadRaw(raw, n)) return false;
  for (size_t i = 0; i < n; ++i) bigEndian[i] = Endian ? raw[n - 1 - i] : raw[i];
  return true;
}

// The mirror of ReadOrdered: the big-endian input is reversed when Endian is nonzero before
// WriteRaw.
bool FileStreamInstance::WriteOrdered(const uint8_t* bigEndian, size_t n) {
  uint8_t raw[8];
  for (size_t i = 0; i < n; ++i) raw[i] = Endian ? bigEndian[n - 1 - i] : bigEndian[i];
  return WriteRaw(raw, n);
}

bool FileStreamInstance::ReadUTFBytes(uint32_t n, std::string& out) {
  out.clear();
  if (!IsOpen()) {
    DispatchIOError("File is closed.");
    return false;
  }
  if (Position >= uint32_t(Length)) {
    ThrowEOF();
    return false;
  }
  // More than is there: nothing read, nothing raised.
  if (n > uint32_t(Length) - Position) return true;
  // For n of 3 or more, a leading UTF-8 byte-order mark is skipped and counted against n;
  // otherwise Position steps back over the 3 bytes. The bytes EF BB BF 41 42 with n 5 give "AB".
  if (n > 2) {
    uint8_t mark[3];
    if (!ReadRaw(mark, 3)) return false;
    if (mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
      n -= 3;
    } else {
      Position -= 3;
    }
  }
  out.resize(n);
  return n == 0 || ReadRaw(reinterpret_cast<uint8_t*>(out.data()), n);
}

void FileStreamInstance::DispatchIOError(const char* text) {
  VM& vm = GetVM();
  ASStringNode* type = vm.GetBuiltins().Get(BuiltinStrings::Str_ioError);
  // Without Async, or with no listener for ioError, the call does nothing.
  if (!Async || !HasListenerFor(type, false)) return;
  GcPtr<EventInstance> event;
  if (!MakeLibraryEvent(vm, kIOErrorEventType, type, false, false, event)) {
    // A failure to make the event is printed and dropped, so dispatching never leaves an exception
    // pending.
    if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
    return;
  }
  if (auto* error = dynamic_cast<TextEventInstance*>(event.Get())) error->SetText(vm.MakeString(text).GetNode());
  Dispatch(event.Get(), nullptr);
}

void FileStreamInstance::DispatchSimple(unsigned builtinType) {
  VM& vm = GetVM();
  ASStringNode* type = vm.GetBuiltins().Get(builtinType);
  if (!Async || !HasListenerFor(type, false)) return;
  GcPtr<EventInstance> event;
  if (!MakeLibraryEvent(vm, kEventType, type, false, false, event)) {
    if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
    return;
  }
  Dispatch(event.Get(), nullptr);
}

// Sets the loaded and total counts on the progress event before dispatch, under the same Async and
// listener rule.
void FileStreamInstance::DispatchProgress(double loaded, double total) {
  VM& vm = GetVM();
  ASStringNode* type = vm.GetBuiltins().Get(BuiltinStrings::Str_progress);
  if (!Async || !HasListenerFor(type, false)) return;
  GcPtr<EventInstance> event;
  if (!MakeLibraryEvent(vm, kProgressEventType, type, false, false, event)) {
    if (vm.IsExceptionPending()) vm.OutputAndIgnoreException();
    return;
  }
  if (auto* progress = dynamic_cast<ProgressEventInstance*>(event.Get())) {
    progress->BytesLoaded = loaded;
    progress->BytesTotal = total;
  }
  Dispatch(event.Get(), nullptr);
}

}  // namespace Calyxa::Orl::AS3
