/*
 * Writes an HTR file from a copy of the scene. WriteScene finds the selected chain node and checks
 * names. It then converts the copy's pivots, keeping the source offsets and pre-rotations through
 * the conversion, and applies a matching rest pose. CollectSegments lists the non-end nodes depth
 * first. SampleFrame appends six floats per segment per frame. The header, hierarchy, base
 * positions and per-segment frame sections are then written in that order. mRootNode and mSegments
 * are only valid during one WriteScene call and are cleared at its end.
 */
#include "sdk/formats/motion/znx_htr_writer.h"

#include <cmath>
#include <cstring>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/formats/motion/znx_htr_file.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_scene_utils.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/utils/znx_scene_copy.h"

namespace {

ZnxAffineMatrix RotationOf(const ZnxVector4& angles) {
  ZnxAffineMatrix m;
  // The angles are XYZ Euler degrees. Only the rotation part of the matrix is set.
  m.SetRotationOnlyXYZ(angles);
  return m;
}

// The value of a property channel at the time: its curve's in the layer when it has one.
double ChannelAt(ZnxProperty& property, ZnxAnimLayer* layer, int32_t channel, double value, ZnxTime time) {
  // With no layer, no curve node or no curve for the channel, the property's own value is
  // returned.
  ZnxAnimCurveNode* curveNode = layer ? property.GetCurveNodeInLayer(layer, false) : nullptr;
  ZnxAnimCurve* curve = curveNode ? curveNode->GetCurve(channel) : nullptr;
  return curve ? curve->Evaluate(time) : value;
}

}  // namespace

ZnxHtrWriter::ZnxHtrWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxMotionTextWriter(manager, id, status) {}

ZnxMotionTokenizer* ZnxHtrWriter::CreateCore() {
  ZnxHtrFile* core = ZnxNew<ZnxHtrFile>(false);
  // The core shares the writer's settings, so the file code reads the same options.
  if (core) core->settings = mIOSettings;
  return core;
}

void ZnxHtrWriter::GetWriteOptions() {
  if (!mIOSettings) return;
  mIOSettings->GetExportTiming().ResetTiming(ZnxMotionTimingInfo::eExport);
  // With settings present, this makes SampleFrame sample the root from its local curves, despite
  // the true default there.
  mIOSettings->SetBoolProp(ZnxMotionOptions::kExportFromGlobalPosition, false);
}

bool ZnxHtrWriter::IsEndNode(ZnxNode* node) {
  // strstr accepts "_End" anywhere in the name, but only on a node without children. Example: a
  // leaf "Hand_End2" is an end node.
  return node && node->GetChildCount() == 0 && std::strstr(node->GetName(), "_End");
}

int32_t ZnxHtrWriter::CountSegments(ZnxNode* node) {
  if (!node) return 0;
  int32_t count = 0;
  for (ZnxNode* n : ZnxMotionSubtree(node)) count += IsEndNode(n) ? 0 : 1;
  return count;
}

void ZnxHtrWriter::PrepareSourcePivots(ZnxNode* node) {
  // The destination set is reset and then filled with the source offsets and pre-rotations.
  node->ResetPivotSet(ZnxNode::eDestinationPivot);
  for (ZnxNode* n : ZnxMotionSubtree(node)) {
    n->SetRotationActive(true);
    // Both sets take part in the conversion: the source is what the animation plays under.
    n->SetPivotState(ZnxNode::eSourcePivot, 0);
    n->SetPivotState(ZnxNode::eDestinationPivot, 0);
    n->SetRotationOffset(ZnxNode::eDestinationPivot, n->GetRotationOffset(ZnxNode::eSourcePivot));
    n->SetPreRotation(ZnxNode::eDestinationPivot, n->GetPreRotation(ZnxNode::eSourcePivot));
  }
}

void ZnxHtrWriter::RestoreSourcePivots(ZnxNode* node) {
  // After the conversion, the source set gets back the values kept in the destination set.
  node->ResetPivotSet(ZnxNode::eSourcePivot);
  for (ZnxNode* n : ZnxMotionSubtree(node)) {
    n->SetRotationActive(true);
    n->SetPivotState(ZnxNode::eDestinationPivot, 0);
    n->SetRotationOffset(ZnxNode::eSourcePivot, n->GetRotationOffset(ZnxNode::eDestinationPivot));
    n->SetPreRotation(ZnxNode::eSourcePivot, n->GetPreRotation(ZnxNode::eDestinationPivot));
  }
}

void ZnxHtrWriter::ApplyRestPose(ZnxNode* node, ZnxPose* pose) {
  if (!node || !pose || !pose->IsRestPose()) return;
  for (ZnxNode* n : ZnxMotionSubtree(node)) {
    const int32_t entry = pose->Find(ZnxObjectName(n->GetName()), ZnxPose::eInitialNameComponent | ZnxPose::eCurrentNameComponent);
    // Only local matrices are used. A node missing from the pose keeps its current offset and
    // pre-rotation.
    if (entry < 0 || !pose->IsLocalMatrix(entry)) continue;
    const ZnxMatrix& m = pose->GetMatrix(entry);
    ZnxAffineMatrix matrix;
    for (int32_t row = 0; row < 4; ++row) matrix.SetRow(row, m.GetRow(row));
    // Row 3 holds the translation, matching the rest pose the reader builds.
    const ZnxVector4 t = matrix.GetRow(3);
    n->SetRotationOffset(ZnxNode::eSourcePivot, ZnxVector4(t[0], t[1], t[2], 0.0));
    n->SetPreRotation(ZnxNode::eSourcePivot, matrix.GetRotation());
  }
}

void ZnxHtrWriter::CollectSegments(ZnxNode* root) {
  mSegments.clear();
  struct Step {
    ZnxNode* node;
    ZnxNode* parent;
  };
  std::vector<Step> pending{{root, nullptr}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    if (IsEndNode(step.node)) continue;
    mSegments.push_back({step.node, step.parent, {}});
    // Children are pushed last to first, so they pop in order. The list is then pre-order, with
    // each parent before its children and the root's parent null.
    for (int32_t i = step.node->GetChildCount() - 1; i >= 0; --i) pending.push_back({step.node->GetChild(i), step.node});
  }
}

void ZnxHtrWriter::SampleFrame(ZnxAnimLayer* layer, ZnxTime time, double factor) {
  // This is read once per frame. It stays false whenever settings exist, because of
  // GetWriteOptions.
  const bool fromGlobal = Option(ZnxMotionOptions::kExportFromGlobalPosition, true);
  for (Segment& segment : mSegments) {
    ZnxNode* node = segment.node;
    double t[3], r[3];
    if (node == mRootNode && fromGlobal) {
      const ZnxAffineMatrix g = node->EvaluateGlobalTransform(time);
      ZnxAffineMatrix a = g;
      for (int32_t row = 0; row < 3; ++row) {
        const ZnxVector4 v = g.GetRow(row);
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // Normalising the rows takes scale out of the rotation. A zero-length row is kept as it
        // is.
        a.SetRow(row, length > 0.0 ? ZnxVector4(v[0] / length, v[1] / length, v[2] / length, 0.0) : v);
      }
      a.SetRow(3, ZnxVector4(0, 0, 0, 1));
      const ZnxVector4 offset = node->GetRotationOffset(ZnxNode::eSourcePivot), position = g.GetTranslation();
      // Example: a global position of 5, an offset of 2 and a factor of 10 give 30.
      for (int32_t c = 0; c < 3; ++c) t[c] = (position[c] - offset[c]) * factor;
      // The pre-rotation is undone first, so the angles are what the frame adds on top of the base
      // rotation.
      const ZnxVector4 angles = RotationOf(node->GetPreRotation(ZnxNode::eSourcePivot)).Inverse().Multiply(a).GetRotation();
      for (int32_t c = 0; c < 3; ++c) r[c] = angles[c];
    } else {
      const ZnxVector3 translation = node->LclTranslation.Get<ZnxVector3>();
      const ZnxVector3 rotation = node->LclRotation.Get<ZnxVector3>();
      for (int32_t c = 0; c < 3; ++c) {
        // Scaled in single precision, as a key's value is.
        t[c] = ZnxNarrowToFloat(ChannelAt(node->LclTranslation, layer, c, translation[c], time)) * float(factor);
        r[c] = ChannelAt(node->LclRotation, layer, c, rotation[c], time);
      }
    }
    for (int32_t c = 0; c < 3; ++c) segment.values.push_back(ZnxNarrowToFloat(t[c]));
    for (int32_t c = 0; c < 3; ++c) segment.values.push_back(ZnxNarrowToFloat(r[c]));
  }
}

bool ZnxHtrWriter::WriteScene(ZnxScene* scene) {
  ZnxNode* selected = FindSelectedChainNode(scene);
  if (!selected) {
    Fail("Can not find root node");
    return false;
  }
  ZnxString blanks("Spaces are not allowed in HTR node names:");
  // On failure, blanks holds the message followed by the names found.
  if (!FindNodeNamesWithBlanks(selected, blanks)) {
    Fail(blanks.CStr());
    return false;
  }
  ZnxSceneCopy copy(scene);
  // All changes after this point are made to the copy, which is released when the function
  // returns.
  mRootNode = copy.Find(selected);
  ZnxScene* work = copy.Get();
  if (!mRootNode || !work) {
    Fail("The scene could not be copied for writing");
    return false;
  }
  PrepareSourcePivots(mRootNode);
  mRootNode->ConvertPivotAnimationRecursive(nullptr, ZnxNode::eDestinationPivot, 30.0, false);
  RestoreSourcePivots(mRootNode);
  const bool fromGlobal = Option(ZnxMotionOptions::kExportFromGlobalPosition, true);
  // The rest pose is looked up by the name of the root's parent when sampling from global
  // position, and by the scene root's name otherwise.
  ZnxNode* owner = fromGlobal ? mRootNode->GetParent() : work->GetRootNode();
  if (ZnxPose* pose = owner ? ZnxHtrFile::FindRestPose(work, owner->GetName()) : nullptr) ApplyRestPose(mRootNode, pose);

  // With no settings, or no count set, zero frames are written.
  const int32_t count = mIOSettings ? mIOSettings->GetIntProp(ZnxMotionOptions::kExportFrameCount, 0) : 0;
  int64_t time = mIOSettings ? mIOSettings->GetTimeProp(ZnxMotionOptions::kExportStart, ZnxTime(0)).Get() : 0;
  ZnxTime period;
  if (mIOSettings) {
    mIOSettings->GetExportTiming().GetFramePeriod(period);
  } else {
    period.SetSecondDouble(1.0 / 30.0);
  }
  ZnxAnimStack* stack = ZnxFindMotionStack(work, work->ActiveAnimStackName.GetString().CStr());
  // If the active stack name matches nothing, the first stack is used.
  if (!stack) stack = work->GetSourceObject<ZnxAnimStack>(0);
  ZnxAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
  if (stack) work->SetCurrentAnimationStack(stack);

  CollectSegments(mRootNode);
  // Example: a mCalibrationUnit of 0.1 gives a factor of 10, so 1 cm becomes 10 mm.
  const double factor = 1.0 / mCalibrationUnit;
  for (int32_t i = 0; i < count; ++i) {
    SampleFrame(layer, ZnxTime(time), factor);
    time += period.Get();
  }
  ZnxHtrFile* file = static_cast<ZnxHtrFile*>(mCore);
  const double seconds = period.GetSecondDouble();
  // The rate is 1 / period truncated to an integer. A zero period writes 0.
  file->WriteHeader(int32_t(mSegments.size()), count, seconds > 0.0 ? int32_t(1.0 / seconds) : 0);
  file->WriteHierarchyBegin();
  for (const Segment& segment : mSegments) {
    // The hierarchy lines follow CollectSegments' order. The root has no parent name.
    file->WriteHierarchyLine(segment.node->GetName(), segment.parent ? segment.parent->GetName() : nullptr);
  }
  file->WriteBasePositionBegin();
  for (const Segment& segment : mSegments) {
    const ZnxVector4 offset = segment.node->GetRotationOffset(ZnxNode::eSourcePivot);
    // The base translation is the source rotation offset in file units. The base rotation is the
    // source pre-rotation, and the scale is 1.
    const ZnxVector4 t(offset[0] * factor, offset[1] * factor, offset[2] * factor, 0.0);
    file->WriteBasePositionLine(segment.node->GetName(), t, segment.node->GetPreRotation(ZnxNode::eSourcePivot), 1.0);
  }
  for (const Segment& segment : mSegments) {
    file->WriteSectionBegin(segment.node->GetName());
    for (int32_t i = 0; i < count; ++i) {
      // Frame i of a segment starts at float 6 * i: three translation values, then three rotation
      // values.
      const float* v = segment.values.data() + 6 * size_t(i);
      // File frame numbers start at 1.
      file->WriteFrameLine(i + 1, ZnxVector4(v[0], v[1], v[2], 0.0), ZnxVector4(v[3], v[4], v[5], 0.0));
    }
  }
  file->WriteEndOfFile();
  // The segments and root are cleared so a later write starts from an empty list.
  mSegments.clear();
  mRootNode = nullptr;
  return true;
}
