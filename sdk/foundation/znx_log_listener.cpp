/*
 * Holds three message listeners. The console listener writes log messages, translated through its
 * localization manager's current table, to stderr. The callback listener passes every message to a
 * user function. The file listener writes source-language text to a file. Console and file lines
 * share the AsLogMessage filter and the stamp-and-level prefix.
 */
#include "sdk/foundation/znx_log_listener.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "sdk/foundation/znx_localization_manager.h"
#include "sdk/foundation/znx_message.h"
#include "sdk/foundation/znx_path_utils.h"

namespace {

// The size of the buffer handed to ExpandText for each message.
constexpr int32_t kTextSize = 1024;
constexpr int32_t kStampSize = 20;

const ZnxLogMsg* AsLogMessage(const ZnxMessage* message) {
  // Both the class name check and the dynamic cast must succeed; either failing gives null.
  if (!message || !message->IsA("ZnxLogMsg")) return nullptr;
  // A plain message given a log class name has no text expansion: it is not written.
  return dynamic_cast<const ZnxLogMsg*>(message);
}

// Time stamp, ": ", level name, ": " in front of the text.
ZnxString LinePrefix(const ZnxLogMsg& message) {
  char stamp[kStampSize];
  ZnxString line(ZnxLogTimeStamp(stamp, kStampSize));
  line += ": ";
  line += message.GetLevelName();
  line += ": ";
  return line;
}

}  // namespace

// ---- console -------------------------------------------------------------------------------

ZnxConsoleLogListener::ZnxConsoleLogListener() {
  // Points the manager at the application's folder; without one it finds no language and the
  // current table stays null.
  const ZnxString folder = ZnxPathUtils::GetApplicationFolder();
  if (!folder.IsEmpty()) GetLocalizationManager()->SetFolder(folder.CStr());
}

void ZnxConsoleLogListener::HandleMessage(ZnxMessage* message) {
  const ZnxLogMsg* log = AsLogMessage(message);
  if (!log) return;
  char text[kTextSize] = {};
  log->ExpandText(text, kTextSize, GetLocalizationManager()->GetCurrentTable());
  // An empty expansion writes no line at all.
  if (!text[0]) return;
  ZnxString line = LinePrefix(*log);
  line += text;
  line += "\n";
  fprintf(stderr, "%s", line.CStr());
  fflush(stderr);
}

// ---- callback ------------------------------------------------------------------------------

void ZnxCallbackMessageListener::HandleMessage(ZnxMessage* message) {
  if (mCallback) mCallback(message, mUserData);
}

// ---- file ----------------------------------------------------------------------------------

ZnxLogListener::~ZnxLogListener() { Close(); }

bool ZnxLogListener::Open(const char* path, bool overwrite) {
  Close();
  mPath = path ? path : "";
  if (mPath.IsEmpty()) return false;
  // "w" empties an existing file; "a+" appends to it.
  mFile = fopen(mPath.CStr(), overwrite ? "w" : "a+");
  return mFile != nullptr;
}

bool ZnxLogListener::OpenPrivate(const char* path) {
  Close();
  mPath = path ? path : "";
  if (mPath.IsEmpty()) return false;
  // Appends only, creates the file readable by its owner alone, refuses a link as the last path
  // part, and keeps the descriptor from child processes.
  const int fd = open(mPath.CStr(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  mFile = fdopen(fd, "a");
  // fdopen failed, so the descriptor is still ours to close.
  if (!mFile) close(fd);
  return mFile != nullptr;
}

void ZnxLogListener::Close() {
  if (!mFile) return;
  fclose(mFile);
  mFile = nullptr;
}

void ZnxLogListener::HandleMessage(ZnxMessage* message) {
  if (!mFile) return;
  const ZnxLogMsg* log = AsLogMessage(message);
  if (!log) return;
  // File logs hold the source-language texts.
  char text[kTextSize] = {};
  log->ExpandText(text, kTextSize, nullptr);
  ZnxString line = LinePrefix(*log);
  // Line breaks are escaped so each message stays on one line: a newline becomes the two
  // characters backslash and n.
  for (const char* at = text; *at; ++at) {
    if (*at == '\n') {
      line += "\\n";
    } else if (*at == '\r') {
      line += "\\r";
    } else {
      line += *at;
    }
  }
  line += "\r\n";
  fprintf(mFile, "%s", line.CStr());
  // Flushed per line so the file is current after each message.
  fflush(mFile);
}
