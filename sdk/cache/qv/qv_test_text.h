#pragma once
// Test helpers: library strings to and from UTF-8 for comparisons and literals.

#include <string>

#include "sdk/cache/qv/qv_wstring.h"

inline std::string QvUtf8(const qvWString& s) { return s.utf8Text(); }
inline qvWString QvText(const char* utf8) { return qvWString(utf8, qvTextModeUtf8); }
