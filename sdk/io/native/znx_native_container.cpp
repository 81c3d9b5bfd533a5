/*
 * Implements the native container helpers: a clock that tests can freeze, and the mapping between
 * integer versions and ASCII header lines. It also builds 16-byte file ids and footer codes from a
 * creation time, formats and parses creation-time text, and scrambles passwords reversibly.
 * Versions are packed as major*1000 + minor*100 + revision, which SplitVersionNumber unpacks and
 * ParseAsciiHeaderLine builds. MakeFileId and MakeFooterCode both run TimeDigits through Mix, so
 * anyone with the same creation time recomputes them, and Unmix inverts Mix for a known text.
 * Freeze and Now share two unsynchronised globals.
 */
#include "sdk/io/native/znx_native_container.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Process-wide state read by Now and written by Freeze, with no locking.
bool gCreationTimeFrozen = false;
ZnxCreationTime gFrozenCreationTime;

}  // namespace

void ZnxCreationTime::Freeze(const ZnxCreationTime* time) {
  // A null pointer unfreezes. The last frozen value stays stored but is ignored.
  gCreationTimeFrozen = time != nullptr;
  if (time) gFrozenCreationTime = *time;
}

ZnxCreationTime ZnxCreationTime::Now() {
  if (gCreationTimeFrozen) return gFrozenCreationTime;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  // Wall-clock time in the local zone. tm_year counts from 1900 and tm_mon from 0, hence the
  // offsets below. Milliseconds are truncated, so 999999999 ns gives 999.
  localtime_r(&now.tv_sec, &local);
  ZnxCreationTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  t.millisecond = static_cast<int32_t>(now.tv_nsec / 1000000);
  return t;
}

namespace ZnxNativeContainer {

const uint8_t kFileIdKey[16] = {0x3a, 0x91, 0x5c, 0x07, 0xe2, 0x4d, 0xb8, 0x16,
                                0x6f, 0xc3, 0x28, 0x9e, 0x51, 0x0b, 0xd4, 0x77};
const uint8_t kFooterKey[16] = {0xc5, 0x2e, 0x83, 0x19, 0x4a, 0xf0, 0x67, 0xbd,
                                0x12, 0x98, 0x3c, 0xe5, 0x7b, 0x06, 0xa1, 0x5f};
const uint8_t kFooterMarker[16] = {0x8b, 0x1d, 0x74, 0xe9, 0x30, 0xc6, 0x5a, 0x22,
                                   0xf7, 0x0e, 0x93, 0x4c, 0xb1, 0x68, 0x2d, 0xd5};

namespace {

constexpr uint8_t kMixSeed = 0x5e;
constexpr char kPasswordKey[5] = {'v', 'S', 't', 'R', 'l'};
constexpr uint8_t kPasswordLead = 0x3d;

struct DornellMap {
  int32_t major, minor, version;
};
constexpr DornellMap kDornell[] = {{1, 5, 1000}, {2, 7, 2001}, {3, 0, 3000}, {4, 0, 4000}, {4, 1, 4001}, {4, 5, 4050}};

}  // namespace

int32_t NormalizeVersion(int32_t version) {
  // Writer versions pass through, and 7000 and 7099 become 7100. Every other value, 0 and 6000
  // included, becomes 7500.
  switch (version) {
    case 5800:
    case 6100:
    case 7100:
    case 7200:
    case 7300:
    case 7400:
    case 7500:
      return version;
    case 7000:
    case 7099:
      return 7100;
    default:
      return 7500;
  }
}

// For 7512 this gives 7, 5, 12. The minor part keeps only the hundreds digit and the revision two
// digits. Null outputs are skipped.
void SplitVersionNumber(int32_t version, int32_t* major, int32_t* minor, int32_t* revision) {
  if (major) *major = version / 1000;
  if (minor) *minor = (version % 1000) / 100;
  if (revision) *revision = version % 100;
}

int32_t ParseAsciiHeaderLine(const char* line) {
  char product[64] = {};
  char word1[16] = {}, word2[16] = {};
  int major = 0, minor = 0, revision = 0;
  // The three-part form is tried first. On "; Dornell 4.5 project file" it stops at the missing
  // second dot, matches fewer than 6 fields, and falls to the two-part form.
  if (std::sscanf(line, " ; %63s %d.%d.%d %15s %15s", product, &major, &minor, &revision, word1, word2) == 6) {
    // Three-part version.
  } else if (std::sscanf(line, " ; %63s %d.%d %15s %15s", product, &major, &minor, word1, word2) == 5) {
    revision = 0;
    // A listed Dornell major.minor returns the table value directly, for example 2.7 gives 2001.
    // An unlisted pair such as 4.6, or any other product, falls through to the formula and gives
    // 4600. A three-part Dornell line never consults the table.
    if (std::strcmp(product, "Dornell") == 0) {
      for (const DornellMap& m : kDornell) {
        if (m.major == major && m.minor == minor) {
          if (strcasecmp(word1, "project") != 0 || strcasecmp(word2, "file") != 0) return 0;
          return m.version;
        }
      }
    }
  } else {
    return 0;
  }
  // The two trailing words are compared case-insensitively, so "Project File" passes and "scene
  // file" yields 0.
  if (strcasecmp(word1, "project") != 0 || strcasecmp(word2, "file") != 0) return 0;
  if (major < 0 || minor < 0 || revision < 0 || major > 2000000) return 0;
  // The minor and revision are reduced modulo 10 and 100, so 4.15.0 gives 4500. Capping major at
  // 2000000 keeps major*1000 within int32.
  return major * 1000 + (minor % 10) * 100 + (revision % 100);
}

ZnxString AsciiHeaderLine(int32_t version) {
  int32_t major, minor, revision;
  SplitVersionNumber(version, &major, &minor, &revision);
  char text[96];
  // Always emits the three-part form, which ParseAsciiHeaderLine reads back to the same version.
  std::snprintf(text, sizeof(text), "; ZNX %d.%d.%d project file", major, minor, revision);
  return ZnxString(text);
}

void TimeDigits(const ZnxCreationTime& t, uint8_t digits[16]) {
  // two() maps any int into 0..99, negatives included: -1 gives 99. Milliseconds become
  // hundredths. Six two-digit fields plus a four-digit year make exactly 16 characters, and only
  // those are copied, without the terminator.
  auto two = [](int32_t v) { return static_cast<int32_t>(((v % 100) + 100) % 100); };
  char text[24];
  std::snprintf(text, sizeof(text), "%02d%02d%02d%02d%02d%02d%04d", two(t.minute), two(t.second), two(t.day),
                two(t.millisecond / 10), two(t.month), two(t.hour), ((t.year % 10000) + 10000) % 10000);
  std::memcpy(digits, text, 16);
}

void Mix(const uint8_t value[16], const uint8_t text[16], uint8_t out[16]) {
  // Each output byte XORs the previous output byte (the seed for the first) with the text and
  // value bytes. Changing one input byte therefore changes every later output. The nested loops
  // visit i = 0..15 in order.
  uint8_t running = kMixSeed;
  for (int32_t word = 0; word < 4; ++word) {
    for (int32_t k = 0; k < 4; ++k) {
      int32_t i = word * 4 + k;
      out[i] = static_cast<uint8_t>(running ^ text[i] ^ value[i]);
      running = out[i];
    }
  }
}

void Unmix(const uint8_t mixed[16], const uint8_t text[16], uint8_t value[16]) {
  // The running byte is the stored mixed byte, matching Mix's previous output, so XORing it and
  // the text back out recovers each value byte.
  uint8_t running = kMixSeed;
  for (int32_t i = 0; i < 16; ++i) {
    uint8_t stored = mixed[i];
    value[i] = static_cast<uint8_t>(stored ^ running ^ text[i]);
    running = stored;
  }
}

void MakeFileId(const ZnxCreationTime& time, uint8_t id[16]) {
  uint8_t digits[16];
  TimeDigits(time, digits);
  // Depends only on the time digits and a fixed key, so equal creation times give equal ids.
  Mix(kFileIdKey, digits, id);
}

void MakeFooterCode(const uint8_t id[16], const ZnxCreationTime& time, uint8_t code[16]) {
  uint8_t digits[16], chained[16];
  TimeDigits(time, digits);
  // Chains the id with the footer key, then with the time digits, so a check needs both the id and
  // the creation time.
  Mix(id, kFooterKey, chained);
  Mix(chained, digits, code);
}

ZnxString FormatCreationTime(const ZnxCreationTime& t) {
  char text[96];
  // Zero-padded fields; a millisecond of 78 prints as "078". ParseCreationTime reads this form
  // back.
  std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d:%03d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.millisecond);
  return ZnxString(text);
}

bool ParseCreationTime(const char* text, ZnxCreationTime* t) {
  int v[7] = {};
  // All seven numbers must be present; otherwise the output is untouched.
  if (std::sscanf(text, "%d-%d-%d %d:%d:%d:%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]) != 7) return false;
  t->year = v[0];
  t->month = v[1];
  t->day = v[2];
  t->hour = v[3];
  t->minute = v[4];
  t->second = v[5];
  t->millisecond = v[6];
  return true;
}

// The first byte XORs a lead byte, and each later byte XORs the previous scrambled byte and a
// five-byte key cycled by index. An empty password gives empty bytes.
ZnxBytes ScramblePassword(const char* password) {
  ZnxBytes out;
  size_t n = std::strlen(password);
  char previous = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = i == 0 ? static_cast<char>(password[0] ^ kPasswordLead)
                    : static_cast<char>(password[i] ^ previous ^ kPasswordKey[i % 5]);
    out.push_back(c);
    previous = c;
  }
  return out;
}

ZnxBytes UnscramblePassword(const char* stored, int64_t length) {
  ZnxBytes out;
  for (int64_t i = 0; i < length; ++i) {
    char c = i == 0 ? static_cast<char>(stored[0] ^ kPasswordLead)
                    : static_cast<char>(stored[i] ^ stored[i - 1] ^ kPasswordKey[i % 5]);
    out.push_back(c);
  }
  return out;
}

}  // namespace ZnxNativeContainer
