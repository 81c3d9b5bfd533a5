/*
 * Reads MAT_ENTRY chunks into YzrMaterial records and manages the memory those records own.
 * kYzrMaterialMaps ties each texture-map field to its map chunk and its procedural-data chunk; the
 * reader here and YzrPutMaterial both walk it. The getters locate an entry through the database's
 * material directory and call YzrReadMaterialChunk. That function resets the record with
 * YzrInitMaterial, then copies each sub-chunk and dispatches it through YzrReadMaterialPart to the
 * colour, percentage, flag or map readers. Every loop stops once the shared error queue holds an
 * error.
 */
#include "sdk/formats/yzr/toolkit/yzr_material.h"

#include <algorithm>
#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_data.h"
#include "sdk/formats/yzr/toolkit/yzr_chunk_ids.h"
#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_errors.h"
#include "sdk/formats/yzr/toolkit/yzr_record.h"
#include "sdk/formats/yzr/toolkit/yzr_stream.h"

// Entries 14 and 15 must stay the reflection map and its mask, because the writer handles the
// first kYzrMaterialMapsBeforeReflection (14) generically. The reflection map has procedural id 0,
// so no procedural chunk is ever matched for it.
const YzrMapChunks kYzrMaterialMaps[kYzrMaterialMapCount] = {
    {MAT_TEXMAP, MAT_SXP_TEXT_DATA, &YzrMaterial::texture},
    {MAT_TEXMASK, MAT_SXP_TEXT_MASKDATA, &YzrMaterial::textureMask},
    {MAT_TEX2MAP, MAT_SXP_TEXT2_DATA, &YzrMaterial::texture2},
    {MAT_TEX2MASK, MAT_SXP_TEXT2_MASKDATA, &YzrMaterial::texture2Mask},
    {MAT_OPACMAP, MAT_SXP_OPAC_DATA, &YzrMaterial::opacity},
    {MAT_OPACMASK, MAT_SXP_OPAC_MASKDATA, &YzrMaterial::opacityMask},
    {MAT_BUMPMAP, MAT_SXP_BUMP_DATA, &YzrMaterial::bump},
    {MAT_BUMPMASK, MAT_SXP_BUMP_MASKDATA, &YzrMaterial::bumpMask},
    {MAT_SPECMAP, MAT_SXP_SPEC_DATA, &YzrMaterial::specularMap},
    {MAT_SPECMASK, MAT_SXP_SPEC_MASKDATA, &YzrMaterial::specularMask},
    {MAT_SHINMAP, MAT_SXP_SHIN_DATA, &YzrMaterial::shininessMap},
    {MAT_SHINMASK, MAT_SXP_SHIN_MASKDATA, &YzrMaterial::shininessMask},
    {MAT_SELFIMAP, MAT_SXP_SELFI_DATA, &YzrMaterial::selfIllumMap},
    {MAT_SELFIMASK, MAT_SXP_SELFI_MASKDATA, &YzrMaterial::selfIllumMask},
    {MAT_REFLMAP, 0, &YzrMaterial::reflection},
    {MAT_REFLMASK, MAT_SXP_REFL_MASKDATA, &YzrMaterial::reflectionMask},
};

namespace {

void YzrSetColor(float (&color)[3], float r, float g, float b) {
  color[0] = r;
  color[1] = g;
  color[2] = b;
}

// Each byte is scaled to 0..1; for example, 51 becomes 0.2.
void YzrColorFromBytes(float (&color)[3], const YzrColor24Data* bytes) {
  YzrSetColor(color, bytes->red / 255.0f, bytes->green / 255.0f, bytes->blue / 255.0f);
}

// COLOR_24 wins over COLOR_F. If neither exists, ERR_UNFOUND_CHUNK is pushed only when the colour
// is required; otherwise the colour keeps its previous value. A LIN_COLOR_24 chunk, when present,
// overrides whatever was read before.
void YzrReadMaterialColor(YzrChunk* chunk, float (&color)[3], bool required) {
  if (YzrChunk* c24 = YzrFindChildChunk(chunk, COLOR_24)) {
    if (auto* data = static_cast<YzrColor24Data*>(YzrReadChunkData(c24))) YzrColorFromBytes(color, data);
  } else if (YzrChunk* cf = YzrFindChildChunk(chunk, COLOR_F)) {
    if (auto* data = static_cast<YzrColorFData*>(YzrReadChunkData(cf))) {
      YzrSetColor(color, data->red, data->green, data->blue);
    }
  } else if (required) {
    YzrPushError(ERR_UNFOUND_CHUNK);
    return;
  }
  if (YzrChunk* linear = YzrFindChildChunk(chunk, LIN_COLOR_24)) {
    if (auto* data = static_cast<YzrColor24Data*>(YzrReadChunkData(linear))) YzrColorFromBytes(color, data);
  }
}

// 0x10 means tiling 2 whether or not 0x01 is set; 0x01 alone means 3; neither means 1. For the
// tint mode, 0x80 gives 2, or 3 with 0x40 also set. 0x200 gives 4 only without 0x80. 0x40 alone
// gives 1. This inverts YzrTilingFlags: tint mode 3 is written as 0xC0 and reads back as 3.
void YzrDecodeTiling(YzrTextureMap* map, uint16_t flags) {
  map->tiling = (flags & 0x10) ? 2 : (flags & 0x01) ? 3 : 1;
  if (flags & 0x80) {
    map->tintMode = (flags & 0x40) ? 3 : 2;
  } else if (flags & 0x200) {
    map->tintMode = 4;
  } else {
    map->tintMode = (flags & 0x40) ? 1 : 0;
  }
  map->ignoreAlpha = (flags & 0x100) ? 1 : 0;
  map->filter = (flags & 0x20) ? 1 : 0;
  map->mirror = (flags & 0x02) ? 1 : 0;
  map->negative = (flags & 0x08) ? 1 : 0;
}

// Returns null for ids that are not float map settings, so the caller's else-if chain moves on.
float* YzrMapFloatField(YzrTextureMap* map, uint32_t id) {
  switch (id) {
    case MAT_MAP_TEXBLUR: return &map->blur;
    case MAT_MAP_USCALE: return &map->uScale;
    case MAT_MAP_VSCALE: return &map->vScale;
    case MAT_MAP_UOFFSET: return &map->uOffset;
    case MAT_MAP_VOFFSET: return &map->vOffset;
    case MAT_MAP_ANG: return &map->angle;
    default: return nullptr;
  }
}

float* YzrMapColorField(YzrTextureMap* map, uint32_t id) {
  switch (id) {
    case MAT_MAP_COL1: return map->tint1;
    case MAT_MAP_COL2: return map->tint2;
    case MAT_MAP_RCOL: return map->redTint;
    case MAT_MAP_GCOL: return map->greenTint;
    case MAT_MAP_BCOL: return map->blueTint;
    default: return nullptr;
  }
}

// The presence of any of these chunks sets its flag to 1; a flag that is absent stays at the value
// YzrInitMaterial gave it.
uint8_t* YzrMaterialFlag(YzrMaterial* m, uint32_t id) {
  switch (id) {
    case MAT_USE_REFBLUR: return &m->useReflectionBlur;
    case MAT_USE_XPFALL: return &m->useFalloff;
    case MAT_TWO_SIDE: return &m->twoSided;
    case MAT_SELF_ILLUM: return &m->selfIlluminated;
    case MAT_ADDITIVE: return &m->additive;
    case MAT_WIREABS: return &m->wireInUnits;
    case MAT_FACEMAP: return &m->faceMap;
    case MAT_PHONGSOFT: return &m->soften;
    default: return nullptr;
  }
}

float* YzrMaterialPercentage(YzrMaterial* m, uint32_t id) {
  switch (id) {
    case MAT_SHININESS: return &m->shininess;
    case MAT_SHIN2PCT: return &m->shininessStrength;
    case MAT_REFBLUR: return &m->reflectionBlur;
    case MAT_TRANSPARENCY: return &m->transparency;
    case MAT_XPFALL: return &m->transparencyFalloff;
    case MAT_SELF_ILPCT: return &m->selfIllumination;
    default: return nullptr;
  }
}

// Nulls the pointers after freeing, so a later release or init does not free them again.
void YzrFreeMapData(YzrTextureMap* map) {
  ZnxFree(map->procData);
  ZnxFree(map->fullFileName);
  map->procData = nullptr;
  map->fullFileName = nullptr;
}

template <typename Visit>
void YzrForEachMap(YzrMaterial* material, Visit visit) {
  for (const YzrMapChunks& entry : kYzrMaterialMaps) visit(&(material->*entry.field));
}

// One sub-chunk of a MAT_ENTRY; sub-chunks this reader does not know are passed over.
void YzrReadMaterialPart(YzrMaterial* m, YzrChunk* part) {
  const uint32_t id = part->id;
  if (id == MAT_NAME) {
    auto* data = static_cast<YzrNameData*>(YzrReadChunkData(part));
    YzrCopyCut(m->name, data ? data->name : "", 16);
    ZnxFree(m->fullName);
    m->fullName = YzrStrDup(data && data->name ? data->name : "");
  } else if (id == MAT_AMBIENT || id == MAT_DIFFUSE || id == MAT_SPECULAR) {
    float(&color)[3] = id == MAT_AMBIENT ? m->ambient : id == MAT_DIFFUSE ? m->diffuse : m->specular;
    YzrReadMaterialColor(part, color, id != MAT_AMBIENT);
  } else if (float* percentage = YzrMaterialPercentage(m, id)) {
    *percentage = YzrReadPercentage(part);
  } else if (uint8_t* flag = YzrMaterialFlag(m, id)) {
    *flag = 1;
  } else if (id == MAT_WIRE) {
    m->shading = 0;
  } else if (id == MAT_XPFALLIN) {
    // Negates whatever falloff has already been read, so the sign comes out right only when
    // MAT_XPFALL precedes this chunk, which is the order YzrPutMaterial writes. For example, 0.4
    // becomes -0.4.
    m->transparencyFalloff = -m->transparencyFalloff;
  } else if (id == MAT_SHADING) {
    if (auto* data = static_cast<YzrWordData*>(YzrReadChunkData(part))) m->shading = int16_t(data->value);
  } else if (id == MAT_WIRESIZE) {
    if (auto* data = static_cast<YzrFloatData*>(YzrReadChunkData(part))) m->wireSize = data->value;
  } else if (id == MAT_ACUBIC) {
    // Each bit needs its full mask: bit8 needs both 0x01 and 0x08, and bit16 needs both 0x01 and
    // 0x10. For example, flags 0x19 set both, and flags 0x01 set neither.
    if (auto* data = static_cast<YzrAutoCubicData*>(YzrReadChunkData(part))) {
      m->useAutoCubic = 1;
      m->autoCubicBit8 = (data->flags & 0x09) == 0x09;
      m->autoCubicBit16 = (data->flags & 0x11) == 0x11;
      m->autoCubicSize = data->mapSize;
      m->autoCubicStep = data->frameInterval;
    }
  } else {
    // Scans every table entry without stopping at a match. Entries whose procedural id is 0 are
    // excluded, so a chunk id of 0 never matches them.
    for (const YzrMapChunks& entry : kYzrMaterialMaps) {
      YzrTextureMap* map = &(m->*entry.field);
      if (id == entry.map) {
        YzrReadTextureMapChunk(part, map);
        if (id == MAT_BUMPMAP) {
          // For the bump map, MAT_BUMP_PERCENT (a whole percent divided by 100) overrides the
          // strength just read from the map's percentage chunk.
          if (YzrChunk* percent = YzrFindChildChunk(part, MAT_BUMP_PERCENT)) {
            if (auto* data = static_cast<YzrWordData*>(YzrReadChunkData(percent))) map->strength = data->value / 100.0f;
          }
        }
      } else if (entry.procedural != 0 && id == entry.procedural) {
        if (auto* data = static_cast<YzrByteBlockData*>(YzrReadChunkData(part))) {
          // Takes over the byte block by moving its pointer and nulling the source, so releasing
          // the copied chunk leaves the record's data intact.
          ZnxFree(map->procData);
          map->procDataSize = data->size;
          map->procData = data->bytes;
          data->bytes = nullptr;
        }
      }
    }
  }
}

// The second argument is just the one extra pointer that must be non-null. The index getter passes
// the database again in that place.
bool YzrCheckMaterialGetter(YzrDatabase* database, const void* argument, YzrMaterial** material) {
  if (!database || !argument || !material) {
    YzrPushError(ERR_INVALID_ARG);
    return false;
  }
  return true;
}

}  // namespace

// The owned pointers are saved and restored around the zeroing, so they are freed instead of
// leaked. They must therefore be valid or null on entry. The result is all zeros except tiling 1,
// scales 1, a white tint2, and pure red, green and blue tints.
void YzrInitTextureMap(YzrTextureMap* map) {
  if (!map) return;
  uint8_t* procData = map->procData;
  char* fullFileName = map->fullFileName;
  *map = YzrTextureMap{};
  map->procData = procData;
  map->fullFileName = fullFileName;
  YzrFreeMapData(map);
  map->tiling = 1;
  map->uScale = map->vScale = 1.0f;
  YzrSetColor(map->tint2, 1, 1, 1);
  YzrSetColor(map->redTint, 1, 0, 0);
  YzrSetColor(map->greenTint, 0, 1, 0);
  YzrSetColor(map->blueTint, 0, 0, 1);
}

// Sets the defaults the reader relies on: shading 3, wire size 1, auto-cubic size 100 and step 1.
// Every map is reset too.
void YzrInitMaterial(YzrMaterial** material) {
  YzrMaterial* m = YzrRecordAt(material);
  if (!m) return;
  ZnxFree(m->fullName);
  m->fullName = nullptr;
  m->name[0] = '\0';
  YzrSetColor(m->ambient, 0, 0, 0);
  YzrSetColor(m->diffuse, 0, 0, 0);
  YzrSetColor(m->specular, 0, 0, 0);
  m->shininess = m->shininessStrength = m->reflectionBlur = m->transparency = 0.0f;
  m->transparencyFalloff = m->selfIllumination = 0.0f;
  m->wireSize = 1.0f;
  m->shading = 3;
  m->useReflectionBlur = m->useFalloff = m->twoSided = m->selfIlluminated = m->additive = 0;
  m->wire = m->wireInUnits = m->faceMap = m->soften = 0;
  YzrForEachMap(m, [](YzrTextureMap* map) { YzrInitTextureMap(map); });
  m->useAutoCubic = m->autoCubicBit8 = m->autoCubicBit16 = 0;
  m->autoCubicSize = 100;
  m->autoCubicStep = 1;
}

// Frees every map's owned data, the full name and the record, then nulls the caller's pointer.
void YzrReleaseMaterial(YzrMaterial** material) {
  if (!material || !*material) return;
  YzrForEachMap(*material, [](YzrTextureMap* map) { YzrFreeMapData(map); });
  ZnxFree((*material)->fullName);
  ZnxFree(*material);
  *material = nullptr;
}

// Refreshes the material directory before counting. Returns 0 for a missing database or root, for
// kYzrNoDatabase, or when the refresh leaves an error pending.
int32_t YzrGetMaterialCount(YzrDatabase* database) {
  if (!database || !database->root || YzrGetDatabaseKind(database) == kYzrNoDatabase) return 0;
  YzrUpdateMaterialDirectory(database);
  return !YzrErrorsPending() && database->materials ? database->materials->count : 0;
}

// A count above zero implies the directory exists, because that count came from it.
void YzrGetMaterialNameList(YzrDatabase* database, YzrNameList** list) {
  if (!database || !list) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  const int32_t count = YzrGetMaterialCount(database);
  YzrInitNameList(list, 0);
  for (int32_t i = 0; i < count && !YzrErrorsPending(); ++i) {
    YzrAddToNameList(list, database->materials->entries[i].name);
  }
}

// When no chunk is found for the index, nothing is read and the record is left untouched.
void YzrGetMaterialByIndex(YzrDatabase* database, int32_t index, YzrMaterial** material) {
  if (!YzrCheckMaterialGetter(database, database, material)) return;
  if (YzrChunk* entry = YzrGetMaterialChunk(database, index)) YzrReadMaterialChunk(entry, material);
}

void YzrGetMaterialByName(YzrDatabase* database, const char* name, YzrMaterial** material) {
  if (!YzrCheckMaterialGetter(database, name, material)) return;
  YzrChunk* entry = nullptr;
  YzrFindMaterial(database, name, &entry);
  if (entry) YzrReadMaterialChunk(entry, material);
}

void YzrReadMaterialChunk(YzrChunk* entry, YzrMaterial** material) {
  if (!entry || !material) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // Errors are queued, not returned: a wrong chunk id pushes ERR_INVALID_CHUNK and leaves the
  // record unread.
  if (entry->id != MAT_ENTRY) {
    YzrPushError(ERR_INVALID_CHUNK);
    return;
  }
  YzrInitMaterial(material);
  if (YzrErrorsPending()) return;
  // Sub-chunks with ids 0x8000 to 0x80FF are skipped. Every other part is read from a copy, which
  // is released afterwards. If copying fails, the function returns with the record only partly
  // filled.
  for (YzrChunk* part = entry->firstChild; part && !YzrErrorsPending(); part = part->next) {
    if (part->id >= 0x8000 && part->id <= 0x80FF) continue;
    YzrChunk* copy = nullptr;
    YzrCopyChunk(part, &copy);
    if (!copy) return;
    YzrReadMaterialPart(*material, copy);
    YzrReleaseChunk(&copy);
  }
}

void YzrReadTextureMapChunk(YzrChunk* mapChunk, YzrTextureMap* map) {
  if (!mapChunk || !map) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  for (YzrChunk* c = mapChunk->firstChild; c && !YzrErrorsPending(); c = c->next) {
    if (c->id == INT_PERCENTAGE || c->id == FLOAT_PERCENTAGE) {
      // Either percentage child makes the strength be read from the map chunk itself, where
      // INT_PERCENTAGE is looked up first.
      map->strength = YzrReadPercentage(mapChunk);
    } else if (c->id == MAT_MAPNAME) {
      auto* data = static_cast<YzrNameData*>(YzrReadChunkData(c));
      // The short name is cut to 12 characters and the whole name is duplicated. Missing data
      // gives the empty string in both.
      YzrCopyCut(map->fileName, data ? data->name : "", 12);
      ZnxFree(map->fullFileName);
      map->fullFileName = YzrStrDup(data && data->name ? data->name : "");
    } else if (c->id == MAT_MAP_TILING) {
      if (auto* data = static_cast<YzrShortData*>(YzrReadChunkData(c))) YzrDecodeTiling(map, uint16_t(data->value));
    } else if (float* field = YzrMapFloatField(map, c->id)) {
      if (auto* data = static_cast<YzrFloatData*>(YzrReadChunkData(c))) *field = data->value;
    } else if (float* color = YzrMapColorField(map, c->id)) {
      if (auto* data = static_cast<YzrColor24Data*>(YzrReadChunkData(c))) {
        color[0] = data->red / 255.0f;
        color[1] = data->green / 255.0f;
        color[2] = data->blue / 255.0f;
      }
    }
    // Each child's loaded data is released once it has been handled, whether or not its id was
    // recognised.
    YzrReleaseLoadedData(c);
  }
}

// The integer form wins and is read as signed: 50 gives 0.5, and the word 0xFFCE (-50) gives -0.5.
// The float form is used as is. With neither chunk, or unreadable data, the result is 0.
float YzrReadPercentage(YzrChunk* chunk) {
  if (YzrChunk* integer = YzrFindChildChunk(chunk, INT_PERCENTAGE)) {
    auto* data = static_cast<YzrWordData*>(YzrReadChunkData(integer));
    return data ? int16_t(data->value) / 100.0f : 0.0f;
  }
  if (YzrChunk* real = YzrFindChildChunk(chunk, FLOAT_PERCENTAGE)) {
    auto* data = static_cast<YzrFloatData*>(YzrReadChunkData(real));
    return data ? data->value : 0.0f;
  }
  return 0.0f;
}
