#pragma once
// The shared error text through which graphics failures reach the start-up message box.
#include <cstddef>

constexpr size_t kErrorTextSize = 1024;

// printf-style; truncated to 1023 characters. Returns the number of characters stored.
int SetLastErrorText(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* GetLastErrorText();
