#pragma once
// The ready-made message listeners: log lines on the standard error stream, every message to
// a host callback, and log lines appended to a text file. A log line reads: local time, ": ",
// level name, ": ", the expanded text.

#include <cstdint>
#include <cstdio>

#include "sdk/foundation/znx_message_emitter.h"
#include "sdk/foundation/znx_string.h"

// Writes log messages to stderr, translated through the listener's "ZNXLOG" tables. The
// tables are looked for in the executable's folder only (a host may name another folder
// through the localisation manager); the working folder is never searched, so files that
// happen to lie there cannot rewrite the messages.
class ZnxConsoleLogListener : public ZnxMessageListener {
 public:
  ZnxConsoleLogListener();
  void HandleMessage(ZnxMessage* message) override;
};

class ZnxCallbackMessageListener : public ZnxMessageListener {
 public:
  using Callback = void (*)(ZnxMessage* message, void* userData);

  void SetCallback(Callback callback, void* userData) {
    mCallback = callback;
    mUserData = userData;
  }
  // Every message, of any kind, goes to the callback when one is set.
  void HandleMessage(ZnxMessage* message) override;

 private:
  Callback mCallback = nullptr;
  void* mUserData = nullptr;
};

// Appends log lines to a file, in the source language, with CR LF line ends. A text that
// holds line breaks stays on its line: the breaks are written as the two characters "\n" or
// "\r", so that texts taken from files cannot forge log lines.
class ZnxLogListener : public ZnxMessageListener {
 public:
  ZnxLogListener() = default;
  ~ZnxLogListener() override;

  // Closes an open file, then opens path for writing (overwrite) or appending. A file that
  // cannot be opened leaves the listener without one: it then ignores every message.
  bool Open(const char* path, bool overwrite);
  // Opens for appending without following a link at the path; a new file is readable by its
  // owner only. For logs in folders that other users may reach.
  bool OpenPrivate(const char* path);
  void Close();
  bool IsOpen() const { return mFile != nullptr; }
  const ZnxString& GetPath() const { return mPath; }
  void HandleMessage(ZnxMessage* message) override;

 private:
  ZnxString mPath;
  FILE* mFile = nullptr;
};
