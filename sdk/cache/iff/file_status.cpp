/*
 * Builds and compares the status values returned by file operations: a code plus an optional
 * heap-held wide message. Constructors take the message from the code's table text or from a
 * printf-style format, and every setter deletes the old message before storing a new one. A
 * message that would be empty is never stored, so "no message" is always a null pointer, which
 * GetMessage, equality and copying all handle the same way.
 */
#include "sdk/cache/iff/file_status.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "sdk/foundation/znx_alloc.h"

namespace {

// Indexed by code, so entry n is the text for code n and the order must match the Code enum; code
// 0 has the empty text and so gets no message.
constexpr const char* kTexts[] = {"",
                                  "Not Implemented",
                                  "File Exists",
                                  "End Of File",
                                  "An I/O problem has occurred",
                                  "No write permission",
                                  "No read permission",
                                  "No Overwrite permission",
                                  "File is not open",
                                  "File is open",
                                  "Resource is not a directory",
                                  "Resource is not a file",
                                  "The path is too long",
                                  "The directory is not empty",
                                  "ErrSyscall",
                                  "The URL is invalid",
                                  "Permission Denied",
                                  "Authentication Failed",
                                  "File does not exist",
                                  "Cannot become the parent of a root directory"};

// Two passes: the first measures with a copy of the list, because vsnprintf consumes a va_list and
// the second pass needs the original. For "%d" with 42, n is 2, the buffer holds 3 bytes with the
// terminator, and the string is cut back to 2. An error or empty result gives "".
std::string Formatted(const char* format, va_list arguments) {
  va_list measure;
  va_copy(measure, arguments);
  const int n = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (n <= 0) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, arguments);
  text.resize(static_cast<size_t>(n));
  return text;
}

}  // namespace

FileStatus::FileStatus(const FileStatus& other) : mCode(other.mCode) {
  if (other.mMessage) mMessage = ZnxNew<qvWString>(*other.mMessage);
}

FileStatus::FileStatus(int32_t code) : mCode(code) {
  const char* text = StandardText(code);
  if (*text) mMessage = ZnxNew<qvWString>(text, qvTextModeUtf8);
}

FileStatus::FileStatus(int32_t code, const char* format, ...) : mCode(code) {
  va_list arguments;
  va_start(arguments, format);
  SetFormattedMessage(format, arguments);
  va_end(arguments);
}

FileStatus::~FileStatus() { ZnxDelete(mMessage); }

// Without the self-check the message would be deleted before being copied from itself.
FileStatus& FileStatus::operator=(const FileStatus& other) {
  if (this == &other) return *this;
  mCode = other.mCode;
  ZnxDelete(mMessage);
  mMessage = other.mMessage ? ZnxNew<qvWString>(*other.mMessage) : nullptr;
  return *this;
}

// The pointer comes from the owned message and is valid only until the message is replaced or the
// status destroyed.
const char* FileStatus::GetMessage() const { return mMessage ? mMessage->localeText() : ""; }

void FileStatus::Swap(FileStatus& other) {
  std::swap(mCode, other.mCode);
  std::swap(mMessage, other.mMessage);
}

bool FileStatus::operator==(const FileStatus& other) const {
  if (mCode != other.mCode) return false;
  // Two statuses without messages are equal; if only one has a message they differ, so
  // FileStatus(4) differs from FileStatus(4, "x").
  if (!mMessage || !other.mMessage) return !mMessage && !other.mMessage;
  return *mMessage == *other.mMessage;
}

void FileStatus::SetMessage(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  SetFormattedMessage(format, arguments);
  va_end(arguments);
}

void FileStatus::SetFormattedMessage(const char* format, va_list arguments) {
  ZnxDelete(mMessage);
  mMessage = nullptr;
  // A null or empty format, or one that formats to nothing, leaves the status with no message.
  if (!format || !*format) return;
  const std::string text = Formatted(format, arguments);
  if (!text.empty()) mMessage = ZnxNew<qvWString>(text.c_str(), qvTextModeUtf8);
}

void FileStatus::SetMessage(const qvWString& message) {
  ZnxDelete(mMessage);
  mMessage = message.isEmpty() ? nullptr : ZnxNew<qvWString>(message);
}

const char* FileStatus::StandardText(int32_t code) {
  // Negative codes such as -1, and codes past the table, give "", so the code constructor stores
  // no message for them.
  return code >= 0 && code < int32_t(std::size(kTexts)) ? kTexts[code] : "";
}

FileStatus FileStatus::FromErrno(int error, int32_t otherwise) {
  switch (error) {
    case ENOENT: return FileStatus(kFileDoesNotExist);
    case EEXIST: return FileStatus(kFileExists);
    case ENOTEMPTY: return FileStatus(kDirectoryNotEmpty);
    default: return FileStatus(otherwise);
  }
}
