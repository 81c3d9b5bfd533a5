/*
 * Normalises path text by turning the other separator into the chosen one, collapsing runs of
 * separators, dropping trailing separators except on roots, and resolving "<s>..<s>" steps.
 * qvFilePath then splits the normalised text into drive, folder, file name, base name and
 * extension. The split is done lazily on the first part query and cached in a heap-allocated
 * qvFilePathParts. Every change to the text must go through textChanged, which frees the cache so
 * the next query re-splits the text. The static char* helpers build a backslash path from locale
 * text and copy one part into a caller's buffer. System calls get the path through qvSystemPath,
 * with its backslashes turned into '/'.
 */
#include "sdk/cache/qv/qv_file_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "sdk/foundation/znx_alloc.h"

// This is the cached result of Split for one text. It is owned by its qvFilePath and rebuilt after
// each change of text.
struct qvFilePathParts {
  qvWString source;
  qvWString drive;
  qvWString folder;
  qvWString fileName;
  qvWString baseName;
  qvWString extension;
  char16_t separator = u'\\';
};

namespace {

constexpr char16_t kBackslash = u'\\';

// Steps 2 to 4 of the normal form: runs of separators collapsed (a leading pair survives),
// trailing separators dropped but for a root, "x<s>..<s>" steps resolved.
qvWString Tidy(qvWString text, char16_t s) {
  const char16_t pair[3] = {s, s, 0};
  // The search starts at index 1, so a leading pair (a network prefix) survives. Each match erases
  // one character and is searched for again at the same index. So "a///b" becomes "a//b" and then
  // "a/b".
  uint32_t at = text.length() <= 1 ? 0 : 1;
  while ((at = text.find(pair, at)) != qvWString::npos) text.erase(at, 1);

  const uint32_t n = text.length();
  // A bare drive root such as "C:\" keeps its trailing separator.
  const bool driveRoot = n == 3 && text.charAt(1) == u':' && text.charAt(2) == s;
  bool networkRoot = false;
  if (n >= 2 && text.charAt(0) == s && text.charAt(1) == s) {
    const uint32_t firstAfter = text.find(s, 3);
    // This is true when only one separator follows index 3 and it is the last one, as in "\\srv\".
    // That keeps the trailing separator of a server root, while "\\srv\share\" loses its trailing
    // separator.
    networkRoot = firstAfter != qvWString::npos && firstAfter == text.rfind(s);
  }
  if (!driveRoot && !networkRoot)
    while (text.length() > 1 && text.charAt(text.length() - 1) == s) text.erase(text.length() - 1, 1);

  const char16_t parent[5] = {s, u'.', u'.', s, 0};
  uint32_t step;
  // "a/b/../c" gives a prefix of "a/b" and a rest of "c". The prefix keeps "a/", so the result is
  // "a/c". A final "<s>.." has no separator after it and is left as is.
  while ((step = text.find(parent, 0)) != qvWString::npos) {
    const qvWString prefix = text.substring(0, step);
    const qvWString rest = text.substring(step + 4);
    const uint32_t lastSeparator = prefix.rfind(s);
    // With no separator in the prefix there are three cases. A prefix of ".." stops all resolving.
    // A prefix of "." becomes "../rest". Any other prefix is dropped, so "a/../c" gives "c".
    if (lastSeparator == qvWString::npos) {
      if (prefix == u"..") break;
      if (prefix == u".") {
        qvWString up(u"..");
        up.append(s).append(rest);
        text = up;
      } else {
        text = rest;
      }
    } else {
      qvWString kept = prefix.substring(0, lastSeparator + 1);
      kept.append(rest);
      text = kept;
    }
  }
  return text;
}

// The parts are always joined with a backslash. A bare drive gets no separator, so "C:" and "x"
// give "C:x". Only backslash runs are tidied, because no separator conversion happens here.
qvWString Combined(const qvWString& folder, const qvWString& name) {
  if (folder.isEmpty() && name.isEmpty()) return qvWString();
  qvWString joined(folder);
  const bool bareDrive = folder.length() == 2 && folder.charAt(1) == u':';
  if (!name.isEmpty() && !folder.isEmpty() && !bareDrive) joined.append(kBackslash);
  joined.append(name);
  return Tidy(joined, kBackslash);
}

// Example: "C:\a\b.txt.gz" gives drive "C:", folder "C:\a", file name "b.txt.gz", base name
// "b.txt" and extension "gz". Base name and extension split at the last dot.
void Split(const qvWString& text, char16_t s, qvFilePathParts& p) {
  p.source = text;
  p.separator = s;
  const uint32_t n = text.length();
  qvWString rest;
  bool networkRest = false;
  if (n >= 2 && text.charAt(1) == u':') {
    p.drive = text.substring(0, 2);
    rest = text.substring(2);
  } else if (n >= 2 && text.charAt(0) == s && text.charAt(1) == s) {
    const uint32_t server = text.find(s, 2);
    // A server followed only by a final separator, as in "\\srv\", has no share, so the whole text
    // becomes the drive.
    const uint32_t share = server != qvWString::npos && server != n - 1 ? text.find(s, server + 1) : qvWString::npos;
    if (share != qvWString::npos) {
      p.drive = text.substring(0, share);
      rest = text.substring(share + 1);
      // For "\\srv\share\a\b" the drive is "\\srv\share". The separator dropped after it is put
      // back when the folder is built, giving "\\srv\share\a".
      networkRest = !rest.isEmpty();
    } else {
      p.drive = text;
    }
  } else {
    rest = text;
  }

  qvWString folder;
  // A rest that is a single separator is the root folder and has no file name.
  if (rest.length() == 1 && rest.charAt(0) == s) {
    folder = rest;
  } else {
    const uint32_t last = rest.rfind(s);
    if (last == qvWString::npos) {
      p.fileName = rest;
    } else if (last == 0) {
      folder = qvWString(s);
      p.fileName = rest.substring(1);
    } else {
      folder = rest.substring(0, last);
      if (last + 1 < rest.length()) p.fileName = rest.substring(last + 1);
    }
  }
  p.folder = p.drive;
  if (networkRest && !folder.isEmpty()) p.folder.append(s);
  p.folder.append(folder);

  if (!p.fileName.isEmpty() && p.fileName != u".") {
    const uint32_t dot = p.fileName.rfind(u'.');
    if (dot == qvWString::npos) {
      p.baseName = p.fileName;
    } else if (dot == 0) {
      p.extension = p.fileName.substring(1);
    } else {
      p.baseName = p.fileName.substring(0, dot);
      if (dot + 1 < p.fileName.length()) p.extension = p.fileName.substring(dot + 1);
    }
  }
}

// Fails on a null or zero-sized buffer. When the locale bytes exceed size, it also fails and
// leaves the buffer holding an empty string.
bool CopyOut(const qvWString& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return false;
  const uint32_t bytes = text.multiByteSize(qvTextModeLocale);
  if (bytes > size) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text.localeText(), bytes);
  return true;
}

// A null path is read as empty. The text is taken in the locale encoding and split with
// backslashes.
qvFilePath NarrowPath(const char* path) { return qvFilePath(path ? path : "", kBackslash); }

}  // namespace

// Converts to UTF-8 and turns every backslash into '/', which is the form the POSIX calls below
// take.
std::string qvSystemPath(const qvWString& path) {
  std::string text = path.utf8Text();
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

qvFilePath::qvFilePath() : mSeparator(kBackslash), mParts(nullptr) {}

qvFilePath::qvFilePath(const char16_t* text) : qvFilePath() { mText = normalise(qvWString(text), mSeparator); }

qvFilePath::qvFilePath(const char* text, char16_t separator) : qvFilePath() {
  mSeparator = separator;
  mText = normalise(qvWString(text, qvTextModeLocale), separator);
}

qvFilePath::qvFilePath(const qvString& text, char16_t separator) : qvFilePath(text.text(), separator) {}

qvFilePath::qvFilePath(const char16_t* text, char16_t separator) : qvFilePath() {
  mSeparator = separator;
  mText = normalise(qvWString(text), separator);
}

qvFilePath::qvFilePath(const qvFilePath& folder, const qvFilePath& name) : qvFilePath() {
  mText = Combined(folder.mText, name.mText);
}

qvFilePath::qvFilePath(const char16_t* folder, const char16_t* name) : qvFilePath() {
  mText = Combined(qvWString(folder), qvWString(name));
}

// The parts cache is not copied. The copy re-splits the text on its first part query.
qvFilePath::qvFilePath(const qvFilePath& other)
    : mSeparator(other.mSeparator), mText(other.mText), mParts(nullptr) {}

qvFilePath::~qvFilePath() { textChanged(); }

// Every change of mText or mSeparator must be followed by this call, or parts() keeps returning
// the old split.
void qvFilePath::textChanged() {
  ZnxDelete(mParts);
  mParts = nullptr;
}

qvFilePath& qvFilePath::assign(const char16_t* text) {
  mText = normalise(qvWString(text), mSeparator);
  textChanged();
  return *this;
}

qvFilePath& qvFilePath::assign(const qvFilePath& other) {
  if (this != &other) {
    mSeparator = other.mSeparator;
    mText = other.mText;
    textChanged();
  }
  return *this;
}

qvFilePath& qvFilePath::combine(const qvWString& folder, const qvWString& name) {
  mText = Combined(folder, name);
  textChanged();
  return *this;
}

// This is const but fills mParts on first use, so the split happens once per text.
const qvFilePathParts& qvFilePath::parts() const {
  if (!mParts) {
    mParts = ZnxNew<qvFilePathParts>();
    Split(mText, mSeparator, *mParts);
  }
  return *mParts;
}

qvWString qvFilePath::drive() const { return parts().drive; }
qvWString qvFilePath::folder() const { return parts().folder; }
qvWString qvFilePath::fileName() const { return parts().fileName; }
qvWString qvFilePath::baseName() const { return parts().baseName; }
qvWString qvFilePath::extension() const { return parts().extension; }

// Fills out in this order: drive, folder, file name, base name, extension.
void qvFilePath::allParts(qvWString out[5]) const {
  const qvFilePathParts& p = parts();
  out[0] = p.drive;
  out[1] = p.folder;
  out[2] = p.fileName;
  out[3] = p.baseName;
  out[4] = p.extension;
}

// Either separator counts, whatever mSeparator is. A lone separator and a bare "C:" are not
// absolute.
bool qvFilePath::isAbsolute() const {
  const uint32_t n = mText.length();
  auto isSeparator = [](uint32_t c) { return c == u'\\' || c == u'/'; };
  if (n > 1 && isSeparator(mText.charAt(0))) return true;
  return n > 2 && mText.charAt(1) == u':' && isSeparator(mText.charAt(2));
}

bool qvFilePath::setToCurrentFolder() {
  std::string folder(256, '\0');
  // The buffer doubles on ERANGE. Any other error fails and leaves the path unchanged.
  while (!getcwd(folder.data(), folder.size())) {
    if (errno != ERANGE) return false;
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::strlen(folder.c_str()));
  mSeparator = kBackslash;
  mText = normalise(qvWString(folder.c_str(), qvTextModeLocale), mSeparator);
  textChanged();
  return true;
}

bool qvFilePath::makeCurrent() const { return chdir(qvSystemPath(mText).c_str()) == 0; }

// Only the last level is created, and the 0777 mode is reduced by the process umask.
bool qvFilePath::makeFolder() const { return mkdir(qvSystemPath(mText).c_str(), 0777) == 0; }

qvWString qvFilePath::normalise(const qvWString& text, char16_t separator) {
  const char16_t other = separator == u'/' ? kBackslash : u'/';
  qvWString t(text);
  for (uint32_t i = 0; i < t.length(); ++i)
    if (t.charAt(i) == other) *t.charPtrAt(i) = separator;
  return Tidy(t, separator);
}

qvWString qvFilePath::join(const qvWString& a, const qvWString& b) { return Combined(a, b); }

qvWString qvFilePath::join(const qvWString& a, const qvWString& b, const qvWString& c) {
  return join(join(a, b), c);
}

// Pairs are joined first, then combined, and each step is tidied through Combined.
qvWString qvFilePath::join(const qvWString& a, const qvWString& b, const qvWString& c, const qvWString& d) {
  return join(join(a, b), join(c, d));
}

bool qvFilePath::driveOf(const char* path, char* buffer, size_t size) {
  return CopyOut(NarrowPath(path).drive(), buffer, size);
}
bool qvFilePath::folderOf(const char* path, char* buffer, size_t size) {
  return CopyOut(NarrowPath(path).folder(), buffer, size);
}
bool qvFilePath::fileNameOf(const char* path, char* buffer, size_t size) {
  return CopyOut(NarrowPath(path).fileName(), buffer, size);
}
bool qvFilePath::baseNameOf(const char* path, char* buffer, size_t size) {
  return CopyOut(NarrowPath(path).baseName(), buffer, size);
}
bool qvFilePath::extensionOf(const char* path, char* buffer, size_t size) {
  return CopyOut(NarrowPath(path).extension(), buffer, size);
}

// A null argument counts as empty. Both inputs are taken in the locale encoding, joined with a
// backslash, and copied out as with the part helpers.
bool qvFilePath::joinInto(const char* a, const char* b, char* buffer, size_t size) {
  return CopyOut(join(qvWString(a ? a : "", qvTextModeLocale), qvWString(b ? b : "", qvTextModeLocale)),
                 buffer, size);
}

bool qvFilePath::makeFolderOf(const char* path) { return NarrowPath(path).makeFolder(); }
