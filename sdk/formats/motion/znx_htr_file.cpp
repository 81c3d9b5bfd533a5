// The HTR file's lines: the header, hierarchy and base-position steps of a read, and the
// written form.

#include "sdk/formats/motion/znx_htr_file.h"

#include <cmath>
#include <cstring>

#include "sdk/animation/znx_rotation_order.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/io/znx_io_settings.h"

namespace {

// Besides splitting tokens, ReadName uses this set to tell whether a name ended within the limit.
constexpr const char* kSeparators = " \t\r\n";
// The node rotation order of each Euler order of the table: the same axes named backwards.
constexpr int32_t kOrderToNode[6] = {0, 4, 2, 3, 1, 5};
// Indexed by calibrationUnit; the chosen factor multiplies translations and bone lengths before
// they are divided by scaleFactor.
constexpr double kCalibrationFactors[3] = {0.1, 1.0, 2.54};
// Indexed by rotationUnit; the second entry is 180/π, which turns radians into degrees before the
// angles build a matrix.
constexpr double kRotationFactors[2] = {1.0, 57.29577951308232};

}  // namespace

ZnxHtrFile::ZnxHtrFile(bool reportsEnabled) : ZnxMotionTokenizer("HTR", kSeparators, "#", false, reportsEnabled) {}

ZnxHtrFile::~ZnxHtrFile() { ClearSegments(); }

void ZnxHtrFile::ClearSegments() {
  // The file owns its segments, so each one is deleted before the array is emptied.
  for (int32_t i = 0; i < mSegments.GetCount(); ++i) ZnxDelete(mSegments[i]);
  mSegments.Clear();
}

void ZnxHtrFile::Errors(std::initializer_list<const char*> texts) {
  for (const char* text : texts) ReportError("%s", text);
}

ZnxAffineMatrix ZnxHtrFile::RotationMatrix(const ZnxVector4& angles) const {
  ZnxAffineMatrix matrix;
  // rotationOrder comes from the EulerRotationOrder line through kOrderToNode, and the angles must
  // already be scaled by rotationFactor.
  ZnxRotationOrder(rotationOrder).AnglesToMatrix(angles, matrix);
  return matrix;
}

bool ZnxHtrFile::ReadName(char* buffer) {
  const char* before = GetCursor();
  if (!ReadWord(buffer, ZnxHtrSegment::kNameLimit)) return false;
  // A name longer than the limit is refused rather than cut into a name and a parent.
  const char after = before[std::strlen(buffer)];
  return after == '\0' || IsInSet(kSeparators, after);
}

// ---- header ---------------------------------------------------------------------------------

bool ZnxHtrFile::ReadHeaderOnly() {
  // The result is true only when a header section was seen and another section keyword came after
  // it.
  bool complete = false;
  // In this pass each header value is also copied into the import settings.
  mStoreOptions = true;
  if (Rewind()) {
    mSection = eSkip;
    bool headerSeen = false;
    for (bool ok = true; ok && !IsAtEnd();) {
      // Section 0 is the header, and any other matched section ends the pass; a negative result
      // means the line holds no section keyword.
      const int32_t section = MatchKeyword(mSections);
      if (section == 0) {
        mSection = eHeader;
        headerSeen = true;
      } else if (section > 0) {
        complete = headerSeen;
        break;
      }
      // Lines outside the header section are skipped whole.
      ok = mSection == eHeader ? HeaderLine() : NextLine();
    }
  }
  if (settings) {
    // The option is set whenever settings exist, whatever the header read returned.
    settings->SetBoolProp(ZnxMotionOptions::kHtrCreateReferenceNode, true);
  }
  return complete;
}

bool ZnxHtrFile::HeaderLine() {
  int32_t value = 0;
  int32_t index = -1;
  // The keyword's index picks the field, and lines with no known keyword reach the default branch
  // and are skipped.
  switch (MatchKeyword(mKeywords)) {
    case 0:
      if ((index = MatchKeyword(mFileTypes)) < 0) {
        Errors({"Unknown file type"});
        return false;
      }
      fileType = index;
      return true;
    case 1:
      if ((index = MatchKeyword(mDataTypes)) < 0) {
        Errors({"Unknown data type"});
        return false;
      }
      dataType = index;
      return true;
    case 2:
      if (ReadInt(value)) {
        fileVersion = value;
      } else {
        ReportWarning("Can't read version");
      }
      return true;
    case 3:
      if (!ReadInt(value)) {
        Errors({"Can't read segment count"});
        return false;
      }
      segmentCount = value;
      return true;
    case 4:
      if (!ReadInt(value)) {
        Errors({"Can't read frame count"});
        return false;
      }
      frameCount = value;
      if (settings && mStoreOptions) settings->SetIntProp(ZnxMotionOptions::kFrameCount, value);
      return true;
    case 5:
      if (!ReadInt(value)) {
        Errors({"Can't read data frame rate"});
        return false;
      }
      frameRate = value;
      // The rate is read as an integer and passed straight to the import timing's time mode.
      if (settings && mStoreOptions) settings->GetImportTiming().SetTimeMode(0, value);
      return true;
    case 6:
      if ((index = MatchKeyword(mEulerOrders)) < 0) {
        Errors({"Unknown euler rotation order"});
        return false;
      }
      eulerOrder = index;
      rotationOrder = kOrderToNode[index];
      return true;
    case 7:
      if ((index = MatchKeyword(mCalibrationUnits)) < 0) {
        ReportWarning("Unknown calibration units");
      } else {
        calibrationUnit = index;
      }
      // An unknown unit only warns and keeps the earlier calibrationUnit, so the factor still
      // comes from that unit.
      calibrationFactor = kCalibrationFactors[calibrationUnit];
      return true;
    case 8:
      if ((index = MatchKeyword(mRotationUnits)) < 0) {
        Errors({"Unknown rotation units"});
        return false;
      }
      rotationUnit = index;
      rotationFactor = kRotationFactors[index];
      return true;
    case 9:
      if ((index = MatchKeyword(mAxes)) < 0) {
        ReportWarning("Unknown axis of gravity");
      } else {
        // An unknown gravity axis only warns, unlike the bone length axis, which fails the read.
        gravityAxis = index;
      }
      return true;
    case 10:
      if ((index = MatchKeyword(mAxes)) < 0) {
        Errors({"Unknown bone length axis"});
        return false;
      }
      boneLengthAxis = index;
      return true;
    case 11: {
      double factor = 0.0;
      // Lengths are divided by it: a factor of 0 would send every position to infinity.
      if (!ReadDouble(factor, 1.0) || factor == 0.0 || !std::isfinite(factor)) {
        Errors({"Can't read scale factor"});
        return false;
      }
      scaleFactor = factor;
      return true;
    }
    default:
      if (NextLine()) return true;
      Errors({"Unexpected end of file"});
      return false;
  }
}

// ---- structure ------------------------------------------------------------------------------

bool ZnxHtrFile::ReadStructure() {
  // The options pass took the header's values into the options, which the caller may have
  // changed since: the header read again leaves them.
  mStoreOptions = false;
  if (!Rewind()) return false;
  mSection = eSkip;
  bool headerSeen = false, hierarchySeen = false;
  for (;;) {
    // Reaching the end of the file before every base position has been read is a failure.
    if (IsAtEnd()) return false;
    // Section 0 is the header, 1 the hierarchy and 2 the base positions; reaching section 3 first
    // means the base positions never completed.
    switch (MatchKeyword(mSections)) {
      case 0:
        mSection = eHeader;
        headerSeen = true;
        continue;
      case 1:
        if (!headerSeen) {
          Errors({"Header not found"});
          return false;
        }
        // A second hierarchy section discards the segments read before it.
        ClearSegments();
        mCounter = 0;
        mSection = eHierarchy;
        hierarchySeen = true;
        if (!NextLine()) return false;
        continue;
      case 2:
        if (!hierarchySeen) {
          Errors({"Hierarchy not found"});
          return false;
        }
        // For example, NumSegments 5 with only four hierarchy lines fails here when the base
        // position section starts.
        if (mSegments.GetCount() != segmentCount) {
          Errors({"Bad segment count"});
          return false;
        }
        mSection = eBasePosition;
        mCounter = 0;
        if (!NextLine()) return false;
        continue;
      case 3:
        Errors({"Animation data not found"});
        return false;
      default:
        break;
    }
    bool ok = false;
    switch (mSection) {
      case eHeader: ok = HeaderLine(); break;
      case eHierarchy: ok = HierarchyLine(); break;
      case eBasePosition: ok = BasePositionLine(); break;
      // Returns as soon as the last base position is taken, without reading the line that follows.
      case eComplete: return true;
      default: ok = NextLine(); break;
    }
    if (!ok) return false;
  }
}

bool ZnxHtrFile::HierarchyLine() {
  if (IsAtEnd()) {
    Errors({"Can't read segment name", "Can't read parent name", "Unexpected end of file"});
    return false;
  }
  ZnxHtrSegment* segment = ZnxNew<ZnxHtrSegment>();
  if (!segment) return false;
  if (!ReadName(segment->name)) {
    ZnxDelete(segment);
    Errors({"Can't read parent name", "Unexpected end of file"});
    return false;
  }
  if (!ReadName(segment->parentName)) {
    ZnxDelete(segment);
    Errors({"Unexpected end of file"});
    return false;
  }
  mSegments.Add(segment);
  // After NumSegments lines the section switches to skip, so any further lines up to the next
  // section keyword are ignored.
  if (++mCounter == segmentCount) mSection = eSkip;
  return NextLine();
}

bool ZnxHtrFile::BasePositionLine() {
  if (IsAtEnd()) {
    Errors({"Unexpected end of file", "Can't read segment name", "Can't read segment base translation",
            "Can't read segment base rotation", "Can't read segment length", "Unexpected end of file"});
    return false;
  }
  char name[ZnxHtrSegment::kNameLimit + 1];
  double t[3] = {}, r[3] = {}, length = 0.0;
  if (!ReadName(name)) {
    Errors({"Can't read segment base translation", "Can't read segment base rotation", "Can't read segment length",
            "Unexpected end of file"});
    return false;
  }
  if (!ReadDouble(t[0], 1.0) || !ReadDouble(t[1], 1.0) || !ReadDouble(t[2], 1.0)) {
    Errors({"Can't read segment base rotation", "Can't read segment length", "Unexpected end of file"});
    return false;
  }
  if (!ReadDouble(r[0], 1.0) || !ReadDouble(r[1], 1.0) || !ReadDouble(r[2], 1.0)) {
    Errors({"Can't read segment length", "Unexpected end of file"});
    return false;
  }
  if (!ReadDouble(length, 1.0)) {
    Errors({"Unexpected end of file"});
    return false;
  }
  if (!NextLine()) return false;
  // The base positions follow the hierarchy's order.
  if (mCounter >= mSegments.GetCount() || std::strcmp(mSegments[mCounter]->name, name) != 0) return false;
  ZnxHtrSegment& segment = *mSegments[mCounter];
  // For example, a calibration factor of 0.1 and a scale factor of 2 give 0.05, so a translation
  // of 40 becomes 2.
  const double factor = calibrationFactor / scaleFactor;
  segment.baseTranslation = ZnxVector4(t[0] * factor, t[1] * factor, t[2] * factor, 0.0);
  segment.baseRotation =
      RotationMatrix(ZnxVector4(r[0] * rotationFactor, r[1] * rotationFactor, r[2] * rotationFactor, 0.0));
  segment.boneLength = length * factor;
  // The complete state makes ReadStructure return true on its next pass.
  if (++mCounter == segmentCount) {
    mSection = eComplete;
    mCounter = 0;
  }
  return true;
}

// ---- writing --------------------------------------------------------------------------------

void ZnxHtrFile::WriteHeader(int32_t segments, int32_t frames, int32_t rate) {
  // The header fixes ZYX order, millimetres and degrees, so base positions and frames passed to
  // this writer must already use those units.
  Print(0, "[Header]\nFileType HTR\nDataType HTRS\nFileVersion 1\n");
  Print(0, "NumSegments %d\nNumFrames %d\nDataFrameRate %d\n", segments, frames, rate);
  Print(0, "EulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\nGlobalAxisofGravity Y\n");
  Print(0, "BoneLengthAxis Y\nScaleFactor 1.0\n");
}

void ZnxHtrFile::WriteHierarchyBegin() { Print(0, "[SegmentNames&Hierarchy]\n"); }

void ZnxHtrFile::WriteHierarchyLine(const char* name, const char* parentName) {
  // A null parent is written as GLOBAL, which makes the segment a root.
  Print(0, "%s\t%s\n", name ? name : "", parentName ? parentName : "GLOBAL");
}

void ZnxHtrFile::WriteBasePositionBegin() { Print(0, "[BasePosition]\n"); }

void ZnxHtrFile::WriteBasePositionLine(const char* name, const ZnxVector4& t, const ZnxVector4& r,
                                       double boneLength) {
  // %.10g keeps ten significant digits for each value.
  Print(0, "%s\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\n", name ? name : "", t[0], t[1], t[2], r[0], r[1],
        r[2], boneLength);
}

void ZnxHtrFile::WriteSectionBegin(const char* name) { Print(0, "[%s]\n", name ? name : ""); }

void ZnxHtrFile::WriteFrameLine(int32_t frame, const ZnxVector4& t, const ZnxVector4& r) {
  // The last column is always written as 1.0.
  Print(0, "%d\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t%.10g\t1.0\n", frame, t[0], t[1], t[2], r[0], r[1], r[2]);
}

void ZnxHtrFile::WriteEndOfFile() { Print(0, "[EndOfFile]\n"); }
