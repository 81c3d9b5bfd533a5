/*
 * Parses, joins and cleans path text, and runs folder operations on the result. The text-only
 * helpers (folder, name and extension parts, roots, Split, Bind, Clean) take any path form;
 * Resolve, GetRelativePath and GetRelativeFilePath build on Clean and the working folder. Every
 * call that reaches the system first passes the path through ToSystemPath, which returns empty for
 * drive and network paths, so those fail without a system call. The temporary-folder override is
 * one process-wide string that SetTempFolder writes and GetTempFolder reads.
 */
#include "sdk/foundation/znx_path_utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_system.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_folder_iterator.h"

namespace {

// Longest temporary-folder override the system could still take as a path.
constexpr size_t kMaxTempFolderBytes = 4096;
// Bounds of the folders that Delete accepts from its caller.
constexpr size_t kMinDeleteBytes = 2;
constexpr size_t kMaxDeleteBytes = 1000;

bool IsSep(char c) { return c == '/' || c == '\\'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool HasDrive(const char* p) { return IsAsciiLetter(p[0]) && p[1] == ':'; }
// Each reads the second character only after the first one matched, so a one-character text ends
// the test at its NUL.
bool IsNetwork(const char* p) { return IsSep(p[0]) && IsSep(p[1]); }

// Index of the separator between folder and file name: the last '/', else the last '\'.
int64_t NameSeparator(const char* p) {
  const char* s = std::strrchr(p, '/');
  if (!s) s = std::strrchr(p, '\\');
  // -1 when there is no separator, so callers adding 1 start the name at the first character;
  // "C:\a/b\c.txt" gives 4, the index of the '/'.
  return s ? s - p : -1;
}

char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (ToLowerAscii(*a) != ToLowerAscii(*b)) return false;
  return *a == *b;
}

ZnxString& TempFolderOverride() {
  static ZnxString folder;
  return folder;
}

// The path made full without dropping a trailing separator, which marks a folder.
ZnxString MakeFull(const char* path) {
  ZnxString full = ZnxPathUtils::Resolve(path);
  size_t n = std::strlen(path);
  // Clean drops a trailing separator: "/a/b/" resolves to "/a/b", and putting the '/' back keeps b
  // a folder for GetFolderWithoutRoot rather than a file name.
  if (!full.IsEmpty() && n && IsSep(path[n - 1]) && !IsSep(full.CStr()[full.GetLen() - 1]))
    full += '/';
  return full;
}

bool IsFolderAt(const char* sysPath) {
  struct stat st;
  return stat(sysPath, &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolder(const char* sysPath) {
  if (mkdir(sysPath, 0777) == 0) return true;
  // An existing entry counts as made only when it is a folder, so a file standing in the way
  // fails.
  return errno == EEXIST && IsFolderAt(sysPath);
}

// Removes the folder `name` below the open folder `parentFd` with everything in it. Entries
// are examined without following links, so a link to a folder elsewhere is removed as a link.
bool DeleteTreeAt(int parentFd, const char* name) {
  // O_NOFOLLOW makes the open fail when name is a link, and O_DIRECTORY when it is not a folder,
  // so neither is removed.
  int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return false;
  }
  while (struct dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    bool isDir = e->d_type == DT_DIR;
    // Some file systems leave d_type unknown; fstatat without following links then decides, so a
    // link to a folder is not taken as a folder and is unlinked.
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      isDir = fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    // Failures below are not fatal here: removing this folder at the end reports them.
    if (isDir)
      DeleteTreeAt(fd, e->d_name);
    else
      unlinkat(fd, e->d_name, 0);
  }
  closedir(dir);
  return unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

}  // namespace

ZnxString ZnxGetEnvironmentVariable(const char* name) {
  if (!name) return ZnxString();
  return ZnxString(std::getenv(name));
}

ZnxString ZnxPathUtils::GetApplicationFolder() {
  std::string exe;
  if (!vistrel::platform::ExecutablePath(exe)) return ZnxString();
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return ZnxString();
  return ZnxString(exe.c_str(), slash + 1);
}

ZnxString ZnxPathUtils::GetTempFolder() {
  const ZnxString& over = TempFolderOverride();
  ZnxString folder = over.IsEmpty() ? ZnxString(vistrel::platform::TempFolder().c_str()) : over;
  if (!folder.IsEmpty() && !IsSep(folder.CStr()[folder.GetLen() - 1])) folder += '/';
  return folder;
}

bool ZnxPathUtils::SetTempFolder(const char* folder) {
  if (!folder || !*folder) {
    TempFolderOverride().Clear();
    return true;
  }
  // 4095 bytes are still accepted; on refusal the earlier override stays in place.
  if (std::strlen(folder) >= kMaxTempFolderBytes) return false;
  TempFolderOverride() = folder;
  return true;
}

ZnxString ZnxPathUtils::GetTempFileName(const char* folder, const char* prefix) {
  if (!prefix) prefix = "";
  for (const char* c = prefix; *c; ++c)
    if (IsSep(*c)) return ZnxString();
  ZnxString dir = (folder && *folder) ? ZnxString(folder) : GetTempFolder();
  ZnxString name(prefix);
  // mkostemp replaces these six X's with characters that make the name unique.
  name += "XXXXXX";
  ZnxString path = ToSystemPath(Bind(dir.CStr(), name.CStr()).CStr());
  // A foreign folder gives an empty system path, so the result is empty and no file is made.
  if (path.IsEmpty()) return path;
  int fd = mkostemp(path.Buffer(), O_CLOEXEC);
  if (fd < 0) return ZnxString();
  close(fd);
  return path;
}

ZnxString ZnxPathUtils::GetWorkingFolder() {
  std::string cwd;
  if (!vistrel::platform::WorkingFolder(cwd)) return ZnxString();
  return ZnxString(cwd.c_str());
}

bool ZnxPathUtils::SetWorkingFolder(const char* folder) {
  ZnxString sys = ToSystemPath(folder);
  return !sys.IsEmpty() && vistrel::platform::SetWorkingFolder(sys.CStr());
}

ZnxString ZnxPathUtils::GetFolderName(const char* path) {
  if (!path) return ZnxString();
  int64_t sep = NameSeparator(path);
  return sep < 0 ? ZnxString() : ZnxString(path, static_cast<uint64_t>(sep));
}

ZnxString ZnxPathUtils::GetFileName(const char* path, bool withExtension) {
  if (!path) return ZnxString();
  const char* name = path + (NameSeparator(path) + 1);
  if (!withExtension) {
    const char* dot = std::strrchr(name, '.');
    // The stem ends at the last dot of the name only, so ".profile" gives an empty stem.
    if (dot) return ZnxString(name, static_cast<uint64_t>(dot - name));
  }
  return ZnxString(name);
}

ZnxString ZnxPathUtils::GetExtensionName(const char* path) {
  if (!path) return ZnxString();
  const char* dot = std::strrchr(path, '.');
  // A dot before the separator belongs to a folder: in "/tools.old/readme" the dot at 6 precedes
  // the separator at 10, so there is no extension.
  if (!dot || dot - path <= NameSeparator(path)) return ZnxString();
  return ZnxString(dot + 1);
}

ZnxString ZnxPathUtils::ChangeExtension(const char* path, const char* extension) {
  if (!path) return ZnxString();
  const char* name = path + (NameSeparator(path) + 1);
  const char* dot = std::strrchr(name, '.');
  ZnxString result = dot ? ZnxString(path, static_cast<uint64_t>(dot - path)) : ZnxString(path);
  result += extension;
  return result;
}

bool ZnxPathUtils::IsRelative(const char* path) {
  return path && !HasDrive(path) && !IsSep(path[0]);
}

bool ZnxPathUtils::IsForeign(const char* path) {
  return path && (HasDrive(path) || IsNetwork(path));
}

ZnxString ZnxPathUtils::GetRoot(const char* path) {
  if (!path) return ZnxString();
  if (HasDrive(path)) return ZnxString(path, 2).Upper();
  size_t n = std::strlen(path);
  if (!IsNetwork(path) || n <= 2) return ZnxString();
  int separators = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!IsSep(path[i])) continue;
    // The fourth separator ends the root: in "\\srv\shr\x" separators sit at 0, 1, 5 and 9, so the
    // first nine characters are kept.
    if (++separators == 4) return ZnxString(path, i).Upper();
  }
  return separators == 3 ? ZnxString(path).Upper() : ZnxString();
}

ZnxString ZnxPathUtils::GetFolderWithoutRoot(const char* path) {
  if (!path) return ZnxString();
  ZnxString folder = GetFolderName(path);
  if (!folder.IsEmpty())
    folder += '/';
  else if (IsSep(path[0]))
    folder = "/";  // a file directly in this system's root folder
  else
    folder = GetWorkingFolder();
  // Drops as many leading characters as the root has: "C:/a/b/f.txt" gives "C:/a/b/" less 2
  // characters, which is "/a/b/".
  return folder.Mid(GetRoot(path).GetLen());
}

int32_t ZnxPathUtils::Split(char* path, char** parts, int32_t capacity) {
  if (!path) return -1;
  int32_t count = 0;
  for (char* c = path; *c; ++c) {
    if (!IsSep(*c)) continue;
    *c = '\0';
    // Separators beyond capacity are still counted, so the return can exceed the number of parts
    // stored.
    if (parts && count < capacity) parts[count] = c + 1;
    ++count;
  }
  // The text after the last separator, a file name or the empty text after a trailing one, is not
  // counted: "/a/b/" has three separators and returns 2.
  return count - 1;
}

ZnxString ZnxPathUtils::Bind(const char* folder, const char* name, bool clean) {
  if (!name) return ZnxString();
  ZnxString result;
  if (!IsRelative(name)) {
    result = name;
  } else {
    result = folder;
    if (result.IsEmpty() || !IsSep(result.CStr()[result.GetLen() - 1])) result += '/';
    result += name;
  }
  return clean ? Clean(result.CStr()) : result;
}

ZnxString ZnxPathUtils::Clean(const char* path) {
  if (!path) return ZnxString();
  const bool drive = HasDrive(path);
  const bool network = !drive && IsNetwork(path);
  const bool absolute = drive || IsSep(path[0]);

  // Components as (start, length) pairs; "parts" reuses the array as a stack.
  size_t n = std::strlen(path);
  // Each kept component takes at least one character and one separator, so n characters hold at
  // most n/2+1 of them, each stored as two size_t values.
  ZnxAutoFreePtr block(ZnxMalloc((n / 2 + 1) * 2 * sizeof(size_t)));
  size_t* parts = block.As<size_t>();
  size_t partCount = 0;
  size_t ups = 0;
  ZnxString prefix = drive ? ZnxString() : network ? ZnxString("//") : absolute ? ZnxString("/")
                                                                                 : ZnxString();
  // A drive path's first component ("C:") becomes the prefix, so ".." can never pop it: "C:\.."
  // counts one climb above the root.
  bool driveTaken = !drive;
  for (size_t i = 0; i < n;) {
    while (i < n && IsSep(path[i])) ++i;
    size_t start = i;
    while (i < n && !IsSep(path[i])) ++i;
    size_t len = i - start;
    if (len == 0 || (len == 1 && path[start] == '.')) continue;
    if (!driveTaken) {
      prefix.Assign(path + start, len);
      prefix += '/';
      driveTaken = true;
    } else if (len == 2 && path[start] == '.' && path[start + 1] == '.') {
      // ".." removes the last kept component, else counts a climb that only a relative result can
      // keep: "../../a/b/.." ends with 2 climbs and the part a.
      if (partCount)
        --partCount;
      else
        ++ups;
    } else {
      parts[2 * partCount] = start;
      parts[2 * partCount + 1] = len;
      ++partCount;
    }
  }

  // Climbing above an absolute root has no answer: "/a/../.." gives the empty text.
  if (absolute && ups) return ZnxString();
  if (absolute && !partCount) return prefix;
  ZnxString result = prefix;
  for (size_t u = 0; u < ups; ++u) result += "../";
  for (size_t p = 0; p < partCount; ++p) {
    result.Append(path + parts[2 * p], parts[2 * p + 1]);
    result += '/';
  }
  if (result.IsEmpty()) return result;
  // Every component was followed by '/'; the last one is cut, so "a//b/" gives "a/b".
  return result.Left(result.GetLen() - 1);
}

ZnxString ZnxPathUtils::Resolve(const char* path) {
  if (!path) return ZnxString();
  if (!IsRelative(path)) return Clean(path);
  ZnxString base = GetWorkingFolder();
  if (base.IsEmpty()) base = GetTempFolder();
  return Bind(base.CStr(), path, true);
}

ZnxString ZnxPathUtils::GetRelativePath(const char* from, const char* to) {
  if (!from || !to) return ZnxString();
  ZnxString fullFrom = MakeFull(from);
  ZnxString fullTo = MakeFull(to);
  ZnxString root = GetRoot(fullFrom.CStr());
  // Different roots share no path: from "/a/b/f1.txt" to "D:\x\f.txt" the roots are "" and "D:",
  // so the cleaned "D:/x/f.txt" is returned.
  if (!(root == GetRoot(fullTo.CStr()))) return fullTo;
  // Foreign roots keep the letter-case rules of the system they come from; this one's names
  // are case-sensitive.
  const bool ignoreCase = !root.IsEmpty();

  ZnxString a = GetFolderWithoutRoot(fullFrom.CStr());
  ZnxString b = GetFolderWithoutRoot(fullTo.CStr());
  // A text of L characters has at most L separators, so L+1 pointers hold every part Split can
  // store.
  ZnxAutoFreePtr aBlock(ZnxMalloc((a.GetLen() + 1) * sizeof(char*)));
  ZnxAutoFreePtr bBlock(ZnxMalloc((b.GetLen() + 1) * sizeof(char*)));
  char** aParts = aBlock.As<char*>();
  char** bParts = bBlock.As<char*>();
  int32_t na = Split(a.Buffer(), aParts, static_cast<int32_t>(a.GetLen() + 1));
  int32_t nb = Split(b.Buffer(), bParts, static_cast<int32_t>(b.GetLen() + 1));
  int32_t common = 0;
  // Example: the folders "/a/b/" and "/a/c/" split into a, b and a, c; one part matches, so the
  // result is "../c/" followed by the file name.
  while (common < na && common < nb &&
         (ignoreCase ? EqualNoCase(aParts[common], bParts[common])
                     : std::strcmp(aParts[common], bParts[common]) == 0))
    ++common;

  ZnxString result;
  for (int32_t i = common; i < na; ++i) result += "../";
  for (int32_t i = common; i < nb; ++i) {
    result += bParts[i];
    result += '/';
  }
  result += GetFileName(fullTo.CStr(), true);
  return result;
}

ZnxString ZnxPathUtils::GetRelativeFilePath(const char* from, const char* file) {
  if (!from || !file) return ZnxString();
  ZnxString folder = GetFolderName(file);
  if (folder.IsEmpty() && !IsSep(file[0])) folder = GetWorkingFolder();
  // The trailing '/' makes GetRelativePath treat it as a folder and add no file name.
  folder += '/';
  ZnxString relative = GetRelativePath(from, folder.CStr());
  ZnxString name = GetFileName(file, true);
  // An empty folder would bind to "/name", which names this system's root.
  if (relative.IsEmpty()) return Clean(name.CStr());
  return Bind(relative.CStr(), name.CStr(), true);
}

ZnxString ZnxPathUtils::ToSystemPath(const char* path) {
  if (!path || !*path || IsForeign(path)) return ZnxString();
  ZnxString sys(path);
  sys.ReplaceChar('\\', '/');
  return sys;
}

bool ZnxPathUtils::Exist(const char* path) {
  if (!path) return false;
  ZnxString sys = ToSystemPath(Clean(path).CStr());
  return !sys.IsEmpty() && IsFolderAt(sys.CStr());
}

bool ZnxPathUtils::Create(const char* path) {
  if (!path || !*path) return false;
  // The path is made absolute from the working folder first, so creating the folders never changes
  // the working folder.
  ZnxString full = Resolve(Clean(path).CStr());
  ZnxString sys = ToSystemPath(full.CStr());
  if (sys.IsEmpty()) return false;
  struct stat st;
  if (stat(sys.CStr(), &st) == 0) return true;
  char* text = sys.Buffer();
  // Starting after the first character skips the root '/'; each parent is cut at its '/', made
  // when missing, then restored: "/w/a/b" makes "/w" and "/w/a" here and "/w/a/b" last.
  for (char* c = text + 1; *c; ++c) {
    if (*c != '/') continue;
    *c = '\0';
    bool made = stat(text, &st) == 0 || MakeFolder(text);
    *c = '/';
    if (!made) return false;
  }
  return MakeFolder(text);
}

bool ZnxPathUtils::Delete(const char* folder) {
  if (!folder) return false;
  size_t n = std::strlen(folder);
  if (n < kMinDeleteBytes || n > kMaxDeleteBytes) return false;
  // The root, and a path that cleans away to nothing, are never deleted.
  ZnxString cleaned = Clean(folder);
  // "/." cleans to "/"; "//" survives Clean but is a network form, so ToSystemPath below returns
  // empty for it.
  if (cleaned.IsEmpty() || cleaned == "/") return false;
  ZnxString sys = ToSystemPath(cleaned.CStr());
  return !sys.IsEmpty() && DeleteTreeAt(AT_FDCWD, sys.CStr());
}

bool ZnxPathUtils::IsEmpty(const char* folder) {
  if (!folder || !*folder) return true;
  // An explicit pattern keeps wildcard characters in the folder's own name literal.
  ZnxString pattern = Bind(folder, "*");
  ZnxFolderIterator it;
  for (bool found = it.First(pattern.CStr()); found; found = it.Next()) {
    ZnxString name = it.GetName();
    if (!(name == ".") && !(name == "..")) return false;
  }
  return true;
}
