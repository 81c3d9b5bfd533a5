// Key-framer records back under KFDATA: one node per object, omni light, camera or spotlight
// (with a target node for the last two) and the settings chunks. Parents are written by name
// (PARENT_NAME) and nodes unnumbered (NODE_ID -1); saving numbers them.

#include <string>

#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"
#include "sdk/formats/yzr/toolkit/yzr_put_support.h"

namespace {

// A track is written only with keys and, except for the hide track, values.
void YzrPutTrack(YzrChunk* node, uint32_t id, const YzrTrack& track) {
  // Quits when an error is already queued, so one failure stops every later track. The hide track
  // is always passed nullptr values even when it has some, so only its key times are written.
  if (YzrErrorsPending() || track.keyCount == 0 || !track.keys) return;
  if (id != HIDE_TRACK_TAG && !track.values) return;
  YzrAddTrack(id, track.keyCount, track.flags, track.keys, id == HIDE_TRACK_TAG ? nullptr : track.values, node);
}

// Parent names go through YzrPutName with a cut length of 21, where node names use 10.
const char* YzrParentNameOf(const char (&cut)[22], const char* whole) { return YzrPutName(cut, whole, 21); }

// The database checks of the motion putters; cameras differ (see YzrPutCameraMotion).
bool YzrCheckMotionDatabase(YzrDatabase* database, const void* record) {
  // A null database or record pushes ERR_INVALID_ARG; everything else is left to
  // YzrCheckObjectDatabase.
  if (!database || !record) {
    YzrPushError(ERR_INVALID_ARG);
    return false;
  }
  return YzrCheckObjectDatabase(database);
}

// Empties the nodes a put replaces, keeping a copy of their extension data, and gives KFDATA.
struct YzrNodeReplacement {
  // Stays null when KFDATA could neither be found nor added; every putter returns at once in that
  // case.
  YzrChunk* kfdata = nullptr;
  // The node's and target's kept extension data. The destructor releases whatever is still held
  // here, so a putter may return early at any step without leaking these copies.
  YzrChunk* nodeXData = nullptr;
  YzrChunk* targetXData = nullptr;

  // KFDATA is got first; if that fails, nothing is copied and nodes are not marked stale. The
  // target's data is copied only when a target tag is given, and under the same name as the node.
  // Marking the nodes stale is the last step, after both copies.
  YzrNodeReplacement(YzrDatabase* database, const std::string& name, uint32_t tag, uint32_t targetTag) {
    YzrGetOrAddKfData(database->root, &kfdata);
    if (!kfdata) return;
    if (targetTag != 0) YzrCopyNodeXData(database, name.c_str(), targetTag, &targetXData);
    YzrCopyNodeXData(database, name.c_str(), tag, &nodeXData);
    YzrMarkNodesStale(database);
  }
  ~YzrNodeReplacement() {
    YzrReleaseChunk(&nodeXData);
    YzrReleaseChunk(&targetXData);
  }
  // Copying is deleted because the destructor releases both chunk pointers, and two copies would
  // release them twice.
  YzrNodeReplacement(const YzrNodeReplacement&) = delete;
  YzrNodeReplacement& operator=(const YzrNodeReplacement&) = delete;
};

// Appends a node chunk of the given tag under KFDATA, then its node-id chunk, then the header. A
// null parent name is written as the empty string.
YzrChunk* YzrAddNode(YzrChunk* kfdata, uint32_t tag, const char* name, uint16_t flags1, uint16_t flags2,
                     const char* parentName) {
  YzrChunk* node = YzrAddChunk(tag, kfdata);
  if (!node) return nullptr;
  YzrAddNodeIdChunk(node);
  // The flag words are reinterpreted as int16_t with their bits unchanged. For example, 0x8000 is
  // passed as -32768.
  YzrAddNodeHeader(name, int16_t(flags1), int16_t(flags2), parentName ? parentName : "", node);
  // Returns nullptr when any error is pending, including one queued before this call. Callers then
  // write no tracks even if the chunk was added.
  return YzrErrorsPending() ? nullptr : node;
}

// The target node of a camera or spotlight, written only when its track has keys.
void YzrPutTargetNode(YzrNodeReplacement& replaced, bool camera, const char* name, const char* parentName,
                      uint16_t flags1, uint16_t flags2, const YzrTrack& track) {
  // No target node is written unless the track has keys and values and no error is queued. In that
  // case the copied target extension data stays in the replacement and is released by its
  // destructor.
  if (track.keyCount == 0 || !track.keys || !track.values || YzrErrorsPending()) return;
  // The values are read as YzrPoint positions. The camera flag selects the camera or spotlight
  // form of the target.
  YzrChunk* target = YzrAddTargetNode(parentName ? parentName : "", track.keyCount, track.flags, track.keys,
                                      static_cast<const YzrPoint*>(track.values), name, int16_t(flags1),
                                      int16_t(flags2), camera, replaced.kfdata);
  // Hands the target extension data, copied before the old nodes were emptied, to the new target
  // node.
  YzrAppendKeptXData(target, &replaced.targetXData);
}

}  // namespace

// The name is cut to 10 characters. With an instance name, the lookup name becomes
// "name.instance": for example, "box" and "a" give "box.a". The node header still carries only
// "box", and "a" goes into an INSTANCE_NAME chunk.
void YzrPutObjectMotion(YzrDatabase* database, YzrObjectMotion* motion) {
  if (!YzrCheckMotionDatabase(database, motion)) return;
  const YzrObjectMotion& m = *motion;
  const char* name = YzrPutName(m.node.name, m.node.fullName, 10);
  const char* instance = YzrPutName(m.instanceName, m.fullInstanceName, 10);
  std::string directoryName = name;
  if (*instance) directoryName += std::string(".") + instance;
  YzrNodeReplacement replaced(database, directoryName, OBJECT_NODE_TAG, 0);
  if (!replaced.kfdata) return;
  YzrChunk* node = YzrAddNode(replaced.kfdata, OBJECT_NODE_TAG, name, m.node.flags1, m.node.flags2,
                              YzrParentNameOf(m.node.parentName, m.node.fullParentName));
  if (!node) return;
  if (*instance) YzrAddNameChunk(node, INSTANCE_NAME, instance);
  // Only the object named "$$$DUMMY" gets a BOUNDBOX chunk, built from boundsMin and boundsMax.
  if (std::strcmp(name, "$$$DUMMY") == 0) {
    if (auto* bounds = YzrAddDataChunk<YzrBoundBoxData>(node, BOUNDBOX)) {
      *bounds = YzrBoundBoxData{YzrPoint{m.boundsMin[0], m.boundsMin[1], m.boundsMin[2]},
                                YzrPoint{m.boundsMax[0], m.boundsMax[1], m.boundsMax[2]}};
    }
  }
  // MORPH_SMOOTH is written only when bit 0x02 of flags2 is set.
  if (m.node.flags2 & 0x02) YzrAddValue<YzrFloatData>(node, MORPH_SMOOTH, m.morphSmoothing);
  if (auto* pivot = YzrAddDataChunk<YzrPoint>(node, PIVOT)) *pivot = YzrPoint{m.pivot[0], m.pivot[1], m.pivot[2]};
  // Each track is skipped on its own when empty. The order is position, rotation, scale, morph,
  // then hide.
  YzrPutTrack(node, POS_TRACK_TAG, m.position);
  YzrPutTrack(node, ROT_TRACK_TAG, m.rotation);
  YzrPutTrack(node, SCL_TRACK_TAG, m.scale);
  YzrPutTrack(node, MORPH_TRACK_TAG, m.morph);
  YzrPutTrack(node, HIDE_TRACK_TAG, m.hide);
  // Kept extension data goes after all tracks.
  YzrAppendKeptXData(node, &replaced.nodeXData);
}

// Cameras skip YzrCheckMotionDatabase. A null argument still pushes ERR_INVALID_ARG, but the only
// database check is that the root exists and is M3DMAGIC, failing with ERR_INVALID_DATA.
void YzrPutCameraMotion(YzrDatabase* database, YzrCameraMotion* motion) {
  if (!database || !motion) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (!database->root || database->root->id != M3DMAGIC) {
    YzrPushError(ERR_INVALID_DATA);
    return;
  }
  const YzrCameraMotion& m = *motion;
  const char* name = YzrPutName(m.node.name, m.node.fullName, 10);
  // Passing TARGET_NODE_TAG also keeps the extension data of the camera's target node.
  YzrNodeReplacement replaced(database, name, CAMERA_NODE_TAG, TARGET_NODE_TAG);
  if (!replaced.kfdata) return;
  // The target node is added to KFDATA before the camera node itself.
  YzrPutTargetNode(replaced, true, name, YzrParentNameOf(m.targetParentName, m.fullTargetParentName),
                   m.targetFlags1, m.targetFlags2, m.targetPosition);
  YzrChunk* node = YzrAddNode(replaced.kfdata, CAMERA_NODE_TAG, name, m.node.flags1, m.node.flags2,
                              YzrParentNameOf(m.node.parentName, m.node.fullParentName));
  if (!node) return;
  YzrPutTrack(node, POS_TRACK_TAG, m.position);
  YzrPutTrack(node, FOV_TRACK_TAG, m.fieldOfView);
  YzrPutTrack(node, ROLL_TRACK_TAG, m.roll);
  YzrAppendKeptXData(node, &replaced.nodeXData);
}

void YzrPutOmniMotion(YzrDatabase* database, YzrOmniMotion* motion) {
  if (!YzrCheckMotionDatabase(database, motion)) return;
  const YzrOmniMotion& m = *motion;
  const char* name = YzrPutName(m.node.name, m.node.fullName, 10);
  YzrNodeReplacement replaced(database, name, LIGHT_NODE_TAG, 0);
  if (!replaced.kfdata) return;
  YzrChunk* node = YzrAddNode(replaced.kfdata, LIGHT_NODE_TAG, name, m.node.flags1, m.node.flags2,
                              YzrParentNameOf(m.node.parentName, m.node.fullParentName));
  if (!node) return;
  YzrPutTrack(node, POS_TRACK_TAG, m.position);
  YzrPutTrack(node, COL_TRACK_TAG, m.colour);
  YzrAppendKeptXData(node, &replaced.nodeXData);
}

// The spotlight target uses L_TARGET_NODE_TAG and the non-camera target form.
void YzrPutSpotMotion(YzrDatabase* database, YzrSpotMotion* motion) {
  if (!YzrCheckMotionDatabase(database, motion)) return;
  const YzrSpotMotion& m = *motion;
  const char* name = YzrPutName(m.node.name, m.node.fullName, 10);
  YzrNodeReplacement replaced(database, name, SPOTLIGHT_NODE_TAG, L_TARGET_NODE_TAG);
  if (!replaced.kfdata) return;
  YzrPutTargetNode(replaced, false, name, YzrParentNameOf(m.targetParentName, m.fullTargetParentName),
                   m.targetFlags1, m.targetFlags2, m.targetPosition);
  YzrChunk* node = YzrAddNode(replaced.kfdata, SPOTLIGHT_NODE_TAG, name, m.node.flags1, m.node.flags2,
                              YzrParentNameOf(m.node.parentName, m.node.fullParentName));
  if (!node) return;
  YzrPutTrack(node, POS_TRACK_TAG, m.position);
  YzrPutTrack(node, COL_TRACK_TAG, m.colour);
  YzrPutTrack(node, HOT_TRACK_TAG, m.hotspot);
  YzrPutTrack(node, FALL_TRACK_TAG, m.falloff);
  YzrPutTrack(node, ROLL_TRACK_TAG, m.roll);
  YzrAppendKeptXData(node, &replaced.nodeXData);
}

// An existing KFHDR has only its animation length overwritten, keeping its other fields. A missing
// one is added with 5, an empty string and the length. KFCURTIME is then updated or added the same
// way, even if the header step failed.
void YzrPutKeyframerHeader(YzrDatabase* database, YzrKeyframerSettings* settings) {
  if (!YzrCheckMotionDatabase(database, settings)) return;
  YzrChunk* kfdata = nullptr;
  YzrGetOrAddKfData(database->root, &kfdata);
  if (!kfdata) return;
  if (YzrChunk* header = YzrFindChildChunk(kfdata, KFHDR)) {
    if (auto* data = static_cast<YzrKfHdrData*>(YzrReadChunkData(header))) {
      data->animationLength = uint32_t(settings->animationLength);
    }
  } else if (auto* data = YzrAddDataChunk<YzrKfHdrData>(kfdata, KFHDR)) {
    *data = YzrKfHdrData{5, YzrStrDup(""), uint32_t(settings->animationLength)};
  }
  if (YzrChunk* current = YzrFindChildChunk(kfdata, KFCURTIME)) {
    if (auto* data = static_cast<YzrDwordData*>(YzrReadChunkData(current))) data->value = uint32_t(settings->currentFrame);
  } else {
    YzrAddValue<YzrDwordData>(kfdata, KFCURTIME, uint32_t(settings->currentFrame));
  }
}

// When the segment is inactive, any KFSEG found is cleared and nothing else is written. Otherwise
// KFSEG is replaced by a fresh chunk holding begin and end, each converted to uint32_t.
void YzrPutKeyframerSegment(YzrDatabase* database, YzrKeyframerSettings* settings) {
  if (!YzrCheckMotionDatabase(database, settings)) return;
  YzrChunk* kfdata = nullptr;
  YzrGetOrAddKfData(database->root, &kfdata);
  if (!kfdata) return;
  if (!settings->segmentActive) {
    YzrClearChunk(YzrFindChildChunk(kfdata, KFSEG));
    return;
  }
  YzrChunk* segment = nullptr;
  YzrReplaceChild(kfdata, KFSEG, &segment);
  auto* data = segment ? static_cast<YzrKfSegData*>(YzrAllocChunkData(segment)) : nullptr;
  if (data) *data = YzrKfSegData{uint32_t(settings->segmentBegin), uint32_t(settings->segmentEnd)};
}

// The segment is written only if the header left no error pending. Each callee repeats the
// database check.
void YzrPutKeyframerSettings(YzrDatabase* database, YzrKeyframerSettings* settings) {
  if (!YzrCheckMotionDatabase(database, settings)) return;
  YzrPutKeyframerHeader(database, settings);
  if (!YzrErrorsPending()) YzrPutKeyframerSegment(database, settings);
}
