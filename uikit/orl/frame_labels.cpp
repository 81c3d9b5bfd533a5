/*
 * Answers frame questions against a case-insensitive label table: the frame a label or a numeric
 * text names, the nearest label at or before a frame, and every label on one frame.
 */
#include "uikit/orl/frame_labels.h"

#include "uikit/orl/string_to_double.h"

#include <cmath>

namespace Calyxa::Orl {

namespace {

// Digits, blanks and tabs, with at most one sign before the first digit, and a digit at all.
bool IsNumericLabel(const char* label) {
  // For example, " -12 " passes, "1-2" fails because the sign follows a digit, and "+" fails
  // because it has no digit.
  bool digit = false, sign = false;
  for (const char* p = label; *p; ++p) {
    if (*p >= '0' && *p <= '9') {
      digit = true;
    } else if (*p == '+' || *p == '-') {
      if (digit || sign) return false;
      sign = true;
    } else if (*p != ' ' && *p != '\t') {
      return false;
    }
  }
  return digit;
}

}  // namespace

bool FindLabeledFrame(FrameLabelTable& labels, const char* label, int32_t* frame, bool allowNumber) {
  if (!label || !*label) return false;
  // Only with allowNumber does numeric text bypass a label spelled the same way.
  if (allowNumber && IsNumericLabel(label)) {
    const char* end = label;
    const double number = StringToDouble(label, &end);
    // Any text StringToDouble leaves unread makes the lookup fail.
    if (*end != 0) return false;
    // Frames count from 1 in labels; a number beyond the int range names no frame.
    const double index = std::trunc(number) - 1;
    // Written negated so that a NaN also fails the test.
    if (!(index >= -2147483648.0 && index <= 2147483647.0)) return false;
    *frame = int32_t(index);
    return true;
  }
  const uint32_t* found = labels.Get(String(label));
  if (!found) return false;
  *frame = int32_t(*found);
  return true;
}

bool FindFrameLabel(FrameLabelTable& labels, uint32_t frame, String* label, uint32_t* labelFrame) {
  bool found = false;
  uint32_t best = 0;
  labels.ForEach([&](const String& name, uint32_t& at) {
    // Makes one pass over the table; among several labels on the best frame, the last one visited
    // wins. When nothing is found, label is left untouched.
    if (at <= frame && (!found || at >= best)) {
      found = true;
      best = at;
      *label = name;
    }
  });
  if (labelFrame) *labelFrame = found ? best : 0;
  return found;
}

bool AppendFrameLabels(FrameLabelTable& labels, uint32_t frame, ArrayBuf<String>* out) {
  bool any = false;
  labels.ForEach([&](const String& name, uint32_t& at) {
    // A failed Resize skips that label without reporting it.
    if (at == frame && out->Resize(out->GetSize() + 1)) {
      (*out)[out->GetSize() - 1] = name;
      any = true;
    }
  });
  return any;
}

}  // namespace Calyxa::Orl
