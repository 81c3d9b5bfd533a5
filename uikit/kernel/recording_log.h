#pragma once
// Test helper: a log that keeps every message it is given, formatted.

#include "uikit/kernel/log.h"

#include <cstdio>
#include <string>
#include <vector>

namespace Calyxa::Testing {

class RecordingLog : public Log {
 public:
  struct Message {
    int32_t id;
    std::string text;
  };

  void LogMessageVarg(const LogMessageId& id, const char* format, va_list args) override {
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    messages.push_back({id.Id, text});
  }

  std::vector<Message> messages;
};

}  // namespace Calyxa::Testing
