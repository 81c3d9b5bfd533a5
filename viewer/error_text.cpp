/*
 * Keeps one process-wide text buffer that SetLastErrorText overwrites and GetLastErrorText
 * returns, and builds the scene-open message and its one-line form.
 */
#include "viewer/error_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
char gErrorText[kErrorTextSize];
}

int SetLastErrorText(const char* format, ...) {
  if (!format) {
    gErrorText[0] = '\0';
    return 0;
  }
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(gErrorText, sizeof gErrorText, format, args);
  va_end(args);
  if (n < 0) {
    gErrorText[0] = '\0';
    return 0;
  }
  // strlen gives what was stored after truncation, not the length vsnprintf wanted.
  return static_cast<int>(std::strlen(gErrorText));
}

const char* GetLastErrorText() { return gErrorText; }

std::string SceneOpenErrorText(const char* path, const char* reason) {
  return std::string("Cannot open the scene file \"") + (path ? path : "") + "\".\n\nReason:\n" + (reason ? reason : "");
}

std::string OneLineText(const std::string& text) {
  std::string line;
  for (char c : text) {
    const bool space = c == '\n' || c == '\r';
    // Breaks at the start or after a space are dropped, so "a\r\n\nb" becomes "a b".
    if (space && (line.empty() || line.back() == ' ')) continue;
    line += space ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}
