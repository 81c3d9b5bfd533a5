/*
 * Reads and writes BioVision motion text through the tokenizer base class. Parse rewinds and scans
 * the section keywords. For the first section it builds a joint tree in mJoints with ReadBody,
 * ReadJointHeader and ReadEndSite; for the second it reads the frame count and frame time with
 * ReadMotionHeader. ReadMotionInfo is a separate pass that reads only the motion header and stores
 * it in the settings. Writing is the other way round: joint headers, end sites and joint ends are
 * printed depth first, then WriteMotionHeader, then one line per frame made of WriteJointValues
 * calls closed by EndFrameLine. The joints belong to the file and are deleted by ClearJoints.
 */
#include "sdk/formats/motion/znx_bvh_file.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/io/znx_io_settings.h"

namespace {

// Blank, tab, carriage return and line feed separate words.
constexpr const char* kBvhSeparators = " \t\r\n";
// These are the indexes MatchKeyword returns for the body keyword table, in the order
// ReadJointHeader and ReadBody compare them.
enum BvhBody : int32_t { eOpen = 0, eOffset, eChannels, eJoint, eEndSite, eClose };

// A number as "%.10g" writes it, in the "C" conventions. Ten significant digits: with six (as
// "%g" gives) a written motion comes back a few thousandths of a degree off, which a chain of
// joints turns into drift of its ends.
struct BvhNumberText {
  explicit BvhNumberText(double value) {
    // One byte is left free for the terminating zero.
    const auto result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 10);
    *result.ptr = 0;
  }
  char text[32];
};

}  // namespace

ZnxBvhFile::ZnxBvhFile(bool reportsEnabled)
    : ZnxMotionTokenizer("BioVision", kBvhSeparators, "", false, reportsEnabled) {}

ZnxBvhFile::~ZnxBvhFile() {
  // The joints are deleted before the stream closes.
  ClearJoints();
  Close();
}

void ZnxBvhFile::ClearJoints() {
  for (int32_t i = 0; i < mJoints.GetCount(); ++i) ZnxDelete(mJoints[i]);
  mJoints.Clear();
  // The channel total is reset too, since it sums the channels of the joints just deleted.
  mTotalChannels = 0;
}

ZnxBvhJoint* ZnxBvhFile::NewJoint(ZnxBvhJoint* parent) {
  // Refused when the joint count is at kMaxJoints, or when the parent and its ancestors already
  // number more than kMaxDepth. A joint is owned by mJoints from the moment it is made, so if
  // parsing fails later it is still freed.
  if (mJoints.GetCount() >= kMaxJoints) return nullptr;
  int32_t depth = 0;
  for (const ZnxBvhJoint* up = parent; up; up = up->parent) {
    if (++depth > kMaxDepth) return nullptr;
  }
  ZnxBvhJoint* joint = ZnxNew<ZnxBvhJoint>();
  if (!joint) return nullptr;
  mJoints.Add(joint);
  if (parent) {
    joint->parent = parent;
    parent->children.Add(joint);
  }
  return joint;
}

// ---- hierarchy ------------------------------------------------------------------------------

bool ZnxBvhFile::Parse() {
  Rewind();
  for (;;) {
    if (IsAtEnd()) return false;
    switch (MatchKeyword(mSections)) {
      case 0:
        // The line after the first section must hold the root keyword. A later hierarchy section
        // replaces the joints read before it.
        if (!NextLine() || MatchKeyword(mRoot) != 0) return false;
        ClearJoints();
        if (!ReadBody()) return false;
        // After the body, the loop looks for the next section. Reaching the end without a motion
        // section returns false.
        NextLine();
        break;
      case 1:
        // The options pass stored the header; the caller may have changed them since.
        return NextLine() && ReadMotionHeader(false);
      default:
        return false;
    }
  }
}

bool ZnxBvhFile::ReadJointHeader(ZnxBvhJoint* joint) {
  // Longer names are refused, which keeps room for the terminator.
  if (!ReadWord(joint->name, ZnxBvhJoint::kNameSize - 1)) return false;
  double v[3];
  int32_t count = 0;
  if (!NextLine() || MatchKeyword(mBody) != eOpen) return false;
  if (!NextLine() || MatchKeyword(mBody) != eOffset || !ReadDouble3(v, 1.0)) return false;
  joint->offset = ZnxVector4(v[0], v[1], v[2], 0.0);
  if (!NextLine() || MatchKeyword(mBody) != eChannels || !ReadInt(count)) return false;
  // The joint holds six channel codes; a frame line gives one value per channel.
  if (count < 0 || count > ZnxBvhJoint::kMaxChannels) return false;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t code = MatchKeyword(mChannels);
    if (code < 0) return false;
    joint->channels[i] = code;
  }
  joint->channelCount = count;
  // The total is the number of values a frame line must hold.
  mTotalChannels += count;
  return true;
}

bool ZnxBvhFile::ReadEndSite(ZnxBvhJoint* parent) {
  ZnxBvhJoint* site = NewJoint(parent);
  if (!site) return false;
  // End sites read no channels and end with their own closing brace.
  std::strcpy(site->name, "End");
  site->endSite = true;
  double v[3];
  if (!NextLine() || MatchKeyword(mBody) != eOpen) return false;
  if (!NextLine() || MatchKeyword(mBody) != eOffset || !ReadDouble3(v, 1.0)) return false;
  site->offset = ZnxVector4(v[0], v[1], v[2], 0.0);
  return NextLine() && MatchKeyword(mBody) == eClose;
}

bool ZnxBvhFile::ReadBody() {
  ZnxBvhJoint* root = NewJoint(nullptr);
  // open holds every joint whose brace is still open. A JOINT becomes a child of the innermost
  // one, and an end site consumes its own brace, so only joint bodies are pushed and popped. The
  // call returns once the root's brace closes.
  if (!root || !ReadJointHeader(root) || !NextLine()) return false;
  // The joints whose bodies are open, innermost last.
  std::vector<ZnxBvhJoint*> open{root};
  for (;;) {
    switch (MatchKeyword(mBody)) {
      case eJoint: {
        ZnxBvhJoint* joint = NewJoint(open.back());
        if (!joint || !ReadJointHeader(joint)) return false;
        open.push_back(joint);
        break;
      }
      case eEndSite:
        if (!ReadEndSite(open.back())) return false;
        break;
      case eClose:
        open.pop_back();
        if (open.empty()) return true;
        break;
      default:
        return false;
    }
    if (!NextLine()) return false;
  }
}

// ---- motion header --------------------------------------------------------------------------

bool ZnxBvhFile::ReadMotionHeader(bool storeOptions) {
  int32_t frames = 0;
  double frameTime = 0.0;
  if (MatchKeyword(mMotion) != 0 || !ReadInt(frames)) return false;
  if (!NextLine() || MatchKeyword(mMotion) != 1 || !ReadDouble(frameTime, 1.0)) return false;
  // A negative frame count is taken as 0.
  mFrameCount = frames < 0 ? 0 : frames;
  mFrameTime = frameTime;
  if (frameTime > 0.0 && frameTime < std::numeric_limits<double>::max()) {
    // Whole frames per second, a half going down.
    const double exact = 1.0 / frameTime;
    const double whole = std::floor(exact);
    const double rate = exact - whole > 0.5 ? whole + 1.0 : whole;
    if (settings && storeOptions) settings->GetImportTiming().SetTimeMode(0, rate);
  } else {
    // A frame time that is not positive, or that is too large, is replaced by the inverse of the
    // frame rate stored in the settings.
    const double rate = settings ? settings->GetDoubleProp(ZnxMotionOptions::kFrameRate, 0.0) : 0.0;
    mFrameTime = 1.0 / rate;
  }
  if (settings && storeOptions) settings->SetIntProp(ZnxMotionOptions::kFrameCount, mFrameCount);
  return true;
}

bool ZnxBvhFile::ReadMotionInfo() {
  Rewind();
  while (!IsAtEnd() && PeekKeyword(mSections) != 1) NextLine();
  return !IsAtEnd() && MatchKeyword(mSections) == 1 && NextLine() && ReadMotionHeader(true);
}

// ---- writing --------------------------------------------------------------------------------

void ZnxBvhFile::WriteOffset(const ZnxVector4& value, int32_t depth) {
  // Values within 1e-5 of zero are written as 0; for example, 3e-7 becomes "0".
  auto small = [](double v) { return std::fabs(v) <= 0.00001 ? 0.0 : v; };
  Print(depth, "%s %s %s %s\n", "OFFSET", BvhNumberText(small(value[0])).text, BvhNumberText(small(value[1])).text,
        BvhNumberText(small(value[2])).text);
}

void ZnxBvhFile::WriteJointHeader(const char* jointName, bool isRoot, const ZnxVector4& jointOffset,
                                  int32_t depth, bool rotationOnly, bool rotationOrderFlag) {
  if (isRoot) {
    Print(depth, "%s\n", "HIERARCHY");
    Print(depth, "%s %s\n", "ROOT", jointName);
  } else {
    Print(depth, "%s %s\n", "JOINT", jointName);
  }
  Print(depth, "%s\n", "{");
  WriteOffset(jointOffset, depth + 1);
  // The flag swaps the second and third rotation channels.
  const char* second = rotationOrderFlag ? "Xrotation" : "Yrotation";
  const char* third = rotationOrderFlag ? "Yrotation" : "Xrotation";
  // The root always gets six channels. Other joints get three when rotationOnly is set.
  if (!isRoot && rotationOnly) {
    Print(depth + 1, "%s 3 %s %s %s\n", "CHANNELS", "Zrotation", second, third);
  } else {
    Print(depth + 1, "%s 6 %s %s %s %s %s %s\n", "CHANNELS", "Xposition", "Yposition", "Zposition",
          "Zrotation", second, third);
  }
}

void ZnxBvhFile::WriteJointEnd(int32_t depth) { Print(depth, "%s\n", "}"); }

void ZnxBvhFile::WriteEndSite(const ZnxVector4& siteOffset, int32_t depth) {
  Print(depth, "%s\n", "End Site");
  Print(depth, "%s\n", "{");
  WriteOffset(siteOffset, depth + 1);
  Print(depth, "%s\n", "}");
}

void ZnxBvhFile::WriteMotionHeader(int32_t frameCount, double frameTime) {
  Print(0, "%s\n", "MOTION");
  Print(0, "%s\t%d\n", "Frames:", frameCount);
  Print(0, "%s\t%s\n", "Frame Time:", BvhNumberText(frameTime).text);
}

void ZnxBvhFile::EndFrameLine() { Print(0, "\n"); }

void ZnxBvhFile::WriteJointValues(bool isRoot, const ZnxVector4& jointTranslation,
                                  const ZnxVector4& jointRotation, bool rotationOnly) {
  // Each value followed by a blank, written straight: a frame line holds many of them.
  char line[6 * 32];
  char* end = line;
  auto put = [&end, &line](double value) {
    // Each value stops short of the buffer's last byte. Six values at up to 32 bytes each fill the
    // buffer.
    end = std::to_chars(end, line + sizeof line - 1, value, std::chars_format::general, 10).ptr;
    *end++ = ' ';
  };
  if (isRoot || !rotationOnly) {
    for (int32_t i = 0; i < 3; ++i) put(jointTranslation[i]);
  }
  // Rotation is written z, y, x: the reverse of its component order, with z first as in the
  // CHANNELS line.
  put(jointRotation[2]);
  put(jointRotation[1]);
  put(jointRotation[0]);
  // No terminator is written; the length is passed instead, and the trailing blank goes out with
  // the line.
  PrintText(line, size_t(end - line));
}
