/*
 * Reads scene records (mesh settings, background, omni and spot lights, and cameras) from a loaded
 * database's chunk tree into records the caller passes by the address of its pointer. Each record
 * is allocated on first use through YzrRecordAt and reset to defaults by its Init function on
 * every read, and its Release function frees owned strings and nulls the pointer. The getters
 * check their arguments and find an object chunk by index or name. The light and camera readers
 * then fill the record from a copy of that chunk and release the copy at the end. Part loops stop
 * as soon as an error is pending on the toolkit's error stack.
 */
#include "sdk/formats/yzr/toolkit/yzr_scene_objects.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_data.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/formats/yzr/toolkit/yzr_record.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"

namespace {

void YzrSet3(float (&v)[3], float a, float b, float c) {
  v[0] = a;
  v[1] = b;
  v[2] = c;
}

// The first chunk of the id directly under the parent, read and then let go again.
template <typename T, typename Use>
void YzrUseChild(YzrChunk* parent, uint32_t id, Use use) {
  // Looks only at direct children of parent. A missing chunk, or one whose data cannot be read,
  // leaves the target untouched, which is how the settings reader keeps its defaults.
  YzrChunk* chunk = YzrFindChildChunk(parent, id);
  if (!chunk) return;
  if (auto* data = static_cast<T*>(YzrReadChunkData(chunk))) use(*data);
  // Called whether or not reading succeeded, so the chunk does not keep the loaded data.
  YzrReleaseLoadedData(chunk);
}

// Returns false for a null chunk or unreadable data and leaves the colour as it was, which lets
// callers fall back to a byte colour.
bool YzrReadColorF(YzrChunk* chunk, float (&color)[3]) {
  auto* data = chunk ? static_cast<YzrColorFData*>(YzrReadChunkData(chunk)) : nullptr;
  if (!data) return false;
  YzrSet3(color, data->red, data->green, data->blue);
  return true;
}

// The ambient light is the one colour the toolkit scales by 1/256.
bool YzrReadAmbientBytes(YzrChunk* chunk, float (&color)[3]) {
  auto* data = chunk ? static_cast<YzrColor24Data*>(YzrReadChunkData(chunk)) : nullptr;
  if (!data) return false;
  // A byte of 128 becomes exactly 0.5, where the light reader's 1/255 would give about 0.502.
  YzrSet3(color, data->red / 256.0f, data->green / 256.0f, data->blue / 256.0f);
  return true;
}

// Fills three colours from the first chunk of the id below `start` and its next two siblings.
void YzrReadGradientColors(YzrChunk* start, uint32_t id, float (&top)[3], float (&middle)[3],
                           float (&bottom)[3]) {
  // Searches from the first child, then from each child in turn, until a chunk of the id turns up.
  YzrChunk* first = YzrFindChunkIn(start->firstChild, id);
  for (YzrChunk* c = start->firstChild; !first && c; c = c->next) first = YzrFindChunkIn(c, id);
  if (!first) return;
  float(*targets[3])[3] = {&top, &middle, &bottom};
  YzrChunk* c = first;
  // Fills at most three colours and stops early when the matching chunks run out; colours not
  // reached keep their earlier values.
  for (int32_t i = 0; i < 3 && c; ++i) {
    YzrReadColorF(c, *targets[i]);
    // Moves c to the next chunk of the same id after the current one.
    YzrFindNextChunk(c->next, id, &c);
  }
}

// Takes the pointer by reference and nulls it, so a second call returns at once.
void YzrFreeSpot(YzrSpotlight*& spot) {
  if (!spot) return;
  ZnxFree(spot->projectorName);
  ZnxFree(spot);
  spot = nullptr;
}

// A named object is a spot light when its direct-light chunk holds a DL_SPOTLIGHT chunk; a direct
// light without one is an omni light.
bool YzrIsSpotObject(YzrChunk* object) {
  YzrChunk* light = YzrFindChunkIn(object, N_DIRECT_LIGHT);
  return light && YzrFindChunkIn(light, DL_SPOTLIGHT);
}

// The spot chunk's own data gives target, hotspot and falloff. Its children only set flags or
// single values and never clear them, so the record must start from the zeroed spot part that
// YzrInitSpotLight makes.
void YzrReadSpotPart(YzrSpotlight* spot, YzrChunk* spotChunk) {
  if (auto* data = static_cast<YzrSpotlightData*>(YzrReadChunkData(spotChunk))) {
    YzrSet3(spot->target, data->target.x, data->target.y, data->target.z);
    spot->hotspot = data->hotspot;
    spot->falloff = data->falloff;
  }
  // Stops at the first pending error, leaving later parts unread.
  for (YzrChunk* c = spotChunk->firstChild; c && !YzrErrorsPending(); c = c->next) {
    switch (c->id) {
      case DL_RAYSHAD: spot->rayTracedShadows = 1; break;
      case DL_SHADOWED: case DL_LOCAL_SHADOW: spot->shadowed = 1; break;
      case DL_SEE_CONE: spot->showCone = 1; break;
      case DL_SPOT_RECTANGULAR: spot->rectangular = 1; break;
      case DL_SPOT_OVERSHOOT: spot->overshoot = 1; break;
      case DL_LOCAL_SHADOW2:
        if (auto* data = static_cast<YzrLocalShadow2Data*>(YzrReadChunkData(c))) {
          spot->localShadow = 1;
          spot->localShadowBias = data->bias;
          spot->localShadowFilter = data->filter;
          // The map size is narrowed to 16 bits; 1024 passes through unchanged.
          spot->localShadowMapSize = int16_t(data->mapSize);
        }
        break;
      case DL_SPOT_PROJECTOR:
        if (auto* data = static_cast<YzrNameData*>(YzrReadChunkData(c))) {
          spot->useProjector = 1;
          // A later projector chunk replaces the earlier name. The string is moved out of the
          // chunk data and nulled there, so only the spot holds it.
          ZnxFree(spot->projectorName);
          spot->projectorName = data->name;
          data->name = nullptr;
        }
        break;
      case DL_SPOT_ROLL: case DL_SPOT_ASPECT: case DL_RAY_BIAS:
        if (auto* data = static_cast<YzrFloatData*>(YzrReadChunkData(c))) {
          // The three float chunks share one read, and the id picks which field gets the value.
          float& field = c->id == DL_SPOT_ROLL ? spot->roll : c->id == DL_SPOT_ASPECT ? spot->aspect : spot->rayBias;
          field = data->value;
        }
        break;
      default: break;
    }
  }
}

void YzrReadLightParts(YzrLight* light, YzrChunk* lightChunk) {
  for (YzrChunk* c = lightChunk->firstChild; c && !YzrErrorsPending(); c = c->next) {
    switch (c->id) {
      // COLOR_F and COLOR_24 both write the colour, so whichever comes later among the children
      // wins.
      case COLOR_F: YzrReadColorF(c, light->colour); break;
      case COLOR_24:
        if (auto* data = static_cast<YzrColor24Data*>(YzrReadChunkData(c))) {
          // Light bytes scale by 1/255, so 255 reads as exactly 1.0.
          YzrSet3(light->colour, data->red / 255.0f, data->green / 255.0f, data->blue / 255.0f);
        }
        break;
      case DL_OFF: light->off = 1; break;
      case DL_ATTENUATE: light->attenuate = 1; break;
      case DL_EXCLUDE:
        if (auto* data = static_cast<YzrNameData*>(YzrReadChunkData(c))) {
          // A missing name is added as an empty string, so every readable exclude chunk adds one
          // entry.
          YzrAddToNameList(&light->excludes, data->name ? data->name : "");
        }
        break;
      case DL_INNER_RANGE: case DL_OUTER_RANGE: case DL_MULTIPLIER:
        if (auto* data = static_cast<YzrFloatData*>(YzrReadChunkData(c))) {
          float& field = c->id == DL_INNER_RANGE ? light->innerRange
                         : c->id == DL_OUTER_RANGE ? light->outerRange : light->multiplier;
          field = data->value;
        }
        break;
      default: break;
    }
  }
}

// argument is the name for the by-name getters and the database for the by-index ones, so one null
// check serves both.
bool YzrCheckLightGetter(YzrDatabase* database, const void* argument, YzrLight** light) {
  if (!argument || !light) {
    YzrPushError(ERR_INVALID_ARG);
    return false;
  }
  return YzrCheckObjectDatabase(database);
}

// Resets the list to empty, then adds one name per index. An object that is missing or has no name
// adds an empty string, so positions stay aligned with indices.
void YzrNameListOf(YzrDatabase* database, YzrNameList** list, int32_t count,
                   YzrChunk* (*at)(YzrDatabase*, int32_t)) {
  if (!database || !list) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrInitNameList(list, 0);
  for (int32_t i = 0; i < count && !YzrErrorsPending(); ++i) {
    YzrChunk* object = at(database, i);
    auto* data = object ? static_cast<YzrNameData*>(YzrReadChunkData(object)) : nullptr;
    YzrAddToNameList(list, data && data->name ? data->name : "");
  }
}

// Indexes by the same DL_SPOTLIGHT kind that YzrGetSpotLightCount counts, so index and count
// agree.
YzrChunk* YzrSpotObjectAt(YzrDatabase* database, int32_t index) {
  return YzrGetObjectByIndex(database, DL_SPOTLIGHT, index);
}

// Uses the N_CAMERA kind that YzrGetCameraCount counts.
YzrChunk* YzrCameraObjectAt(YzrDatabase* database, int32_t index) {
  return YzrGetObjectByIndex(database, N_CAMERA, index);
}

// The short name keeps ten characters plus the terminator, so "LongMeshName" gives "LongMeshNa".
// fullName is freed and then gets a new copy of the whole text.
void YzrCopyNames(YzrChunk* object, char (&name)[11], char*& fullName) {
  auto* data = static_cast<YzrNameData*>(YzrReadChunkData(object));
  const char* text = data && data->name ? data->name : "";
  YzrCopyCut(name, text, 10);
  ZnxFree(fullName);
  fullName = YzrStrDup(text);
}

}  // namespace

// Lens 48 gives 2400 / 48 = 50. A zero or negative lens gives the 45-degree default instead of
// being divided by.
float YzrFieldOfViewOfLens(float lens) { return lens > 0.0f ? 2400.0f / lens : 45.0f; }

// Fields not set here keep what the record held, which is zero when YzrRecordAt has just allocated
// it.
void YzrInitMeshSettings(YzrMeshSettings** settings) {
  YzrMeshSettings* s = YzrRecordAt(settings);
  if (!s) return;
  s->masterScale = 1.0f;
  s->shadowBias = 1.0f;
  s->rayBias = 1.0f;
  s->shadowMapSize = 512;
  s->shadowFilter = 3.0f;
  YzrSet3(s->ambient, 0.39216f, 0.39216f, 0.39216f);
  YzrSet3(s->constructionOrigin, 0, 0, 0);
}

// A null address or record is ignored without pushing an error.
void YzrReleaseMeshSettings(YzrMeshSettings** settings) {
  if (!settings || !*settings) return;
  ZnxFree(*settings);
  *settings = nullptr;
}

void YzrGetMeshSettings(YzrDatabase* database, YzrMeshSettings** settings) {
  if (!database || !settings) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrChunk* mdata = YzrFindChunkIn(database->root, MDATA);
  // Without an MDATA chunk the record is neither allocated nor reset.
  if (!mdata) return;
  YzrInitMeshSettings(settings);
  if (YzrErrorsPending()) return;
  YzrMeshSettings* s = *settings;
  // Each setting is overwritten only when its chunk is present and readable, so absent ones keep
  // their defaults.
  YzrUseChild<YzrFloatData>(mdata, MASTER_SCALE, [s](auto& d) { s->masterScale = d.value; });
  YzrUseChild<YzrFloatData>(mdata, LO_SHADOW_BIAS, [s](auto& d) { s->shadowBias = d.value; });
  YzrUseChild<YzrFloatData>(mdata, RAY_BIAS, [s](auto& d) { s->rayBias = d.value; });
  YzrUseChild<YzrWordData>(mdata, SHADOW_MAP_SIZE, [s](auto& d) { s->shadowMapSize = int16_t(d.value); });
  YzrUseChild<YzrFloatData>(mdata, SHADOW_FILTER, [s](auto& d) { s->shadowFilter = d.value; });
  YzrUseChild<YzrPoint>(mdata, O_CONSTS, [s](auto& d) { YzrSet3(s->constructionOrigin, d.x, d.y, d.z); });
  if (YzrChunk* ambient = YzrFindChildChunk(mdata, AMBIENT_LIGHT)) {
    // The float colour is preferred, and the byte colour is read only when it is absent. The
    // linear pair below, when present, overwrites whatever this pair gave.
    if (!YzrReadColorF(YzrFindChunkIn(ambient, COLOR_F), s->ambient)) {
      YzrReadAmbientBytes(YzrFindChunkIn(ambient, COLOR_24), s->ambient);
    }
    if (!YzrReadColorF(YzrFindChunkIn(ambient, LIN_COLOR_F), s->ambient)) {
      YzrReadAmbientBytes(YzrFindChunkIn(ambient, LIN_COLOR_24), s->ambient);
    }
  }
}

void YzrInitBackground(YzrBackground** background) {
  YzrBackground* b = YzrRecordAt(background);
  if (!b) return;
  // Freeing the old name lets the record be reused across reads without leaking it.
  ZnxFree(b->bitmapName);
  b->bitmapName = nullptr;
  YzrSet3(b->solid, 0, 0, 0);
  b->gradientMidpoint = 0.5f;
  YzrSet3(b->gradientTop, 0, 0, 0);
  YzrSet3(b->gradientMiddle, 0, 0, 0);
  YzrSet3(b->gradientBottom, 0, 0, 0);
  b->activeKind = 0;
}

void YzrReleaseBackground(YzrBackground** background) {
  if (!background || !*background) return;
  ZnxFree((*background)->bitmapName);
  ZnxFree(*background);
  *background = nullptr;
}

void YzrGetBackground(YzrDatabase* database, YzrBackground** background) {
  if (!database || !background) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrChunk* mdata = YzrFindChunkIn(database->root, MDATA);
  // As with mesh settings, a database without MDATA leaves *background untouched.
  if (!mdata) return;
  YzrInitBackground(background);
  if (YzrErrorsPending()) return;
  YzrBackground* b = *background;
  if (YzrChunk* bitmap = YzrFindChunkIn(mdata, BIT_MAP)) {
    auto* data = static_cast<YzrNameData*>(YzrReadChunkData(bitmap));
    // An unreadable or nameless bitmap chunk still yields an empty, non-null name.
    b->bitmapName = YzrStrDup(data && data->name ? data->name : "");
  }
  if (YzrChunk* solid = YzrFindChunkIn(mdata, SOLID_BGND)) {
    YzrReadColorF(YzrFindChunkIn(solid, COLOR_F), b->solid);
    // A linear colour, when present, overrides the plain one.
    YzrReadColorF(YzrFindChunkIn(solid, LIN_COLOR_F), b->solid);
  }
  if (YzrChunk* gradient = YzrFindChunkIn(mdata, V_GRADIENT)) {
    // The gradient chunk's own data is its midpoint; the colours come from its children.
    if (auto* data = static_cast<YzrFloatData*>(YzrReadChunkData(gradient))) b->gradientMidpoint = data->value;
    YzrReadGradientColors(gradient, COLOR_F, b->gradientTop, b->gradientMiddle, b->gradientBottom);
    YzrReadGradientColors(gradient, LIN_COLOR_F, b->gradientTop, b->gradientMiddle, b->gradientBottom);
  }
  // The flags are checked in this order, so the bitmap (3) wins over solid (1) and gradient (2);
  // with no flag, activeKind stays 0.
  if (YzrFindChunkIn(mdata, USE_BIT_MAP)) {
    b->activeKind = 3;
  } else if (YzrFindChunkIn(mdata, USE_SOLID_BGND)) {
    b->activeKind = 1;
  } else if (YzrFindChunkIn(mdata, USE_V_GRADIENT)) {
    b->activeKind = 2;
  }
}

void YzrInitOmniLight(YzrLight** light) {
  YzrLight* l = YzrRecordAt(light);
  if (!l) return;
  l->name[0] = '\0';
  // On reuse, the old full name and exclude list are freed before the list is recreated empty.
  ZnxFree(l->fullName);
  l->fullName = nullptr;
  YzrSet3(l->position, 0, 0, 0);
  YzrSet3(l->colour, 0.708852f, 0.708852f, 0.708852f);
  l->multiplier = 1.0f;
  l->off = l->attenuate = 0;
  l->innerRange = 10.0f;
  l->outerRange = 100.0f;
  YzrReleaseNameList(&l->excludes);
  YzrInitNameList(&l->excludes, 0);
}

void YzrInitSpotLight(YzrLight** light) {
  // Builds on the omni defaults, then replaces any spot part with a freshly zeroed one, so flags
  // from an earlier read are cleared.
  YzrInitOmniLight(light);
  if (!light || !*light || YzrErrorsPending()) return;
  YzrLight* l = *light;
  YzrFreeSpot(l->spot);
  l->spot = static_cast<YzrSpotlight*>(ZnxCalloc(1, sizeof(YzrSpotlight)));
  YzrSpotlight* s = l->spot;
  YzrSet3(s->target, 1, 1, 1);
  s->hotspot = 44.0f;
  s->falloff = 45.0f;
  s->aspect = 1.0f;
  s->localShadowBias = 1.0f;
  s->localShadowFilter = 3.0f;
  s->localShadowMapSize = 512;
  s->rayBias = 1.0f;
}

// Unlike the other release functions here, a null address or record pushes ERR_INVALID_ARG.
void YzrReleaseLight(YzrLight** light) {
  if (!light || !*light) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrReleaseNameList(&(*light)->excludes);
  YzrFreeSpot((*light)->spot);
  ZnxFree((*light)->fullName);
  ZnxFree(*light);
  *light = nullptr;
}

int32_t YzrGetOmniLightCount(YzrDatabase* database) { return YzrCountOmniLightObjects(database); }
int32_t YzrGetSpotLightCount(YzrDatabase* database) { return YzrCountObjectsOfKind(database, DL_SPOTLIGHT); }

void YzrGetOmniLightNameList(YzrDatabase* database, YzrNameList** list) {
  YzrNameListOf(database, list, YzrGetOmniLightCount(database), YzrGetOmniLightObject);
}

void YzrGetSpotLightNameList(YzrDatabase* database, YzrNameList** list) {
  YzrNameListOf(database, list, YzrGetSpotLightCount(database), YzrSpotObjectAt);
}

void YzrGetOmniLightByIndex(YzrDatabase* database, int32_t index, YzrLight** light) {
  // The database is passed as the argument, so only it and the light address are checked. If the
  // index yields no object, the record is left as it was.
  if (!YzrCheckLightGetter(database, database, light)) return;
  if (YzrChunk* object = YzrGetOmniLightObject(database, index)) YzrReadLightChunk(object, light);
}

void YzrGetSpotLightByIndex(YzrDatabase* database, int32_t index, YzrLight** light) {
  if (!YzrCheckLightGetter(database, database, light)) return;
  if (YzrChunk* object = YzrSpotObjectAt(database, index)) YzrReadLightChunk(object, light);
}

void YzrGetOmniLightByName(YzrDatabase* database, const char* name, YzrLight** light) {
  if (!YzrCheckLightGetter(database, name, light)) return;
  YzrChunk* object = nullptr;
  YzrFindNamedObject(database, name, &object);
  // A named object that is not an omni light is skipped with no error, whereas the camera getter
  // by name reports ERR_WRONG_OBJECT.
  if (object && YzrFindChunkIn(object, N_DIRECT_LIGHT) && !YzrIsSpotObject(object)) {
    YzrReadLightChunk(object, light);
  }
}

void YzrGetSpotLightByName(YzrDatabase* database, const char* name, YzrLight** light) {
  if (!YzrCheckLightGetter(database, name, light)) return;
  YzrChunk* object = nullptr;
  YzrFindNamedObject(database, name, &object);
  if (object && YzrIsSpotObject(object)) YzrReadLightChunk(object, light);
}

void YzrReadLightChunk(YzrChunk* object, YzrLight** light) {
  if (!object || !light) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // The object must have the direct light as a direct child; otherwise ERR_WRONG_OBJECT is pushed
  // and the record is left alone.
  if (!YzrFindChildChunk(object, N_DIRECT_LIGHT)) {
    YzrPushError(ERR_WRONG_OBJECT);
    return;
  }
  YzrChunk* copy = nullptr;
  // The record is filled from a copy of the object, which is released at the end even when an
  // error is pending. If copying fails, nothing is initialised.
  YzrCopyChunk(object, &copy);
  if (!copy) return;
  // Whether the record gets a spot part depends on DL_SPOTLIGHT being found in the copy.
  if (YzrFindChunkIn(copy, DL_SPOTLIGHT)) {
    YzrInitSpotLight(light);
  } else {
    YzrInitOmniLight(light);
  }
  if (!YzrErrorsPending()) {
    YzrLight* l = *light;
    YzrCopyNames(copy, l->name, l->fullName);
    YzrChunk* lightChunk = YzrFindChildChunk(copy, N_DIRECT_LIGHT);
    // The direct-light chunk's own data is the light's position.
    if (auto* position = static_cast<YzrPoint*>(YzrReadChunkData(lightChunk))) {
      YzrSet3(l->position, position->x, position->y, position->z);
    }
    YzrReadLightParts(l, lightChunk);
    YzrChunk* spotChunk = YzrFindChildChunk(lightChunk, DL_SPOTLIGHT);
    // Spot fields are read only when the record has a spot part and the chunk has a spotlight
    // child.
    if (l->spot && spotChunk) YzrReadSpotPart(l->spot, spotChunk);
  }
  YzrReleaseChunk(&copy);
}

void YzrInitCamera(YzrCamera** camera) {
  YzrCamera* c = YzrRecordAt(camera);
  if (!c) return;
  c->name[0] = '\0';
  ZnxFree(c->fullName);
  c->fullName = nullptr;
  YzrSet3(c->position, 0, 0, 0);
  YzrSet3(c->target, 1, 1, 1);
  c->roll = 0.0f;
  c->fieldOfView = 45.0f;
  c->showCone = 0;
  c->nearRange = 10.0f;
  c->farRange = 1000.0f;
}

void YzrReleaseCamera(YzrCamera** camera) {
  if (!camera || !*camera) return;
  ZnxFree((*camera)->fullName);
  ZnxFree(*camera);
  *camera = nullptr;
}

int32_t YzrGetCameraCount(YzrDatabase* database) { return YzrCountObjectsOfKind(database, N_CAMERA); }

void YzrGetCameraNameList(YzrDatabase* database, YzrNameList** list) {
  YzrNameListOf(database, list, YzrGetCameraCount(database), YzrCameraObjectAt);
}

void YzrGetCameraByIndex(YzrDatabase* database, int32_t index, YzrCamera** camera) {
  if (!database || !camera) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // An index with no camera object reads nothing and leaves the record as it was.
  if (YzrChunk* object = YzrCameraObjectAt(database, index)) YzrReadCameraChunk(object, camera);
}

void YzrGetCameraByName(YzrDatabase* database, const char* name, YzrCamera** camera) {
  if (!database || !name || !camera) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  YzrChunk* object = nullptr;
  YzrFindNamedObject(database, name, &object);
  // Any named object is handed on; the reader rejects non-cameras with ERR_WRONG_OBJECT.
  if (object) YzrReadCameraChunk(object, camera);
}

void YzrReadCameraChunk(YzrChunk* object, YzrCamera** camera) {
  if (!object || !camera) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // Only a NAMED_OBJECT with a direct N_CAMERA child is accepted.
  if (object->id != NAMED_OBJECT || !YzrFindChildChunk(object, N_CAMERA)) {
    YzrPushError(ERR_WRONG_OBJECT);
    return;
  }
  // The record is reset before the copy is made, so a failed copy leaves it at its defaults.
  YzrInitCamera(camera);
  if (YzrErrorsPending()) return;
  YzrChunk* copy = nullptr;
  YzrCopyChunk(object, &copy);
  if (!copy) return;
  YzrCamera* c = *camera;
  YzrCopyNames(copy, c->name, c->fullName);
  YzrChunk* cameraChunk = YzrFindChildChunk(copy, N_CAMERA);
  if (auto* data = static_cast<YzrCameraData*>(YzrReadChunkData(cameraChunk))) {
    YzrSet3(c->position, data->position.x, data->position.y, data->position.z);
    YzrSet3(c->target, data->target.x, data->target.y, data->target.z);
    c->roll = data->roll;
    // The stored lens is turned into a field of view, so lens 48 becomes 50 degrees.
    c->fieldOfView = YzrFieldOfViewOfLens(data->lens);
  }
  // Children add the cone flag and the near and far ranges; other children are ignored.
  for (YzrChunk* part = cameraChunk->firstChild; part && !YzrErrorsPending(); part = part->next) {
    if (part->id == CAM_SEE_CONE) c->showCone = 1;
    if (part->id == CAM_RANGES) {
      if (auto* data = static_cast<YzrCamRangesData*>(YzrReadChunkData(part))) {
        c->nearRange = data->nearRange;
        c->farRange = data->farRange;
      }
    }
  }
  YzrReleaseChunk(&copy);
}
