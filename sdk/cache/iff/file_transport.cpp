/*
 * Implements file transports: shared defaults in the base and a local-disk transport over POSIX
 * and stdio calls. The base builds copy and move from the virtual Open, Read, Write, List and
 * Remove, so data can go between any two transports; folders are copied entry by entry through
 * handles resolved by the file system registry. The local transport keeps an optional open FILE
 * and a cached directory flag, and maps errno values to status codes.
 */
#include "sdk/cache/iff/file_transport.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "sdk/cache/iff/file_system.h"
#include "sdk/cache/qv/qv_file_path.h"

namespace {

// Folder paths longer than this, counted with their trailing separator, make List return 12.
constexpr uint32_t kListLimit = 260;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The last separator of either kind, or npos.
uint32_t LastSeparator(const qvWString& path) {
  // In "C:\dir/a.vc" the backslash is at 2 and the slash at 6, so 6 is returned.
  const uint32_t back = path.rfind(u'\\');
  const uint32_t slash = path.rfind(u'/');
  if (back == qvWString::npos) return slash;
  if (slash == qvWString::npos) return back;
  return std::max(back, slash);
}

std::string SystemPathOf(const qvWString& path) { return qvSystemPath(path); }

// A path without its trailing separator, but for a root.
std::string StatPath(const qvWString& path) {
  std::string text = SystemPathOf(path);
  // Example: "/tmp/a/" becomes "/tmp/a", while "/" and "C:/" keep their slash; only one trailing
  // slash is removed.
  const bool root = text == "/" || (text.size() == 3 && text[1] == ':' && text[2] == '/');
  if (!root && text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

FileStatus SystemCallStatus(int error) {
  FileStatus status(FileStatus::kSystemCall);
  // The system text goes in as a "%s" argument, so a '%' inside it is not read as a format.
  status.SetMessage("%s", std::strerror(error));
  return status;
}

// ---- the base's default bodies ----

FileStatus FileTransport::SetMode(int32_t) { return FileStatus(-1, "This function is not implemented."); }

FileStatus FileTransport::Unimplemented(int32_t) { return FileStatus(-1, "This function is not implemented."); }

FileStatus FileTransport::MakeDirectories() { return FileStatus(-1, "This function is not implemented."); }

FileStatus FileTransport::GetOwnerGroup(FileInfo& info) {
  info.owner = "Unknown";
  info.group = "Unknown";
  return FileStatus(-1, "This function still not supported.");
}

FileStatus FileTransport::CopyTo(FileTransport& other) {
  if (IsOpen() || other.IsOpen()) return FileStatus(FileStatus::kFileOpen);
  // Paths are compared as text, so two spellings of one file are not caught here.
  if (GetPath() == other.GetPath()) return FileStatus(FileStatus::kNoOverwritePermission);
  if (IsDirectory()) {
    const FileStatus made = other.MakeDirectory();
    // An existing destination folder (2) is accepted and receives the copied entries.
    if (made.GetCode() != 0 && made.GetCode() != FileStatus::kFileExists) return made;
    return CopyContents(other, false);
  }
  // Any failure to open the destination is reported as 4, as for a destination inside a missing
  // folder. If this side's Open then fails, result holds that status and the loop is skipped.
  if (!other.Open(0x28).IsOk()) return FileStatus(FileStatus::kIoProblem);
  FileStatus result = Open(0x6);
  char block[4096];
  while (result.IsOk()) {
    size_t read = 0;
    const FileStatus got = Read(block, sizeof block, &read);
    if (!got.IsOk() && got.GetCode() != FileStatus::kEndOfFile) {
      result = got;
      break;
    }
    size_t written = 0;
    if (read) {
      const FileStatus wrote = other.Write(block, read, &written);
      if (!wrote.IsOk()) {
        result = wrote;
        break;
      }
    }
    // A read that reaches the end still returns its last bytes, so they are written before
    // stopping; a 10-byte file is done in one pass that gets 10 bytes and 3.
    if (got.GetCode() == FileStatus::kEndOfFile) break;
  }
  // Both sides are closed on every exit from the loop, including a failed Open.
  Close();
  other.Close();
  return result;
}

FileStatus FileTransport::MoveTo(FileTransport& other) {
  if (IsOpen()) return FileStatus(FileStatus::kFileOpen);
  if (GetPath() == other.GetPath()) return FileStatus(FileStatus::kNoOverwritePermission);
  const FileStatus copied = CopyTo(other);
  if (!copied.IsOk()) return copied;
  return Remove();
}

FileStatus FileTransport::CopyContents(FileTransport& destination, bool move) {
  if (!IsDirectory() || !destination.IsDirectory()) return FileStatus(FileStatus::kNotADirectory);
  std::vector<qvWString> names;
  const FileStatus listed = List(names, false);
  if (!listed.IsOk()) return listed;
  FileStatus result;
  qvWString source = GetPath();
  // The source gets a separator if it lacks one; the target's trailing one is replaced by its own
  // separator, so each ends in exactly one.
  if (source.isEmpty() || !IsSeparator(static_cast<char16_t>(source.charAt(source.lastIndex())))) source.append(GetSeparator());
  qvWString target = destination.GetPath();
  if (!target.isEmpty() && IsSeparator(static_cast<char16_t>(target.charAt(target.lastIndex()))))
    target.erase(target.lastIndex(), 1);
  target.append(destination.GetSeparator());
  for (const qvWString& name : names) {
    if (name == u"." || name == u"..") continue;
    FileHandle from(source + name);
    FileHandle to(target + name);
    if (!from.IsValid() || !to.IsValid()) continue;
    const FileStatus copied = from.CopyTo(to);
    if (!copied.IsOk()) {
      // Only the first failure is kept; later entries are still copied.
      if (result.IsOk()) result = copied;
      continue;
    }
    // With move, each entry is removed as a single entry right after its copy succeeds.
    if (move) from.Remove(0x40);
  }
  return result;
}

// ---- the local disk ----

LocalFileTransport::LocalFileTransport(const char* utf8Path) : mPath(utf8Path ? utf8Path : "", qvTextModeUtf8) {}

LocalFileTransport::LocalFileTransport(const qvString& utf8Path) : mPath(utf8Path, qvTextModeUtf8) {}

LocalFileTransport::LocalFileTransport(const qvWString& path) : mPath(path) {}

LocalFileTransport::~LocalFileTransport() { Close(); }

FileStatus LocalFileTransport::Open(uint32_t flags) {
  // Reopening closes any earlier FILE first.
  Close();
  std::string mode;
  if (flags & kFileRead) mode += "r";
  if (flags & kFileWrite) mode += "w";
  // Append replaces what read and write gave; "b" is added unless text is asked for, and "e" is
  // glibc's close-on-exec flag.
  if (flags & kFileAppend) mode = "a+";
  mode += (flags & kFileText) ? "" : "b";
  mode += "e";
  mFile = std::fopen(SystemPathOf(mPath).c_str(), mode.c_str());
  if (mFile) return FileStatus();
  // Only ENOENT and EEXIST get their own codes, 18 and 2; every other error is 4.
  return errno == ENOENT || errno == EEXIST ? FileStatus::FromErrno(errno, FileStatus::kIoProblem)
                                            : FileStatus(FileStatus::kIoProblem);
}

FileStatus LocalFileTransport::Read(void* buffer, size_t count, size_t* read) {
  if (!mFile) return FileStatus(FileStatus::kIoProblem);
  const size_t got = std::fread(buffer, 1, count, mFile);
  if (read) *read = got;
  // End of file is checked before error, so a read that stops at the end returns 3 together with
  // the count it did get.
  if (std::feof(mFile)) return FileStatus(FileStatus::kEndOfFile);
  return std::ferror(mFile) ? FileStatus(FileStatus::kIoProblem) : FileStatus();
}

FileStatus LocalFileTransport::Write(const void* bytes, size_t count, size_t* written) {
  if (!mFile) return FileStatus(FileStatus::kIoProblem);
  const size_t done = std::fwrite(bytes, 1, count, mFile);
  if (written) *written = done;
  // A short write is 4, with the count actually written still reported.
  return done < count ? FileStatus(FileStatus::kIoProblem) : FileStatus();
}

FileStatus LocalFileTransport::Close() {
  if (mFile) std::fclose(mFile);
  mFile = nullptr;
  return FileStatus();
}

FileStatus LocalFileTransport::MakeDirectory() {
  if (mkdir(StatPath(mPath).c_str(), 0777) == 0) {
    // The cached flag is dropped so the next IsDirectory stats the new folder.
    mDirectoryKnown = false;
    return FileStatus();
  }
  return errno == EEXIST ? FileStatus(FileStatus::kFileExists) : FileStatus(FileStatus::kIoProblem);
}

FileStatus LocalFileTransport::MakeDirectories() {
  if (IsDirectory()) return FileStatus();
  qvWString path = mPath;
  while (path.length() > 1 && IsSeparator(static_cast<char16_t>(path.charAt(path.lastIndex())))) path.erase(path.lastIndex(), 1);
  const uint32_t last = LastSeparator(path);
  // Example: for "/t/a\b\c" the parent "/t/a\b" is made first if missing, recursing upward until a
  // folder exists, and folders are then created top down. A last separator at 0, as in "/x", means
  // the root is the parent.
  if (last == qvWString::npos || last == 0) {
    // No parent to make (a name alone, or a folder of the root).
  } else {
    LocalFileTransport parent(path.substring(0, last));
    if (!parent.IsDirectory()) {
      const FileStatus made = parent.MakeDirectories();
      if (!made.IsOk()) return made;
    }
  }
  // An existing non-folder at this path gives 2.
  return MakeDirectory();
}

FileStatus LocalFileTransport::List(std::vector<qvWString>& names, bool fullPath) {
  names.clear();
  qvWString folder = mPath;
  if (folder.isEmpty() || !IsSeparator(static_cast<char16_t>(folder.charAt(folder.lastIndex())))) folder.append(u'\\');
  if (folder.length() > kListLimit) return FileStatus(FileStatus::kPathTooLong);
  DIR* dir = opendir(SystemPathOf(folder).c_str());
  // A missing folder lists as success with no names; "." and ".." are included as readdir returns
  // them.
  if (!dir) return errno == ENOENT ? FileStatus() : FileStatus(FileStatus::kIoProblem);
  while (const dirent* entry = readdir(dir)) {
    const qvWString name(entry->d_name, qvTextModeLocale);
    // With fullPath each name is prefixed by the folder and its trailing separator.
    names.push_back(fullPath ? folder + name : name);
  }
  closedir(dir);
  return FileStatus();
}

FileStatus LocalFileTransport::MoveTo(FileTransport& other) {
  FileInfo mine;
  FileInfo theirs;
  const FileStatus status = GetInfo(mine);
  if (!status.IsOk()) return status;
  other.GetInfo(theirs);
  if (!mine.exists) return FileStatus(FileStatus::kFileExists);
  const bool sameKind = other.GetTransportName() == GetTransportName();
  // rename is tried only between two local transports, and not when an existing target is of the
  // other kind; a failed rename falls back to the base copy and remove.
  if (sameKind && !(mine.isDirectory != theirs.isDirectory && theirs.exists)) {
    if (std::rename(SystemPathOf(mPath).c_str(), SystemPathOf(other.GetPath()).c_str()) == 0) return FileStatus();
  }
  return FileTransport::MoveTo(other);
}

FileStatus LocalFileTransport::Remove() {
  // The entry itself: a link is removed, never what it points at.
  struct stat info;
  const std::string path = StatPath(mPath);
  // lstat does not follow links, so a link to a folder goes through unlink and the folder it
  // points at stays.
  if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    if (rmdir(path.c_str()) == 0) return FileStatus();
    return errno == ENOTEMPTY || errno == EEXIST ? FileStatus(FileStatus::kDirectoryNotEmpty)
                                                 : FileStatus(FileStatus::kIoProblem);
  }
  return unlink(path.c_str()) == 0 ? FileStatus() : FileStatus(FileStatus::kIoProblem);
}

bool LocalFileTransport::IsDirectory() {
  // Only a successful stat is cached, so a missing path is checked again on each call; stat
  // follows links.
  if (mDirectoryKnown) return mIsDirectory;
  struct stat info;
  if (stat(StatPath(mPath).c_str(), &info) != 0) return false;
  mDirectoryKnown = true;
  mIsDirectory = S_ISDIR(info.st_mode);
  return mIsDirectory;
}

qvWString LocalFileTransport::GetDirectory() const {
  const uint32_t last = LastSeparator(mPath);
  // The result keeps its trailing separator; a path with no separator gives an empty folder here
  // and an empty file name below.
  return last == qvWString::npos ? qvWString() : mPath.substring(0, last + 1);
}

qvWString LocalFileTransport::GetFileName() const {
  const uint32_t last = LastSeparator(mPath);
  return last == qvWString::npos ? qvWString() : mPath.substring(last + 1);
}

// Fields not set on the not-found paths keep the caller's values; FileHandle::GetInfo and
// FileQueryInfo reset the info first.
FileStatus LocalFileTransport::GetInfo(FileInfo& info) {
  qvFilePath absolute(mPath.wideText());
  std::string path = qvSystemPath(absolute.text());
  // Relative paths are resolved through realpath; a missing target means exists is false with
  // success, and any other failure is 14 with the system text.
  if (!absolute.isAbsolute()) {
    char* full = realpath(path.c_str(), nullptr);
    if (!full) {
      if (errno != ENOENT) return SystemCallStatus(errno);
      info.exists = false;
      return FileStatus();
    }
    path = full;
    std::free(full);
  }
  struct statx status;
  if (statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      info.exists = false;
      return FileStatus();
    }
    return SystemCallStatus(errno);
  }
  info.exists = true;
  info.writable = access(path.c_str(), W_OK) == 0;
  info.readable = access(path.c_str(), R_OK) == 0;
  info.isDirectory = S_ISDIR(status.stx_mode);
  info.isFile = !info.isDirectory;
  info.isLink = false;
  info.size = static_cast<int64_t>(status.stx_size);
  // When the file system reports no birth time, creation time falls back to the status-change
  // time.
  info.creationTime = (status.stx_mask & STATX_BTIME) ? status.stx_btime.tv_sec : status.stx_ctime.tv_sec;
  info.lastWriteTime = status.stx_mtime.tv_sec;
  return FileStatus();
}

FileStatus LocalFileTransport::GetOwnerGroup(FileInfo& info) {
  // The "Unknown" names and the -1 status are set up front, so every early return leaves them in
  // place.
  info.owner = "Unknown";
  info.group = "Unknown";
  FileStatus failure(-1, "Failed to query Owner/Group of %s", mPath.utf8Text());
  struct stat status;
  if (stat(StatPath(mPath).c_str(), &status) != 0) return failure;
  std::string buffer(16384, '\0');
  passwd account;
  passwd* found = nullptr;
  // One 16384-byte buffer serves both lookups, so the owner name is copied out before getgrgid_r
  // reuses it. A null result without an error means no account for the id, also a failure.
  if (getpwuid_r(status.st_uid, &account, buffer.data(), buffer.size(), &found) != 0 || !found) return failure;
  info.owner = found->pw_name;
  group accountGroup;
  struct group* foundGroup = nullptr;
  // If only the group lookup fails, the owner is already filled in while the group stays
  // "Unknown".
  if (getgrgid_r(status.st_gid, &accountGroup, buffer.data(), buffer.size(), &foundGroup) != 0 || !foundGroup)
    return failure;
  info.group = foundGroup->gr_name;
  return FileStatus();
}
