/*
 * Reads key-framer nodes from a YZR database into heap motion records for cameras, objects, omni
 * lights and spotlights, and creates and frees those records and the key-framer settings. The
 * ByIndex and ByName getters find a node, and for cameras and spotlights also a target node of the
 * same name, then pass them to the YzrRead functions. Those fill the node header fields, keep both
 * a cut and a whole copy of each name, and move each track's key and value buffers out of the
 * loaded chunk data into the record. The Init functions fill tracks with default keys, and the
 * Release functions free what a record owns and null the caller's pointer.
 */
#include "sdk/formats/yzr/toolkit/yzr_keyframer.h"

#include <cstring>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_data.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/formats/yzr/toolkit/yzr_nodes.h"
#include "sdk/formats/yzr/toolkit/yzr_record.h"

namespace {

// Frees both buffers and resets all four fields, so a freed track reads as empty and can be freed
// again.
void YzrFreeTrack(YzrTrack& track) {
  ZnxFree(track.keys);
  ZnxFree(track.values);
  track = YzrTrack{0, 0, nullptr, nullptr};
}

// Gives a track `count` default keys holding the default value (`value` of `size` bytes).
void YzrSizeTrack(YzrTrack& track, uint32_t count, const void* value, uint32_t size) {
  // A zero count leaves the track as it is, so an Init call with 0 keeps any keys the record
  // already has.
  if (count == 0) return;
  YzrFreeTrack(track);
  track.keyCount = count;
  track.keys = static_cast<YzrKeyHeader*>(ZnxCalloc(count, sizeof(YzrKeyHeader)));
  // A size of 0, as passed for the hide track, allocates keys only.
  if (size > 0) {
    track.values = ZnxCalloc(count, size);
    // Every value starts as a copy of the default; count 3 with the 12-byte position default fills
    // 36 bytes with three copies of {0,0,0}.
    for (uint32_t k = 0; k < count; ++k) std::memcpy(static_cast<uint8_t*>(track.values) + size_t(k) * size, value, size);
  }
  if (!track.keys || (size > 0 && !track.values)) YzrPushError(ERR_NO_MEM);
}

void YzrFreeNodeFields(YzrNodeFields& node) {
  ZnxFree(node.fullName);
  ZnxFree(node.fullParentName);
  node.fullName = node.fullParentName = nullptr;
}

// Defaults copied into new tracks; the sizes passed with them are 12 bytes for three floats, 16
// for four and 4 for one.
constexpr float kYzrZero3[3] = {0, 0, 0};
constexpr float kYzrOne3[3] = {1, 1, 1};
constexpr float kYzrRotationDefault[4] = {0, 0, 0, 1};
constexpr float kYzrFovDefault = 60.0f;
constexpr float kYzrRollDefault = 0.0f;
constexpr float kYzrConeDefault = 90.0f;
// A morph value is a name slot of kYzrMorphNameSlot bytes; this default holds a single space and
// the rest is zero.
constexpr char kYzrMorphDefault[kYzrMorphNameSlot] = " ";

// Moves a track chunk's keys and values into the track; an absent chunk empties it.
void YzrTakeTrack(YzrTrack& track, YzrChunk* chunk) {
  // The old buffers are freed first, so an absent chunk or unreadable data leaves the track empty
  // rather than stale.
  YzrFreeTrack(track);
  auto* data = chunk ? static_cast<YzrTrackData*>(YzrReadChunkData(chunk)) : nullptr;
  if (!data) return;
  track.keyCount = data->header.keyCount;
  track.flags = data->header.flags;
  track.keys = data->keys;
  track.values = data->values;
  // Nulling the data's pointers and count hands ownership to the track, so releasing the loaded
  // data below cannot free buffers the record now holds.
  data->keys = nullptr;
  data->values = nullptr;
  data->header.keyCount = 0;
  YzrReleaseLoadedData(chunk);
}

// Returns a copy, so the parent text outlives the release of the header's loaded data; with no
// PARENT_NAME child the result is empty.
std::string YzrParentTextOf(YzrChunk* header) {
  YzrChunk* parent = YzrFindChildChunk(header, PARENT_NAME);
  auto* data = parent ? static_cast<YzrNameData*>(YzrReadChunkData(parent)) : nullptr;
  return data && data->name ? data->name : "";
}

void YzrFillNodeFields(YzrNodeFields& fields, YzrChunk* node) {
  // The previous whole names are freed first, so reading into an existing record does not leak
  // them.
  YzrFreeNodeFields(fields);
  YzrChunk* header = YzrFindChunkIn(node, NODE_HDR);
  auto* data = header ? static_cast<YzrNodeHdrData*>(YzrReadChunkData(header)) : nullptr;
  const char* name = data && data->name ? data->name : "";
  // name keeps at most 10 characters and fullName the whole text, so two nodes whose names differ
  // only after the tenth character can still be told apart.
  YzrCopyCut(fields.name, name, 10);
  fields.fullName = YzrStrDup(name);
  fields.flags1 = data ? uint16_t(data->flags1) : 0;
  fields.flags2 = data ? uint16_t(data->flags2) : 0;
  const std::string parent = header ? YzrParentTextOf(header) : std::string();
  YzrCopyCut(fields.parentName, parent.c_str(), 21);
  fields.fullParentName = YzrStrDup(parent.c_str());
  // Released only after the name, flags and parent have been copied out of the loaded data.
  YzrReleaseLoadedData(header);
}

// The target's parent name and flags; false without a target node.
bool YzrFillTarget(YzrChunk* target, char (&parentName)[22], char*& fullParentName,
                   uint16_t& flags1, uint16_t& flags2, YzrTrack& position) {
  // The old parent fields are cleared and the target's position track taken before the target is
  // checked, so without a target the track ends empty and the parent name blank while the flags
  // are left to the caller.
  ZnxFree(fullParentName);
  fullParentName = nullptr;
  parentName[0] = '\0';
  YzrTakeTrack(position, target ? YzrFindChunkIn(target, POS_TRACK_TAG) : nullptr);
  if (!target) return false;
  YzrChunk* header = YzrFindChunkIn(target, NODE_HDR);
  const std::string parent = header ? YzrParentTextOf(header) : std::string();
  YzrCopyCut(parentName, parent.c_str(), 21);
  fullParentName = YzrStrDup(parent.c_str());
  auto* data = header ? static_cast<YzrNodeHdrData*>(YzrReadChunkData(header)) : nullptr;
  flags1 = data ? uint16_t(data->flags1) : 0;
  flags2 = data ? uint16_t(data->flags2) : 0;
  YzrReleaseLoadedData(header);
  return true;
}

// Pushes ERR_INVALID_ARG for a null argument or out pointer; callers with no name pass the
// database itself as the argument, so a null database is caught here too. The database is then
// checked by YzrCheckObjectDatabase.
bool YzrCheckKeyframerDatabase(YzrDatabase* database, const void* argument, const void* out) {
  if (!argument || !out) {
    YzrPushError(ERR_INVALID_ARG);
    return false;
  }
  return YzrCheckObjectDatabase(database);
}

}  // namespace

// Each count gives its track that many default keys and a count of 0 keeps the track; a null
// record from YzrRecordAt stops the call.
void YzrInitCameraMotion(YzrCameraMotion** motion, uint32_t position, uint32_t fieldOfView,
                         uint32_t roll, uint32_t targetPosition) {
  YzrCameraMotion* m = YzrRecordAt(motion);
  if (!m) return;
  YzrSizeTrack(m->position, position, kYzrZero3, 12);
  YzrSizeTrack(m->fieldOfView, fieldOfView, &kYzrFovDefault, 4);
  YzrSizeTrack(m->roll, roll, &kYzrRollDefault, 4);
  YzrSizeTrack(m->targetPosition, targetPosition, kYzrZero3, 12);
}

void YzrInitObjectMotion(YzrObjectMotion** motion, uint32_t position, uint32_t rotation,
                         uint32_t scale, uint32_t morph, uint32_t hide) {
  // Captured before YzrRecordAt, so morphSmoothing gets its 24.0 default only when *motion was
  // null on entry; an existing record keeps its value.
  const bool fresh = motion && !*motion;
  YzrObjectMotion* m = YzrRecordAt(motion);
  if (!m) return;
  if (fresh) m->morphSmoothing = 24.0f;
  YzrSizeTrack(m->position, position, kYzrZero3, 12);
  YzrSizeTrack(m->rotation, rotation, kYzrRotationDefault, 16);
  YzrSizeTrack(m->scale, scale, kYzrOne3, 12);
  YzrSizeTrack(m->morph, morph, kYzrMorphDefault, kYzrMorphNameSlot);
  // The hide track has keys but no values.
  YzrSizeTrack(m->hide, hide, nullptr, 0);
}

void YzrInitOmniMotion(YzrOmniMotion** motion, uint32_t position, uint32_t colour) {
  YzrOmniMotion* m = YzrRecordAt(motion);
  if (!m) return;
  YzrSizeTrack(m->position, position, kYzrZero3, 12);
  YzrSizeTrack(m->colour, colour, kYzrOne3, 12);
}

void YzrInitSpotMotion(YzrSpotMotion** motion, uint32_t position, uint32_t colour,
                       uint32_t hotspot, uint32_t falloff, uint32_t roll, uint32_t targetPosition) {
  YzrSpotMotion* m = YzrRecordAt(motion);
  if (!m) return;
  YzrSizeTrack(m->position, position, kYzrZero3, 12);
  // Spotlight colour keys start at zero, whereas omni colour keys start at one.
  YzrSizeTrack(m->colour, colour, kYzrZero3, 12);
  YzrSizeTrack(m->hotspot, hotspot, &kYzrConeDefault, 4);
  YzrSizeTrack(m->falloff, falloff, &kYzrConeDefault, 4);
  YzrSizeTrack(m->roll, roll, &kYzrRollDefault, 4);
  YzrSizeTrack(m->targetPosition, targetPosition, kYzrZero3, 12);
}

// Null at either level returns at once; otherwise every track, both node names and the whole
// target parent name are freed and the caller's pointer is nulled, so a second call does nothing.
void YzrReleaseCameraMotion(YzrCameraMotion** motion) {
  if (!motion || !*motion) return;
  YzrCameraMotion* m = *motion;
  for (YzrTrack* t : {&m->position, &m->fieldOfView, &m->roll, &m->targetPosition}) YzrFreeTrack(*t);
  YzrFreeNodeFields(m->node);
  ZnxFree(m->fullTargetParentName);
  ZnxFree(m);
  *motion = nullptr;
}

void YzrReleaseObjectMotion(YzrObjectMotion** motion) {
  if (!motion || !*motion) return;
  YzrObjectMotion* m = *motion;
  for (YzrTrack* t : {&m->position, &m->rotation, &m->scale, &m->morph, &m->hide}) YzrFreeTrack(*t);
  YzrFreeNodeFields(m->node);
  ZnxFree(m->fullInstanceName);
  ZnxFree(m);
  *motion = nullptr;
}

void YzrReleaseOmniMotion(YzrOmniMotion** motion) {
  if (!motion || !*motion) return;
  YzrFreeTrack((*motion)->position);
  YzrFreeTrack((*motion)->colour);
  YzrFreeNodeFields((*motion)->node);
  ZnxFree(*motion);
  *motion = nullptr;
}

void YzrReleaseSpotMotion(YzrSpotMotion** motion) {
  if (!motion || !*motion) return;
  YzrSpotMotion* m = *motion;
  for (YzrTrack* t : {&m->position, &m->colour, &m->hotspot, &m->falloff, &m->roll, &m->targetPosition}) {
    YzrFreeTrack(*t);
  }
  YzrFreeNodeFields(m->node);
  ZnxFree(m->fullTargetParentName);
  ZnxFree(m);
  *motion = nullptr;
}

void YzrInitAnimationLength(YzrKeyframerSettings* settings) {
  if (!settings) return;
  // A new settings record covers frames 0 to 30 with the segment off; YzrGetKeyframerSettings
  // keeps these values for chunks that are absent.
  settings->animationLength = 30;
  settings->currentFrame = 0;
}

void YzrInitKeyframerSegment(YzrKeyframerSettings* settings) {
  if (!settings) return;
  settings->segmentActive = 0;
  settings->segmentBegin = 0;
  settings->segmentEnd = 30;
}

// YzrRecordAt may give null, and both helpers return at once on a null record.
void YzrInitKeyframerSettings(YzrKeyframerSettings** settings) {
  YzrKeyframerSettings* s = YzrRecordAt(settings);
  YzrInitAnimationLength(s);
  YzrInitKeyframerSegment(s);
}

void YzrReleaseKeyframerSettings(YzrKeyframerSettings** settings) {
  if (!settings || !*settings) return;
  ZnxFree(*settings);
  *settings = nullptr;
}

int32_t YzrGetCameraNodeCount(YzrDatabase* database) { return YzrCountNodesOfTag(database, CAMERA_NODE_TAG); }
int32_t YzrGetObjectNodeCount(YzrDatabase* database) { return YzrCountNodesOfTag(database, OBJECT_NODE_TAG); }
int32_t YzrGetOmniNodeCount(YzrDatabase* database) { return YzrCountNodesOfTag(database, LIGHT_NODE_TAG); }
int32_t YzrGetSpotNodeCount(YzrDatabase* database) { return YzrCountNodesOfTag(database, SPOTLIGHT_NODE_TAG); }

void YzrGetCameraNodeNameList(YzrDatabase* database, YzrNameList** list) {
  YzrGetNodeNameList(database, CAMERA_NODE_TAG, list);
}
void YzrGetObjectNodeNameList(YzrDatabase* database, YzrNameList** list) {
  YzrGetNodeNameList(database, OBJECT_NODE_TAG, list);
}
void YzrGetOmniNodeNameList(YzrDatabase* database, YzrNameList** list) {
  YzrGetNodeNameList(database, LIGHT_NODE_TAG, list);
}
void YzrGetSpotNodeNameList(YzrDatabase* database, YzrNameList** list) {
  YzrGetNodeNameList(database, SPOTLIGHT_NODE_TAG, list);
}

// Pushes ERR_INVALID_ARG for a null node or out pointer and ERR_WRONG_OBJECT for a node not tagged
// OBJECT_NODE_TAG, leaving *motion untouched in both cases.
void YzrReadObjectMotion(YzrChunk* node, YzrObjectMotion** motion) {
  if (!node || !motion) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (node->id != OBJECT_NODE_TAG) {
    YzrPushError(ERR_WRONG_OBJECT);
    return;
  }
  // Fields and tracks are read from this copy's loaded data, and the copy is released at the end
  // even when no record was obtained; if copying fails nothing is read.
  YzrChunk* copy = nullptr;
  YzrCopyChunk(node, &copy);
  if (!copy) return;
  YzrObjectMotion* m = YzrRecordAt(motion);
  if (m) {
    YzrFillNodeFields(m->node, copy);
    YzrChunk* instance = YzrFindChunkIn(copy, INSTANCE_NAME);
    auto* instanceName = instance ? static_cast<YzrNameData*>(YzrReadChunkData(instance)) : nullptr;
    const char* text = instanceName && instanceName->name ? instanceName->name : "";
    YzrCopyCut(m->instanceName, text, 10);
    ZnxFree(m->fullInstanceName);
    m->fullInstanceName = YzrStrDup(text);
    YzrChunk* pivot = YzrFindChunkIn(copy, PIVOT);
    auto* p = pivot ? static_cast<YzrPoint*>(YzrReadChunkData(pivot)) : nullptr;
    // A missing pivot or bounding box reads as zeros.
    m->pivot[0] = p ? p->x : 0.0f;
    m->pivot[1] = p ? p->y : 0.0f;
    m->pivot[2] = p ? p->z : 0.0f;
    YzrChunk* bounds = YzrFindChunkIn(copy, BOUNDBOX);
    auto* b = bounds ? static_cast<YzrBoundBoxData*>(YzrReadChunkData(bounds)) : nullptr;
    const YzrPoint low = b ? b->minimum : YzrPoint{0, 0, 0};
    const YzrPoint high = b ? b->maximum : YzrPoint{0, 0, 0};
    m->boundsMin[0] = low.x, m->boundsMin[1] = low.y, m->boundsMin[2] = low.z;
    m->boundsMax[0] = high.x, m->boundsMax[1] = high.y, m->boundsMax[2] = high.z;
    YzrChunk* smooth = YzrFindChunkIn(copy, MORPH_SMOOTH);
    auto* s = smooth ? static_cast<YzrFloatData*>(YzrReadChunkData(smooth)) : nullptr;
    // A missing MORPH_SMOOTH chunk gives 0.0 here, not the 24.0 that YzrInitObjectMotion gives a
    // new record.
    m->morphSmoothing = s ? s->value : 0.0f;
    YzrTakeTrack(m->position, YzrFindChunkIn(copy, POS_TRACK_TAG));
    YzrTakeTrack(m->rotation, YzrFindChunkIn(copy, ROT_TRACK_TAG));
    YzrTakeTrack(m->scale, YzrFindChunkIn(copy, SCL_TRACK_TAG));
    YzrTakeTrack(m->morph, YzrFindChunkIn(copy, MORPH_TRACK_TAG));
    YzrTakeTrack(m->hide, YzrFindChunkIn(copy, HIDE_TRACK_TAG));
  }
  YzrReleaseChunk(&copy);
}

void YzrReadCameraMotion(YzrChunk* node, YzrChunk* target, YzrCameraMotion** motion) {
  if (!node) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // Unlike the object reader, this reads straight from the given node and does not check its tag.
  YzrCameraMotion* m = YzrRecordAt(motion);
  if (!m) return;
  YzrFillNodeFields(m->node, node);
  YzrTakeTrack(m->position, YzrFindChunkIn(node, POS_TRACK_TAG));
  YzrTakeTrack(m->fieldOfView, YzrFindChunkIn(node, FOV_TRACK_TAG));
  YzrTakeTrack(m->roll, YzrFindChunkIn(node, ROLL_TRACK_TAG));
  // The flags pass through locals and are stored only when a target exists, so a camera without a
  // target keeps its previous target flags while its target track and parent name are emptied.
  uint16_t flags1 = m->targetFlags1, flags2 = m->targetFlags2;
  if (YzrFillTarget(target, m->targetParentName, m->fullTargetParentName, flags1, flags2, m->targetPosition)) {
    m->targetFlags1 = flags1;
    m->targetFlags2 = flags2;
  }
}

void YzrReadOmniMotion(YzrChunk* node, YzrOmniMotion** motion) {
  if (!node) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrOmniMotion* m = YzrRecordAt(motion);
  if (!m) return;
  YzrFillNodeFields(m->node, node);
  YzrTakeTrack(m->position, YzrFindChunkIn(node, POS_TRACK_TAG));
  YzrTakeTrack(m->colour, YzrFindChunkIn(node, COL_TRACK_TAG));
}

void YzrReadSpotMotion(YzrChunk* node, YzrChunk* target, YzrSpotMotion** motion) {
  if (!node) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrSpotMotion* m = YzrRecordAt(motion);
  if (!m) return;
  YzrFillNodeFields(m->node, node);
  YzrTakeTrack(m->position, YzrFindChunkIn(node, POS_TRACK_TAG));
  YzrTakeTrack(m->colour, YzrFindChunkIn(node, COL_TRACK_TAG));
  YzrTakeTrack(m->hotspot, YzrFindChunkIn(node, HOT_TRACK_TAG));
  YzrTakeTrack(m->falloff, YzrFindChunkIn(node, FALL_TRACK_TAG));
  YzrTakeTrack(m->roll, YzrFindChunkIn(node, ROLL_TRACK_TAG));
  // A spotlight's target flags are zeroed first, so without a target they read 0.
  m->targetFlags1 = m->targetFlags2 = 0;
  YzrFillTarget(target, m->targetParentName, m->fullTargetParentName, m->targetFlags1, m->targetFlags2,
                m->targetPosition);
}

void YzrGetObjectMotionByIndex(YzrDatabase* database, int32_t index, YzrObjectMotion** motion) {
  // Passing the database as the argument makes a null database push ERR_INVALID_ARG; when no node
  // comes back for the index, nothing is read.
  if (!YzrCheckKeyframerDatabase(database, database, motion)) return;
  if (YzrChunk* node = YzrGetNodeByIndex(database, index, OBJECT_NODE_TAG)) YzrReadObjectMotion(node, motion);
}

void YzrGetObjectMotionByName(YzrDatabase* database, const char* name, YzrObjectMotion** motion) {
  if (!database || !name || !motion) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (YzrChunk* node = YzrFindNode(database, name, OBJECT_NODE_TAG)) YzrReadObjectMotion(node, motion);
}

void YzrGetCameraMotionByIndex(YzrDatabase* database, int32_t index, YzrCameraMotion** motion) {
  if (!database || !motion) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrChunk* node = YzrGetNodeByIndex(database, index, CAMERA_NODE_TAG);
  if (!node) return;
  // The target is the TARGET_NODE_TAG node with this camera's name, copied into a std::string
  // first; the camera is read even when no target is found, leaving its target track empty.
  YzrChunk* header = YzrFindChildChunk(node, NODE_HDR);
  auto* data = header ? static_cast<YzrNodeHdrData*>(YzrReadChunkData(header)) : nullptr;
  const std::string name = data && data->name ? data->name : "";
  YzrChunk* target = YzrFindNode(database, name.c_str(), TARGET_NODE_TAG);
  YzrReadCameraMotion(node, target, motion);
}

void YzrGetCameraMotionByName(YzrDatabase* database, const char* name, YzrCameraMotion** motion) {
  // The camera and its target are both looked up by the given name.
  if (!YzrCheckKeyframerDatabase(database, name, motion)) return;
  YzrChunk* node = YzrFindNode(database, name, CAMERA_NODE_TAG);
  if (node) YzrReadCameraMotion(node, YzrFindNode(database, name, TARGET_NODE_TAG), motion);
}

void YzrGetOmniMotionByIndex(YzrDatabase* database, int32_t index, YzrOmniMotion** motion) {
  if (!database || !motion) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (YzrChunk* node = YzrGetNodeByIndex(database, index, LIGHT_NODE_TAG)) YzrReadOmniMotion(node, motion);
}

void YzrGetOmniMotionByName(YzrDatabase* database, const char* name, YzrOmniMotion** motion) {
  if (!database || !name || !motion) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (YzrChunk* node = YzrFindNode(database, name, LIGHT_NODE_TAG)) YzrReadOmniMotion(node, motion);
}

void YzrGetSpotMotionByIndex(YzrDatabase* database, int32_t index, YzrSpotMotion** motion) {
  if (!database || !motion) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrChunk* node = YzrGetNodeByIndex(database, index, SPOTLIGHT_NODE_TAG);
  if (!node) return;
  YzrChunk* header = YzrFindChildChunk(node, NODE_HDR);
  auto* data = header ? static_cast<YzrNodeHdrData*>(YzrReadChunkData(header)) : nullptr;
  const std::string name = data && data->name ? data->name : "";
  // The target is the L_TARGET_NODE_TAG node named like the spotlight; here the spotlight is read
  // only when that target exists, whereas YzrGetSpotMotionByName reads it either way.
  YzrChunk* target = YzrFindNode(database, name.c_str(), L_TARGET_NODE_TAG);
  if (target) YzrReadSpotMotion(node, target, motion);
}

void YzrGetSpotMotionByName(YzrDatabase* database, const char* name, YzrSpotMotion** motion) {
  if (!YzrCheckKeyframerDatabase(database, name, motion)) return;
  YzrChunk* node = YzrFindNode(database, name, SPOTLIGHT_NODE_TAG);
  if (node) YzrReadSpotMotion(node, YzrFindNode(database, name, L_TARGET_NODE_TAG), motion);
}

void YzrGetKeyframerSettings(YzrDatabase* database, YzrKeyframerSettings** settings) {
  if (!YzrCheckKeyframerDatabase(database, database, settings)) return;
  // Defaults are set first, so each settings chunk that is absent or unreadable leaves its default
  // in place.
  YzrInitKeyframerSettings(settings);
  YzrChunk* kfdata = nullptr;
  YzrGetOrAddKfData(database->root, &kfdata);
  // The pending flag is not cleared here, so an error pushed earlier by any call also stops the
  // read at this point with the defaults in place.
  if (!kfdata || YzrErrorsPending()) return;
  YzrKeyframerSettings* s = *settings;
  if (YzrChunk* header = YzrFindChildChunk(kfdata, KFHDR)) {
    // The unsigned length and frame values are converted to int32_t.
    if (auto* data = static_cast<YzrKfHdrData*>(YzrReadChunkData(header))) s->animationLength = int32_t(data->animationLength);
  }
  if (YzrChunk* current = YzrFindChildChunk(kfdata, KFCURTIME)) {
    if (auto* data = static_cast<YzrDwordData*>(YzrReadChunkData(current))) s->currentFrame = int32_t(data->value);
  }
  if (YzrErrorsPending()) return;
  if (YzrChunk* segment = YzrFindChildChunk(kfdata, KFSEG)) {
    if (auto* data = static_cast<YzrKfSegData*>(YzrReadChunkData(segment))) {
      // Only a readable KFSEG chunk turns the segment on; without one the segment stays off over
      // frames 0 to 30.
      s->segmentActive = 1;
      s->segmentBegin = int32_t(data->first);
      s->segmentEnd = int32_t(data->last);
    }
  }
}
