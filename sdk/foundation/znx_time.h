#pragma once
// Animation time: a signed 64-bit count of ticks, 46186158000 per second, so that a frame of
// every supported rate (the NTSC ones included) is close to a whole number of ticks. Frame
// rates are named by time modes 1..17 that index one process-wide table; 0 means the global
// mode, 14 is the custom rate that can change at run time, and 8 is the one drop-frame mode.
// A mode outside 0..17 (for example read from a file) behaves like a mode without a frame
// length: nothing is ever read past the table.

#include <cstdint>

#include "sdk/foundation/znx_string.h"

struct ZnxTimeModeEntry {
  ZnxTimeModeEntry() = default;
  ZnxTimeModeEntry(double rate, const char* shortName, int32_t mode, int32_t storedCode,
                   const char* name, uint32_t listFlags)
      : mRate(rate),
        mShortName(shortName),
        mMode(mode),
        mStoredCode(storedCode),
        mName(name),
        mListFlags(listFlags) {}

  // The rate as a fraction; for large custom rates the denominator shrinks so that the
  // numerator fits 32 bits.
  void GetFrameRateFraction(uint32_t& numerator, uint32_t& denominator) const;

  double mRate = 0.0;
  const char* mShortName = nullptr;  // the form stored in files
  int32_t mMode = 0;
  int32_t mStoredCode = 0;  // how older native files store the mode
  const char* mName = nullptr;
  uint32_t mListFlags = 0;  // bit 0: listed under protocol 0, bit 1: under protocol 1
};

class ZnxTime {
 public:
  static constexpr int64_t kOneSecond = 46186158000LL;
  static constexpr int64_t kOneMinute = 2771169480000LL;
  static constexpr int64_t kOneHour = 166270168800000LL;
  static constexpr int64_t kInfinite = 9223372036854775807LL;
  static constexpr int64_t kMinusInfinite = -9223372036854775807LL;
  static constexpr int32_t kTimeModeCount = 18;
  static constexpr int32_t kCustomMode = 14;

  // Time protocols.
  static constexpr int32_t kTimeCode = 0;
  static constexpr int32_t kFrameCount = 1;
  static constexpr int32_t kDefaultProtocol = 2;

  ZnxTime(int64_t ticks = 0) : mTicks(ticks) {}  // NOLINT: ticks convert implicitly

  void Set(int64_t ticks) { mTicks = ticks; }
  int64_t Get() const { return mTicks; }

  void SetSecondDouble(double seconds);
  double GetSecondDouble() const;
  int64_t GetHourCount() const { return mTicks / kOneHour; }
  int64_t GetMinuteCount() const { return mTicks / kOneMinute; }
  int64_t GetSecondCount() const { return mTicks / kOneSecond; }

  // Times beyond the 64-bit range saturate to the infinite times.
  void SetTime(int32_t hours, int32_t minutes, int32_t seconds, int64_t frames, int32_t fields = 0,
               int32_t mode = 0);
  void SetTime(int32_t hours, int32_t minutes, int32_t seconds, int64_t frames, int32_t fields,
               int32_t residual, int32_t mode);
  // False, all outputs 0, for a mode without a frame length.
  bool GetTime(int32_t& hours, int32_t& minutes, int32_t& seconds, int32_t& frames,
               int32_t& fields, int32_t& residual, int32_t mode = 0) const;
  void SetFrame(int64_t frames, int32_t mode = 0) { SetTime(0, 0, 0, frames, 0, mode); }
  void SetFrameExact(double frames, int32_t mode = 0);
  int64_t GetFrameCount(int32_t mode = 0) const;
  double GetFrameCountExact(int32_t mode = 0) const;
  int64_t GetFieldCount(int32_t mode = 0) const;
  int32_t GetLeftover(int32_t mode = 0) const;
  ZnxTime SnapToFrame(bool nearest = false) const;
  static bool IsDropFrame(int32_t mode = 0);
  static char GetFrameSeparator(int32_t mode = 0);

  ZnxTime operator+(const ZnxTime& t) const { return Wrap(mTicks, t.mTicks, '+'); }
  ZnxTime operator-(const ZnxTime& t) const { return Wrap(mTicks, t.mTicks, '-'); }
  ZnxTime operator*(int32_t n) const { return Wrap(mTicks, n, '*'); }
  ZnxTime operator*(const ZnxTime& t) const { return Wrap(mTicks, t.mTicks, '*'); }
  ZnxTime operator/(const ZnxTime& t) const;
  ZnxTime& operator+=(const ZnxTime& t) { return *this = *this + t; }
  ZnxTime& operator-=(const ZnxTime& t) { return *this = *this - t; }
  bool operator==(const ZnxTime& t) const { return mTicks == t.mTicks; }
  bool operator!=(const ZnxTime& t) const { return mTicks != t.mTicks; }
  bool operator<(const ZnxTime& t) const { return mTicks < t.mTicks; }
  bool operator<=(const ZnxTime& t) const { return mTicks <= t.mTicks; }
  bool operator>(const ZnxTime& t) const { return mTicks > t.mTicks; }
  bool operator>=(const ZnxTime& t) const { return mTicks >= t.mTicks; }

  // Time modes and the global state.
  static int64_t GetOneFrameValue(int32_t mode = 0);
  static void SetGlobalTimeMode(int32_t mode, double frameRate = 0.0);
  static int32_t GetGlobalTimeMode();
  static void SetGlobalTimeProtocol(int32_t protocol);
  static int32_t GetGlobalTimeProtocol();
  static void EnsureGlobalTimeMode();
  static double GetFrameRate(int32_t mode);
  static double GetTimeModeRate(int32_t mode);
  // "" for modes outside the table or empty rows.
  static const char* GetTimeModeShortName(int32_t mode);
  static const char* GetTimeModeName(int32_t mode);
  // Names no row: the custom mode, whose rate becomes the text's number when that is valid.
  // This changes the process-wide custom rate.
  static int32_t GetTimeModeFromName(const char* text);
  // The listed names joined by "~".
  static ZnxString GetTimeModeNameList(int32_t protocol);
  static int32_t TimeModeFromFrameRate(double rate, double precision);
  static int32_t GetStoredTimeModeCode(int32_t mode);
  // Always a mode of the table: 6 when no row has the code.
  static int32_t GetTimeModeFromStoredCode(int32_t code);
  static bool IsValidCustomFrameRate(double rate);
  static bool GetNextValidCustomFrameRate(double rate, double& validRate);
  // Null outside 0..17.
  static const ZnxTimeModeEntry* GetTimeModeEntry(int32_t mode);

  // Text forms. GetTimeString writes at most size bytes, NUL included (27 always suffice).
  char* GetTimeString(char* buffer, uint16_t size, int32_t kind = 5, int32_t mode = 0,
                      int32_t protocol = kDefaultProtocol) const;
  ZnxString GetTimeText(int32_t firstField, int32_t lastField, int32_t mode = 0,
                        int32_t protocol = kDefaultProtocol) const;
  bool SetTimeString(const char* text, int32_t mode = 0, int32_t protocol = kDefaultProtocol);

 private:
  // Two's-complement wrap-around without undefined behaviour; times are not range-checked.
  static ZnxTime Wrap(int64_t a, int64_t b, char op);

  int64_t mTicks;
};
