/*
 * Search paths and name helpers of the file library. A search list is an IffList of folder nodes,
 * each name ending in "/", parsed from text split at tabs and semicolons; gCurrent is the list
 * IffFindFile consults, and replacing it frees it only when the library made it (flags bit 0
 * clear). IffFindProgram and IffFindDriver swap in their own list around one IffFindFile call and
 * then put the previous one back. The rest builds default folder text and private temporary names,
 * splits file names into base, suffix and frame range, and caches the GRAPH and PROJ settings.
 */
#include "sdk/cache/iff/iff_search.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/cache/iff/iff_error.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_private_temp_folder.h"

namespace {

// After trailing slashes are cut a piece must stay under this length, so with its added "/" a
// folder name holds at most 260 characters.
constexpr size_t kMaxPiece = 260;
// Only the first 4095 characters of search text are parsed.
constexpr size_t kMaxSearchText = 4095;
// A folder and name joined longer than this is passed over, not tried.
constexpr size_t kMaxCandidate = 527;

// The list IffFindFile consults; when null, every name is tried as given.
IffSearchList* gCurrent = nullptr;

bool IsSearchSeparator(char c) { return c == '\t' || c == ';'; }

// Flags 1 marks a list the caller owns (IffNewSearchList), 0 one the library owns (set or add);
// null text leaves the list empty.
IffSearchList* MakeList(const char* text, uint32_t flags) {
  IffSearchList* list = static_cast<IffSearchList*>(ZnxMalloc(sizeof(IffSearchList)));
  IffListInit(&list->list);
  list->flags = flags;
  IffParseSearchPath(list, text);
  return list;
}

// Lists with bit 0 set survive being replaced; their callers free them.
void FreeIfLibraryOwned(IffSearchList* list) {
  if (list && !(list->flags & 1u)) IffFreeSearchList(list);
}

// A file that can be opened in the access mode (and not a folder); errno tells why not.
bool IsFile(const char* path, int accessMode, bool* folder) {
  // The folder flag is set only for a folder that passes the access check.
  struct stat status;
  if (IffAccessUtf8(path, accessMode) != 0 || IffStatUtf8(path, &status) != 0) return false;
  if (S_ISDIR(status.st_mode)) {
    *folder = true;
    return false;
  }
  return true;
}

std::string Variable(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// The folder temporary files go to, chosen once.
const std::string& TempBase() {
  // Read once on first use: VRTMPDIR, then TMPDIR, when set and non-empty; else /usr/tmp when it
  // is a folder, else /tmp. Later changes to the environment are not seen.
  static const std::string base = [] {
    for (const char* name : {"VRTMPDIR", "TMPDIR"}) {
      const char* value = getenv(name);
      if (value && *value) return std::string(value);
    }
    struct stat status;
    return std::string(stat("/usr/tmp", &status) == 0 && S_ISDIR(status.st_mode) ? "/usr/tmp" : "/tmp");
  }();
  return base;
}

// Text and its terminator must fit: a size of 4 holds "abc" but not "abcd", which leaves the
// buffer empty and gives false.
bool CopyInto(const std::string& text, char* buffer, size_t size) {
  if (!buffer || size == 0) return false;
  if (text.size() >= size) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// A "." that starts a frame range: followed by a digit, a comma, or "-" and a digit.
bool IsRangeDot(const std::string& s, size_t dot) {
  // In "shot.1-10.rgb" the dot before "1" starts a range; ".-5" does too, but ".-a" and ".rgb" do
  // not.
  const size_t n = s.size();
  if (dot + 1 >= n) return false;
  const char c = s[dot + 1];
  if ((c >= '0' && c <= '9') || c == ',') return true;
  return c == '-' && dot + 2 < n && s[dot + 2] >= '0' && s[dot + 2] <= '9';
}

// Read from its variable on first use only; an unset variable gives ".".
struct Setting {
  std::string value;
  bool read = false;
};

Setting& Graph() {
  static Setting setting;
  return setting;
}
Setting& Proj() {
  static Setting setting;
  return setting;
}

const std::string& Read(Setting& setting, const char* variable) {
  if (!setting.read) {
    const char* value = getenv(variable);
    setting.value = value ? value : ".";
    setting.read = true;
  }
  return setting.value;
}

}  // namespace

// Empty pieces between separators are skipped, trailing slashes cut to one: "a//;;b" adds "a/"
// then "b/". A piece too long sets error 38 and is skipped while the rest are still added.
void IffParseSearchPath(IffSearchList* list, const char* text) {
  if (!list || !text) return;
  const std::string copy(text, strnlen(text, kMaxSearchText));
  size_t start = 0;
  // Testing start against the full size lets the piece after the last separator be read; start
  // then passes the end and the loop stops.
  while (start <= copy.size()) {
    size_t end = start;
    while (end < copy.size() && !IsSearchSeparator(copy[end])) ++end;
    std::string piece = copy.substr(start, end - start);
    start = end + 1;
    if (piece.empty()) continue;
    if (piece.size() > kMaxPiece) {
      IffSetErrno(38);
      continue;
    }
    while (!piece.empty() && piece.back() == '/') piece.pop_back();
    if (piece.size() >= kMaxPiece) {
      IffSetErrno(38);
      continue;
    }
    piece += '/';
    IffListAddTail(&list->list, IffNodeNew(piece.c_str(), 0, sizeof(IffNode)));
  }
}

// The previous list is freed only when the library owns it.
void IffSetSearchPath(const char* text) {
  FreeIfLibraryOwned(gCurrent);
  gCurrent = MakeList(text, 0);
}

void IffAddSearchPath(const char* text) {
  if (gCurrent)
    IffParseSearchPath(gCurrent, text);
  else
    gCurrent = MakeList(text, 0);
}

IffSearchList* IffNewSearchList(const char* text) { return MakeList(text, 1); }

void IffFreeSearchList(IffSearchList* list) {
  if (!list) return;
  // Freeing the current list clears gCurrent, so later searches try names as given.
  if (list == gCurrent) gCurrent = nullptr;
  IffListClear(&list->list);
  ZnxFree(list);
}

// Passing the current list again keeps it alive rather than freeing it.
void IffUseSearchList(IffSearchList* list) {
  if (gCurrent != list) FreeIfLibraryOwned(gCurrent);
  gCurrent = list;
}

// Nothing is freed; the caller puts the returned list back when done.
IffSearchList* IffSwapSearchList(IffSearchList* list) {
  IffSearchList* previous = gCurrent;
  gCurrent = list;
  return previous;
}

// Option bit 0 turns on move-to-front in IffFindFile.
void IffSetMoveToFront(int on) {
  if (on)
    IffOptions |= 1u;
  else
    IffOptions &= ~1u;
}

const char* IffFindFile(const char* name, const char* mode) {
  if (!name || !*name) {
    IffError = 21;
    return nullptr;
  }
  if (!mode || mode[0] != 'r') {
    IffError = 24;
    return nullptr;
  }
  const int accessMode = mode[1] == '+' ? (R_OK | W_OK) : R_OK;
  // Names starting with '0', '/' or '\\', or with ':' as second character, skip the list: "/etc/x"
  // and "c:x" are tried as given.
  const bool searched = name[0] != '0' && name[0] != '/' && name[0] != '\\' && name[1] != ':';
  bool folder = false;
  if (gCurrent && searched) {
    bool sawPermission = false;
    int lastErrno = errno;
    // Folders are tried in order and the first one holding a file wins; with move-to-front that
    // folder goes to the head, so the next lookup tries it first. The folder name returned is the
    // node's own storage.
    for (IffNode* entry = IffListFirst(&gCurrent->list); entry && entry->successor; entry = entry->successor) {
      const std::string candidate = std::string(entry->name) + name;
      if (candidate.size() > kMaxCandidate) continue;
      errno = 0;
      if (IsFile(candidate.c_str(), accessMode, &folder)) {
        IffSetErrno(0);
        if (IffOptions & 1u) IffListAddHead(&gCurrent->list, entry);
        return entry->name;
      }
      lastErrno = errno;
      if (errno == EPERM) sawPermission = true;
    }
    // EPERM is reported when any folder gave it, else the errno of the last folder tried; when
    // IffError is still 0 after that, it becomes 11 if a folder was met under the name, else 40.
    IffSetErrno(sawPermission ? EPERM : lastErrno);
    if (IffError == 0) IffError = folder ? 11 : 40;
    return nullptr;
  }
  // An empty string tells the caller the name is found as given, with no folder to prepend.
  errno = 0;
  if (IsFile(name, accessMode, &folder)) {
    IffSetErrno(0);
    return "";
  }
  if (folder) {
    IffError = 11;
    return nullptr;
  }
  IffSetErrno(errno ? errno : ENOENT);
  return nullptr;
}

// The first word of the command line is looked up along PATH's absolute folders; that list is
// built on the first call and kept, so later changes to PATH are not seen.
const char* IffFindProgram(const char* commandLine) {
  if (!commandLine) return nullptr;
  const char* start = commandLine;
  while (*start == ' ' || *start == '\t') ++start;
  const char* end = start;
  while (*end && *end != ' ' && *end != '\t') ++end;
  const std::string word(start, end);
  // PATH separates its folders with colons here; relative folders (the current one among
  // them) are left out.
  static IffSearchList* programs = [] {
    std::string folders = Variable("PATH");
    std::string absolute;
    for (size_t start = 0; start <= folders.size();) {
      const size_t end = std::min(folders.find(':', start), folders.size());
      const std::string folder = folders.substr(start, end - start);
      start = end + 1;
      if (folder.empty() || folder[0] != '/') continue;
      if (!absolute.empty()) absolute += ';';
      absolute += folder;
    }
    return IffNewSearchList(absolute.c_str());
  }();
  IffSearchList* previous = IffSwapSearchList(programs);
  const char* found = IffFindFile(word.c_str(), "r");
  IffSwapSearchList(previous);
  return found;
}

const char* IffFindDriver(const char* name) {
  static std::string folder;
  char text[512];
  if (!name || !IffDefaultSearchText(text, sizeof text, "drivers")) return nullptr;
  IffSearchList* drivers = IffNewSearchList(nullptr);
  // The default text lists its folders separated by single spaces.
  const std::string folders = text;
  // Each space-separated folder is parsed as a search text of its own.
  for (size_t start = 0; start < folders.size();) {
    const size_t space = std::min(folders.find(' ', start), folders.size());
    IffParseSearchPath(drivers, folders.substr(start, space - start).c_str());
    start = space + 1;
  }
  IffSearchList* previous = IffSwapSearchList(drivers);
  const char* found = IffFindFile(name, "r");
  const char* result = nullptr;
  if (found) {
    // The found folder is copied into the static string before the driver list is freed, so the
    // result stays valid until the next call.
    folder = found;
    if (IffAccessUtf8((folder + name).c_str(), F_OK) == 0) result = folder.c_str();
  }
  IffSwapSearchList(previous);
  IffFreeSearchList(drivers);
  return result;
}

// Folders come in order: under HOME, under GRAPH, under VROK, then the fixed system ones, joined
// by single spaces; an entry equal to the bare tail is skipped, and false means the text did not
// fit the buffer.
bool IffDefaultSearchText(char* buffer, size_t size, const char* name) {
  const std::string tail = std::string("/") + (name ? name : "");
  std::string text;
  auto add = [&](const std::string& folder) {
    if (folder.empty() || folder == tail) return;
    if (!text.empty()) text += ' ';
    text += folder;
  };
  const std::string home = Variable("HOME");
  const std::string graph = IffGetGraphProj(nullptr);
  const std::string vrok = Variable("VROK");
  if (!home.empty()) {
    add(home + "/.vrok" + tail);
    add(home + "/lib/vrok" + tail);
  }
  add(graph + "/vrok" + tail);
  add(graph + "/lib/vrok" + tail);
  if (!vrok.empty()) {
    add(vrok + tail);
    add(vrok + "/lib" + tail);
  }
  add("/usr/lib/vrok" + tail);
  add("/usr/local/lib/vrok" + tail);
  add("/opt/vrok" + tail);
  add("/opt/vrok/lib" + tail);
  return CopyInto(text, buffer, size);
}

int IffAccessUtf8(const char* path, int mode) { return path ? access(path, mode) : -1; }

int IffStatUtf8(const char* path, struct stat* status) {
  if (!path || !status) return -1;
  std::string name(path);
  const size_t n = name.size();
  // One trailing slash or backslash is dropped unless a ':' comes before it: "dir/" becomes "dir",
  // but "c:/" stays.
  if (n >= 2 && (name[n - 1] == '/' || name[n - 1] == '\\') && name[n - 2] != ':') name.pop_back();
  return stat(name.c_str(), status);
}

// The file is created by mkostemp in a private folder under TempBase and closed, so the name stays
// reserved; with prefix "ab" the name ends in "ab" plus six chosen characters. It is removed again
// when the name does not fit the buffer.
bool IffTempName(char* buffer, size_t size, const char* prefix) {
  if (!buffer) return false;
  const std::string folder = ZnxPrivateTempFolderIn(TempBase().c_str()).CStr();
  std::string name = folder.empty() ? std::string() : folder + (prefix ? prefix : "") + "XXXXXX";
  const int fd = name.empty() ? -1 : mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return CopyInto("", buffer, size), false;
  close(fd);
  if (!CopyInto(name, buffer, size)) {
    unlink(name.c_str());
    return false;
  }
  return true;
}

// Pipe specs never match; the suffix may follow any dot but must end there or at ',' or '.':
// "x.rgb.1-5" matches "rgb", "x.rgbx" does not.
int IffHasExtension(const char* spec, const char* suffix) {
  if (!spec || !suffix || spec[0] == '|' || std::strncmp(spec, "pipe:", 5) == 0) return 0;
  const size_t n = strnlen(suffix, 255);
  if (n == 0 || n > 254) return 0;
  for (const char* dot = std::strchr(spec, '.'); dot; dot = std::strchr(dot + 1, '.')) {
    if (std::strncmp(dot + 1, suffix, n) != 0) continue;
    const char after = dot[1 + n];
    if (after == '\0' || after == ',' || after == '.') return 1;
  }
  return 0;
}

// For "dir/shot.1-10.rgb" the name is "shot.1-10.rgb": the range dot is at 4 and the backward walk
// stops at the non-range dot at 9, so suffix is "rgb", range is "1-10" (ending at the cut at 9)
// and base is "shot".
void IffSplitName(const char* path, std::string* base, std::string* suffix, std::string* range) {
  if (suffix) suffix->clear();
  if (range) range->clear();
  std::string name = path ? path : "";
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) slash = name.rfind('\\');
  if (slash != std::string::npos) name = name.substr(slash + 1);

  size_t rangeDot = std::string::npos;
  for (size_t i = name.find('.'); i != std::string::npos; i = name.find('.', i + 1)) {
    if (IsRangeDot(name, i)) {
      rangeDot = i;
      break;
    }
  }
  std::vector<size_t> cuts;
  size_t end = name.size();
  size_t suffixDot = std::string::npos;
  while (end > 0) {
    const size_t dot = name.rfind('.', end - 1);
    if (dot == std::string::npos) break;
    cuts.push_back(dot);
    end = dot;
    if (!IsRangeDot(name, dot)) {
      suffixDot = dot;
      break;
    }
  }
  if (rangeDot != std::string::npos) cuts.push_back(rangeDot);
  // A part runs from its dot to the next cut after it, or to the end of the name.
  auto part = [&](size_t dot) {
    size_t stop = name.size();
    for (size_t c : cuts)
      if (c > dot && c < stop) stop = c;
    return name.substr(dot + 1, stop - dot - 1);
  };
  if (suffix && suffixDot != std::string::npos) *suffix = part(suffixDot);
  if (range && rangeDot != std::string::npos) *range = part(rangeDot);
  if (base) *base = name.substr(0, std::min(end, rangeDot == std::string::npos ? end : rangeDot));
}

// Each setting is read from the environment on first use; an unset one gives ".".
const char* IffGetGraphProj(const char** proj) {
  if (proj) *proj = Read(Proj(), "PROJ").c_str();
  return Read(Graph(), "GRAPH").c_str();
}

// Both the cache and the environment are set, so later reads and started children see the new
// values.
void IffSetGraphProj(const char* graph, const char* proj) {
  if (graph) {
    Graph().value = graph;
    Graph().read = true;
    setenv("GRAPH", graph, 1);
  }
  if (proj) {
    Proj().value = proj;
    Proj().read = true;
    setenv("PROJ", proj, 1);
  }
}
