/*
 * Reads a marker-trajectory file through the format's motion file object and builds its scene from
 * it. FileOpen gets the file object from CreateMotionFile. GetReadOptions reads the header into
 * the start, frame-count and timing options, then lets the format adjust them. Read runs that pass
 * itself if it has not run, reads names and frames into a Markers holder and checks the counts
 * against the file's size. It makes marker nodes under one reference node, attaches them to the
 * scene root only once their names pass the duplicate check, and builds the curves last, in a take
 * named after the file.
 */
#include "sdk/formats/motion/znx_motion_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>
#include <cstdio>
#include <cstring>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/formats/motion/znx_motion_file.h"
#include "sdk/formats/motion/znx_motion_options.h"
#include "sdk/formats/motion/znx_motion_text_reader.h"
#include "sdk/formats/motion/znx_motion_scene_utils.h"
#include "sdk/formats/motion/znx_name_table.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_read_progress.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_marker.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_optical_reference.h"
#include "sdk/scene/znx_scene.h"

namespace {

constexpr const char* kMarkerCorrupted = "File is corrupted (or invalid)";
constexpr float kMarkerKeyThird = 1.0f / 3.0f;

// Appends the key at the end of the curve: cubic for positions, constant for occlusion.
void AppendMarkerKey(AnimCurveCore* core, ZnxTime time, double value, bool constant) {
  if (!core) return;
  // A negative index means no key was added, so the constant setting is skipped.
  const int32_t index = core->KeyAppendFast(time, ZnxNarrowToFloat(value));
  if (index >= 0 && constant) {
    // Constant keys hold the occlusion's 0 or 1 until the next frame instead of easing between
    // them.
    core->KeySetFull(index, time, ZnxNarrowToFloat(value), CurveKeyFlag::kConstant, CurveKeyFlag::kModeAuto,
                     0.0f, 0.0f, 0, kMarkerKeyThird, kMarkerKeyThird, 0.0f, 0.0f);
  }
}

}  // namespace

// The names, frames and nodes of one read; everything is released with it.
struct ZnxMotionReader::Markers {
  // Names and frames are owned and freed here even when a read stops midway. The nodes are not,
  // since Read either hands them to the scene or destroys them.
  ~Markers() {
    for (int32_t i = 0; i < names.GetCount(); ++i) ZnxDelete(names[i]);
    for (int32_t i = 0; i < frames.GetCount(); ++i) ZnxDelete(frames[i]);
  }
  ZnxArray<ZnxString*> names;
  ZnxArray<ZnxMotionFrame*> frames;
  ZnxArray<ZnxNode*> nodes;
  // The most samples any frame gave beyond the header's marker count; each becomes an extra
  // unnamed node.
  int32_t surplus = 0;
};

ZnxMotionReader::ZnxMotionReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxFormatReader(manager, id, status) {}

ZnxMotionReader::~ZnxMotionReader() {
  ZnxDelete(mFile);
  mFile = nullptr;
}

void ZnxMotionReader::Fail(const char* message) {
  if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "%s", message);
}

bool ZnxMotionReader::FileOpen(const char* fileName) {
  if (mFile) FileClose();
  mFile = fileName ? CreateMotionFile(fileName) : nullptr;
  if (!mFile) {
    Fail("File not opened");
    return false;
  }
  mFileName = fileName;
  // A new file's header must go through the options pass again before its read.
  mOptionsRead = false;
  return true;
}

bool ZnxMotionReader::FileClose() {
  if (!mFile) {
    Fail("File not opened");
    return false;
  }
  ZnxDelete(mFile);
  mFile = nullptr;
  mFileName = "";
  return true;
}

bool ZnxMotionReader::GetReadOptions(bool) {
  if (!mFile) {
    Fail("File not opened");
    return false;
  }
  Header header;
  if (!ReadHeader(header)) return false;
  if (mIOSettings) {
    mIOSettings->SetTimeProp(ZnxMotionOptions::kStart, header.start);
    mIOSettings->SetIntProp(ZnxMotionOptions::kFrameCount, header.frameCount);
    // Through the timing record, which sets the rate option and the time mode of the rate: a
    // time mode left by an earlier file would otherwise set the frame period.
    mIOSettings->GetImportTiming().SetTimeMode(0, header.rate);
  }
  // Runs after the header's values are set, so the format's adjustments win over them.
  AdjustReadOptions();
  mOptionsRead = true;
  return true;
}

bool ZnxMotionReader::ReadHeader(Header& header) {
  if (mFile->ReadHeader(header.markerCount, header.start, header.frameCount, header.rate, header.scale)) return true;
  Fail(kMarkerCorrupted);
  return false;
}

int64_t ZnxMotionReader::FileBytes() const {
  struct stat info {};
  // A failed stat gives 0. Then any positive marker count fails Read's check, and only the key
  // floor is left to FitsTheFile.
  return stat(mFileName.CStr(), &info) == 0 ? int64_t(info.st_size) : 0;
}

// Example: 2 markers over 3 frames make 24 keys, far under the floor of 1,048,576, while a file of
// 1,000,000 bytes allows 8,000,000 keys. An overflowing product counts as too many.
bool ZnxMotionReader::FitsTheFile(int64_t markers, int64_t frames) const {
  const int64_t bytes = FileBytes();
  // Four curves a marker, one key each a frame.
  int64_t keys = 0;
  if (__builtin_mul_overflow(markers, frames, &keys) || __builtin_mul_overflow(keys, int64_t(4), &keys)) return false;
  return keys <= std::max(kKeyFloor, bytes * kKeysPerFileByte);
}

bool ZnxMotionReader::ReadNames(Markers& markers, int32_t markerCount) {
  // One empty string per marker for the file object to fill. Markers frees them even when the read
  // fails.
  for (int32_t i = 0; i < markerCount; ++i) markers.names.Add(ZnxNew<ZnxString>());
  const bool actorPrefix = mIOSettings && mIOSettings->GetBoolProp(ZnxMotionOptions::kActorPrefix, true);
  if (!mFile->ReadMarkerNames(markers.names, actorPrefix)) return false;
  // Renaming is on by default and also when there are no settings.
  if (mIOSettings && !mIOSettings->GetBoolProp(ZnxMotionOptions::kRenameDuplicates, true)) return true;
  ZnxNameTable table(8, 64);
  for (int32_t i = 0; i < markerCount; ++i) {
    // As the tests show, the table trims blanks and numbers a name that equals an earlier one in
    // all but letter case, so " Marker " and "marker" become "Marker" and "marker 1".
    const char* unique = table.AddUnique(markers.names[i]->CStr(), i + 1);
    // Only an empty name gives none; it then stands as "Default" like a name of blanks.
    *markers.names[i] = unique ? unique : table.AddUnique("Default", i + 1);
  }
  return true;
}

bool ZnxMotionReader::ReadFrames(Markers& markers, int32_t markerCount, int32_t frameCount, ZnxTime period) {
  // Both options are on when there are no settings.
  const bool exactZero = !mIOSettings || mIOSettings->GetBoolProp(ZnxMotionOptions::kExactZeroAsOccluded, true);
  const bool fillOccluded =
      !mIOSettings || mIOSettings->GetBoolProp(ZnxMotionOptions::kOccludedToLastValid, true);
  ZnxTime runningTime;
  int32_t framesRead = 0;
  // Per sample index: a position was seen in an earlier frame.
  std::vector<bool> seen;
  for (int32_t i = 0; i < frameCount; ++i) {
    // A progress that stops the read ends it, and Read then reports the file as corrupted.
    if (mReadProgress && !mReadProgress->Advance(double(i))) return false;
    ZnxMotionFrame* frame = ZnxNew<ZnxMotionFrame>();
    // Added before reading, so a frame whose read fails is still freed by Markers.
    markers.frames.Add(frame);
    if (!mFile->ReadFrame(*frame, markerCount, runningTime, framesRead, period, exactZero)) return false;
    // A frame with fewer samples than the header gives a negative difference, which the max leaves
    // out.
    markers.surplus = std::max(markers.surplus, frame->GetCount() - markerCount);
    if (markers.surplus > kMaxExtraMarkers) return false;
    if (!fillOccluded) continue;
    // In frame order, so a hidden marker keeps its last seen position through a run of frames;
    // one hidden from the start has no such position and keeps the file's values.
    if (seen.size() < size_t(frame->GetCount())) seen.resize(size_t(frame->GetCount()), false);
    const ZnxMotionFrame* previous = i > 0 ? markers.frames[i - 1] : nullptr;
    for (int32_t j = 0; j < frame->GetCount(); ++j) {
      ZnxVector4& sample = (*frame)[j];
      // A fourth value of 1 marks the sample hidden; any other value is a seen position.
      if (sample[3] != 1.0) {
        seen[size_t(j)] = true;
      } else if (seen[size_t(j)] && previous && j < previous->GetCount()) {
        // The previous frame has been filled already, so a run of hidden frames carries one
        // position forward. Seen at 3 in frame 2 and hidden in frames 3 to 5 gives 3, 3, 3. A
        // sample past the previous frame's count is left as read.
        for (int32_t c = 0; c < 3; ++c) sample[c] = (*previous)[j][c];
      }
    }
  }
  return mFile->EndRead();
}

void ZnxMotionReader::CreateMarkerNodes(Markers& markers, int32_t markerCount) {
  // Example: two named markers and a surplus of one make three nodes, the third named
  // "*Unnamed_3".
  const int32_t total = markerCount + markers.surplus;
  for (int32_t i = 0; i < total; ++i) {
    char unnamed[32];
    const char* name = unnamed;
    if (i < markerCount) {
      name = markers.names[i]->CStr();
    } else {
      std::snprintf(unnamed, sizeof unnamed, "*Unnamed_%d", i + 1);
    }
    ZnxNode* node = ZnxNode::Create(mManager, name);
    if (ZnxMarker* marker = node ? ZnxMarker::Create(mManager, "") : nullptr) {
      marker->SetType(ZnxMarker::eOptical);
      node->SetNodeAttribute(marker);
    }
    // A node that could not be made is still added, as null, so node indices stay equal to sample
    // indices in each frame.
    markers.nodes.Add(node);
  }
}

ZnxNode* ZnxMotionReader::CreateReferenceNode(Markers& markers) {
  // On when there are no settings; the format "TST" then gives "TST:optical".
  const bool optical = !mIOSettings || mIOSettings->GetBoolProp(ZnxMotionOptions::kAsOpticalSegments, true);
  ZnxString name = mFormatName;
  name += optical ? ":optical" : ":reference";
  ZnxNode* reference = ZnxNode::Create(mManager, name.CStr());
  if (!reference) return nullptr;
  if (ZnxOpticalReference* attribute = ZnxOpticalReference::Create(mManager, "")) {
    reference->SetNodeAttribute(attribute);
  }
  for (int32_t i = 0; i < markers.nodes.GetCount(); ++i) {
    if (markers.nodes[i]) reference->AddChild(markers.nodes[i]);
  }
  return reference;
}

void ZnxMotionReader::CreateMarkerAnimation(ZnxScene* scene, Markers& markers, const char* takeName,
                                            ZnxTime start, ZnxTime period, int32_t frameCount,
                                            double scale) {
  ZnxAnimStack* stack = ZnxFindMotionStack(scene, takeName);
  if (!stack && scene->CreateAnimStack(takeName)) stack = ZnxFindMotionStack(scene, takeName);
  if (!stack) return;
  ZnxAnimLayer* layer = stack->GetLayer(0);
  if (!layer && (layer = ZnxAnimLayer::Create(stack, "Layer0")) != nullptr) stack->AddMember(layer);
  if (!layer) return;
  for (int32_t j = 0; j < markers.nodes.GetCount(); ++j) {
    ZnxNode* node = markers.nodes[j];
    if (!node) continue;
    ZnxAnimCurve* curves[4] = {};
    const char* channels[3] = {"X", "Y", "Z"};
    for (int32_t c = 0; c < 3; ++c) {
      curves[c] = node->LclTranslation.GetCurveInLayer(layer, "Lcl Translation", channels[c], true);
    }
    ZnxMarker* marker = node->GetMarker();
    ZnxProperty occlusion = marker ? marker->GetOcclusionProperty() : ZnxProperty();
    // Occlusion is keyed only when the node has a marker with a valid occlusion property.
    // Otherwise its curve stays null and AppendMarkerKey skips it.
    if (occlusion.IsValid()) curves[3] = occlusion.GetCurveInLayer(layer, occlusion.GetName(), nullptr, true);
    AnimCurveCore* cores[4] = {};
    for (int32_t c = 0; c < 4; ++c) {
      if (!curves[c]) continue;
      curves[c]->ResizeKeyBuffer(frameCount);
      curves[c]->KeyModifyBegin();
      cores[c] = curves[c]->GetCurveCore();
    }
    for (int32_t f = 0; f < frameCount; ++f) {
      // Example: a start at frame 2 of 60 and f of 1 gives the time of frame 3. Read has already
      // checked the last frame's time for overflow.
      const ZnxTime time(start.Get() + period.Get() * f);
      ZnxMotionFrame& frame = *markers.frames[f];
      ZnxVector4 sample(0.0, 0.0, 0.0, 1.0);
      // A frame without this marker's sample, as a surplus marker absent from that frame, keys 0,
      // 0, 0 and hidden.
      if (j < frame.GetCount()) {
        // Scales in place. Each sample is visited once, so it is scaled once: 1.5 at scale 10
        // gives 15.
        for (int32_t c = 0; c < 3; ++c) frame[j][c] *= scale;
        sample = frame[j];
      }
      for (int32_t c = 0; c < 3; ++c) AppendMarkerKey(cores[c], time, sample[c], false);
      AppendMarkerKey(cores[3], time, sample[3], true);
    }
    for (ZnxAnimCurve* curve : curves) {
      if (curve) curve->KeyModifyEnd();
    }
  }
}

bool ZnxMotionReader::Read(ZnxDocument* document) {
  ZnxScene* scene = ZnxMotionReadTarget(document, mFile != nullptr, mStatus);
  if (!scene) return false;
  // Runs the options pass if the importer skipped it, so the frame count and rate below are this
  // file's.
  if (!mOptionsRead && !GetReadOptions(true)) return false;
  Header header;
  if (!ReadHeader(header)) return false;
  const int32_t markerCount = header.markerCount, fileFrames = header.frameCount;
  // No markers is a successful read that adds nothing.
  if (markerCount == 0) return true;
  // Every marker takes at least a byte of the file: a larger count is not the file's.
  if (markerCount < 0 || markerCount > FileBytes()) {
    Fail(kMarkerCorrupted);
    return false;
  }
  int32_t frameCount = mIOSettings ? mIOSettings->GetIntProp(ZnxMotionOptions::kFrameCount, 0) : 0;
  // A count above the file's is capped and written back, so the options show what is read. Without
  // settings the count is 0 and no frames are read.
  if (frameCount > fileFrames) {
    frameCount = fileFrames;
    if (mIOSettings) mIOSettings->SetIntProp(ZnxMotionOptions::kFrameCount, frameCount);
  }
  frameCount = std::max(frameCount, 0);
  const ZnxTime start = mIOSettings ? mIOSettings->GetTimeProp(ZnxMotionOptions::kStart, ZnxTime(0)) : ZnxTime(0);
  ZnxTime period;
  if (mIOSettings) mIOSettings->GetImportTiming().GetFramePeriod(period);
  // Example: a start at frame 2 with three frames of 1/60 s ends at start plus 2 periods, frame 4.
  // An overflow fails before anything is read.
  int64_t span = 0, end = start.Get();
  if (frameCount > 0 && (__builtin_mul_overflow(period.Get(), int64_t(frameCount - 1), &span) ||
                         __builtin_add_overflow(start.Get(), span, &end))) {
    Fail(kMarkerCorrupted);
    return false;
  }

  Markers markers;
  ZnxReadProgress progress(mProgress);
  progress.BeginPhase((std::string("Reading ") + ZnxPathUtils::GetFileName(mFileName.CStr(), true).CStr()).c_str(), 0.0,
                      80.0, double(frameCount));
  mReadProgress = &progress;
  // Clears mReadProgress on every return, so it does not outlive the local progress it points at.
  struct Detach {
    ZnxReadProgress*& pointer;
    ~Detach() { pointer = nullptr; }
  } detach{mReadProgress};
  // The key bound runs after the frames, since only then is the surplus known.
  if (!ReadNames(markers, markerCount) || !ReadFrames(markers, markerCount, frameCount, period) ||
      !FitsTheFile(int64_t(markerCount) + markers.surplus, frameCount)) {
    Fail(kMarkerCorrupted);
    return false;
  }
  CreateMarkerNodes(markers, markerCount);
  ZnxNode* reference = CreateReferenceNode(markers);
  ZnxString duplicates;
  // Names that clash, which can happen when renaming is off, fail the read. All nodes are then
  // destroyed.
  if (!reference || !FindDuplicateNodeNames(reference, duplicates, true)) {
    // Nothing of a failed read stays behind.
    for (int32_t i = 0; i < markers.nodes.GetCount(); ++i) {
      if (!markers.nodes[i]) continue;
      if (ZnxNodeAttribute* attribute = markers.nodes[i]->GetNodeAttribute()) attribute->Destroy();
      markers.nodes[i]->Destroy();
    }
    if (reference) {
      if (ZnxNodeAttribute* attribute = reference->GetNodeAttribute()) attribute->Destroy();
      reference->Destroy();
    }
    Fail(kMarkerCorrupted);
    return false;
  }
  scene->GetRootNode()->AddChild(reference);

  // The file name without its extension, "motion" for motion.tst.
  const ZnxString takeName = ZnxPathUtils::GetFileName(mFileName.CStr(), false);
  progress.BeginPhase((std::string("Building ") + takeName.CStr()).c_str(), 80.0, 100.0, 1.0);
  CreateMarkerAnimation(scene, markers, takeName.CStr(), start, period, frameCount, header.scale);
  progress.EndPhase();
  ZnxSetMotionTake(scene, takeName.CStr(), start, ZnxTime(end));
  const int32_t timeMode = mIOSettings ? mIOSettings->GetImportTiming().GetTimeMode() : 0;
  // A time mode of 0 leaves the scene's setting as it was.
  if (timeMode != 0 && scene->GetGlobalSettings()) scene->GetGlobalSettings()->SetTimeMode(timeMode);
  return true;
}
