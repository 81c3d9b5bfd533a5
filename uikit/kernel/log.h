#pragma once
// The kit's log. Kit code reports problems to a Log found through its loader's log state, or to
// the process-wide log; the kit's own Log drops every message, and a host that wants to see
// them derives a Log of its own and overrides LogMessageVarg.

#include "uikit/kernel/ref_count.h"
#include "uikit/kernel/state_bag.h"

#include <cstdarg>
#include <cstdint>

namespace Calyxa {

namespace Orl {
class Stream;
}

struct LogMessageId {
  enum : int32_t { Error = 0x31000, Warning = 0x21000, ScriptError = 0x34000, ScriptWarning = 0x24000 };
  int32_t Id;
};

class Log : public RefCountBase {
 public:
  Log() = default;

  virtual void LogMessageVarg(const LogMessageId& id, const char* format, va_list args);

  static void LogError(Log* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
  static void LogMessageById(Log* log, const LogMessageId& id, const char* format, ...)
      __attribute__((format(printf, 3, 4)));
  // To the process-wide log with the message id; nothing without one.
  static void LogGlobalMessage(int32_t id, const char* format, ...) __attribute__((format(printf, 2, 3)));
  // To the log of a movie-data stream, as an error; nothing when the stream has no log.
  static void LogStreamError(const Orl::Stream* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The process-wide log, without a reference; null unless a host set one.
  static Log* GetGlobalLog();
  // A host's process-wide log; the kit keeps no reference, and the log's destructor clears it.
  static void SetGlobalLog(Log* log);
  // A log that is always there and drops everything.
  static Log* GetDefaultLog();

 protected:
  ~Log() override;
};

// Hands every message on to the process-wide log (nothing while the host set none): the log of a
// loader whose host has not given it one.
class ProcessLog : public Log {
 public:
  void LogMessageVarg(const LogMessageId& id, const char* format, va_list args) override;
};

// Filters script errors before they are logged; the kit's log state lets all of them through.
// The filter sees the format and its arguments (read them only for formats it knows).
class ScriptErrorFilter {
 public:
  virtual bool FilterScriptError(const char* format, va_list args) = 0;

 protected:
  ~ScriptErrorFilter() = default;
};

class LogState : public State, public ScriptErrorFilter {
 public:
  // Keeps a reference to the log, which may be null.
  explicit LogState(Log* log);

  // To the state's log, else to the process-wide log, else nowhere.
  virtual void LogMessageVarg(const LogMessageId& id, const char* format, va_list args);
  // A script error, as the movie's script machinery reports them, when the filter passes it;
  // with message id ScriptError.
  void LogScriptError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void LogScriptErrorVarg(const char* format, va_list args);
  // A script warning (message id ScriptWarning), through the same filter.
  void LogScriptWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool FilterScriptError(const char*, va_list) override { return true; }
  Log* GetLog() const { return log_; }

 protected:
  ~LogState() override;

 private:
  Log* log_;
};

}  // namespace Calyxa
