/*
 * Resolves paths into transports and wraps them in handles that check state before forwarding. The
 * FileSystem singleton asks each registered factory in turn and falls back to the local factory. A
 * FileHandle owns its transport and deletes it on destruction. Operations that change a file need
 * a present, closed transport and report 1 or 9 otherwise, while Read and Write forward directly.
 * The free functions make a temporary transport or handle for one query and delete it before
 * returning.
 */
#include "sdk/cache/iff/file_system.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "sdk/cache/qv/qv_file_path.h"
#include "sdk/cache/qv/qv_text_utils.h"
#include "sdk/foundation/znx_alloc.h"

namespace {

// A null narrow path becomes an empty wide one instead of reaching the converting constructor.
qvWString Utf8(const char* text) { return qvWString(text ? text : "", qvTextModeUtf8); }

// Whether the path names a link, checked without following it.
bool IsLink(const qvWString& path) {
  struct stat info;
  std::string text = qvSystemPath(path);
  // lstat on a path ending in "/" resolves a link to a folder, so one trailing slash is dropped;
  // "/" itself is kept.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return lstat(text.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

FileTransport* LocalFileTransportFactory::Create(const qvWString& path, int32_t) {
  // Only the exact lower-case "file" scheme is stripped; other text before a colon, such as a
  // drive letter, reaches the local transport unchanged.
  const uint32_t colon = path.find(u':');
  if (colon != qvWString::npos && path.substring(0, colon) == u"file") {
    qvWString rest = path.substring(colon + 1);
    uint32_t slashes = 0;
    while (slashes < rest.length() && rest.charAt(slashes) == u'/') ++slashes;
    // A drive path loses every slash before it; a POSIX one keeps its root.
    const bool drive = rest.length() >= slashes + 2 && rest.charAt(slashes + 1) == u':';
    rest.erase(0, slashes > 0 && !drive ? slashes - 1 : slashes);
    return ZnxNew<LocalFileTransport>(rest);
  }
  return ZnxNew<LocalFileTransport>(path);
}

FileSystem& FileSystem::Instance() {
  // Built on first call and shared for the rest of the process, so a registered factory applies to
  // every later path.
  static FileSystem registry;
  return registry;
}

FileSystem::~FileSystem() = default;

FileHandle* FileSystem::NewFileHandle(const qvWString& path) {
  FileTransport* transport = CreateTransport(path);
  return transport ? ZnxNew<FileHandle>(transport) : nullptr;
}
FileHandle* FileSystem::NewFileHandle(const qvString& utf8Path) { return NewFileHandle(qvWString(utf8Path, qvTextModeUtf8)); }
FileHandle* FileSystem::NewFileHandle(const char* utf8Path) { return NewFileHandle(Utf8(utf8Path)); }

FileTransport* FileSystem::CreateTransport(const qvWString& path) {
  // Registration order decides: the first factory that returns a transport wins, and later ones
  // are not asked.
  for (size_t i = 0; i < mFactories.size(); ++i)
    if (FileTransport* transport = mFactories[i]->Create(path, static_cast<int32_t>(i))) return transport;
  return mDefault.Create(path, -1);
}
FileTransport* FileSystem::CreateTransport(const qvString& utf8Path) {
  return CreateTransport(qvWString(utf8Path, qvTextModeUtf8));
}
FileTransport* FileSystem::CreateTransport(const char* utf8Path) { return CreateTransport(Utf8(utf8Path)); }

void FileSystem::RegisterFactory(FileTransportFactory* factory) {
  // Null is ignored; a factory registered twice is asked twice.
  if (factory) mFactories.push_back(factory);
}

FileHandle::FileHandle(const qvWString& path) : mTransport(FileSystem::Instance().CreateTransport(path)) {}

FileHandle::FileHandle(FileTransport* transport) : mTransport(transport) {}

FileHandle::~FileHandle() { ZnxDelete(mTransport); }

FileStatus FileHandle::Read(void* buffer, size_t count, size_t* read) {
  return mTransport ? mTransport->Read(buffer, count, read) : FileStatus(FileStatus::kNotImplemented);
}

FileStatus FileHandle::Write(const void* bytes, size_t count, size_t* written) {
  return mTransport ? mTransport->Write(bytes, count, written) : FileStatus(FileStatus::kNotImplemented);
}

// Expands to two checks and a return for operations that need the transport closed; the call's
// semicolon comes from the use site.
#define FILE_HANDLE_CHECKED(call)                                                    \
  if (!mTransport) return FileStatus(FileStatus::kNotImplemented);                   \
  if (mTransport->IsOpen()) return FileStatus(FileStatus::kFileOpen);                \
  return call

FileStatus FileHandle::Open(uint32_t flags) { FILE_HANDLE_CHECKED(mTransport->Open(flags)); }
FileStatus FileHandle::SetMode(int32_t mode) { FILE_HANDLE_CHECKED(mTransport->SetMode(mode)); }
FileStatus FileHandle::MakeDirectory() { FILE_HANDLE_CHECKED(mTransport->MakeDirectory()); }
FileStatus FileHandle::Unimplemented(int32_t argument) { FILE_HANDLE_CHECKED(mTransport->Unimplemented(argument)); }
FileStatus FileHandle::MakeDirectories() { FILE_HANDLE_CHECKED(mTransport->MakeDirectories()); }
FileStatus FileHandle::CopyTo(FileHandle& other) {
  // Only the presence of the other transport is checked here; whether it is open is left to the
  // transport's CopyTo or MoveTo.
  if (!other.mTransport) return FileStatus(FileStatus::kNotImplemented);
  FILE_HANDLE_CHECKED(mTransport->CopyTo(*other.mTransport));
}
FileStatus FileHandle::MoveTo(FileHandle& other) {
  if (!other.mTransport) return FileStatus(FileStatus::kNotImplemented);
  FILE_HANDLE_CHECKED(mTransport->MoveTo(*other.mTransport));
}
FileStatus FileHandle::Remove(uint32_t flags) {
  if (!mTransport) return FileStatus(FileStatus::kNotImplemented);
  if (mTransport->IsOpen()) return FileStatus(FileStatus::kFileOpen);
  // IsDirectory follows links, so a link to a folder would look like a folder; IsLink sends it to
  // the single-entry Remove so the folder it points at is not emptied.
  if (!mTransport->IsDirectory() || (flags & 0x40) || IsLink(mTransport->GetPath())) return mTransport->Remove();
  return RemoveRecursively();
}

#undef FILE_HANDLE_CHECKED

FileStatus FileHandle::Close() {
  if (!mTransport || !mTransport->IsOpen()) return FileStatus(FileStatus::kFileNotOpen);
  return mTransport->Close();
}

FileStatus FileHandle::List(std::vector<qvWString>& names, bool fullPath) {
  // Returns 10 before clearing, so the caller's names survive the failed call.
  if (!mTransport || !mTransport->IsDirectory()) return FileStatus(FileStatus::kNotADirectory);
  names.clear();
  return mTransport->List(names, fullPath);
}

FileStatus FileHandle::RemoveRecursively() {
  std::vector<qvWString> names;
  // Names come without the path, so each child path is the folder, one separator and the name.
  const FileStatus listed = mTransport->List(names, false);
  if (!listed.IsOk()) return listed;
  qvWString folder = mTransport->GetPath();
  const char16_t last = folder.isEmpty() ? u'\0' : static_cast<char16_t>(folder.charAt(folder.lastIndex()));
  if (last != u'\\' && last != u'/') folder.append(mTransport->GetSeparator());
  for (const qvWString& name : names) {
    if (name == u"." || name == u"..") continue;
    // A child's result is not checked; anything left behind makes the folder's final Remove report
    // 13. Flag 0x80 lacks 0x40, so child folders are emptied as well.
    FileHandle child(folder + name);
    // A link inside goes as a link: what it points at is left alone.
    child.Remove(0x80);
  }
  return mTransport->Remove();
}

FileStatus FileHandle::GetInfo(FileInfo& info, bool withOwnerGroup) {
  // Reset comes first, so even without a transport no stale fields from an earlier query remain.
  info.Reset();
  if (!mTransport) return FileStatus(FileStatus::kNotImplemented);
  FileStatus status = mTransport->GetInfo(info);
  // Owner and group are fetched only after the basic query succeeds, and a failure there replaces
  // the success.
  if (status.IsOk() && withOwnerGroup) status = mTransport->GetOwnerGroup(info);
  return status;
}

bool FileHandle::IsDirectory() { return mTransport && mTransport->IsDirectory(); }
bool FileHandle::IsOpen() const { return mTransport && mTransport->IsOpen(); }
qvWString FileHandle::GetPath() const { return mTransport ? mTransport->GetPath() : qvWString(); }
qvWString FileHandle::GetDirectory() const { return mTransport ? mTransport->GetDirectory() : qvWString(); }
qvWString FileHandle::GetFileName() const { return mTransport ? mTransport->GetFileName() : qvWString(); }
char16_t FileHandle::GetSeparator() const { return mTransport ? mTransport->GetSeparator() : u'\\'; }
qvWString FileHandle::GetTransportName() const { return mTransport ? mTransport->GetTransportName() : qvWString(); }

FileStatus FileQueryInfo(const qvWString& path, FileInfo& info) {
  FileTransport* transport = FileSystem::Instance().CreateTransport(path);
  if (!transport) return FileStatus(FileStatus::kNotImplemented);
  info.Reset();
  const FileStatus status = transport->GetInfo(info);
  // The transport is deleted on every path after creation, so the query leaves nothing open.
  ZnxDelete(transport);
  return status;
}
FileStatus FileQueryInfo(const char* path, FileInfo& info) { return FileQueryInfo(Utf8(path), info); }

bool FileExists(const qvWString& path) {
  FileInfo info;
  return FileQueryInfo(path, info).IsOk() && info.exists;
}
bool FileExists(const char* path) { return FileExists(Utf8(path)); }

bool FileIsWritable(const qvWString& path) {
  FileInfo info;
  return FileQueryInfo(path, info).IsOk() && info.writable;
}
bool FileIsWritable(const char* path) { return FileIsWritable(Utf8(path)); }

int64_t FileReadHead(const qvWString& path, void* buffer, int64_t count) {
  // A null buffer or negative count gives -1; zero returns 0 without touching the file.
  if (!buffer || count < 0) return -1;
  if (count == 0) return 0;
  FileHandle* handle = FileSystem::Instance().NewFileHandle(path);
  if (!handle) return -1;
  size_t read = 0;
  int64_t result = -1;
  // The local transport's Read returns 3 when it reaches the end, so a shorter file fails: asking
  // 16 bytes of a 10-byte file gives -1, while asking 10 gives 10.
  if (handle->Open(kFileRead).IsOk() && handle->Read(buffer, static_cast<size_t>(count), &read).IsOk())
    result = static_cast<int64_t>(read);
  ZnxDelete(handle);
  return result;
}
int64_t FileReadHead(const char* path, void* buffer, int64_t count) { return FileReadHead(Utf8(path), buffer, count); }

bool FileCopy(const qvWString& from, const qvWString& to) {
  FileHandle* source = FileSystem::Instance().NewFileHandle(from);
  FileHandle* target = FileSystem::Instance().NewFileHandle(to);
  // A handle that could not be made counts as no failure; only an attempted copy that failed
  // returns true.
  const bool failed = source && target && !source->CopyTo(*target).IsOk();
  ZnxDelete(source);
  ZnxDelete(target);
  return failed;
}
bool FileCopy(const char* from, const char* to) { return FileCopy(Utf8(from), Utf8(to)); }

bool FileIsDeviceName(const qvFilePath& path) {
  qvWString base = path.baseName();
  base.toUpper();
  if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL") return true;
  // "COM0" passes this length test but fails the digit range, and "CONSOLE" has seven characters,
  // so neither matches.
  if (base.length() != 4) return false;
  const qvWString head = base.substring(0, 3);
  const uint32_t digit = base.charAt(3);
  return (head == u"COM" || head == u"LPT") && digit >= u'1' && digit <= u'9';
}
