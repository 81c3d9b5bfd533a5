/*
 * Converts between tick counts and time codes for a table of frame-rate modes, with a process-wide
 * current mode. Every mode argument goes through Resolve: 0 becomes the global mode, and values
 * outside the table become the frameless row 7, for which frame functions give 0 or false. Compose
 * turns hours, minutes, seconds, frames and fields into ticks with 128-bit integer formulas, and
 * Saturate clamps the result. Split reverses Compose. Row 14 is the custom mode, whose rate and
 * name text SetCustomRate rewrites.
 */
#include "sdk/foundation/znx_time.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "sdk/foundation/znx_number_text.h"

namespace {

using Wide = __int128;

// Row 6 is the mode used until one is set, and the answer for an unknown stored code.
constexpr int32_t kDefaultMode = 6;
constexpr int kCustomNameSize = 20;

// Text of the custom rate, rewritten by SetCustomRate and passed to row 14 as its short name.
char gCustomName[kCustomNameSize] = "";

// Indexed by mode: each row's mode argument equals its index, and rows 0 and 7 are
// default-constructed.
ZnxTimeModeEntry gTable[ZnxTime::kTimeModeCount] = {
    ZnxTimeModeEntry(),
    ZnxTimeModeEntry(120.0, "120", 1, 8, "120 fps", 3),
    ZnxTimeModeEntry(100.0, "100", 2, 7, "100 fps", 3),
    ZnxTimeModeEntry(60.0, "60", 3, 6, "60 fps", 3),
    ZnxTimeModeEntry(50.0, "50", 4, 5, "50 fps", 3),
    ZnxTimeModeEntry(48.0, "48", 5, 0, "48 fps", 3),
    ZnxTimeModeEntry(30.0, "30", 6, 3, "30 fps", 3),
    ZnxTimeModeEntry(),
    ZnxTimeModeEntry(30000.0 / 1001.0, "29.97 drop", 8, 4, "NTSC Drop", 3),
    ZnxTimeModeEntry(30000.0 / 1001.0, "29.97 full", 9, 9, "NTSC Full", 3),
    ZnxTimeModeEntry(25.0, "25", 10, 2, "PAL", 3),
    ZnxTimeModeEntry(24.0, "24", 11, 1, "24 fps", 3),
    ZnxTimeModeEntry(1000.0, "1000", 12, 11, "1000 fps", 0),
    ZnxTimeModeEntry(24000.0 / 1001.0, "23.976", 13, 0, "23.976 fps", 3),
    ZnxTimeModeEntry(12.5, gCustomName, 14, 0, "Custom", 3),
    ZnxTimeModeEntry(96.0, "96", 15, 0, "96 fps", 3),
    ZnxTimeModeEntry(72.0, "72", 16, 0, "72 fps", 3),
    ZnxTimeModeEntry(60000.0 / 1001.0, "59.94", 17, 0, "59.94 fps", 3),
};

// Ticks per frame by mode. The value is 0 for the frameless rows and for the custom row, whose
// value CustomTicksPerFrame derives from its rate. Mode 6's value is twice the field length that
// Compose and Split use.
constexpr int64_t kTicksPerFrame[ZnxTime::kTimeModeCount] = {
    0,          384884650,  461861580,  769769300,  923723160, 962211625,
    1539538600, 0,          1541078138, 1541078138, 1847446320, 1924423250,
    46186158,   1926347673, 0 /*custom*/, 481105812, 641474416, 770539069,
};

// Unset reads as row 6.
const ZnxTimeModeEntry* gCurrent = nullptr;
// Starts at 6, so a first SetGlobalTimeMode(6) returns early; CurrentRow already reads row 6 in
// that case.
int32_t gLastModeSet = kDefaultMode;
int32_t gProtocol = 1;

const ZnxTimeModeEntry& CurrentRow() { return gCurrent ? *gCurrent : gTable[kDefaultMode]; }

bool InTable(int32_t mode) { return mode >= 0 && mode < ZnxTime::kTimeModeCount; }

// 0 becomes the global mode; anything outside the table becomes 7, the row without frames.
int32_t Resolve(int32_t mode) {
  // With no global mode set, Resolve(0) gives 6, and Resolve(18) or Resolve(-1) gives 7.
  if (mode == 0) return CurrentRow().mMode;
  return InTable(mode) ? mode : 7;
}

bool HasFrames(int32_t resolved) { return resolved >= 1 && resolved <= 17 && resolved != 7; }

int64_t CustomTicksPerFrame() {
  return static_cast<int64_t>(static_cast<double>(ZnxTime::kOneSecond) / gTable[14].mRate);
}

int64_t TicksPerFrame(int32_t resolved) {
  if (!HasFrames(resolved)) return 0;
  return resolved == ZnxTime::kCustomMode ? CustomTicksPerFrame() : kTicksPerFrame[resolved];
}

// Overflowing time codes become the infinite values instead of wrapping.
int64_t Saturate(Wide v) {
  if (v > ZnxTime::kInfinite) return ZnxTime::kInfinite;
  if (v < ZnxTime::kMinusInfinite) return ZnxTime::kMinusInfinite;
  return static_cast<int64_t>(v);
}

// FloorDiv(-7, 2): C++ division gives -3, then the nonzero remainder and the differing signs lower
// it to -4.
Wide FloorDiv(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Affects every later call in the custom mode, its ticks per frame included; the name keeps six
// significant digits.
void SetCustomRate(double rate) {
  gTable[14].mRate = rate;
  ZnxFormatDouble(gCustomName, sizeof gCustomName, rate, 'g', 6);
}

// Ticks of a time code; false for modes without frames.
bool Compose(int32_t mode, int32_t hours, int32_t minutes, int32_t seconds, int64_t frames,
             int32_t fields, Wide& ticks) {
  // The 128-bit arithmetic keeps large hours or frame counts from overflowing before Saturate
  // runs.
  const Wide S = (Wide(hours) * 60 + minutes) * 60 + seconds;
  const Wide f = frames;
  switch (mode) {
    // These modes use the integer ticks per frame from the table and ignore fields.
    case 1: case 2: case 3: case 4: case 5: case 12: case 14:
      ticks = S * ZnxTime::kOneSecond + f * TicksPerFrame(mode);
      return true;
    case 15:
      // Each frame counts as 481105812.5 ticks, truncated: f = 3 gives 1443317436 + 1.
      ticks = S * ZnxTime::kOneSecond + f * 481105812 + f / 2;
      return true;
    case 16:
      // Each frame adds two thirds of a tick more: f = 3 gives 1924423248 + 2.
      ticks = S * ZnxTime::kOneSecond + f * 641474416 + (2 * f) / 3;
      return true;
    case 6:
      // Counts fields of 769769300 ticks, two per frame, with the fields value adding one more.
      ticks = ((S * 30 + f) * 2 + fields) * 769769300;
      return true;
    case 10:
      ticks = ((S * 25 + f) * 2 + fields) * 923723160;
      return true;
    case 11:
      ticks = (S * 24 + f) * 1924423250;
      return true;
    case 9:
      ticks = ((S * 30 + f) * 2 + fields) * 770539069 + (6 * f) / 10;
      return true;
    case 13:
      ticks = (S * 24 + f) * 1926347673 + Wide(fields) * 963173836 + f / 4;
      return true;
    case 17:
      // Every term except the seconds is halved and truncated on its own, so the sum can differ by
      // a tick from halving a total.
      ticks = S * 46232344140LL + (Wide(fields) * 770539069) / 2 + ((6 * f) / 10) / 2 +
              (f * 1541078138) / 2;
      return true;
    case 8: {
      // Drop frame: frames 0 and 1 of every minute but each tenth do not exist.
      const Wide tens = Wide(minutes) / 10;
      const Wide units = Wide(minutes) - 10 * tens;
      Wide X, C;
      // Minute units of 0, every tenth minute, keep all 30 frames per second, so X is seconds * 30
      // + f into the ten-minute block.
      if (units == 0) {
        X = Wide(seconds) * 30 + f;
        C = f;
      } else {
        Wide Y;
        // Other minutes lose their first two frames: minute 1, second 1, frame 0 gives Y = 28 and
        // X = 1828.
        if (seconds >= 1) {
          Y = Wide(seconds) * 30 - 2 + f;
        } else {
          Y = f - 2;
          // Frames 0 and 1 of a short minute do not exist and give the same Y = 0 as frame 2.
          if (Y < 0) Y = 0;
        }
        // 1800 frames for the block's full first minute and 1798 for each earlier short minute,
        // then Y.
        X = 1800 + (units - 1) * 1798 + Y;
        C = Y;
      }
      ticks = ((6 * Wide(hours) + tens) * 35964 + fields) * 770539069 + X * 1541078138 +
              (6 * C) / 10;
      return true;
    }
    default:
      return false;
  }
}

struct TimeCode {
  int32_t hours = 0, minutes = 0, seconds = 0, frames = 0, fields = 0, residual = 0;
};

// The inverse of Compose, with U, F and G as the lengths of a second, a frame and a field for the
// mode (G is 0 without fields). For frameless modes it returns false with a zeroed TimeCode.
bool Split(int64_t t, int32_t mode, TimeCode& out) {
  out = TimeCode();
  if (!HasFrames(mode)) return false;
  Wide U = ZnxTime::kOneSecond, F = TicksPerFrame(mode), G = 0;
  switch (mode) {
    case 6: G = 769769300; break;
    case 10: G = 923723160; break;
    case 9: case 8: U = 46232344140LL; F = 1541078138; G = 770539069; break;
    case 17: U = 46232344140LL; F = 770539069; G = 385269534; break;
    case 13: U = 46232344152LL; F = 1926347673; G = 963173836; break;
    default: break;
  }
  if (F <= 0) return false;
  Wide r = t;
  Wide hours, minutes;
  if (mode == 8) {
    constexpr int64_t kHour = 166270002465096LL, kTen = 27711667077516LL,
                      kShortMinute = 2770858492124LL, kTwoFrames = 3082156276LL,
                      kMinute = 2773940648400LL;
    // Hours and ten-minute blocks divide evenly. Inside a block, k counts the short minutes
    // passed, and adding back two frames for each makes the minutes equal, so kMinute divides
    // them.
    hours = FloorDiv(r, kHour);
    r -= hours * kHour;
    Wide tens = r / kTen;
    r -= tens * kTen;
    Wide k = r < kTwoFrames ? 0 : (r - kTwoFrames) / kShortMinute;
    r += k * kTwoFrames;
    minutes = r / kMinute;
    r -= minutes * kMinute;
    minutes += 10 * tens;
  } else {
    // Floor division keeps the hours negative for a negative t and every smaller unit
    // non-negative: t = -1 gives hours = -1 and r = 3600 * U - 1.
    hours = FloorDiv(r, 3600 * U);
    r -= hours * 3600 * U;
    minutes = r / (60 * U);
    r -= minutes * 60 * U;
  }
  Wide seconds = r / U;
  r -= seconds * U;
  Wide frames = r / F;
  r -= frames * F;
  Wide fields = 0;
  if (G) {
    fields = r / G;
    r -= fields * G;
  }
  // Hundredths of a frame left over, truncated. A second field adds 50, so the residual also tells
  // which half of the frame t falls in.
  Wide residual = (r * 100 / F) % 100;
  if (G && fields == 1) residual += 50;
  out.hours = static_cast<int32_t>(hours);
  out.minutes = static_cast<int32_t>(minutes);
  out.seconds = static_cast<int32_t>(seconds);
  out.frames = static_cast<int32_t>(frames);
  out.fields = static_cast<int32_t>(fields);
  out.residual = static_cast<int32_t>(residual);
  return true;
}

}  // namespace

// Modes 8, 9, 13 and 17 use fixed fractions. Any other rate that is not positive, NaN included,
// gives 0/1; a whole rate gives rate/1, capped at the 32-bit maximum.
void ZnxTimeModeEntry::GetFrameRateFraction(uint32_t& numerator, uint32_t& denominator) const {
  switch (mMode) {
    case 8:
    case 9:
      numerator = 2997002997u;
      denominator = 100000000u;
      return;
    case 13:
      numerator = 2397602397u;
      denominator = 100000000u;
      return;
    case 17:
      numerator = 2997002997u;
      denominator = 50000000u;
      return;
    default:
      break;
  }
  constexpr double kMax = 4294967295.0;
  double rate = mRate;
  if (!(rate > 0.0)) {
    numerator = 0;
    denominator = 1;
    return;
  }
  if (rate == std::trunc(rate)) {
    numerator = rate > kMax ? 4294967295u : static_cast<uint32_t>(rate);
    denominator = 1;
    return;
  }
  // Keep as many decimals as fit: 1e8 for rates up to 42.94967295 frames per second.
  uint32_t den = 100000000u;
  while (den > 1 && rate * den > kMax) den /= 10;
  // 12.5 gives 1250000000/100000000; 100.5 is too big at 1e8 and gives 1005000000/10000000.
  double n = std::trunc(rate * den);
  numerator = n > kMax ? 4294967295u : static_cast<uint32_t>(n);
  denominator = den;
}

void ZnxTime::SetSecondDouble(double seconds) {
  // Adds 0.005 tick away from zero before the cast truncates toward zero; NaN becomes 0.
  double t = seconds * static_cast<double>(kOneSecond);
  t += seconds < 0.0 ? -0.005 : 0.005;
  if (!(t == t)) t = 0.0;
  if (t >= 9.2233720368547758e18) {
    mTicks = kInfinite;
  } else if (t <= -9.2233720368547758e18) {
    mTicks = kMinusInfinite;
  } else {
    mTicks = static_cast<int64_t>(t);
  }
}

double ZnxTime::GetSecondDouble() const {
  return static_cast<double>(mTicks) / static_cast<double>(kOneSecond);
}

void ZnxTime::SetTime(int32_t hours, int32_t minutes, int32_t seconds, int64_t frames,
                      int32_t fields, int32_t mode) {
  Wide ticks;
  if (Compose(Resolve(mode), hours, minutes, seconds, frames, fields, ticks)) {
    mTicks = Saturate(ticks);
  }
}

void ZnxTime::SetTime(int32_t hours, int32_t minutes, int32_t seconds, int64_t frames,
                      int32_t fields, int32_t residual, int32_t mode) {
  int32_t m = Resolve(mode);
  Wide ticks;
  if (!Compose(m, hours, minutes, seconds, frames, fields, ticks)) return;
  if (residual != 0) {
    Wide r = 0;
    // The residual is in hundredths of a frame: the ticks of residual frames, divided by 100 and
    // rounded up. In mode 1, residual 50 gives 50 * 384884650 = 19244232500, which becomes
    // 192442325.
    if (Compose(m, 0, 0, 0, residual, 0, r)) ticks += (r + 99) / 100;
  }
  mTicks = Saturate(ticks);
}

bool ZnxTime::GetTime(int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& frames,
                      int32_t& fields, int32_t& residual, int32_t mode) const {
  TimeCode tc;
  // Every output is written even on failure, and holds zero in that case.
  bool ok = Split(mTicks, Resolve(mode), tc);
  hours = tc.hours;
  minutes = tc.minutes;
  seconds = tc.seconds;
  frames = tc.frames;
  fields = tc.fields;
  residual = tc.residual;
  return ok;
}

void ZnxTime::SetFrameExact(double frames, int32_t mode) {
  // Fractional frames count; the product is truncated and saturated, and a frameless mode gives 0.
  double t = static_cast<double>(GetOneFrameValue(mode)) * frames;
  if (!(t == t)) t = 0.0;
  if (t >= 9.2233720368547758e18) {
    mTicks = kInfinite;
  } else if (t <= -9.2233720368547758e18) {
    mTicks = kMinusInfinite;
  } else {
    mTicks = static_cast<int64_t>(t);
  }
}

int64_t ZnxTime::GetFrameCount(int32_t mode) const {
  int64_t f = GetOneFrameValue(mode);
  return f ? mTicks / f : 0;
}

double ZnxTime::GetFrameCountExact(int32_t mode) const {
  int64_t f = GetOneFrameValue(mode);
  return f ? static_cast<double>(mTicks) / static_cast<double>(f) : 0.0;
}

int64_t ZnxTime::GetFieldCount(int32_t mode) const {
  int64_t half = GetOneFrameValue(mode) / 2;
  return half ? mTicks / half : 0;
}

int32_t ZnxTime::GetLeftover(int32_t mode) const {
  TimeCode tc;
  Split(mTicks, Resolve(mode), tc);
  return tc.residual;
}

ZnxTime ZnxTime::SnapToFrame(bool nearest) const {
  // Snaps in the global mode, and ties go to the next frame.
  int64_t f = GetOneFrameValue(0);
  int64_t n = f ? mTicks / f : 0;
  ZnxTime start;
  start.SetFrame(n, 0);
  if (!nearest) return start;
  Wide next = Wide(start.mTicks) + f;
  if (Wide(mTicks) - start.mTicks >= next - mTicks) return ZnxTime(Saturate(next));
  return start;
}

bool ZnxTime::IsDropFrame(int32_t mode) { return Resolve(mode) == 8; }

char ZnxTime::GetFrameSeparator(int32_t mode) { return IsDropFrame(mode) ? ';' : ':'; }

ZnxTime ZnxTime::operator/(const ZnxTime& t) const {
  // A zero divisor gives 0 instead of ending the process.
  if (t.mTicks == 0) return ZnxTime(0);
  // Dividing the int64 minimum by -1 overflows; negating through Wrap's unsigned arithmetic gives
  // the minimum back instead.
  if (t.mTicks == -1) return Wrap(0, mTicks, '-');
  return ZnxTime(mTicks / t.mTicks);
}

ZnxTime ZnxTime::Wrap(int64_t a, int64_t b, char op) {
  // Arithmetic modulo 2^64; any operator other than '+' or '-' multiplies.
  uint64_t x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
  uint64_t r = op == '+' ? x + y : op == '-' ? x - y : x * y;
  return ZnxTime(static_cast<int64_t>(r));
}

int64_t ZnxTime::GetOneFrameValue(int32_t mode) { return TicksPerFrame(Resolve(mode)); }

void ZnxTime::SetGlobalTimeMode(int32_t mode, double frameRate) {
  // Repeating the last mode is skipped except for the custom mode, whose rate may change.
  if (mode == 0 || !InTable(mode)) return;
  if (mode != kCustomMode && mode == gLastModeSet) return;
  gLastModeSet = mode;
  gCurrent = &gTable[mode];
  // An invalid rate still selects the custom row, which keeps its previous rate.
  if (gCurrent->mMode == kCustomMode && IsValidCustomFrameRate(frameRate)) {
    SetCustomRate(frameRate);
  }
}

int32_t ZnxTime::GetGlobalTimeMode() { return CurrentRow().mMode; }
void ZnxTime::SetGlobalTimeProtocol(int32_t protocol) { gProtocol = protocol; }
int32_t ZnxTime::GetGlobalTimeProtocol() { return gProtocol; }

void ZnxTime::EnsureGlobalTimeMode() {
  if (!gCurrent) gCurrent = &gTable[kDefaultMode];
}

double ZnxTime::GetFrameRate(int32_t mode) { return GetTimeModeRate(mode == 0 ? GetGlobalTimeMode() : mode); }

double ZnxTime::GetTimeModeRate(int32_t mode) { return InTable(mode) ? gTable[mode].mRate : 0.0; }

const char* ZnxTime::GetTimeModeShortName(int32_t mode) {
  const char* n = InTable(mode) ? gTable[mode].mShortName : nullptr;
  return n ? n : "";
}

const char* ZnxTime::GetTimeModeName(int32_t mode) {
  const char* n = InTable(mode) ? gTable[mode].mName : nullptr;
  return n ? n : "";
}

int32_t ZnxTime::GetTimeModeFromName(const char* text) {
  // Null and unmatched text both give the custom mode; only unmatched text that starts with a
  // valid rate also changes the custom rate.
  if (!text) return kCustomMode;
  for (const ZnxTimeModeEntry& row : gTable) {
    if (row.mMode == 0) continue;
    if ((row.mShortName && std::strcmp(row.mShortName, text) == 0) ||
        (row.mName && std::strcmp(row.mName, text) == 0)) {
      return row.mMode;
    }
  }
  double rate = ZnxLeadingDouble(text);
  if (IsValidCustomFrameRate(rate)) SetCustomRate(rate);
  return kCustomMode;
}

ZnxString ZnxTime::GetTimeModeNameList(int32_t protocol) {
  ZnxString list;
  if (protocol != 0 && protocol != 1) return list;
  // Protocol 0 lists the rows whose flags hold bit 1 and protocol 1 those with bit 2; any other
  // protocol gives an empty list.
  uint32_t bit = protocol == 0 ? 1u : 2u;
  for (int32_t i = 0; i < kTimeModeCount; ++i) {
    if (!(gTable[i].mListFlags & bit)) continue;
    list += gTable[i].mName;
    if (i != kTimeModeCount - 1) list += "~";
  }
  return list;
}

int32_t ZnxTime::TimeModeFromFrameRate(double rate, double precision) {
  // Returns the first row, counting from 1, whose rate lies within precision; equal rates resolve
  // to the lower index. Returns 0 when no row matches.
  for (int32_t i = 1; i < kTimeModeCount; ++i) {
    double r = gTable[i].mRate;
    if (r - precision <= rate && rate <= r + precision) return i;
  }
  return 0;
}

int32_t ZnxTime::GetStoredTimeModeCode(int32_t mode) {
  return InTable(mode) ? gTable[mode].mStoredCode : 0;
}

int32_t ZnxTime::GetTimeModeFromStoredCode(int32_t code) {
  for (const ZnxTimeModeEntry& row : gTable) {
    // The first row with the code wins; an unknown code gives the default mode 6.
    if (row.mStoredCode == code) return row.mMode;
  }
  return kDefaultMode;
}

bool ZnxTime::IsValidCustomFrameRate(double rate) {
  // An infinite rate would pass the test below with a frame of zero ticks.
  if (!(rate >= 1.0) || !std::isfinite(rate)) return false;
  // Valid when 1000 / rate frames of 46186158 ticks make a whole number in double arithmetic: rate
  // 2 gives 500 * 46186158 = 23093079000, which is valid.
  double ticks = (1000.0 / rate) * 46186158.0;
  return ticks == std::trunc(ticks);
}

bool ZnxTime::GetNextValidCustomFrameRate(double rate, double& validRate) {
  // Tries the rate itself, then each whole number above it, stopping before 6000: 0.3 becomes 1,
  // which is valid.
  if (!(rate == rate)) return false;
  double candidate = rate;
  // Candidates below 1 are never valid and the integer steps from them reach 1.
  if (candidate < 1.0) candidate = 1.0;
  while (std::trunc(candidate) < 6000.0) {
    if (IsValidCustomFrameRate(candidate)) {
      validRate = candidate;
      return true;
    }
    candidate = std::trunc(candidate + 1.0);
  }
  return false;
}

const ZnxTimeModeEntry* ZnxTime::GetTimeModeEntry(int32_t mode) {
  return InTable(mode) ? &gTable[mode] : nullptr;
}
