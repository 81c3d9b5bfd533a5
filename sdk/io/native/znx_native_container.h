#pragma once
// The fixed values and small computations of the native container that surround the record
// tree: versions, the binary magic, the authenticity values of binary sections and the
// obfuscated password record.
//
// The authenticity values and the password scrambling are format constants, not secrets:
// anybody holding a file can recompute them. They tie a section to its creation time and
// keep casual editing out, nothing more.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/io/native/znx_std_allocator.h"

struct ZnxCreationTime {
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  // The local clock now, or the frozen time while one is set.
  static ZnxCreationTime Now();
  // Tests freeze the clock so that two writes give the same bytes; null thaws it. Not for
  // use while another thread writes a file.
  static void Freeze(const ZnxCreationTime* time);
};

namespace ZnxNativeContainer {

constexpr char kMagic[] = "Morvane ZNX Binary  ";
constexpr char kLegacyMagic[] = "Quarnell ZNX Binary ";
constexpr int32_t kMagicSize = 27;
constexpr int32_t kHeaderVersion = 1003;
constexpr int32_t kFooterBlockSize = 128;
constexpr int32_t kCodeSize = 16;
constexpr const char* kCreator = "ZNX SDK/ZNX Plugins";
constexpr const char* kCreatorVersion = "2017.1";
constexpr const char* kBuild = "20161007";

extern const uint8_t kFileIdKey[16];
extern const uint8_t kFooterKey[16];
extern const uint8_t kFooterMarker[16];

// 7000 and 7099 become 7100; the versions writers produce stay; everything else is 7500.
int32_t NormalizeVersion(int32_t version);
void SplitVersionNumber(int32_t version, int32_t* major, int32_t* minor, int32_t* revision);
// The version of an ASCII header line, or 0 when the line is not one.
int32_t ParseAsciiHeaderLine(const char* line);
// The first line of an ASCII file for a version.
ZnxString AsciiHeaderLine(int32_t version);

// The sixteen time digits the authenticity values are made from.
void TimeDigits(const ZnxCreationTime& time, uint8_t digits[16]);
void Mix(const uint8_t value[16], const uint8_t text[16], uint8_t out[16]);
void Unmix(const uint8_t mixed[16], const uint8_t text[16], uint8_t value[16]);
void MakeFileId(const ZnxCreationTime& time, uint8_t id[16]);
void MakeFooterCode(const uint8_t id[16], const ZnxCreationTime& time, uint8_t code[16]);
ZnxString FormatCreationTime(const ZnxCreationTime& time);
bool ParseCreationTime(const char* text, ZnxCreationTime* time);

// Password record text: reversible, for recognition only.
ZnxBytes ScramblePassword(const char* password);
ZnxBytes UnscramblePassword(const char* stored, int64_t length);

}  // namespace ZnxNativeContainer
