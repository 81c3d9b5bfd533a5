/*
 * Reads and writes the MCD and AOA text layout on top of the tokenizer. ReadHeader rewinds and
 * skips lines until one starts with "frames", then parses the counts and the rate; ReadMarkerNames
 * generates the names. Each ReadFrame call then moves to the next line once per marker, so frames
 * must be read in order after the header. mMarkerCount keeps the header's marker count for
 * GetMarkerCount. Writing prints the header line and then one coordinate line per sample.
 */
#include "sdk/formats/motion/znx_marker_text_file.h"

#include "sdk/foundation/znx_string.h"

namespace {

bool SameWord(const char* word, const char* keyword) {
  // A word matches only when the returned end pointer sits on the terminating null, so a word
  // merely starting with the keyword is rejected.
  const char* end = ZnxMotionTokenizer::MatchPrefix(word, keyword);
  return end && *end == '\0';
}

}  // namespace

ZnxMarkerTextFile::ZnxMarkerTextFile() : ZnxMotionTokenizer("AOA", " \t\r\n", "", false, false) {}

bool ZnxMarkerTextFile::ReadKeyword(const char* keyword) {
  ZnxString word;
  return ReadWord(word) && SameWord(word.CStr(), keyword);
}

bool ZnxMarkerTextFile::ReadHeader(int32_t& markerCount, ZnxTime& start, int32_t& frameCount, double& rate,
                                   double& scale) {
  if (!Rewind()) return false;
  // Any lines before the header are not the file's business.
  for (;;) {
    ZnxString word;
    // A line whose first word is not "frames" is skipped; running out of lines fails the header.
    if (ReadWord(word) && SameWord(word.CStr(), "frames")) break;
    if (!NextLine()) return false;
  }
  int32_t frames = -1, markers = -1;
  double hz = 0.0;
  // The words must come in this exact order. For example, "frames = 120 markers = 15 Hz = 30"
  // gives 120 frames, 15 markers and 30.0 Hz. A negative count fails, and so does a rate that is
  // not above zero; the !(hz > 0.0) form also rejects NaN.
  if (!ReadKeyword("=") || !ReadInt(frames) || frames < 0 || !ReadKeyword("markers") || !ReadKeyword("=") ||
      !ReadInt(markers) || markers < 0 || !ReadKeyword("Hz") || !ReadKeyword("=") || !ReadDouble(hz, 1.0) ||
      !(hz > 0.0)) {
    return false;
  }
  mMarkerCount = markers;
  markerCount = markers;
  frameCount = frames;
  rate = hz;
  // The layout stores no start time and no unit, so the header returns 0 and 1.0.
  start = ZnxTime(0);
  scale = 1.0;
  return true;
}

bool ZnxMarkerTextFile::ReadMarkerNames(ZnxArray<ZnxString*>& names, bool) {
  for (int32_t i = 0; i < names.GetCount(); ++i) {
    if (!names[i]) continue;
    *names[i] = "Marker";
    *names[i] += i + 1;
  }
  return true;
}

bool ZnxMarkerTextFile::ReadFrame(ZnxMotionFrame& frame, int32_t markerCount, ZnxTime& runningTime,
                                  int32_t& framesRead, ZnxTime period, bool exactZeroAsOccluded) {
  if (markerCount < 0 || !frame.Resize(markerCount)) return false;
  for (int32_t i = 0; i < markerCount; ++i) {
    double xyz[3];
    // NextLine comes first, which leaves the header line or the previous marker's line before
    // reading x, y and z.
    if (!NextLine() || !ReadDouble3(xyz, 1.0)) return false;
    const bool zero = xyz[0] == 0.0 && xyz[1] == 0.0 && xyz[2] == 0.0;
    frame[i] = ZnxVector4(xyz[0], xyz[1], xyz[2], exactZeroAsOccluded && zero ? 1.0 : 0.0);
  }
  ++framesRead;
  // The running time grows by one period per frame read.
  runningTime = ZnxTime(runningTime.Get() + period.Get());
  return true;
}

bool ZnxMarkerTextFile::WriteHeader(int32_t markerCount, ZnxTime, int32_t frameCount, double rate, double) {
  Print(0, "frames = %d markers = %d Hz = %g\n", frameCount, markerCount, rate);
  return IsStreamGood();
}

bool ZnxMarkerTextFile::WriteFrame(const ZnxVector4* samples, int32_t count, ZnxTime, int32_t) {
  // The fourth component, the occlusion flag, is not written, so occluded samples go out with
  // their coordinates.
  for (int32_t i = 0; i < count; ++i) Print(0, "%g %g %g\n", samples[i][0], samples[i][1], samples[i][2]);
  return IsStreamGood();
}
