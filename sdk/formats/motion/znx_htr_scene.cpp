// The HTR segments in the scene: limb nodes with their base transforms and end nodes, the
// frame sections as keys, the filters after them, and the rest pose of the base positions.

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/motion/znx_htr_file.h"
#include "sdk/formats/motion/znx_motion_curve_filters.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_scene_utils.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_limits_helper.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_pose.h"

namespace {

// When there are no settings, every option counts as on. Otherwise the property is read with a
// default of true, so an unset option also counts as on.
bool Option(ZnxIOSettings* settings, const char* path) { return !settings || settings->GetBoolProp(path, true); }

}  // namespace

// ---- nodes ----------------------------------------------------------------------------------

bool ZnxHtrFile::CreateNodes(ZnxManager* manager, ZnxScene* scene, ZnxNode* parentNode, const char* takeName) {
  const int32_t count = mSegments.GetCount();
  // Nothing is created on these failures, so the scene is left untouched.
  if (!scene || !parentNode || count == 0) return false;
  // Each segment's parent is the first segment of its parent's name, wherever it is listed.
  std::unordered_map<std::string, int32_t> byName;
  // emplace does not replace an existing key, so with duplicate names the earliest index stays the
  // one that parents are resolved to.
  for (int32_t i = 0; i < count; ++i) byName.emplace(mSegments[i]->name, i);
  std::vector<int32_t> parents(size_t(count), -1);
  int32_t root = -1;
  // A segment whose parent name matches no segment is the root. Only one such segment is allowed.
  for (int32_t i = 0; i < count; ++i) {
    const auto found = byName.find(mSegments[i]->parentName);
    if (found != byName.end()) {
      parents[size_t(i)] = found->second;
    } else if (root >= 0) {
      // A second unresolved parent name means two roots, and the read fails.
      return false;
    } else {
      root = i;
    }
  }
  // If every parent name resolves, there is no root and the segments can only form loops.
  if (root < 0) return false;
  // With one root, a segment whose parents never reach it belongs to a loop.
  std::vector<int8_t> reaches(size_t(count), 0);
  reaches[size_t(root)] = 1;
  for (int32_t i = 0; i < count; ++i) {
    std::vector<int32_t> chain;
    int32_t k = i;
    // The size bound caps each walk at count + 1 steps.
    while (reaches[size_t(k)] == 0 && chain.size() <= size_t(count)) {
      chain.push_back(k);
      reaches[size_t(k)] = -1;
      k = parents[size_t(k)];
      if (k < 0) return false;
    }
    if (reaches[size_t(k)] < 0) return false;
    // The whole chain is marked as reaching the root, so later walks stop as soon as they meet it.
    for (int32_t c : chain) reaches[size_t(c)] = 1;
  }

  const char* take = takeName ? takeName : "";
  // The take is created and made active before any curves are taken, so ZnxTakeMotionCurves keys
  // into this stack.
  scene->CreateAnimStack(take);
  ZnxString active(take);
  scene->ActiveAnimStackName.Set(&active, 18);
  ZnxAnimStack* stack = ZnxFindMotionStack(scene, take);
  // ReadAnimation reads these two options again. The frame keys are only right if both reads agree
  // on where the base transforms went.
  const bool offset = Option(settings, ZnxMotionOptions::kHtrBaseTInOffset);
  const bool prerotation = Option(settings, ZnxMotionOptions::kHtrBaseRInPrerotation);
  // All nodes are created before any are parented, so a parent listed after its child already has
  // a node.
  for (int32_t i = 0; i < count; ++i) {
    ZnxHtrSegment& segment = *mSegments[i];
    segment.node = ZnxCreateLimbNode(manager, segment.name);
    if (!segment.node) return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    ZnxHtrSegment& segment = *mSegments[i];
    ZnxNode* node = segment.node;
    (parents[size_t(i)] >= 0 ? mSegments[parents[size_t(i)]]->node : parentNode)->AddChild(node);
    const ZnxVector4 t = segment.baseTranslation;
    const ZnxVector4 r = segment.baseRotation.GetRotation();
    // Kept in the rotation offset, the base translation stays out of the keys. Otherwise it
    // becomes the local translation, and FrameLine adds it to each key.
    if (offset) {
      node->SetRotationOffset(ZnxNode::eSourcePivot, t);
    } else {
      node->LclTranslation.Set(ZnxMotionVector3(t));
    }
    if (prerotation) {
      node->SetRotationActive(true);
      node->SetPreRotation(ZnxNode::eSourcePivot, r);
    } else {
      node->LclRotation.Set(ZnxMotionVector3(r));
    }
    // Each property's three channels fill three consecutive curve slots, which ReadAnimation
    // indexes as n * 3 + c.
    segment.curveNodes[0] = ZnxTakeMotionCurves(node->LclTranslation, stack, &segment.curves[ZnxHtrSegment::eTx]);
    segment.curveNodes[1] = ZnxTakeMotionCurves(node->LclRotation, stack, &segment.curves[ZnxHtrSegment::eRx]);
    segment.curveNodes[2] = ZnxTakeMotionCurves(node->LclScaling, stack, &segment.curves[ZnxHtrSegment::eSx]);
    for (int32_t c = 0; c < ZnxHtrSegment::eCurves; ++c) {
      // The cores are cached for FrameLine's appends. A missing curve leaves a null core, and that
      // channel gets no keys.
      segment.cores[c] = segment.curves[c] ? segment.curves[c]->GetCurveCore() : nullptr;
    }
  }
  // Every leaf ends in a node on the bone-length axis, its translation locked there.
  ZnxVector4 end(0.0, 0.0, 0.0, 0.0);
  // An axis outside 0..2 falls back to 1. Example: an axis of 2 gives an end offset of (0, 0, 1).
  end[boneLengthAxis >= 0 && boneLengthAxis < 3 ? boneLengthAxis : 1] = 1.0;
  for (int32_t i = 0; i < count; ++i) {
    ZnxHtrSegment& segment = *mSegments[i];
    // This runs only after all parenting, so only true leaves get an end node.
    if (segment.node->GetChildCount() > 0) continue;
    // The eight extra bytes hold "_End" and the terminator. snprintf truncates anything longer.
    char name[ZnxHtrSegment::kNameLimit + 8];
    std::snprintf(name, sizeof name, "%s%s", segment.name, "_End");
    ZnxNode* endNode = ZnxCreateLimbNode(manager, name);
    if (!endNode) return false;
    segment.node->AddChild(endNode);
    // Limit 0 is enabled with the end offset as its default. The translation is set to the same
    // value, so the end node sits where the limit holds it.
    ZnxNodeLimitsHelper limits(endNode);
    limits.SetAuto(0, false);
    limits.SetEnable(0, true);
    limits.SetDefault(0, end);
    limits.SetAuto(1, false);
    endNode->LclTranslation.Set(ZnxMotionVector3(end));
  }
  return true;
}

// ---- animation ------------------------------------------------------------------------------

ZnxHtrSegment* ZnxHtrFile::FrameSectionName() {
  ZnxString token;
  // ReadWord failing reports an error. A word that names no segment returns null silently.
  if (!ReadWord(token)) {
    Errors({"Can't read frame name"});
    return nullptr;
  }
  for (int32_t i = 0; i < mSegments.GetCount(); ++i) {
    const char* name = mSegments[i]->name;
    const size_t length = std::strlen(name);
    const char* text = token.CStr();
    // The token must be exactly "[name]". Example: for segment "Hip", "[Hip]" matches, but
    // "[Hips]" and "[Hip]x" fail the bracket or terminator checks.
    if (text[0] == '[' && std::strncmp(text + 1, name, length) == 0 && text[length + 1] == ']' &&
        text[length + 2] == '\0') {
      return mSegments[i];
    }
  }
  return nullptr;
}

// One frame line has the frame number, three translations, three rotations and a scale. The error
// list names the fields from the failed one onward.
bool ZnxHtrFile::FrameLine(ZnxHtrSegment& segment, int64_t time) {
  int32_t frame = 0;
  double t[3] = {}, r[3] = {}, scaling = 0.0;
  if (!ReadInt(frame)) {
    Errors({"Can't read frame translation", "Can't read frame rotation", "Can't read frame scaling"});
    return false;
  }
  if (!ReadDouble(t[0], 1.0) || !ReadDouble(t[1], 1.0) || !ReadDouble(t[2], 1.0)) {
    Errors({"Can't read frame rotation", "Can't read frame scaling"});
    return false;
  }
  if (!ReadDouble(r[0], 1.0) || !ReadDouble(r[1], 1.0) || !ReadDouble(r[2], 1.0)) {
    Errors({"Can't read frame scaling"});
    return false;
  }
  // The scale is read only to consume the field. The scale keys are always 1.
  if (!ReadDouble(scaling, 1.0)) return false;
  // Example: a calibration factor of 0.1 and a scale factor of 1 turn a file value of 10 into 1.
  const double factor = calibrationFactor / scaleFactor;
  ZnxVector4 translation(t[0] * factor, t[1] * factor, t[2] * factor, 0.0);
  // Without the offset, the local translation holds the whole position, so the base translation is
  // added to every key.
  if (!mBaseTInOffset) {
    for (int32_t i = 0; i < 3; ++i) translation[i] += segment.baseTranslation[i];
  }
  ZnxAffineMatrix rotation =
      RotationMatrix(ZnxVector4(r[0] * rotationFactor, r[1] * rotationFactor, r[2] * rotationFactor, 0.0));
  // The base rotation is applied before the frame's rotation, and the product is keyed as Euler
  // angles.
  if (!mBaseRInPrerotation) rotation = segment.baseRotation.Multiply(rotation);
  const ZnxVector4 euler = rotation.GetRotationOnly();
  const double values[ZnxHtrSegment::eCurves] = {translation[0], translation[1], translation[2], euler[0], euler[1],
                                                 euler[2], 1.0, 1.0, 1.0};
  // Cubic keys with automatic tangents, the core's default.
  for (int32_t c = 0; c < ZnxHtrSegment::eCurves; ++c) {
    // KeyAppendFast is used inside the KeyModifyBegin/End bracket set up by ReadAnimation. Times
    // only increase, one period per line.
    if (segment.cores[c]) segment.cores[c]->KeyAppendFast(ZnxTime(time), ZnxNarrowToFloat(values[c]));
  }
  return true;
}

bool ZnxHtrFile::ReadAnimation(ZnxNode*) {
  // Only data type 0 is read.
  if (dataType != 0) return false;
  mBaseTInOffset = Option(settings, ZnxMotionOptions::kHtrBaseTInOffset);
  mBaseRInPrerotation = Option(settings, ZnxMotionOptions::kHtrBaseRInPrerotation);
  // The requested frame count is capped at the file's count, and the cap is written back to the
  // settings. A negative request reads no frames.
  int32_t count = settings ? settings->GetIntProp(ZnxMotionOptions::kFrameCount, frameCount) : frameCount;
  if (count > frameCount) {
    count = frameCount;
    if (settings) settings->SetIntProp(ZnxMotionOptions::kFrameCount, count);
  }
  if (count < 0) count = 0;
  const int64_t start = settings ? settings->GetTimeProp(ZnxMotionOptions::kStart, ZnxTime(0)).Get() : 0;
  ZnxTime period;
  if (settings) {
    settings->GetImportTiming().GetFramePeriod(period);
  } else {
    // Without settings, the period comes from the file's frame rate.
    period.SetSecondDouble(1.0 / frameRate);
  }
  // Each section's unread lines are skipped so the next section's name lines up. Example: 100
  // frames with 60 requested skips 40 lines per section.
  const int64_t surplus = int64_t(frameCount) - count;
  for (int32_t s = 0; s < segmentCount; ++s) {
    // The first section's name is on the line already current. Each later one needs an advance.
    if (s > 0 && !NextLine()) return false;
    ZnxHtrSegment* segment = FrameSectionName();
    if (!segment) return false;
    for (ZnxAnimCurve* curve : segment->curves) {
      if (curve) curve->KeyModifyBegin();
    }
    bool ok = true;
    int64_t time = start;
    for (int32_t j = 0; ok && j < count; ++j) {
      // A time that would overflow int64 fails the read, the same as a bad line.
      ok = NextLine() && FrameLine(*segment, time) && !__builtin_add_overflow(time, period.Get(), &time);
    }
    // Lines beyond the frames asked for are passed over.
    for (int64_t j = 0; ok && j < surplus; ++j) ok = NextLine();
    // The modify bracket is closed even on failure, so each begin is paired with an end.
    for (ZnxAnimCurve* curve : segment->curves) {
      if (curve) curve->KeyModifyEnd();
    }
    if (!ok) return false;
  }
  for (int32_t i = 0; i < mSegments.GetCount(); ++i) {
    ZnxHtrSegment& segment = *mSegments[i];
    // The keys are Euler XYZ angles whatever the file's order.
    ZnxFilterMotionRotationCurves(&segment.curves[ZnxHtrSegment::eRx], 0);
    ZnxReduceMotionCurves(&segment.curves[ZnxHtrSegment::eTx]);
    ZnxReduceMotionCurves(&segment.curves[ZnxHtrSegment::eRx]);
    // A curve whose keys were all reduced away leaves its property at their value.
    for (int32_t n = 0; n < 3; ++n) {
      ZnxAnimCurveNode* curveNode = segment.curveNodes[n];
      for (int32_t c = 0; curveNode && c < 3; ++c) {
        ZnxAnimCurve* curve = segment.curves[n * 3 + c];
        if (AnimCurveCore* core = curve ? curve->GetCurveCore() : nullptr) {
          curveNode->SetChannelValue(c, core->GetDefaultValue());
        }
      }
    }
  }
  return true;
}

// ---- rest pose ------------------------------------------------------------------------------

bool ZnxHtrFile::CreateRestPose(ZnxManager* manager, ZnxScene* scene, const char* name) {
  if (!scene) return false;
  // The pose name is the given name plus "_RESTPOSE", the same form FindRestPose looks for.
  const ZnxString poseName = ZnxString(name ? name : "") + "_RESTPOSE";
  ZnxPose* pose = ZnxPose::Create(manager, poseName.CStr());
  if (!pose) return false;
  for (int32_t i = 0; i < mSegments.GetCount(); ++i) {
    const ZnxHtrSegment& segment = *mSegments[i];
    // Each entry is a base translation, base rotation and unit scale, as the segments hold them
    // before any offset or pre-rotation option applies.
    const ZnxMatrix matrix(segment.baseTranslation, segment.baseRotation.GetRotation(),
                           ZnxVector4(1.0, 1.0, 1.0, 0.0));
    if (pose->Add(segment.node, matrix, true, true) < 0) {
      // A pose the scene does not hold is nobody's.
      pose->Destroy();
      return false;
    }
  }
  scene->AddPose(pose);
  return true;
}

// Names are compared exactly, and the first match in the scene's pose order is returned.
ZnxPose* ZnxHtrFile::FindRestPose(ZnxScene* scene, const char* name) {
  if (!scene) return nullptr;
  const ZnxString wanted = ZnxString(name ? name : "") + "_RESTPOSE";
  for (int32_t i = 0; i < scene->GetPoseCount(); ++i) {
    ZnxPose* pose = scene->GetPose(i);
    if (pose && wanted == pose->GetName()) return pose;
  }
  return nullptr;
}
