// Text forms of a time: fixed display forms, a chosen range of time-code fields, and parsing.

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_time.h"

namespace {

using Wide = __int128;

// Maps kDefaultProtocol to the process-wide protocol and passes any other value through unchanged,
// so an unknown protocol reaches the formatters as it is.
int32_t ResolveProtocol(int32_t protocol) {
  return protocol == ZnxTime::kDefaultProtocol ? ZnxTime::GetGlobalTimeProtocol() : protocol;
}

// Values at or past the sentinels also count as infinite, so INT64_MIN formats as minus infinity.
bool IsInfinite(int64_t t) { return t >= ZnxTime::kInfinite; }
bool IsMinusInfinite(int64_t t) { return t <= ZnxTime::kMinusInfinite; }

// Takes the absolute value by unsigned negation, so INT64_MIN gives 2^63 instead of overflowing.
uint64_t Magnitude(int64_t v) {
  return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

// Builds the frame-count forms. n is the tick count divided by the mode's frame length, truncated
// toward zero, and a zero frame length gives 0 frames. Kinds 1 to 4 print only n, 5 adds '*' when
// there is a leftover, and 6 adds the two-digit leftover in brackets. Any other kind leaves out
// untouched.
void FrameCountString(int64_t ticks, int32_t kind, int32_t mode, char* out, size_t size) {
  const ZnxTime time(ticks);
  int64_t perFrame = ZnxTime::GetOneFrameValue(mode);
  int64_t n = perFrame ? ticks / perFrame : 0;
  uint64_t absN = Magnitude(n);
  // The sign comes from the ticks, not from n, so a time less than one frame before zero still
  // prints as '- 0'.
  bool negative = ticks < 0;
  bool inf = IsInfinite(ticks), minusInf = IsMinusInfinite(ticks);
  int32_t residual = time.GetLeftover(mode);
  if (kind >= 1 && kind <= 4) {
    if (inf || minusInf) {
      std::snprintf(out, size, "---");
    } else if (negative) {
      // A negative value prints a minus, a blank and then the magnitude, so -2.5 frames in mode 6
      // gives '- 2'.
      std::snprintf(out, size, "- %" PRIu64, absN);
    } else {
      std::snprintf(out, size, "%" PRId64, n);
    }
  } else if (kind == 5) {
    const char* star = residual != 0 ? "*" : "";
    if (inf) {
      // Plus infinity gets two leading blanks, the same width as the '- ' in front of minus
      // infinity.
      std::snprintf(out, size, "  ---");
    } else if (minusInf) {
      std::snprintf(out, size, "- ---");
    } else if (negative) {
      std::snprintf(out, size, "- %" PRIu64 "%s", absN, star);
    } else {
      std::snprintf(out, size, "%" PRId64 "%s", n, star);
    }
  } else if (kind == 6) {
    if (inf) {
      std::snprintf(out, size, "  --- (--)");
    } else if (minusInf) {
      std::snprintf(out, size, "- --- (--)");
    } else if (negative) {
      std::snprintf(out, size, "- %" PRIu64 " (%02d)", absN, residual);
    } else {
      std::snprintf(out, size, "%" PRId64 " (%02d)", n, residual);
    }
  }
}

// Builds the time-code forms. Kinds 1 to 4 print hours, then add minutes, seconds and frames one
// field per kind, with no special text for infinity. Kind 5 adds '*' for a leftover and kind 6
// adds the leftover in brackets. When GetTime fails, as the tests show for modes 7 and 99, out is
// left untouched.
void TimeCodeString(int64_t ticks, int32_t kind, int32_t mode, char* out, size_t size) {
  int32_t h, m, s, f, fields, r;
  if (!ZnxTime(ticks).GetTime(h, m, s, f, fields, r, mode)) return;
  // The separator before the frames depends on the mode; the tests expect ':' in mode 6 and ';' in
  // mode 8.
  char sep = ZnxTime::GetFrameSeparator(mode);
  bool inf = IsInfinite(ticks), minusInf = IsMinusInfinite(ticks);
  switch (kind) {
    case 1:
      std::snprintf(out, size, "%03d", h);
      break;
    case 2:
      std::snprintf(out, size, "%03d:%02d", h, m);
      break;
    case 3:
      std::snprintf(out, size, "%03d:%02d:%02d", h, m, s);
      break;
    case 4:
      // Negative hours from GetTime go through %03d, so one tick before zero shows as
      // '-01:59:59:29'.
      std::snprintf(out, size, "%03d:%02d:%02d%c%02d", h, m, s, sep, f);
      break;
    case 5:
      if (inf) {
        std::snprintf(out, size, "---:--:--%c--", sep);
      } else if (minusInf) {
        std::snprintf(out, size, "- ---:--:--%c--", sep);
      } else {
        std::snprintf(out, size, "%03d:%02d:%02d%c%02d%s", h, m, s, sep, f, r != 0 ? "*" : "");
      }
      break;
    case 6:
      if (inf) {
        std::snprintf(out, size, "---:--:--%c-- (--)", sep);
      } else if (minusInf) {
        std::snprintf(out, size, "- ---:--:--%c-- (--)", sep);
      } else {
        std::snprintf(out, size, "%03d:%02d:%02d%c%02d (%02d)", h, m, s, sep, f, r);
      }
      break;
    default:
      break;
  }
}

// Reads "(%d)" as scanf would: the literal '(' then a number; the ')' is not needed.
bool ScanParenthesised(const char* p, int64_t& v) {
  // Anything after the number, such as ')', is left unread. The caller skips any blanks before the
  // '('.
  if (*p != '(') return false;
  ++p;
  return ZnxScanInteger(p, 0, v);
}

// Clamps to the int32 range, so a huge field such as 99999999999 hours saturates instead of
// wrapping; the test expects kInfinite from that text.
int32_t ToInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

// Writes one fixed form into buffer, using at most size bytes including the terminator. A null
// buffer or a size of 0 returns buffer untouched.
char* ZnxTime::GetTimeString(char* buffer, uint16_t size, int32_t kind, int32_t mode,
                             int32_t protocol) const {
  if (!buffer || size == 0) return buffer;
  // The buffer is cleared first, so an unknown kind or a failing GetTime leaves an empty string.
  buffer[0] = '\0';
  // Formatted in full first, then cut to the caller's size.
  char text[64] = "";
  // Only kTimeCode selects the time-code forms; every other value, such as 2, gets the frame-count
  // forms.
  if (ResolveProtocol(protocol) == kTimeCode) {
    TimeCodeString(mTicks, kind, mode, text, sizeof text);
  } else {
    FrameCountString(mTicks, kind, mode, text, sizeof text);
  }
  // snprintf cuts the text at size, so with size 5, '001:02:03:04 (00)' becomes '001:'.
  std::snprintf(buffer, size, "%s", text);
  return buffer;
}

// Joins fields firstField to lastField: 0 hours, 1 minutes, 2 seconds, 3 frames, 4 a '*' for a
// leftover, 5 the bracketed leftover. A separator is added only after earlier text, so a range
// that starts at minutes has no leading ':'.
ZnxString ZnxTime::GetTimeText(int32_t firstField, int32_t lastField, int32_t mode,
                               int32_t protocol) const {
  protocol = ResolveProtocol(protocol);
  // A reversed range shrinks to the first field alone, so (3, 1) gives just the frames.
  if (lastField < firstField) lastField = firstField;
  ZnxString text;
  char piece[32];
  if (protocol == kTimeCode) {
    int32_t h, m, s, f, fields, r;
    if (!GetTime(h, m, s, f, fields, r, mode)) return text;
    // An out-of-range start falls back to hours. For (9, 3), lastField was already raised to 9, so
    // fields 0 to 5 all print.
    if (firstField < 0 || firstField > 5) firstField = 0;
    const char sep[2] = {GetFrameSeparator(mode), '\0'};
    for (int32_t field = firstField; field <= lastField && field <= 5; ++field) {
      switch (field) {
        case 0:
          std::snprintf(piece, sizeof piece, "%03d", h);
          text += piece;
          break;
        case 1:
        case 2:
          if (!text.IsEmpty()) text += ":";
          std::snprintf(piece, sizeof piece, "%02d", field == 1 ? m : s);
          text += piece;
          break;
        case 3:
          if (!text.IsEmpty()) text += sep;
          std::snprintf(piece, sizeof piece, "%02d", f);
          text += piece;
          break;
        case 4:
          // Field 4 never adds a separator, so fields 3 to 5 of a time a quarter frame past a
          // frame give '03* (25)'.
          if (r != 0) text += "*";
          break;
        case 5:
          if (!text.IsEmpty()) text += " ";
          std::snprintf(piece, sizeof piece, "(%02d)", r);
          text += piece;
          break;
      }
    }
  } else if (protocol == kFrameCount) {
    int64_t perFrame = GetOneFrameValue(mode);
    // Frames are counted from the absolute tick value as a double, and the sign is added at the
    // end. A zero frame length gives 0.
    double frames = perFrame ? std::fabs(static_cast<double>(mTicks)) / static_cast<double>(perFrame)
                             : 0.0;
    double whole = std::trunc(frames);
    std::snprintf(piece, sizeof piece, "%" PRId64 "%s", static_cast<int64_t>(whole),
                  frames != whole ? "*" : "");
    text = piece;
  }
  // The '-' is added on top of any sign GetTime put in the hours, which is why one tick before
  // zero gives '--01:59:59:29'.
  if (!text.IsEmpty() && mTicks < 0) text = "-" + text;
  return text;
}

// On success this time is replaced; on any refusal it is left as it was. A mode of 0 means the
// global mode.
bool ZnxTime::SetTimeString(const char* text, int32_t mode, int32_t protocol) {
  if (mode == 0) mode = GetGlobalTimeMode();
  protocol = ResolveProtocol(protocol);
  if (!text) return false;
  size_t len = std::strlen(text);
  // Empty text is refused. The limit of 18 characters also keeps the copy below inside its 19-byte
  // work buffer.
  if (len < 1 || len > 18) return false;

  // Every protocol other than kTimeCode is parsed as a frame count.
  if (protocol != kTimeCode) {
    // "%lf (%d)": a number, optional blanks, a parenthesised residual.
    const char* p = text;
    double x = 0.0;
    int64_t v = 0;
    int count = 0;
    if (ZnxScanDouble(p, x)) {
      count = 1;
      while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
      // The bracketed hundredths count only after a number has been read.
      if (ScanParenthesised(p, v)) count = 2;
    }
    ZnxTime result;
    int64_t c = 0;
    if (count >= 1) {
      // Beyond about 2^62 frames no time can hold the value: refuse instead of wrapping.
      if (!std::isfinite(x) || std::fabs(x) >= 4.6e18) return false;
      // Truncation toward zero gives the whole part and the fraction the same sign. '-2.30' splits
      // into -2 and -0.3, and -0.3 becomes -30 hundredths as the floor of -29.5.
      double whole = std::trunc(x);
      result.SetFrame(static_cast<int64_t>(whole), mode);
      if (count == 2) {
        // The minus is taken from the text, not from v, because '-2 (70)' reads a positive 70.
        // That gives c = -70, which then becomes 70 - 100 = -30 hundredths.
        c = text[0] == '-' ? -v : v;
        // A negative time counts its hundredths from the frame below, as the display forms
        // show it: "-2 (70)" is 2.3 frames before zero.
        if (c < 0) c = -c - 100;
      } else {
        // A decimal fraction keeps its sign: "-2.30" is 2.3 frames before zero.
        c = static_cast<int64_t>(std::floor((x - whole) * 100.0 + 0.5));
      }
    } else {
      // With only brackets, a leading minus counts the hundredths from the frame below zero: v =
      // 50 gives -50, and v = 0 gives 100, which the test expects to be one whole frame.
      if (text[0] == '-') {
        if (!ScanParenthesised(text + 1, v)) return false;
        c = v < 1 ? v + 100 : v - 100;
      } else {
        if (!ScanParenthesised(text, v)) return false;
        c = v;
      }
      // No whole frames were read, so the result starts at zero.
      result = ZnxTime(0);
    }
    // Hundredths are turned into ticks from c frames, with 99 added before the division by 100.
    // The sum is done in 128-bit arithmetic and clamped to the sentinels, so it never overflows
    // int64.
    if (c != 0) {
      ZnxTime part;
      part.SetFrame(c, mode);
      Wide total = Wide(result.mTicks) + (Wide(part.mTicks) + 99) / 100;
      result = ZnxTime(total > kInfinite ? kInfinite
                                         : total < kMinusInfinite ? kMinusInfinite
                                                                  : static_cast<int64_t>(total));
    }
    *this = result;
    return true;
  }

  // 19 bytes hold the at most 18 characters plus the terminator, which the loop copies because it
  // runs to i == len.
  char work[19];
  bool decimal = false;
  for (size_t i = 0; i <= len; ++i) {
    char ch = text[i];
    // '(', ';' and '.' all become field separators, and a '.' also marks the last field as written
    // in decimal.
    if (ch == '(' || ch == ';' || ch == '.') {
      if (ch == '.') decimal = true;
      ch = ':';
    } else if (ch != '\0' && ch != ' ' && ch != ':' && ch != ')' && ch != '-' &&
               !(ch >= '0' && ch <= '9')) {
      // Any other character, such as '/', a tab or '*', refuses the text.
      return false;
    }
    work[i] = ch;
  }
  // "%d :%d :%d :%d :%d"
  int64_t values[5] = {0, 0, 0, 0, 0};
  int count = 0;
  const char* p = work;
  // Reads up to five integers. Blanks are skipped only before a ':', and each field ends where the
  // number ends, so '1 :2 :3(4)' yields four values.
  while (count < 5) {
    if (count > 0) {
      while (*p == ' ') ++p;
      if (*p != ':') break;
      ++p;
    }
    if (!ZnxScanInteger(p, 0, values[count])) break;
    ++count;
  }
  // Text that does not start with an integer, such as ':', is refused.
  if (count == 0) return false;
  // A fifth value is the residual in hundredths. After a '.', a single digit means tenths, so
  // '00:00:01:00.5' gives 50.
  int64_t residual = count == 5 ? values[4] : 0;
  if (count == 5 && decimal && residual < 10) residual *= 10;
  ZnxTime result(mTicks);
  // Hours, minutes, seconds and residual are clamped to int32, while the frames are passed as
  // int64.
  result.SetTime(ToInt32(values[0]), ToInt32(values[1]), ToInt32(values[2]), values[3], 0,
                 ToInt32(residual), mode);
  *this = result;
  return true;
}
