/*
 * Reads and writes C3D motion files on top of ZnxC3dFile's block, header, parameter and point
 * routines. A read goes ReadHeader, which leaves the reader at the parameter section, then
 * ReadMarkerNames, which walks the parameters once to collect labels, units and screen axes and
 * then moves to the first frame, then ReadFrame for each frame. ReadTimecode walks the parameters
 * again and returns to the offset it noted. A write sets the header fields and writes them, writes
 * the POINT group padded to a whole block, writes the frames, and ends with EndWrite, which
 * rewrites the header words that were only known late.
 */
#include "sdk/formats/motion/znx_c3d_motion_file.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_scene_utils.h"
#include "sdk/io/znx_io_settings.h"

namespace {

// Row length of every DESCRIPTIONS row; the rows are written as blanks.
constexpr int32_t kDescriptionLength = 32;
// The parameter section's header: 1, 0x50, the number of its blocks, 83 + the processor type.
constexpr int32_t kSectionBlocksByte = 2;

char Lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// The text of a character value's elements, from first to count.
std::string ValueText(const ZnxC3dValue& value, int64_t first, int64_t count) {
  // Gives an empty string when there is no text or first is negative, and stops at the element
  // count, so first 8 and count 5 over 10 elements gives 2 characters.
  const char* text = value.GetText();
  std::string out;
  if (!text || first < 0) return out;
  for (int64_t i = first; i < first + count && i < value.GetElementCount(); ++i) out += text[i];
  return out;
}

// Cuts at the first NUL, then drops trailing whitespace, so "LFHD  " becomes "LFHD".
std::string TrimmedLabel(std::string label) {
  const size_t nul = label.find('\0');
  if (nul != std::string::npos) label.resize(nul);
  while (!label.empty() && std::isspace(static_cast<unsigned char>(label.back()))) label.pop_back();
  return label;
}

}  // namespace

ZnxC3dMotionFile::ZnxC3dMotionFile(ZnxIOSettings* settings) : mSettings(settings) {}

ZnxC3dMotionFile::~ZnxC3dMotionFile() {
  if (mFile) std::fclose(mFile);
}

// Any open stream is closed and the reader state is reset first; a null path or mode leaves mFile
// null and returns false.
bool ZnxC3dMotionFile::Open(const char* path, const char* mode) {
  if (mFile) Close();
  ResetReader();
  mFile = path && mode ? ZnxFileUtils::OpenStdio(path, mode) : nullptr;
  return mFile != nullptr;
}

bool ZnxC3dMotionFile::Close() {
  if (!mFile) return false;
  // The stream is closed whatever an earlier failure says.
  const bool wrote = !HasWriteFailed() && !std::ferror(mFile);
  const bool closed = std::fclose(mFile) == 0;
  mFile = nullptr;
  return wrote && closed;
}

// ---- reading --------------------------------------------------------------------------------

bool ZnxC3dMotionFile::ReadHeader(int32_t& markerCount, ZnxTime& start, int32_t& frameCount, double& rate,
                                  double& scaleOut) {
  // The processor type is read first so that the header is read in the file's byte order; a file
  // with no points, or with a parameter start before block 1, fails.
  if (!ReadProcessorType() || !ZnxC3dFile::ReadHeader() || pointCount == 0 || parameterStart < 1) return false;
  markerCount = pointCount;
  // In single precision, as the format's own tools divide.
  const float seconds = float(firstFrame) / frameRate;
  start.SetSecondDouble(seconds);
  // For example, first 1 and last 10 give 10 frames.
  frameCount = lastFrame - firstFrame + 1;
  rate = frameRate;
  scaleOut = 1.0;
  // The file numbers its blocks from 1 and GoToBlock from 0, so parameter start 2 goes to byte
  // 512.
  return GoToBlock(parameterStart - 1);
}

// Takes an optional sign and then an axis letter. The other entry that held that axis gets this
// entry's old axis with the new sign, so the map stays a permutation. For example, "+Y" as
// Y_SCREEN on {1, 3, 2} makes entry 2 into 3 and entry 1 into 2, which gives {1, 2, 3}.
void ZnxC3dMotionFile::UpdateAxisMap(int32_t entry, const ZnxC3dValue& value) {
  const std::string text = ValueText(value, 0, value.GetElementCount());
  size_t i = 0;
  int32_t sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    sign = text[i] == '-' ? -1 : 1;
    ++i;
  }
  if (i >= text.size()) return;
  const char axis = char(std::toupper(static_cast<unsigned char>(text[i])));
  // A screen axis other than X, Y or Z means nothing: the map stays.
  if (axis < 'X' || axis > 'Z') return;
  const int32_t n = axis - 'X' + 1;
  for (int32_t j = 0; j < 3; ++j) {
    if (std::abs(axisMap[j]) == n) {
      axisMap[j] = std::abs(axisMap[entry]) * sign;
      break;
    }
  }
  axisMap[entry] = sign * n;
}

void ZnxC3dMotionFile::TakeParameter(const ZnxC3dParameter& parameter, bool actorPrefix,
                                     ZnxArray<ZnxString*>& names, int32_t& named) {
  const char* name = parameter.name;
  // The POINT group record sets the id that LABELS records must match; until it is seen, group 1
  // is assumed.
  if (std::strcmp(name, "POINT") == 0) pointGroup = std::abs(int32_t(parameter.id));
  const ZnxC3dValue* value = parameter.IsGroup() ? nullptr : parameter.value;
  if (!value) return;
  if (std::strcmp(name, "USES_PREFIXES") == 0) {
    if (actorPrefix) keepPrefixes = true;
  } else if (std::strcmp(name, "UNITS") == 0) {
    // Every group may have its UNITS (ANALOG:UNITS "mV" in a file with EMG); only the POINT
    // group's measure the points, and the POINT group may be named after its parameters.
    mUnitsByGroup[std::abs(int32_t(parameter.id))] = ValueText(*value, 0, 2);
  } else if (std::strcmp(name, "X_SCREEN") == 0) {
    UpdateAxisMap(0, *value);
  } else if (std::strcmp(name, "Y_SCREEN") == 0) {
    UpdateAxisMap(1, *value);
  } else if (std::strstr(name, "LABELS") && parameter.id == pointGroup && value->GetText()) {
    // One string per row of a two-dimensional value, the whole of a one-dimensional one.
    const int32_t n = value->GetDimensionCount();
    if (n > 2) return;
    // A value with no dimensions counts as a single row of one character.
    const int64_t length = n == 0 ? 1 : value->GetDimension(n - 1);
    const int64_t rows = n == 2 ? value->GetDimension(0) : 1;
    for (int64_t row = 0; row < rows && row < kLabelsPerParameter && named < names.GetCount(); ++row) {
      // A row that would run past the stored elements ends the labels of this record.
      if ((row + 1) * length > value->GetElementCount()) break;
      *names[named++] = TrimmedLabel(ValueText(*value, row * length, length)).c_str();
    }
  }
}

bool ZnxC3dMotionFile::ReadMarkerNames(ZnxArray<ZnxString*>& names, bool actorPrefix) {
  // Default values before the parameters are read: millimetres (0.1 cm per unit) and the axis map
  // {1, 3, 2}.
  pointGroup = 1;
  keepPrefixes = false;
  unitFactor = 0.1;
  axisMap[0] = 1;
  axisMap[1] = 3;
  axisMap[2] = 2;
  int32_t named = 0;
  mUnitsByGroup.clear();
  // Skips the four-byte section header.
  if (Skip(4)) {
    while (ZnxC3dParameter* parameter = ReadParameter()) {
      TakeParameter(*parameter, actorPrefix, names, named);
      ZnxDelete(parameter);
    }
  }
  const auto pointUnits = mUnitsByGroup.find(pointGroup);
  const std::string units = pointUnits == mUnitsByGroup.end() ? std::string() : pointUnits->second;
  // Only the first two letters count: "mm" keeps 0.1, "m" gives 100, "c" gives 1, "f" gives 30.48
  // and "i" gives 2.54; empty or unknown units keep millimetres.
  switch (units.empty() ? '\0' : Lower(units[0])) {
    case 'c': unitFactor *= 10.0; break;
    case 'f': unitFactor *= 304.79999999999995; break;
    case 'i': unitFactor *= 25.4; break;
    case 'm': unitFactor *= (units.size() > 1 && Lower(units[1]) == 'm') ? 1.0 : 1000.0; break;
    default: break;
  }
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    if (!names[i]) continue;
    // A point with no label is named by its index, so index 38 becomes "0038".
    if (i >= named) {
      char number[16];
      std::snprintf(number, sizeof number, "%04d", i);
      *names[i] = number;
    }
    std::string name(names[i]->CStr());
    const size_t colon = name.find(':');
    // Only the text up to the first colon is dropped and later colons become underscores, so
    // "x:y:RFHD" becomes "y_RFHD".
    if (!keepPrefixes && colon != std::string::npos) name.erase(0, colon + 1);
    for (char& c : name) {
      if (c == ':') c = '_';
    }
    *names[i] = name.c_str();
  }
  // Moves to the first frame's block; its result is not checked, so this method returns true
  // whatever the parameters held.
  GoToBlock(dataStart - 1);
  return true;
}

// Appends markerCount samples after those already in frame. With the default map, file (x, y, z)
// becomes (-x, z, y), since entry 1 negates the first coordinate and entries 3 and 2 place y and
// z.
bool ZnxC3dMotionFile::ReadFrame(ZnxMotionFrame& frame, int32_t markerCount, ZnxTime& runningTime,
                                 int32_t& framesRead, ZnxTime period, bool) {
  const int32_t first = frame.GetCount();
  if (markerCount < 0 || !frame.Resize(first + markerCount)) return false;
  for (int32_t i = 0; i < markerCount; ++i) {
    ZnxC3dPoint point;
    if (!ReadPoint(point)) return false;
    const double c[3] = {point.x, point.y, point.z};
    ZnxVector4& sample = frame[first + i];
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t entry = axisMap[k];
      if (entry == 0 || std::abs(entry) > 3) continue;
      // The first coordinate's sign goes the other way round from the other two.
      const bool negate = k == 0 ? entry > 0 : entry < 0;
      sample[std::abs(entry) - 1] = negate ? -c[k] : c[k];
    }
    // The fourth component is the hidden flag, 1 for an invalid point.
    sample[3] = point.valid ? 0.0 : 1.0;
  }
  // The analog words after each frame take 4 bytes in the float layout (negative scale) and 2 in
  // the integer one.
  const int64_t analogBytes = int64_t(analogPerFrame) * (scale < 0.0f ? 4 : 2);
  if (analogBytes > 0 && !Skip(analogBytes)) return false;
  runningTime = ZnxTime(runningTime.Get() + period.Get());
  ++framesRead;
  return true;
}

// Searches for the first TIMECODES record. If it holds at least four numbers, it adds hours,
// minutes, seconds and frames to the start setting, unless the sum overflows. Returns true only if
// such a record was found.
bool ZnxC3dMotionFile::ReadTimecode() {
  if (!mFile) return false;
  const int64_t noted = GetReadOffset();
  bool found = false;
  if (Skip(4)) {
    while (ZnxC3dParameter* parameter = ReadParameter()) {
      const ZnxC3dValue* value = parameter->IsGroup() ? nullptr : parameter->value;
      const bool isTimecode = value && std::strcmp(parameter->name, "TIMECODES") == 0;
      if (isTimecode && value->GetType() != ZnxC3dValue::kCharacter && value->GetElementCount() >= 4 &&
          mSettings) {
        ZnxTime code;
        code.SetTime(int32_t(value->GetElementInt64(0)), int32_t(value->GetElementInt64(1)),
                     int32_t(value->GetElementInt64(2)), value->GetElementInt64(3), 0, 0);
        const ZnxTime start = mSettings->GetTimeProp(ZnxMotionOptions::kStart, ZnxTime(0));
        int64_t sum = 0;
        if (!__builtin_add_overflow(start.Get(), code.Get(), &sum)) {
          mSettings->SetTimeProp(ZnxMotionOptions::kStart, ZnxTime(sum));
        }
      }
      ZnxDelete(parameter);
      if (isTimecode) {
        found = true;
        break;
      }
    }
  }
  // Back where the header read left the reader.
  GoToBlock(int32_t(noted / kBlockSize));
  Skip(noted % kBlockSize);
  return found;
}

// ---- writing --------------------------------------------------------------------------------

bool ZnxC3dMotionFile::WriteHeader(int32_t markerCount, ZnxTime start, int32_t frameCount, double rate,
                                   double realFormatSign) {
  parameterStart = 2;
  pointCount = markerCount;
  analogPerFrame = 0;
  maxGap = 0;
  // A non-negative sign chooses the integer layout at kIntegerScale; a negative one chooses
  // floats, flagged by scale -1.
  scale = realFormatSign >= 0.0 ? kIntegerScale : -1.0f;
  analogSamples = 1;
  frameRate = ZnxNarrowToFloat(rate);
  eventCount = 0;
  // Halves round up; at 30 per second, 2.517 s is 75.51 and gives frame 76.
  firstFrame = ZnxNearestIntegerHalfUp(start.GetSecondDouble() * rate);
  lastFrame = firstFrame + frameCount - 1;
  // A placeholder that WriteMarkerNames and EndWrite replace once the section's length is known.
  dataStart = 10;
  return ZnxC3dFile::WriteHeader();
}

// No dimensions makes a single-element value; patch records where it lies so that it can be
// rewritten later.
bool ZnxC3dMotionFile::WriteScalar(const char* name, uint32_t type, double number, ZnxC3dHeaderPatch* patch) {
  ZnxC3dParameter parameter;
  parameter.SetName(name);
  parameter.id = 1;
  parameter.SetValue(ZnxC3dValue::Create(type, 0, nullptr));
  if (!parameter.value) return false;
  parameter.value->SetDouble(number);
  return WriteParameter(parameter, patch);
}

bool ZnxC3dMotionFile::WriteText(const char* name, const char* text) {
  ZnxC3dParameter parameter;
  parameter.SetName(name);
  parameter.id = 1;
  // The text goes out without a terminator, as one dimension of its own length.
  const int32_t length = int32_t(std::strlen(text));
  parameter.SetValue(ZnxC3dValue::Create(ZnxC3dValue::kCharacter, 1, &length));
  if (!parameter.value) return false;
  parameter.value->SetText(text, length);
  return WriteParameter(parameter);
}

bool ZnxC3dMotionFile::WriteRows(const char* name, const ZnxArray<ZnxString*>& names, int32_t rowLength,
                                 bool copyNames) {
  const int32_t count = names.GetCount();
  // Splits the names into parameters of at most kLabelsPerParameter rows, named NAME, NAME2 and so
  // on; in the tests, 300 names become LABELS of 255 rows and LABELS2 of 45.
  for (int32_t first = 0, chunk = 1; first < count; first += kLabelsPerParameter, ++chunk) {
    const int32_t rows = count - first < kLabelsPerParameter ? count - first : kLabelsPerParameter;
    ZnxC3dParameter parameter;
    char chunkName[ZnxC3dParameter::kNameSize];
    if (chunk == 1) {
      std::snprintf(chunkName, sizeof chunkName, "%s", name);
    } else {
      std::snprintf(chunkName, sizeof chunkName, "%s%i", name, chunk);
    }
    parameter.SetName(chunkName);
    parameter.id = 1;
    const int32_t dimensions[2] = {rows, rowLength};
    parameter.SetValue(ZnxC3dValue::Create(ZnxC3dValue::kCharacter, 2, dimensions));
    if (!parameter.value) return false;
    char* data = static_cast<char*>(parameter.value->GetData());
    // Rows are filled with blanks, names longer than a row are cut, and with copyNames false every
    // row stays blank.
    std::memset(data, ' ', size_t(rows) * size_t(rowLength));
    for (int32_t r = 0; copyNames && r < rows; ++r) {
      const ZnxString* label = names[first + r];
      const size_t length = label ? std::strlen(label->CStr()) : 0;
      std::memcpy(data + size_t(r) * size_t(rowLength), label ? label->CStr() : "",
                  length < size_t(rowLength) ? length : size_t(rowLength));
    }
    if (!WriteParameter(parameter)) return false;
  }
  return true;
}

bool ZnxC3dMotionFile::WriteMarkerNames(const ZnxArray<ZnxString*>& names) {
  const int64_t section = Tell();
  // The block count 8 is a placeholder, rewritten below once the section's end is known.
  const uint8_t head[4] = {1, 0x50, 8, uint8_t(83 + eDec)};
  WriteBytes(head, 4);
  ZnxC3dParameter group;
  group.SetName("POINT");
  // A negative id marks the group record; parameters carry the positive id 1.
  group.id = -1;
  WriteParameter(group);
  WriteScalar("USED", ZnxC3dValue::kInt16, pointCount);
  WriteScalar("FRAMES", ZnxC3dValue::kInt16, double(lastFrame) - firstFrame + 1);
  WriteScalar("DATA_START", ZnxC3dValue::kInt16, dataStart, &mDataStartParameter);
  WriteScalar("SCALE", ZnxC3dValue::kFloat, scale);
  WriteScalar("RATE", ZnxC3dValue::kFloat, frameRate);
  WriteText("X_SCREEN", "+X");
  WriteText("Y_SCREEN", "+Z");
  WriteText("UNITS", "mm  ");
  if (names.GetCount() > 0) {
    // Rows as long as the longest name and its terminator, within the 255 a dimension holds.
    int32_t longest = 0;
    for (int32_t i = 0; i < names.GetCount(); ++i) {
      const int32_t length = names[i] ? int32_t(std::strlen(names[i]->CStr())) : 0;
      if (length > longest) longest = length;
    }
    // For example, the longest name "Bee" gives rows of 4.
    const int32_t rowLength = longest + 1 < 255 ? longest + 1 : 255;
    WriteRows("LABELS", names, rowLength, true);
    WriteRows("DESCRIPTIONS", names, kDescriptionLength, false);
  }
  // The data starts at the next block; a section that fills its last block exactly gets a
  // block of zeros more, so that a reader still finds where it ends.
  const int64_t end = Tell();
  const int64_t padding = kBlockSize - end % kBlockSize;
  WriteRepeated(0, padding);
  // Data starts at the 1-based block after the padding: an end at 700 pads 324 bytes and gives
  // block 3.
  dataStart = int32_t((end + padding) / kBlockSize + 1);
  const int64_t data = Tell();
  RewritePatch(mDataStartParameter, uint16_t(dataStart));
  // The block count other readers take the section's length from.
  const int64_t blocks = (end + padding - section) / kBlockSize;
  Seek(section + kSectionBlocksByte);
  WriteByte(uint8_t(blocks < 255 ? blocks : 255));
  Seek(data);
  return !HasWriteFailed();
}

bool ZnxC3dMotionFile::WriteFrame(const ZnxVector4* samples, int32_t count, ZnxTime, int32_t) {
  for (int32_t i = 0; i < count; ++i) {
    ZnxC3dPoint point;
    // The inverse of the read side's default map: scene (x, y, z) is written as (-x, z, y).
    point.x = -samples[i][0];
    point.y = samples[i][2];
    point.z = samples[i][1];
    // A hidden value of 0.5 or less counts as visible, so 0.5 is written valid and 0.6 invalid.
    point.valid = samples[i][3] <= 0.5 ? 1 : 0;
    WritePoint(point, scale, 0.1);
  }
  return !HasWriteFailed();
}

bool ZnxC3dMotionFile::EndWrite() {
  // The header's first word, with the parameter section at block 2 and the 0x50 key, and its data
  // start are written only now that the parameter section is complete.
  RewritePatch(startPatch, uint16_t(0x5000 | 2));
  RewritePatch(dataStartPatch, uint16_t(dataStart));
  return !HasWriteFailed();
}
