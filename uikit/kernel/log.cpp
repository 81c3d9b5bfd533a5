/*
 * Routes log messages. A process-wide log is held in an atomic pointer without a reference and
 * cleared by that log's own destructor. The static helpers skip null logs. A LogState forwards to
 * its own referenced log, else to the process-wide one. Script errors and warnings pass a filter
 * first, which reads a copy of the arguments so the message can still read the originals.
 */
#include "uikit/kernel/log.h"

#include "uikit/kernel/stream.h"

#include <atomic>

namespace Calyxa {

namespace {

// Holds no reference, so it can name a log that is already gone unless that log's destructor
// clears it.
std::atomic<Log*> gGlobalLog{nullptr};

class DefaultLog final : public Log {
 public:
  ~DefaultLog() override = default;
};

}  // namespace

// The pointer is cleared only when it still names this log, so a different process-wide log stays
// set.
Log::~Log() {
  Log* self = this;
  gGlobalLog.compare_exchange_strong(self, nullptr);
}

void Log::LogMessageVarg(const LogMessageId&, const char*, va_list) {}

// The self check keeps a ProcessLog set as the process-wide log from forwarding to itself without
// end.
void ProcessLog::LogMessageVarg(const LogMessageId& id, const char* format, va_list args) {
  Log* global = GetGlobalLog();
  if (global && global != this) global->LogMessageVarg(id, format, args);
}

void Log::LogError(Log* log, const char* format, ...) {
  if (!log) return;
  va_list args;
  va_start(args, format);
  log->LogMessageVarg(LogMessageId{LogMessageId::Error}, format, args);
  va_end(args);
}

void Log::LogMessageById(Log* log, const LogMessageId& id, const char* format, ...) {
  if (!log) return;
  va_list args;
  va_start(args, format);
  log->LogMessageVarg(id, format, args);
  va_end(args);
}

void Log::LogGlobalMessage(int32_t id, const char* format, ...) {
  Log* log = GetGlobalLog();
  if (!log) return;
  va_list args;
  va_start(args, format);
  log->LogMessageVarg(LogMessageId{id}, format, args);
  va_end(args);
}

void Log::LogStreamError(const Orl::Stream* stream, const char* format, ...) {
  Log* log = stream ? stream->GetLog() : nullptr;
  if (!log) return;
  va_list args;
  va_start(args, format);
  log->LogMessageVarg(LogMessageId{LogMessageId::Error}, format, args);
  va_end(args);
}

Log* Log::GetGlobalLog() { return gGlobalLog.load(); }

void Log::SetGlobalLog(Log* log) { gGlobalLog.store(log); }

// A function-local static, built on first call and kept to the end of the program.
Log* Log::GetDefaultLog() {
  // Not on a kit heap: it must outlive every heap and serve before the kit starts.
  static DefaultLog defaultLog;
  return &defaultLog;
}

// Null is allowed; messages then fall back to the process-wide log.
LogState::LogState(Log* log) : State(State_Log), log_(log) {
  if (log_) log_->AddRef();
}

LogState::~LogState() {
  if (log_) log_->Release();
}

void LogState::LogMessageVarg(const LogMessageId& id, const char* format, va_list args) {
  Log* log = log_ ? log_ : Log::GetGlobalLog();
  if (log) log->LogMessageVarg(id, format, args);
}

void LogState::LogScriptError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogScriptErrorVarg(format, args);
  va_end(args);
}

namespace {

// The filter reads its own copy: a va_list is used up by one reader.
void LogFiltered(LogState& state, int32_t id, const char* format, va_list args) {
  va_list filterArgs;
  va_copy(filterArgs, args);
  const bool passes = state.FilterScriptError(format, filterArgs);
  va_end(filterArgs);
  // The message reads the original arguments, which the filter's copy left unread.
  if (passes) state.LogMessageVarg(LogMessageId{id}, format, args);
}

}  // namespace

void LogState::LogScriptErrorVarg(const char* format, va_list args) {
  LogFiltered(*this, LogMessageId::ScriptError, format, args);
}

void LogState::LogScriptWarning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogFiltered(*this, LogMessageId::ScriptWarning, format, args);
  va_end(args);
}

}  // namespace Calyxa
