/*
 * Reads and writes TRC text through the tokenizer base. ReadHeader rewinds, checks the file type
 * and the title row, then takes the rates, counts and unit. ReadMarkerNames reads the name row and
 * checks the label row, and ReadFrame reads one frame row per call. Each step begins with NextLine
 * from where the previous one stopped, so they must be called in that order. Writing follows the
 * same order and always produces file type 4 in millimetres.
 */
#include "sdk/formats/motion/znx_trc_file.h"

#include <cstring>
#include <string>

#include "sdk/formats/motion/znx_motion_scene_utils.h"
#include "sdk/foundation/znx_string.h"

namespace {

// Only a match that ends at the word's terminator counts, so a longer word that merely starts with
// the keyword is refused.
bool SameWord(const char* word, const char* keyword) {
  const char* end = ZnxMotionTokenizer::MatchPrefix(word, keyword);
  return end && *end == '\0';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Centimetres per unit of the file; 0 for a unit this format does not know.
double UnitScale(const char* unit) {
  if (SameWord(unit, "m")) return 100.0;
  if (SameWord(unit, "cm")) return 1.0;
  if (SameWord(unit, "mm")) return 0.1;
  return 0.0;
}

// Type 3 headers are checked against the first five titles, type 4 headers against all eight.
constexpr const char* kTitles[] = {"DataRate", "CameraRate", "NumFrames", "NumMarkers", "Units",
                                   "OrigDataRate", "OrigDataStartFrame", "OrigNumFrames"};

}  // namespace

ZnxTrcFile::ZnxTrcFile() : ZnxMotionTokenizer("TRC", "\t\r\n", "", false, false) {}

bool ZnxTrcFile::ReadKeyword(const char* keyword) {
  ZnxString word;
  return ReadWord(word) && SameWord(word.CStr(), keyword);
}

// Skips lines that have no word left; it fails only when the lines run out.
bool ZnxTrcFile::ReadWordAcrossLines(ZnxString& word) {
  while (!ReadWord(word)) {
    if (!NextLine()) return false;
  }
  return true;
}

bool ZnxTrcFile::ReadHeader(int32_t& markerCount, ZnxTime& start, int32_t& frameCount, double& rate,
                            double& scale) {
  int32_t type = 0;
  ZnxString any;
  // The word after "(X/Y/Z)" is read and ignored; WriteHeader puts a name there.
  if (!Rewind() || !ReadKeyword("PathFileType") || !ReadInt(type) || (type != 3 && type != 4) ||
      !ReadKeyword("(X/Y/Z)") || !ReadWord(any) || !NextLine()) {
    return false;
  }
  const int32_t titles = type == 4 ? 8 : 5;
  for (int32_t i = 0; i < titles; ++i) {
    if (!ReadKeyword(kTitles[i])) return false;
  }
  double dataRate = 0.0, cameraRate = 0.0;
  int32_t frames = -1, markers = -1;
  ZnxString unit;
  // The data rate must be positive because it divides below; the negated test also refuses NaN.
  // The camera rate is read but not used.
  if (!NextLine() || !ReadDouble(dataRate, 1.0) || !(dataRate > 0.0) || !ReadDouble(cameraRate, 1.0) ||
      !ReadInt(frames) || frames < 0 || !ReadInt(markers) || markers < 0 || !ReadWord(unit)) {
    return false;
  }
  const double unitScale = UnitScale(unit.CStr());
  if (unitScale == 0.0) return false;
  ZnxTime first(0);
  if (type == 4) {
    double origRate = 0.0;
    int32_t origStart = 0, origFrames = 0;
    if (!ReadDouble(origRate, 1.0) || !ReadInt(origStart) || !ReadInt(origFrames)) return false;
    // The original start frame is 1-based: 121 at a data rate of 60 gives 2 seconds. Type 3 files
    // start at 0.
    first.SetSecondDouble((double(origStart) - 1.0) / dataRate);
  }
  // The outputs are written only after every check has passed, so a failed read leaves the
  // caller's values unchanged.
  mFileType = type;
  markerCount = markers;
  start = first;
  frameCount = frames;
  rate = dataRate;
  scale = unitScale;
  return true;
}

bool ZnxTrcFile::ReadMarkerNames(ZnxArray<ZnxString*>& names, bool) {
  if (!NextLine() || !ReadKeyword("Frame#") || !ReadKeyword("Time")) return false;
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    ZnxString word;
    if (!ReadWordAcrossLines(word) || !names[i]) return false;
    // Any name containing "Unnamed" is replaced; the third marker, for example, becomes
    // "*Unnamed_3".
    if (std::strstr(word.CStr(), "Unnamed")) {
      *names[i] = "*Unnamed_";
      *names[i] += i + 1;
      continue;
    }
    std::string name(word.CStr());
    for (char& c : name) {
      if (c == ' ') c = '_';
    }
    *names[i] = name.c_str();
  }
  if (!NextLine()) return false;
  // Three labels per marker, cycled x, y, z; only the first letter of each is compared, ignoring
  // case.
  const int64_t labels = int64_t(names.GetCount()) * 3;
  static constexpr char kAxes[3] = {'x', 'y', 'z'};
  for (int64_t j = 0; j < labels; ++j) {
    ZnxString word;
    if (!ReadWordAcrossLines(word)) return false;
    const char first = word.CStr()[0];
    const char lower = (first >= 'A' && first <= 'Z') ? char(first - 'A' + 'a') : first;
    if (lower != kAxes[j % 3]) return false;
  }
  return true;
}

// Reads samples until the next character is not a separator. A field that is empty because a
// separator follows it stays 0 and sets w to 1, which WriteFrame treats as hidden. A sample that
// is cut short is not added, but the line still counts as read.
bool ZnxTrcFile::ReadFrameSamples(ZnxMotionFrame& frame) {
  for (;;) {
    ZnxVector4 sample(0.0, 0.0, 0.0, 0.0);
    bool complete = true;
    for (int32_t c = 0; c < 3 && complete; ++c) {
      char ch = 0;
      // Exactly one separator between the three fields of a sample.
      if (c > 0 && !(GetChar(ch) && IsSpace(ch))) {
        complete = false;
        break;
      }
      if (!PeekChar(ch)) {
        complete = false;
      } else if (IsSpace(ch)) {
        sample[3] = 1.0;
      } else {
        complete = ReadDouble(sample[c], 1.0);
      }
    }
    if (complete && frame.Add(sample) < 0) return false;
    char next = 0;
    if (!PeekChar(next) || !IsSpace(next)) return true;
    GetChar(next);
  }
}

// framesRead receives the frame number from the file, not a count. The marker count, the period
// and the last flag are ignored.
bool ZnxTrcFile::ReadFrame(ZnxMotionFrame& frame, int32_t, ZnxTime& runningTime, int32_t& framesRead, ZnxTime,
                           bool) {
  if (!NextLine()) return false;
  // Within a frame line every tab counts: an empty field is an occluded coordinate.
  const char* skip = SetSkipSet("");
  int32_t number = 0;
  double seconds = 0.0;
  char ch = 0;
  bool ok = ReadInt(number) && GetChar(ch) && IsSpace(ch) && ReadDouble(seconds, 1.0);
  // A line that ends with its time is a frame without samples.
  if (ok && PeekChar(ch)) ok = GetChar(ch) && IsSpace(ch) && ReadFrameSamples(frame);
  // The skip set is restored before any return, which is why failures are gathered in ok instead
  // of returning early.
  SetSkipSet(skip);
  if (!ok) return false;
  framesRead = number;
  runningTime.SetSecondDouble(seconds);
  return true;
}

bool ZnxTrcFile::WriteHeader(int32_t markerCount, ZnxTime start, int32_t frameCount, double rate, double) {
  // This is the inverse of ReadHeader: a start of 2 s at a rate of 60 gives frame 2*60+1 = 121.
  const int32_t startFrame = ZnxNearestIntegerHalfUp(start.GetSecondDouble() * rate + 1.0);
  Print(0, "PathFileType\t4\t(X/Y/Z)\tMorvane\t\n");
  Print(0, "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\t\n");
  // The rate is written as DataRate, CameraRate and OrigDataRate, and the frame count twice. The
  // unit is always mm, and the scale argument is ignored.
  Print(0, "%.2f\t%.2f\t%d\t%d\tmm\t%.2f\t%d\t%d\t\n", rate, rate, frameCount, markerCount, rate, startFrame,
        frameCount);
  return IsStreamGood();
}

bool ZnxTrcFile::WriteMarkerNames(const ZnxArray<ZnxString*>& names) {
  Print(0, "Frame#\tTime\t");
  // Each name takes three tab fields so that it sits over its X column; a null name leaves an
  // empty field.
  for (int32_t i = 0; i < names.GetCount(); ++i) Print(0, "%s\t\t\t", names[i] ? names[i]->CStr() : "");
  Print(0, "\n\t\t");
  for (int32_t i = 1; i <= names.GetCount(); ++i) Print(0, "X%d\tY%d\tZ%d\t", i, i, i);
  Print(0, "\n\n");
  return IsStreamGood();
}

bool ZnxTrcFile::WriteFrame(const ZnxVector4* samples, int32_t count, ZnxTime time, int32_t frameNumber) {
  Print(0, "%d\t%.3f", frameNumber, time.GetSecondDouble());
  for (int32_t i = 0; i < count; ++i) {
    const ZnxVector4& s = samples[i];
    // A w above 0.5 marks a hidden sample and becomes three empty fields, which ReadFrameSamples
    // reads back with w set to 1.
    if (s[3] > 0.5) {
      Print(0, "\t\t\t");
    } else {
      // Scene centimetres to the file's millimetres.
      Print(0, "\t%.5f\t%.5f\t%.5f", s[0] * 10.0, s[1] * 10.0, s[2] * 10.0);
    }
  }
  Print(0, " \n");
  return IsStreamGood();
}
