/*
 * Reads AMC motion text onto the curves of an ASF skeleton's bones, in two passes over the same
 * text. ScanFrames counts the frame lines, takes the frame rate and frame range and stores the
 * start time and frame count in the import settings. Read rewinds and reads those values back,
 * then creates each bone's curves and indexes the bones by name. Each frame's bone lines go to
 * SetFrame, which stages keys per curve, and FinishCurves then commits, filters and reduces them.
 * ScanFrames must run before Read for the start and count to apply.
 */
#include "sdk/formats/motion/znx_amc_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/formats/motion/znx_asf_skeleton.h"
#include "sdk/formats/motion/znx_motion_curve_filters.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Commas and parentheses separate tokens as blanks do, so "(1, 2)" reads as two numbers.
constexpr const char* kAmcSeparators = " \t, ()\r\n";
// Indexed like ZnxAsfBone::curves, with 0 to 2 for translation and 3 to 5 for rotation, so a bone
// named lower gets curves such as lower_rz.
constexpr const char* kAmcCurveSuffixes[ZnxAsfBone::eCurves] = {"_tx", "_ty", "_tz", "_rx", "_ry", "_rz"};

ZnxTime AmcFramePeriod(ZnxIOSettings* settings) {
  ZnxTime period;
  if (settings) settings->GetImportTiming().GetFramePeriod(period);
  return period;
}

// start + period * frames, false when the time would leave the range of times.
bool AmcFrameTime(int64_t start, int64_t period, int64_t frames, int64_t& time) {
  int64_t offset = 0;
  // Both steps are checked for overflow, and the result must lie strictly between the infinite
  // markers: start 500, period 1000 and 3 frames give 3500.
  return !__builtin_mul_overflow(period, frames, &offset) && !__builtin_add_overflow(start, offset, &time) &&
         time > ZnxTime::kMinusInfinite && time < ZnxTime::kInfinite;
}

// The one DOF line layout this reader does not take, in any letter case.
bool IsFirstFrameIndexed(const char* word) {
  // Only an exact match counts, since the text left after the prefix must be empty.
  const char* after = ZnxMotionTokenizer::MatchPrefix(word, "FIRSTFRAME-INDEXED");
  return after && !*after;
}

// The rotation of a degrees about one axis (0 x, 1 y, 2 z).
ZnxAffineMatrix AmcAxisRotation(int32_t axis, double a) {
  ZnxVector4 angles(0.0, 0.0, 0.0, 0.0);
  angles[axis] = a;
  ZnxAffineMatrix m;
  m.SetRotationOnlyXYZ(angles);
  return m;
}

}  // namespace

ZnxAmcFile::ZnxAmcFile(bool reportsEnabled)
    : ZnxMotionTokenizer("AMC", kAmcSeparators, "#", true, reportsEnabled) {}

ZnxAmcFile::~ZnxAmcFile() { Close(); }

// Scans a copy of the cursor, so nothing is consumed; a line starting with a number begins the
// next frame.
bool ZnxAmcFile::LineStartsWithNumber() const {
  const char* p = GetCursor();
  double number = 0.0;
  return ZnxScanDouble(p, number);
}

bool ZnxAmcFile::ReadFormat() {
  ZnxString word;
  if (!ReadWord(word)) return false;
  if (IsFirstFrameIndexed(word.CStr())) {
    ReportError("Unsupported DOF line format\n");
    return false;
  }
  return true;
}

// ---- scan -----------------------------------------------------------------------------------

bool ZnxAmcFile::ScanFrames() {
  Rewind();
  ResetKeywordCounts(mKeywords);
  double rate = 0.0;
  bool rateGiven = false, rangeGiven = false;
  int32_t first = 0, last = 0, count = 0;
  while (!IsAtEnd()) {
    const int32_t keyword = MatchKeyword(mKeywords);
    if (keyword == eFormat) {
      if (!ReadFormat()) return false;
      NextLine();
    } else if (keyword == 5) {
      rateGiven = ReadDouble(rate, 1.0);
      NextLine();
    } else if (keyword == 6) {
      char dash = 0;
      // Reads "first-last", such as "1-100"; the range counts only when last is not below first.
      const bool read = ReadInt(first) && GetChar(dash) && dash == '-' && ReadInt(last);
      rangeGiven = read && last >= first;
      NextLine();
    } else if (keyword >= 0) {
      NextLine();
    } else {
      // Any other line must start with an integer frame number or the scan fails. The count stops
      // at INT32_MAX, and the bone lines up to the next numeric line are skipped.
      int32_t frame = 0;
      if (!ReadInt(frame)) return false;
      if (count < INT32_MAX) ++count;
      do {
        NextLine();
      } while (!IsAtEnd() && !LineStartsWithNumber());
    }
  }
  ZnxMotionTimingInfo* timing = settings ? &settings->GetImportTiming() : nullptr;
  if (rateGiven && timing) timing->SetTimeMode(0, rate);
  // A valid range caps the count: 200 frame lines with range 1-100 count as 100.
  if (rangeGiven) count = static_cast<int32_t>(std::min<int64_t>(count, int64_t(last) - first + 1));
  int64_t start = 0;
  // The start is first periods: with first 1 and period P it is P, and since Read puts frame f at
  // f - 1 periods after it, frame f lands at f times P.
  if (!AmcFrameTime(0, AmcFramePeriod(settings).Get(), first, start)) {
    ReportError("Frame number out of range\n");
    return false;
  }
  if (settings) {
    settings->SetTimeProp(ZnxMotionOptions::kStart, ZnxTime(start));
    settings->SetIntProp(ZnxMotionOptions::kFrameCount, count);
  }
  return true;
}

// ---- read -----------------------------------------------------------------------------------

void ZnxAmcFile::IndexBones(ZnxAsfBone* root) {
  mBonesByName.clear();
  std::vector<ZnxAsfBone*> pending{root};
  while (!pending.empty()) {
    ZnxAsfBone* bone = pending.back();
    pending.pop_back();
    if (!bone) continue;
    // The first bone of a name in depth-first order answers for it.
    mBonesByName.emplace(bone->name, bone);
    for (int32_t i = bone->GetChildCount() - 1; i >= 0; --i) pending.push_back(bone->GetChild(i));
  }
}

// A format line is checked and an unknown keyword only warned about; reaching the end of the file
// on a keyword line is an error.
bool ZnxAmcFile::ReadHeaderLine(int32_t keyword) {
  if (keyword == eFormat) {
    if (!ReadFormat()) return false;
  } else if (keyword == eOther) {
    ReportWarning("Ignoring unknown keyword (:%s)\n", GetCursor());
  }
  if (!NextLine()) {
    ReportError("Unexpected end of file\n");
    return false;
  }
  return true;
}

// Takes start, period and frame count from the settings ScanFrames filled, where a count of 0
// means no limit. Errors leave the loop by break, so FinishCurves still commits and reduces the
// keys read before them.
bool ZnxAmcFile::Read(ZnxScene* scene, ZnxAsfSkeleton* skeleton, bool baseTranslationInOffset,
                      bool baseRotationInPreRotation) {
  if (!skeleton || !skeleton->root) return false;
  const int64_t start = settings ? settings->GetTimeProp(ZnxMotionOptions::kStart, ZnxTime(0)).Get() : 0;
  const int64_t period = AmcFramePeriod(settings).Get();
  const int32_t limit = settings ? settings->GetIntProp(ZnxMotionOptions::kFrameCount, 0) : 0;
  Rewind();
  ResetKeywordCounts(mKeywords);
  ZnxAsfBone* root = skeleton->root;
  root->CreateCurves(scene);
  IndexBones(root);
  bool result = true;
  int32_t frames = 0;
  while (result && !IsAtEnd()) {
    const int32_t keyword = MatchKeyword(mKeywords);
    if (keyword >= 0) {
      result = ReadHeaderLine(keyword);
      continue;
    }
    double number = 0.0;
    if (!ReadDouble(number, 1.0)) {
      ReportError("Unknown keyword\n");
      result = false;
      break;
    }
    if (limit > 0 && frames >= limit) break;
    // Frame f lies f - 1 periods after the start.
    const double offset = std::trunc(number - 1.0);
    int64_t time = 0;
    // The bound keeps the cast to int64_t defined, and because a comparison with NaN is false, it
    // rejects NaN too.
    if (!(std::fabs(offset) < 9.0e18) || !AmcFrameTime(start, period, static_cast<int64_t>(offset), time)) {
      ReportError("Frame number out of range\n");
      result = false;
      break;
    }
    result = ReadFrame(skeleton, time, baseTranslationInOffset, baseRotationInPreRotation);
    ++frames;
  }
  root->FinishCurves();
  mBonesByName.clear();
  return result;
}

bool ZnxAmcFile::ReadFrame(ZnxAsfSkeleton* skeleton, int64_t time, bool baseTranslationInOffset,
                           bool baseRotationInPreRotation) {
  // Unit 2.54 gives a scale of 1 and unit 1 gives 2.54; a unit that is not positive and finite
  // gives 1.
  const double lengthScale =
      skeleton->lengthUnit > 0.0 && std::isfinite(skeleton->lengthUnit) ? 2.54 / skeleton->lengthUnit : 1.0;
  bool rootSeen = false;
  char name[ZnxAsfBone::kNameLimit + 1];
  for (;;) {
    // The frame ends at end of file or at a line starting with a number, which stays the current
    // line for Read's loop.
    if (!NextLine() || LineStartsWithNumber()) return true;
    if (!ReadWord(name, ZnxAsfBone::kNameLimit)) continue;
    ZnxAsfBone* bone = nullptr;
    // Only the first root line of a frame maps to the skeleton root; a second one is reported as
    // an unknown bone, and root is never looked up by name.
    if (std::strcmp(name, "root") == 0 && !rootSeen) {
      bone = skeleton->root;
      rootSeen = true;
    } else if (std::strcmp(name, "root") != 0) {
      auto found = mBonesByName.find(name);
      if (found != mBonesByName.end()) bone = found->second;
    }
    if (!bone) {
      ReportError("Unknown bone name (%s)\n", name);
      return false;
    }
    // Values past kMaxDofs are read and dropped, and missing values stay 0.
    double values[ZnxAsfBone::kMaxDofs] = {};
    double value = 0.0;
    for (int32_t n = 0; ReadDouble(value, 1.0); ++n) {
      if (n < ZnxAsfBone::kMaxDofs) values[n] = value;
    }
    bone->SetFrame(values, ZnxTime(time), lengthScale, skeleton->angleUnit, baseTranslationInOffset,
                   baseRotationInPreRotation);
  }
}

// ---- bone curves ----------------------------------------------------------------------------

void ZnxAsfBone::CreateCurves(ZnxScene* target) {
  // Walks the tree in preorder, setting each bone's scene and creating all three curves of a kind
  // when the bone has any DOF of it. So lower, with only rz, gets three rotation curves, and hand,
  // with none, gets no curves. Curves that already exist are kept.
  std::vector<ZnxAsfBone*> pending{this};
  while (!pending.empty()) {
    ZnxAsfBone* bone = pending.back();
    pending.pop_back();
    bone->scene = target;
    const bool kinds[2] = {bone->HasTranslationDof(), bone->HasRotationDof()};
    for (int32_t c = 0; c < eCurves; ++c) {
      if (!kinds[c / 3] || bone->curves[c]) continue;
      char curveName[kNameSize + 8];
      std::snprintf(curveName, sizeof curveName, "%s%s", bone->name, kAmcCurveSuffixes[c]);
      bone->curves[c] = ZnxAnimCurve::Create(target, curveName);
    }
    for (int32_t i = bone->GetChildCount() - 1; i >= 0; --i) pending.push_back(bone->GetChild(i));
  }
}

void ZnxAsfBone::SetFrame(const double values[kMaxDofs], ZnxTime time, double lengthScale,
                          double angleScale, bool baseTranslationInOffset,
                          bool baseRotationInPreRotation) {
  // Scaled translations add up, and each rotation is multiplied on the left, so DOFs rx ry rz give
  // Rz times Ry times Rx.
  ZnxVector4 t(0.0, 0.0, 0.0, 1.0), r(0.0, 0.0, 0.0, 0.0);
  ZnxAffineMatrix motion;
  for (int32_t i = 0; i < dofCount; ++i) {
    const double v = values[i];
    switch (dofs[i]) {
      case eTx: t[0] += lengthScale * v; break;
      case eTy: t[1] += lengthScale * v; break;
      case eTz: t[2] += lengthScale * v; break;
      default: {
        const int32_t axisIndex = dofs[i] == eRx ? 0 : (dofs[i] == eRy ? 1 : 2);
        const double a = angleScale * v;
        r[axisIndex] += a;
        // The product is needed only when the rotation is folded into the base.
        if (!baseRotationInPreRotation) motion = AmcAxisRotation(axisIndex, a) * motion;
        break;
      }
    }
  }
  // The translation is taken into the axis frame. It is then either mapped only into the parent's
  // axis frame, or offset by parentOffset first and mapped by parentAxisInverse.
  t = axisMatrix.MultiplyPoint(t);
  if (baseTranslationInOffset) {
    if (parent) t = parent->axisInverse.MultiplyPoint(t);
  } else {
    t = parentAxisInverse.MultiplyPoint(
        ZnxVector4(t[0] + parentOffset[0], t[1] + parentOffset[1], t[2] + parentOffset[2], 1.0));
  }
  // Here the angles are taken again from the full matrix in the bone's rotation order; otherwise r
  // keeps each axis's summed angles.
  if (!baseRotationInPreRotation) {
    r = XyzAnglesFromMatrix(parentAxisInverse * axisMatrix * motion, GetRotationOrder());
  }
  for (int32_t c = 0; c < eCurves; ++c) {
    if (!curves[c]) continue;
    const StagedKey key{time.Get(), ZnxNarrowToFloat(c < 3 ? t[c] : r[c - 3])};
    std::vector<StagedKey>& keys = stagedKeys[c];
    // A bone named twice in one frame keys that frame once, with the later line's values.
    if (!keys.empty() && keys.back().time == key.time) {
      keys.back() = key;
    } else {
      keys.push_back(key);
    }
  }
}

// Stable sorting keeps the read order among keys of one time, which lets the last one read stand.
// Each buffer is freed whether or not a curve took its keys.
void ZnxAsfBone::CommitStagedKeys() {
  for (int32_t c = 0; c < eCurves; ++c) {
    std::vector<StagedKey>& keys = stagedKeys[c];
    AnimCurveCore* core = curves[c] ? curves[c]->GetCurveCore() : nullptr;
    if (core && !keys.empty()) {
      auto earlier = [](const StagedKey& a, const StagedKey& b) { return a.time < b.time; };
      if (!std::is_sorted(keys.begin(), keys.end(), earlier)) std::stable_sort(keys.begin(), keys.end(), earlier);
      core->BeginKeyModify();
      for (size_t i = 0; i < keys.size(); ++i) {
        // Of keys at one time, the one read last stands.
        if (i + 1 < keys.size() && keys[i + 1].time == keys[i].time) continue;
        core->KeyAppendFast(ZnxTime(keys[i].time), keys[i].value);
      }
      core->EndKeyModify();
    }
    std::vector<StagedKey>().swap(keys);
  }
}

void ZnxAsfBone::FinishOwnCurves() {
  CommitStagedKeys();
  for (int32_t kind = 0; kind < 2; ++kind) {
    ZnxAnimCurve** three = &curves[kind * 3];
    if (!three[0]) continue;
    // The three curves of a kind are created together, so the first one decides: fewer than 2 keys
    // drops all three.
    if (three[0]->KeyGetCount() < 2) {
      for (int32_t i = 0; i < 3; ++i) {
        if (three[i]) three[i]->Destroy();
        three[i] = nullptr;
      }
      continue;
    }
    ZnxVector4& base = kind == 0 ? baseTranslation : baseRotation;
    if (kind == 1) ZnxFilterMotionRotationCurves(three, GetRotationOrder());
    // First key values, taken after filtering, are remembered so that a curve left without keys by
    // the reduction still hands its constant to the base. If a curve held at 15 ends with no keys,
    // base[i] becomes 15.
    double remembered[3];
    for (int32_t i = 0; i < 3; ++i) {
      remembered[i] = three[i] && three[i]->KeyGetCount() > 0 ? three[i]->KeyGetValue(0) : base[i];
    }
    ZnxReduceMotionCurves(three);
    for (int32_t i = 0; i < 3; ++i) {
      if (three[i] && three[i]->KeyGetCount() == 0) base[i] = remembered[i];
    }
  }
}

void ZnxAsfBone::FinishCurves() {
  std::vector<ZnxAsfBone*> pending{this};
  while (!pending.empty()) {
    ZnxAsfBone* bone = pending.back();
    pending.pop_back();
    bone->FinishOwnCurves();
    for (int32_t i = bone->GetChildCount() - 1; i >= 0; --i) pending.push_back(bone->GetChild(i));
  }
}

// Destroys the curves and drops the staged keys of the whole tree without committing them.
void ZnxAsfBone::DestroyHeldCurves() {
  std::vector<ZnxAsfBone*> pending{this};
  while (!pending.empty()) {
    ZnxAsfBone* bone = pending.back();
    pending.pop_back();
    bone->DestroyCurves();
    for (std::vector<StagedKey>& keys : bone->stagedKeys) std::vector<StagedKey>().swap(keys);
    for (int32_t i = bone->GetChildCount() - 1; i >= 0; --i) pending.push_back(bone->GetChild(i));
  }
}
