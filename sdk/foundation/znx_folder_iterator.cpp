/*
 * Lists one folder's entries through opendir and readdir, keeping only names that match a wildcard
 * pattern. First splits the path into folder and pattern, cleans the folder, opens it and calls
 * Next. Next reads entries until one matches and records it in the Record, which IsFolder, GetName
 * and GetExtension read. The DIR stays open until Close, a new First or the destructor.
 */
#include "sdk/foundation/znx_folder_iterator.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"

// Per-iterator state behind the pointer; valid is true only while name and type describe a matched
// entry.
struct ZnxFolderIterator::Record {
  DIR* dir = nullptr;
  ZnxString pattern;
  ZnxString name;
  ZnxString extension;
  unsigned char type = DT_UNKNOWN;
  bool valid = false;
};

namespace {

// Lowers ASCII capitals only; bytes of 128 and up pass unchanged, so non-ASCII letters must match
// byte for byte.
char Fold(unsigned char c) { return static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c); }

// True for a UTF-8 continuation byte, 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Wildcard match with backtracking over the last '*' only, which is enough for '*' (any run,
// empty included) and '?' (one character, a UTF-8 sequence counted as one).
bool Match(const char* pattern, const char* name) {
  const char* starP = nullptr;
  const char* starN = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starP = ++pattern;
      starN = name;
    } else if (*pattern == '?') {
      ++pattern;
      ++name;
      while (IsContinuation(static_cast<unsigned char>(*name))) ++name;
    } else if (*pattern && Fold(*pattern) == Fold(*name)) {
      ++pattern;
      ++name;
    } else if (starP) {
      // A mismatch after a '*' lets the star take one more byte, then retries the rest of the
      // pattern. For "*.txt" against "a.txt", '.' fails on 'a', so the star takes "a" and ".txt"
      // then matches.
      pattern = starP;
      name = ++starN;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool MatchName(const ZnxString& pattern, const char* name) {
  if (Match(pattern.CStr(), name)) return true;
  // "name.*" also takes names without any extension.
  uint64_t n = pattern.GetLen();
  const char* p = pattern.CStr();
  // For "no*.*" and "noext", the full match fails for want of a dot, so "no*" is tried and
  // succeeds.
  if (n >= 2 && p[n - 2] == '.' && p[n - 1] == '*' && !std::strchr(name, '.'))
    return Match(pattern.Left(n - 2).CStr(), name);
  return false;
}

}  // namespace

ZnxFolderIterator::ZnxFolderIterator() : mRecord(ZnxNew<Record>()) {}

ZnxFolderIterator::~ZnxFolderIterator() {
  Close();
  ZnxDelete(mRecord);
}

bool ZnxFolderIterator::First(const char* path) {
  Close();
  if (!path || !*path) return false;
  ZnxString folder(path);
  ZnxString pattern("*");
  const char* lastSep = nullptr;
  for (const char* c = path; *c; ++c)
    if (*c == '/' || *c == '\\') lastSep = c;
  const char* lastPart = lastSep ? lastSep + 1 : path;
  if (std::strchr(lastPart, '*')) {
    pattern = lastPart;
    folder.Assign(path, lastSep ? (lastSep == path ? 1 : lastSep - path) : 0);
  }
  ZnxString cleaned = ZnxPathUtils::Clean(folder.CStr());
  if (cleaned.IsEmpty()) {
    // A relative folder whose parts cancel is the working folder; an absolute one that
    // climbs above its root names nothing.
    if (!ZnxPathUtils::IsRelative(folder.CStr())) return false;
    cleaned = ".";
  }
  ZnxString sys = ZnxPathUtils::ToSystemPath(cleaned.CStr());
  if (sys.IsEmpty()) return false;
  mRecord->dir = opendir(sys.CStr());
  if (!mRecord->dir) return false;
  mRecord->pattern = pattern;
  // An opened folder with no matching entry still answers false here; its DIR stays open until
  // Close.
  return Next();
}

bool ZnxFolderIterator::Next() {
  Record& r = *mRecord;
  // Cleared first, so a failed call leaves the accessors answering empty.
  r.valid = false;
  if (!r.dir) return false;
  while (struct dirent* e = readdir(r.dir)) {
    if (!MatchName(r.pattern, e->d_name)) continue;
    r.name = e->d_name;
    r.type = e->d_type;
    r.valid = true;
    return true;
  }
  return false;
}

void ZnxFolderIterator::Close() {
  Record& r = *mRecord;
  if (r.dir) closedir(r.dir);
  r.dir = nullptr;
  r.valid = false;
}

bool ZnxFolderIterator::IsValid() const { return mRecord->valid; }

bool ZnxFolderIterator::IsFolder() const {
  const Record& r = *mRecord;
  if (!r.valid) return false;
  if (r.type == DT_DIR) return true;
  // Only DT_UNKNOWN or DT_LNK falls through to a stat relative to the open folder that follows
  // links, so a link to a folder counts as one.
  if (r.type != DT_UNKNOWN && r.type != DT_LNK) return false;
  struct stat st;
  return fstatat(dirfd(r.dir), r.name.CStr(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

ZnxString ZnxFolderIterator::GetName() const {
  return mRecord->valid ? mRecord->name : ZnxString();
}

const char* ZnxFolderIterator::GetExtension() {
  Record& r = *mRecord;
  r.extension.Clear();
  if (r.valid) {
    int32_t dot = r.name.ReverseFind('.');
    if (dot >= 0) r.extension = r.name.CStr() + dot + 1;
  }
  return r.extension.CStr();
}
