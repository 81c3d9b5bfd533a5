#pragma once
// The key-framer part of a YZR database: the nodes under KFDATA read into motion records
// with their tracks (keys and values), and the key-framer settings.

#include <cstdint>

#include "sdk/formats/yzr/toolkit/yzr_stream.h"

struct YzrChunk;
struct YzrDatabase;
struct YzrNameList;

// One track: `keyCount` keys and, except for the hide track, as many values.
struct YzrTrack {
  uint32_t keyCount;
  uint16_t flags;
  YzrKeyHeader* keys;  // owned
  void* values;        // owned
};

// The node header fields every motion record begins with.
struct YzrNodeFields {
  char name[11];        // cut to 10 characters
  char parentName[22];  // cut to 21 characters
  uint16_t flags1;
  uint16_t flags2;
  // The whole names, owned: names that share their first characters stay apart through them.
  char* fullName;
  char* fullParentName;
};

struct YzrCameraMotion {
  YzrNodeFields node;
  YzrTrack position, fieldOfView, roll;
  char targetParentName[22];
  YzrTrack targetPosition;
  uint16_t targetFlags1, targetFlags2;
  char* fullTargetParentName;
};

struct YzrObjectMotion {
  YzrNodeFields node;
  float pivot[3];
  char instanceName[11];
  float boundsMin[3], boundsMax[3];
  YzrTrack position, rotation, scale, morph, hide;
  float morphSmoothing;
  char* fullInstanceName;
};

struct YzrOmniMotion {
  YzrNodeFields node;
  YzrTrack position, colour;
};

struct YzrSpotMotion {
  YzrNodeFields node;
  YzrTrack position, colour, hotspot, falloff, roll;
  char targetParentName[22];
  YzrTrack targetPosition;
  uint16_t targetFlags1, targetFlags2;
  char* fullTargetParentName;
};

struct YzrKeyframerSettings {
  int32_t animationLength;
  int32_t currentFrame;
  uint8_t segmentActive;
  int32_t segmentBegin;
  int32_t segmentEnd;
};

void YzrInitCameraMotion(YzrCameraMotion** motion, uint32_t position, uint32_t fieldOfView,
                         uint32_t roll, uint32_t targetPosition);
void YzrInitObjectMotion(YzrObjectMotion** motion, uint32_t position, uint32_t rotation,
                         uint32_t scale, uint32_t morph, uint32_t hide);
void YzrInitOmniMotion(YzrOmniMotion** motion, uint32_t position, uint32_t colour);
void YzrInitSpotMotion(YzrSpotMotion** motion, uint32_t position, uint32_t colour,
                       uint32_t hotspot, uint32_t falloff, uint32_t roll, uint32_t targetPosition);
void YzrReleaseCameraMotion(YzrCameraMotion** motion);
void YzrReleaseObjectMotion(YzrObjectMotion** motion);
void YzrReleaseOmniMotion(YzrOmniMotion** motion);
void YzrReleaseSpotMotion(YzrSpotMotion** motion);
void YzrInitKeyframerSettings(YzrKeyframerSettings** settings);
void YzrInitAnimationLength(YzrKeyframerSettings* settings);
void YzrInitKeyframerSegment(YzrKeyframerSettings* settings);
void YzrReleaseKeyframerSettings(YzrKeyframerSettings** settings);

int32_t YzrGetCameraNodeCount(YzrDatabase* database);
int32_t YzrGetObjectNodeCount(YzrDatabase* database);
int32_t YzrGetOmniNodeCount(YzrDatabase* database);
int32_t YzrGetSpotNodeCount(YzrDatabase* database);
void YzrGetCameraNodeNameList(YzrDatabase* database, YzrNameList** list);
void YzrGetObjectNodeNameList(YzrDatabase* database, YzrNameList** list);
void YzrGetOmniNodeNameList(YzrDatabase* database, YzrNameList** list);
void YzrGetSpotNodeNameList(YzrDatabase* database, YzrNameList** list);

void YzrGetObjectMotionByIndex(YzrDatabase* database, int32_t index, YzrObjectMotion** motion);
void YzrGetObjectMotionByName(YzrDatabase* database, const char* name, YzrObjectMotion** motion);
void YzrGetCameraMotionByIndex(YzrDatabase* database, int32_t index, YzrCameraMotion** motion);
void YzrGetCameraMotionByName(YzrDatabase* database, const char* name, YzrCameraMotion** motion);
void YzrGetOmniMotionByIndex(YzrDatabase* database, int32_t index, YzrOmniMotion** motion);
void YzrGetOmniMotionByName(YzrDatabase* database, const char* name, YzrOmniMotion** motion);
void YzrGetSpotMotionByIndex(YzrDatabase* database, int32_t index, YzrSpotMotion** motion);
void YzrGetSpotMotionByName(YzrDatabase* database, const char* name, YzrSpotMotion** motion);
void YzrGetKeyframerSettings(YzrDatabase* database, YzrKeyframerSettings** settings);

void YzrReadCameraMotion(YzrChunk* node, YzrChunk* target, YzrCameraMotion** motion);
void YzrReadObjectMotion(YzrChunk* node, YzrObjectMotion** motion);
void YzrReadOmniMotion(YzrChunk* node, YzrOmniMotion** motion);
void YzrReadSpotMotion(YzrChunk* node, YzrChunk* target, YzrSpotMotion** motion);

// The putters: each writes its node (and a camera's or spotlight's target node, when the target
// track has keys) under KFDATA; a node of the same tag and name is emptied and its extension
// data moves to the new one.
void YzrPutObjectMotion(YzrDatabase* database, YzrObjectMotion* motion);
void YzrPutCameraMotion(YzrDatabase* database, YzrCameraMotion* motion);
void YzrPutOmniMotion(YzrDatabase* database, YzrOmniMotion* motion);
void YzrPutSpotMotion(YzrDatabase* database, YzrSpotMotion* motion);
void YzrPutKeyframerSettings(YzrDatabase* database, YzrKeyframerSettings* settings);
void YzrPutKeyframerHeader(YzrDatabase* database, YzrKeyframerSettings* settings);
void YzrPutKeyframerSegment(YzrDatabase* database, YzrKeyframerSettings* settings);
