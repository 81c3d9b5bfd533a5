/*
 * Exports the selected marker nodes of a scene as a motion file, with one position and occlusion
 * flag per marker and frame. FileCreate opens the file at a temporary path of mTarget. Write then
 * checks the document, samples the scene in WriteScene and closes the file, and only a fully
 * written file is committed under its name. Finish is the one place where the file is closed:
 * without commit, or after any failure, the temporary is discarded, and the destructor and
 * FileClose go the same way. Write needs a preceding FileCreate and leaves no file open once done.
 */
#include "sdk/formats/motion/znx_motion_writer.h"

#include <cstring>
#include <vector>

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_motion_file.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_scene_utils.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_optical_reference.h"
#include "sdk/scene/znx_scene.h"

ZnxMotionWriter::ZnxMotionWriter(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxFormatWriter(manager, id, status) {}

// On destruction the file is closed without commit, so a file that Write never completed is thrown
// away.
ZnxMotionWriter::~ZnxMotionWriter() { Finish(false); }

void ZnxMotionWriter::Fail(const char* message) {
  if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", message);
}

bool ZnxMotionWriter::FileCreate(const char* fileName) {
  // Any file still open from an earlier FileCreate is discarded before a new one starts.
  Finish(false);
  // A null name, a target that cannot begin or a file that cannot be created all leave mFile null,
  // and the target is then discarded.
  if (fileName && mTarget.Begin(fileName)) mFile = CreateMotionFile(mTarget.GetTemporaryPath());
  if (!mFile) {
    mTarget.Discard();
    if (mStatus) {
      mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Cannot open file \"%s\" for writing",
                                fileName ? fileName : "");
    }
    return false;
  }
  return true;
}

// Without commit it returns the close result. With commit it returns Commit's answer, or false
// when the close failed, in which case the temporary is discarded instead. For example,
// Finish(false) after a good close returns true.
bool ZnxMotionWriter::Finish(bool commit) {
  bool ok = true;
  if (mFile) {
    ok = mFile->Close();
    ZnxDelete(mFile);
    mFile = nullptr;
  }
  if (commit && ok) return mTarget.Commit();
  mTarget.Discard();
  return ok && !commit;
}

bool ZnxMotionWriter::FileClose() {
  if (!mFile) {
    Fail("File not opened");
    return false;
  }
  // A file that no write completed is not the export: it leaves nothing behind.
  Finish(false);
  return true;
}

void ZnxMotionWriter::CollectMarkers(ZnxNode* from, ZnxArray<ZnxNode*>& markers) {
  if (!from) return;
  // Depth first without recursion: a scene from a file may be nested arbitrarily deep.
  std::vector<ZnxNode*> pending{from};
  while (!pending.empty()) {
    ZnxNode* node = pending.back();
    pending.pop_back();
    ZnxNodeAttribute* attribute = node->GetNodeAttribute();
    const bool reference = attribute && ZnxObjectCast<ZnxOpticalReference>(attribute);
    // A selected node counts unless its attribute is an optical reference, and unselected nodes
    // are still descended into.
    if (node->GetSelected() && !reference) markers.Add(node);
    // Children are pushed last to first, so they pop in index order. Markers therefore come out in
    // depth-first preorder, with the start node first when it is selected.
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
      if (ZnxNode* child = node->GetChild(i)) pending.push_back(child);
    }
  }
}

ZnxString ZnxMotionWriter::MarkerName(const ZnxNode* node) {
  const char* name = node ? node->GetName() : "";
  // The name after the last colon is used, so "ns:LFHD" gives "LFHD". A name without a colon is
  // kept whole, and a null node gives an empty name.
  const char* colon = std::strrchr(name, ':');
  return ZnxString(colon ? colon + 1 : name);
}

void ZnxMotionWriter::FindOcclusionCurves(const ZnxArray<ZnxNode*>& markers, ZnxAnimLayer* layer,
                                          ZnxArray<ZnxAnimCurve*>& curves) {
  // There is one entry per marker, so curves[i] belongs to markers[i]. An entry is null when there
  // is no layer, no marker attribute or no valid occlusion property.
  curves.Resize(markers.GetCount());
  for (int32_t i = 0; i < markers.GetCount(); ++i) {
    ZnxMarker* marker = markers[i]->GetMarker();
    ZnxProperty occlusion = marker ? marker->GetOcclusionProperty() : ZnxProperty();
    curves[i] = layer && occlusion.IsValid() ? occlusion.GetCurveInLayer(layer, occlusion.GetName(), nullptr, false)
                                             : nullptr;
  }
}

void ZnxMotionWriter::SampleFrame(ZnxVector4* samples, const ZnxArray<ZnxNode*>& markers,
                                  ZnxAnimCurve* const* occlusionCurves, ZnxTime time) {
  for (int32_t i = 0; i < markers.GetCount(); ++i) {
    const ZnxVector4 position = markers[i]->EvaluateGlobalTransform(time).GetTranslation();
    ZnxAnimCurve* curve = occlusionCurves ? occlusionCurves[i] : nullptr;
    // The fourth component is the occlusion flag. A curve value above 0.5 gives 1, so 0.7 gives
    // 1.0 and exactly 0.5 gives 0.0; without a curve the flag is 0.
    const double occluded = curve && curve->Evaluate(time) > 0.5 ? 1.0 : 0.0;
    samples[i] = ZnxVector4(position[0], position[1], position[2], occluded);
  }
}

bool ZnxMotionWriter::Write(ZnxDocument* document) {
  // Checks run in this order: a null document, a document that is not a scene, preprocessing, then
  // the open file. Each failure returns before anything is written.
  if (!document) {
    Fail("Invalid document handle");
    return false;
  }
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  if (!scene) {
    Fail("Document not supported");
    return false;
  }
  if (!PreprocessScene(document)) return false;
  if (!mFile) {
    Fail("File not opened");
    return false;
  }
  // The file is complete or it is not there: either way this write is its last.
  const bool written = WriteScene(scene) && Finish(true);
  if (!written) {
    // Discards the temporary when WriteScene failed before Finish could run; after a failed Finish
    // there is nothing left to close.
    Finish(false);
    // An error already recorded stays as it is; the generic message is added only when none was
    // set.
    if (!mStatus || !mStatus->Error()) Fail("File not written");
    return false;
  }
  // The file is already committed here, so the answer now rests on postprocessing alone.
  return PostprocessScene(document);
}

bool ZnxMotionWriter::WriteScene(ZnxScene* scene) {
  using namespace ZnxMotionOptions;
  // Without settings, or with the option on, the export starts at the selected chain node. With
  // the option off, or when there is no such node, it starts at the scene root.
  const bool fromGlobal = !mIOSettings || mIOSettings->GetBoolProp(kExportFromGlobalPosition, true);
  ZnxNode* root = fromGlobal ? FindSelectedChainNode(scene) : nullptr;
  if (!root) root = scene->GetRootNode();

  ZnxArray<ZnxNode*> markers;
  CollectMarkers(root, markers);
  ZnxArray<ZnxString*> names;
  for (int32_t i = 0; i < markers.GetCount(); ++i) names.Add(ZnxNew<ZnxString>(MarkerName(markers[i])));

  // The stack named as the scene's active one is used, else the scene's first stack. A layer is
  // taken only when there are markers to sample.
  ZnxAnimStack* stack = ZnxFindMotionStack(scene, scene->ActiveAnimStackName.GetString().CStr());
  if (!stack) stack = scene->GetSourceObject<ZnxAnimStack>(0);
  ZnxAnimLayer* layer = stack && markers.GetCount() > 0 ? stack->GetLayer(0) : nullptr;

  // With no settings or a frame count of 0, only the header and the marker names are written.
  // Without settings, frames default to 30 per second with a period of 1/30 second.
  const int32_t frameCount = mIOSettings ? mIOSettings->GetIntProp(kExportFrameCount, 0) : 0;
  ZnxTime time = mIOSettings ? mIOSettings->GetTimeProp(kExportStart, ZnxTime(0)) : ZnxTime(0);
  const double rate = mIOSettings ? mIOSettings->GetDoubleProp(kExportFrameRate, 30.0) : 30.0;
  ZnxTime period;
  if (mIOSettings) {
    mIOSettings->GetExportTiming().GetFramePeriod(period);
  } else {
    period.SetSecondDouble(1.0 / 30.0);
  }
  // When gaps are written as valid data, no occlusion curves are looked up, so every sample's flag
  // is 0.
  const bool gaps = mIOSettings && mIOSettings->GetBoolProp(kExportGapsAsValidData, false);
  // The sign is -1 under the C3D real format option, else 1; it goes only to the header.
  const double sign = mIOSettings && mIOSettings->GetBoolProp(kExportC3DRealFormat, false) ? -1.0 : 1.0;

  // The take's animation is what is sampled; the scene's own choice of take comes back after.
  ZnxAnimStack* previous = scene->PeekCurrentAnimationStack();
  if (stack) scene->SetCurrentAnimationStack(stack);
  ZnxArray<ZnxVector4> samples;
  samples.Resize(markers.GetCount());
  // Before the first frame every sample holds the marker's position without animation.
  SampleFrame(samples.GetData(), markers, nullptr, ZnxTime(ZnxTime::kInfinite));
  // Each marker's occlusion curve is looked up once, not at every frame.
  ZnxArray<ZnxAnimCurve*> occlusion;
  if (!gaps) FindOcclusionCurves(markers, layer, occlusion);
  bool ok = mFile->WriteHeader(markers.GetCount(), time, frameCount, rate, sign) &&
            mFile->WriteMarkerNames(names);
  // Frames are numbered from 1 and sampled at start, start plus one period, and so on; with start
  // 0 and a period of 1/30 s, frame 3 is sampled at 2/30 s. A failed frame write stops the loop
  // and also skips EndWrite.
  for (int32_t n = 1; ok && n <= frameCount; ++n) {
    SampleFrame(samples.GetData(), markers, gaps ? nullptr : occlusion.GetData(), time);
    ok = mFile->WriteFrame(samples.GetData(), samples.GetCount(), time, n);
    time = ZnxTime(time.Get() + period.Get());
  }
  ok = ok && mFile->EndWrite();
  // The previous stack comes back whether or not the writes succeeded.
  scene->SetCurrentAnimationStack(previous);
  names.Clear();
  return ok;
}
