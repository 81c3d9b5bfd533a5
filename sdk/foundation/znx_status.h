#pragma once
// How SDK operations report failure: a function returns false or null and leaves a code and a
// message in a status that its caller owns.

#include <cstdint>

#include "sdk/foundation/znx_string.h"

class ZnxStatus {
 public:
  enum ZnxCode : int32_t {
    Success = 0,
    UnknownError = 1,
    InsufficientMemory = 2,
    InvalidParameter = 3,
    IndexOutOfRange = 4,
    InvalidPassword = 5,
    UnsupportedFileVersion = 6,
    InvalidFile = 7,
    MalformedScene = 8,
  };

  ZnxStatus() = default;
  // The code with an empty message (not the code's default message).
  ZnxStatus(ZnxCode code) : mCode(code) {}  // NOLINT: a code reads as a status
  explicit ZnxStatus(int32_t code) : mCode(code) {}

  void Clear();
  // The code with its default message for codes 1 to 8; any other code leaves the status clear.
  void SetCode(int32_t code);
  // The code with a message made printf-style from format and the arguments, cut to 4096
  // characters; a null or empty format behaves as SetCode. Formats are literals: texts from
  // outside go in through "%s".
  void SetCodeFormatted(int32_t code, const char* format, ...)
      __attribute__((format(printf, 3, 4)));

  int32_t GetCode() const { return mCode; }
  const ZnxString& GetMessage() const { return mMessage; }
  const char* GetErrorString() const { return mMessage.CStr(); }
  bool Error() const { return mCode != Success; }

  // The default message of a code, or the empty text outside 1 to 8.
  static const char* GetDefaultMessage(int32_t code);

  int32_t mCode = Success;
  ZnxString mMessage;
};
