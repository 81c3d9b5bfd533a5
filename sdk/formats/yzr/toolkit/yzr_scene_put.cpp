// Lights, cameras, the scene settings and the background back into a database.

#include <cmath>

#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_database_edit.h"
#include "sdk/formats/yzr/toolkit/yzr_put_support.h"
#include "sdk/formats/yzr/toolkit/yzr_scene_objects.h"

namespace {

// Widens a three-float array into the point record used by the chunk data, keeping x, y, z order.
YzrPoint YzrPointOf(const float (&v)[3]) { return YzrPoint{v[0], v[1], v[2]}; }

// Adds one colour sub-chunk of the given id under the parent. If the chunk cannot be added,
// nothing is written and the caller goes on.
void YzrPutColorF(YzrChunk* parent, uint32_t id, const float (&color)[3]) {
  if (auto* data = YzrAddDataChunk<YzrColorFData>(parent, id)) *data = YzrColorFData{color[0], color[1], color[2]};
}

// The chunk of the id directly under the parent, emptied and reused, or new; null on failure.
YzrChunk* YzrSetChild(YzrChunk* parent, uint32_t id) {
  YzrChunk* chunk = nullptr;
  YzrReplaceChild(parent, id, &chunk);
  // Any pending error gives null, including one left by an earlier step. Once one settings chunk
  // fails, every later YzrSetChild and YzrSetChildData call in the same put skips its chunk.
  return YzrErrorsPending() ? nullptr : chunk;
}

// Replaces or creates the child and zeroes its freshly allocated data before the caller fills it.
// ERR_NO_MEM is pushed only when the allocation failed and no other error already explains it.
template <typename T>
T* YzrSetChildData(YzrChunk* parent, uint32_t id) {
  YzrChunk* chunk = YzrSetChild(parent, id);
  auto* data = chunk ? static_cast<T*>(YzrAllocChunkData(chunk)) : nullptr;
  if (chunk && !data && !YzrErrorsPending()) YzrPushError(ERR_NO_MEM);
  if (data) std::memset(static_cast<void*>(data), 0, sizeof(T));
  return data;
}

// A value chunk after a failed one is not added: the put ends at the first failure.
bool YzrAddFloat(YzrChunk* parent, uint32_t id, float value) {
  // Checks for a pending error both before and after the add, so a false result means this value,
  // and everything after it, must be skipped.
  return !YzrErrorsPending() && YzrAddValueChunk(parent, id, &value) && !YzrErrorsPending();
}

// Writes the spot record first, then its sub-chunks in a fixed order: roll, aspect, flags, ray
// bias, local shadow, shape and projector. An aspect of exactly 1.0 is left out, so only a
// non-square cone writes DL_SPOT_ASPECT. Each flag chunk is written only for a value of exactly 1;
// a value of 2 writes nothing.
void YzrPutSpotPart(YzrChunk* light, const YzrSpotlight& spot) {
  YzrChunk* spotChunk = nullptr;
  auto* data = YzrAddDataChunk<YzrSpotlightData>(light, DL_SPOTLIGHT, &spotChunk);
  if (!data) return;
  *data = YzrSpotlightData{YzrPointOf(spot.target), spot.hotspot, spot.falloff};
  if (!YzrAddFloat(spotChunk, DL_SPOT_ROLL, spot.roll)) return;
  if (spot.aspect != 1.0f && !YzrAddFloat(spotChunk, DL_SPOT_ASPECT, spot.aspect)) return;
  if (spot.shadowed == 1) YzrAddChunk(DL_SHADOWED, spotChunk);
  if (spot.rayTracedShadows == 1) YzrAddChunk(DL_RAYSHAD, spotChunk);
  if (!YzrAddFloat(spotChunk, DL_RAY_BIAS, spot.rayBias)) return;
  if (spot.localShadow == 1) {
    YzrAddChunk(DL_LOCAL_SHADOW, spotChunk);
    // The local-shadow values go in only together with the DL_LOCAL_SHADOW marker. The signed map
    // size is stored as its 16-bit unsigned bit pattern.
    if (auto* shadow = YzrAddDataChunk<YzrLocalShadow2Data>(spotChunk, DL_LOCAL_SHADOW2)) {
      *shadow = YzrLocalShadow2Data{spot.localShadowBias, spot.localShadowFilter, uint16_t(spot.localShadowMapSize)};
    }
  }
  if (spot.rectangular == 1) YzrAddChunk(DL_SPOT_RECTANGULAR, spotChunk);
  if (spot.showCone == 1) YzrAddChunk(DL_SEE_CONE, spotChunk);
  if (spot.overshoot == 1) YzrAddChunk(DL_SPOT_OVERSHOOT, spotChunk);
  if (spot.useProjector == 1) YzrAddNameChunk(spotChunk, DL_SPOT_PROJECTOR, spot.projectorName);
}

// Rejects a null database or record with ERR_INVALID_ARG, then defers the database kind check to
// YzrCheckObjectDatabase.
bool YzrCheckSettingsDatabase(YzrDatabase* database, const void* record) {
  if (!database || !record) {
    YzrPushError(ERR_INVALID_ARG);
    return false;
  }
  return YzrCheckObjectDatabase(database);
}

}  // namespace

// Copies exactly 4 bytes from value, so it must point to at least a 32-bit integer or float.
bool YzrAddValueChunk(YzrChunk* chunk, uint32_t tag, const void* value) {
  if (!chunk || !value) {
    YzrPushError(ERR_INVALID_ARG);
    return false;
  }
  YzrChunk* made = YzrAddChunk(tag, chunk);
  void* data = made ? YzrAllocChunkData(made) : nullptr;
  if (!data) {
    if (!YzrErrorsPending()) YzrPushError(ERR_NO_MEM);
    return false;
  }
  std::memcpy(data, value, 4);
  return true;
}

// The name is cut to 10 characters by YzrPutName. That cut name is used both to look up an
// existing named object and to name the one written.
void YzrPutLight(YzrDatabase* database, YzrLight* light) {
  if (!YzrCheckSettingsDatabase(database, light)) return;
  YzrChunk* mdata = YzrGetOrAddMeshData(database);
  if (!mdata) return;
  const char* name = YzrPutName(light->name, light->fullName, 10);
  YzrChunk* existing = nullptr;
  YzrFindNamedObject(database, name, &existing);
  YzrChunk* xdata = nullptr;
  YzrChunk* object = YzrReuseOrAddEntry(existing, mdata, NAMED_OBJECT, &xdata);
  // Called after the entry is reused or added, so any cached object lists are marked stale even if
  // the writes below fail.
  YzrMarkObjectsStale(database);
  auto* nameData = object ? static_cast<YzrNameData*>(YzrAllocChunkData(object)) : nullptr;
  if (nameData) nameData->name = YzrStrDup(name);
  YzrChunk* lightChunk = nullptr;
  auto* position = object ? YzrAddDataChunk<YzrPoint>(object, N_DIRECT_LIGHT, &lightChunk) : nullptr;
  if (position) {
    *position = YzrPointOf(light->position);
    YzrPutColorF(lightChunk, COLOR_F, light->colour);
    // Outer range, inner range and multiplier are written in that order. The first failure skips
    // the flags, excludes and spot part.
    if (YzrAddFloat(lightChunk, DL_OUTER_RANGE, light->outerRange) &&
        YzrAddFloat(lightChunk, DL_INNER_RANGE, light->innerRange) &&
        YzrAddFloat(lightChunk, DL_MULTIPLIER, light->multiplier)) {
      if (light->off == 1) YzrAddChunk(DL_OFF, lightChunk);
      if (light->attenuate == 1) YzrAddChunk(DL_ATTENUATE, lightChunk);
      // Exclude names are written in list order. The loop stops at the first error.
      for (int32_t i = 0; light->excludes && i < light->excludes->count && !YzrErrorsPending(); ++i) {
        YzrAddNameChunk(lightChunk, DL_EXCLUDE, light->excludes->names[i]);
      }
      if (light->spot && !YzrErrorsPending()) YzrPutSpotPart(lightChunk, *light->spot);
    }
  }
  // A missing object with no error already pending is reported as kYzrErrPutChunk, so the caller
  // always sees a failure.
  if (!object && !YzrErrorsPending()) YzrPushError(kYzrErrPutChunk);
  // The XDATA returned by YzrReuseOrAddEntry is passed on to be appended under the light chunk
  // after all its other sub-chunks.
  YzrAppendKeptXData(lightChunk, &xdata);
}

// Same checks and body as YzrPutSpotLight. Whether a spot part is written depends only on
// light->spot being non-null.
void YzrPutOmniLight(YzrDatabase* database, YzrLight* light) {
  if (!database || !light) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrPutLight(database, light);
}

void YzrPutSpotLight(YzrDatabase* database, YzrLight* light) {
  if (!database || !light) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrPutLight(database, light);
}

// For example, a field of view of 48 gives 2400 / 48 = 50. A NaN or infinite value also falls back
// to 45, giving about 53.33.
float YzrLensOfFieldOfView(float fieldOfView) {
  // No camera has a field of view of 0 or less: such a value gives the default 45 degrees' lens.
  const float fov = fieldOfView > 0.0f && std::isfinite(fieldOfView) ? fieldOfView : 45.0f;
  return 2400.0f / fov;
}

// Unlike lights, this accepts only a database whose root chunk is M3DMAGIC.
void YzrPutCamera(YzrDatabase* database, YzrCamera* camera) {
  if (!database || !camera) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (!database->root) {
    YzrPushError(ERR_INVALID_DATABASE);
    return;
  }
  if (database->root->id != M3DMAGIC) {
    YzrPushError(ERR_WRONG_DATABASE);
    return;
  }
  YzrChunk* mdata = YzrGetOrAddMeshData(database);
  if (!mdata) return;
  const char* name = YzrPutName(camera->name, camera->fullName, 10);
  YzrChunk* existing = nullptr;
  YzrFindNamedObject(database, name, &existing);
  YzrChunk* xdata = nullptr;
  // The XDATA section is copied before YzrClearChunk. Clearing first would lose it, and the copy
  // is then appended to the new camera chunk.
  if (existing) {
    // The old entry stays behind, empty; the camera is always a new entry.
    if (YzrChunk* section = YzrFindChunkIn(existing, XDATA_SECTION)) YzrCopyChunk(section, &xdata);
    YzrClearChunk(existing);
  }
  YzrMarkObjectsStale(database);
  YzrChunk* object = nullptr;
  auto* nameData = YzrAddDataChunk<YzrNameData>(mdata, NAMED_OBJECT, &object);
  if (nameData) nameData->name = YzrStrDup(name);
  YzrChunk* cameraChunk = nullptr;
  // Camera data is added only when the named object itself was made.
  auto* data = nameData ? YzrAddDataChunk<YzrCameraData>(object, N_CAMERA, &cameraChunk) : nullptr;
  if (data) {
    *data = YzrCameraData{YzrPointOf(camera->position), YzrPointOf(camera->target), camera->roll,
                          YzrLensOfFieldOfView(camera->fieldOfView)};
    // Any nonzero showCone writes the cone chunk. This differs from the light flags, which must be
    // exactly 1.
    if (camera->showCone) YzrAddChunk(CAM_SEE_CONE, cameraChunk);
    if (auto* ranges = YzrAddDataChunk<YzrCamRangesData>(cameraChunk, CAM_RANGES)) {
      *ranges = YzrCamRangesData{camera->nearRange, camera->farRange};
    }
  }
  YzrAppendKeptXData(cameraChunk, &xdata);
}

void YzrPutMeshSettings(YzrDatabase* database, YzrMeshSettings* settings) {
  if (!YzrCheckSettingsDatabase(database, settings)) return;
  YzrChunk* mdata = YzrGetOrAddMeshData(database);
  if (!mdata) return;
  // The mesh version is always written as 3, whatever the settings record holds.
  if (auto* v = YzrSetChildData<YzrDwordData>(mdata, MESH_VERSION)) v->value = 3;
  if (auto* v = YzrSetChildData<YzrFloatData>(mdata, MASTER_SCALE)) v->value = settings->masterScale;
  if (auto* v = YzrSetChildData<YzrFloatData>(mdata, LO_SHADOW_BIAS)) v->value = settings->shadowBias;
  if (auto* v = YzrSetChildData<YzrWordData>(mdata, SHADOW_MAP_SIZE)) v->value = uint16_t(settings->shadowMapSize);
  if (auto* v = YzrSetChildData<YzrFloatData>(mdata, SHADOW_FILTER)) v->value = settings->shadowFilter;
  if (auto* v = YzrSetChildData<YzrFloatData>(mdata, RAY_BIAS)) v->value = settings->rayBias;
  // The ambient colour is written twice, as COLOR_F and LIN_COLOR_F, with the same three values.
  if (YzrChunk* ambient = YzrSetChild(mdata, AMBIENT_LIGHT)) {
    YzrPutColorF(ambient, COLOR_F, settings->ambient);
    YzrPutColorF(ambient, LIN_COLOR_F, settings->ambient);
  }
  if (auto* v = YzrSetChildData<YzrPoint>(mdata, O_CONSTS)) *v = YzrPointOf(settings->constructionOrigin);
}

void YzrPutBackground(YzrDatabase* database, YzrBackground* background) {
  if (!YzrCheckSettingsDatabase(database, background)) return;
  YzrChunk* mdata = YzrGetOrAddMeshData(database);
  if (!mdata) return;
  // A null bitmap name is stored as an empty string, so BIT_MAP is always written.
  if (auto* v = YzrSetChildData<YzrNameData>(mdata, BIT_MAP)) {
    v->name = YzrStrDup(background->bitmapName ? background->bitmapName : "");
  }
  if (YzrChunk* solid = YzrSetChild(mdata, SOLID_BGND)) {
    YzrPutColorF(solid, COLOR_F, background->solid);
    YzrPutColorF(solid, LIN_COLOR_F, background->solid);
  }
  if (auto* v = YzrSetChildData<YzrFloatData>(mdata, V_GRADIENT)) {
    v->value = background->gradientMidpoint;
    // YzrSetChildData returns only the data, so the gradient chunk is found again here to hang its
    // colours under it.
    YzrChunk* gradient = YzrFindChildChunk(mdata, V_GRADIENT);
    // Writes top, middle, then bottom. Each gets a COLOR_F and a LIN_COLOR_F, giving six colour
    // sub-chunks in that order.
    for (const float(*color)[3] : {&background->gradientTop, &background->gradientMiddle, &background->gradientBottom}) {
      YzrPutColorF(gradient, COLOR_F, *color);
      YzrPutColorF(gradient, LIN_COLOR_F, *color);
    }
  }
  // Past this point the active-kind chunk is edited, so nothing is changed if any earlier chunk
  // failed.
  if (YzrErrorsPending()) return;
  YzrChunk* active = nullptr;
  // Takes the first USE_ chunk found in the order bitmap, solid, gradient. Only that one is
  // cleared and retagged.
  for (uint32_t id : {USE_BIT_MAP, USE_SOLID_BGND, USE_V_GRADIENT}) {
    if ((active = YzrFindChunkIn(mdata, id))) break;
  }
  YzrClearChunk(active);
  // Indexed by activeKind. For example, kind 2 selects USE_V_GRADIENT and kind 3 selects
  // USE_BIT_MAP.
  static constexpr uint32_t kActiveTags[] = {0, USE_SOLID_BGND, USE_V_GRADIENT, USE_BIT_MAP};
  if (background->activeKind < 1 || background->activeKind > 3) return;
  const uint32_t tag = kActiveTags[background->activeKind];
  // The found chunk is retagged in place, so the active kind keeps its position under MDATA. A new
  // chunk is appended only when none existed.
  if (active) {
    active->id = tag;
  } else {
    YzrAddChunk(tag, mdata);
  }
}
