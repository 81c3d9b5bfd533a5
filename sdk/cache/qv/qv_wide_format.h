#pragma once
// The wide formatter's measuring side, for the wide string's printf loop.

#include <cstdarg>
#include <cstdint>

// The length of the whole formatted text, or -1 when the format holds a conversion the
// formatter does not take.
int64_t qvWideFormatLength(const char16_t* format, va_list arguments);
