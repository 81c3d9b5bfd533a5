#pragma once
// The shared error text through which graphics failures reach the start-up message box.
#include <cstddef>
#include <string>

constexpr size_t kErrorTextSize = 1024;

// printf-style; truncated to 1023 characters. Returns the number of characters stored.
int SetLastErrorText(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* GetLastErrorText();

// What the user is told when a scene file cannot be opened: the error box's text, with the path
// as given and the importer's reason.
std::string SceneOpenErrorText(const char* path, const char* reason);
// The same text on one line (its line breaks become single spaces), for a one-line label.
std::string OneLineText(const std::string& text);
