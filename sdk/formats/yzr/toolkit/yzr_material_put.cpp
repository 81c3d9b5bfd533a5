// Material records back into a database: a MAT_ENTRY under MDATA or under a material library's
// root, with its colours, percentages, flags and texture maps.

#include <cmath>

#include "sdk/formats/yzr/toolkit/yzr_database.h"
#include "sdk/formats/yzr/toolkit/yzr_database_edit.h"
#include "sdk/formats/yzr/toolkit/yzr_material.h"
#include "sdk/formats/yzr/toolkit/yzr_put_support.h"

namespace {

void YzrPutColorBytes(YzrChunk* parent, uint32_t id, const float (&color)[3]) {
  if (auto* data = YzrAddDataChunk<YzrColor24Data>(parent, id)) {
    *data = YzrColor24Data{YzrColorByte(color[0]), YzrColorByte(color[1]), YzrColorByte(color[2])};
  }
}

// A material colour: COLOR_24 and LIN_COLOR_24 with the same bytes.
void YzrPutMaterialColor(YzrChunk* entry, uint32_t id, const float (&color)[3]) {
  YzrChunk* chunk = YzrAddChunk(id, entry);
  if (!chunk) return;
  YzrPutColorBytes(chunk, COLOR_24, color);
  YzrPutColorBytes(chunk, LIN_COLOR_24, color);
}

// A percentage is a chunk of its own holding a single INT_PERCENTAGE word.
void YzrPutPercentage(YzrChunk* parent, uint32_t id, uint16_t word) {
  if (YzrChunk* chunk = YzrAddChunk(id, parent)) YzrAddValue<YzrWordData>(chunk, INT_PERCENTAGE, word);
}

void YzrPutProcedural(YzrChunk* entry, uint32_t id, const YzrTextureMap& map) {
  // Nothing is written for id 0, null data or a size of zero or less. The bytes are copied, so the
  // record keeps its own buffer.
  if (id == 0 || !map.procData || map.procDataSize <= 0) return;
  if (auto* data = YzrAddDataChunk<YzrByteBlockData>(entry, id)) {
    data->size = map.procDataSize;
    data->bytes = YzrPutCopy(map.procData, size_t(map.procDataSize));
  }
}

// Inverts YzrDecodeTiling: tiling 2 sets 0x11 and tiling 3 sets 0x01. Tint modes 1 to 4 index
// kTints; any other value adds no tint bits.
uint16_t YzrTilingFlags(const YzrTextureMap& map) {
  uint16_t flags = 0;
  if (map.tiling == 2) flags |= 0x11;
  if (map.tiling == 3) flags |= 0x01;
  if (map.ignoreAlpha) flags |= 0x100;
  if (map.filter == 1) flags |= 0x20;
  if (map.mirror) flags |= 0x02;
  if (map.negative) flags |= 0x08;
  static constexpr uint16_t kTints[] = {0, 0x40, 0x80, 0xC0, 0x200};
  if (map.tintMode >= 1 && map.tintMode <= 4) flags |= kTints[map.tintMode];
  return flags;
}

void YzrPutTint(YzrChunk* map, uint32_t id, const float (&color)[3]) { YzrPutColorBytes(map, id, color); }

const char* YzrMapName(const YzrTextureMap& map) { return YzrPutName(map.fileName, map.fullFileName, 12); }

}  // namespace

void YzrWriteTextureMapChunk(YzrChunk* mapChunk, const YzrTextureMap* map) {
  if (!mapChunk || !map) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  // A map without a file name writes nothing.
  if (map->fileName[0] == '\0') return;
  // The strength is rounded by adding 0.5: 0.755 gives 75.5 + 0.5 = 76.
  YzrAddValue<YzrWordData>(mapChunk, INT_PERCENTAGE, YzrPercentWord(double(map->strength) * 100.0 + 0.5));
  YzrAddNameChunk(mapChunk, MAT_MAPNAME, YzrMapName(*map));
  YzrAddValue<YzrShortData>(mapChunk, MAT_MAP_TILING, int16_t(YzrTilingFlags(*map)));
  // Scales are written as a pair only when either differs from 1, and offsets only when either is
  // non-zero. The reader's defaults restore any omitted values.
  if (map->uScale != 1.0f || map->vScale != 1.0f) {
    YzrAddValue<YzrFloatData>(mapChunk, MAT_MAP_USCALE, map->uScale);
    YzrAddValue<YzrFloatData>(mapChunk, MAT_MAP_VSCALE, map->vScale);
  }
  if (map->uOffset != 0.0f || map->vOffset != 0.0f) {
    YzrAddValue<YzrFloatData>(mapChunk, MAT_MAP_UOFFSET, map->uOffset);
    YzrAddValue<YzrFloatData>(mapChunk, MAT_MAP_VOFFSET, map->vOffset);
  }
  if (map->angle != 0.0f) YzrAddValue<YzrFloatData>(mapChunk, MAT_MAP_ANG, map->angle);
  if (map->blur != 0.0f) YzrAddValue<YzrFloatData>(mapChunk, MAT_MAP_TEXBLUR, map->blur);
  // The two tint colours go out only for modes 2 and 3, and the three channel colours only for
  // mode 4.
  if (map->tintMode == 2 || map->tintMode == 3) {
    YzrPutTint(mapChunk, MAT_MAP_COL1, map->tint1);
    YzrPutTint(mapChunk, MAT_MAP_COL2, map->tint2);
  } else if (map->tintMode == 4) {
    YzrPutTint(mapChunk, MAT_MAP_RCOL, map->redTint);
    YzrPutTint(mapChunk, MAT_MAP_GCOL, map->greenTint);
    YzrPutTint(mapChunk, MAT_MAP_BCOL, map->blueTint);
  }
}

void YzrPutMaterial(YzrDatabase* database, YzrMaterial* material) {
  if (!database || !material) {
    YzrPushError(ERR_INVALID_ARG);
    return;
  }
  if (!database->root) {
    YzrPushError(ERR_INVALID_DATABASE);
    return;
  }
  if (YzrGetDatabaseKind(database) == kYzrNoDatabase) {
    YzrPushError(ERR_WRONG_DATABASE);
    return;
  }
  // A material library keeps its entries directly under the root; any other database gets them
  // under the mesh data chunk.
  YzrChunk* container =
      database->root->id == MLIBMAGIC ? database->root : YzrGetOrAddMeshData(database);
  if (!container) return;
  const YzrMaterial& m = *material;
  const char* name = YzrPutName(m.name, m.fullName, 16);
  YzrChunk* existing = nullptr;
  YzrFindMaterial(database, name, &existing);
  YzrChunk* xdata = nullptr;
  // Any old extension data lands in xdata and is appended at the end. Materials are marked stale
  // even if the entry could not be made. A failure with no queued error is reported as
  // kYzrErrPutChunk.
  YzrChunk* entry = YzrReuseOrAddEntry(existing, container, MAT_ENTRY, &xdata);
  YzrMarkMaterialsStale(database);
  if (!entry) {
    YzrReleaseChunk(&xdata);
    if (!YzrErrorsPending()) YzrPushError(kYzrErrPutChunk);
    return;
  }
  YzrAddNameChunk(entry, MAT_NAME, name);
  YzrPutMaterialColor(entry, MAT_AMBIENT, m.ambient);
  YzrPutMaterialColor(entry, MAT_DIFFUSE, m.diffuse);
  YzrPutMaterialColor(entry, MAT_SPECULAR, m.specular);
  // Unlike map strength, these percentages get no +0.5 before YzrPercentWord.
  YzrPutPercentage(entry, MAT_SHININESS, YzrPercentWord(double(m.shininess) * 100.0));
  YzrPutPercentage(entry, MAT_SHIN2PCT, YzrPercentWord(double(m.shininessStrength) * 100.0));
  YzrPutPercentage(entry, MAT_TRANSPARENCY, YzrPercentWord(double(m.transparency) * 100.0));
  // The magnitude rounded half away from zero; the sign is a flag chunk of its own.
  YzrPutPercentage(entry, MAT_XPFALL, YzrPercentWord(std::round(std::fabs(double(m.transparencyFalloff) * 100.0))));
  // MAT_XPFALLIN must come after MAT_XPFALL, because the reader negates the value already read.
  if (m.transparencyFalloff < 0.0f) YzrAddChunk(MAT_XPFALLIN, entry);
  YzrPutPercentage(entry, MAT_REFBLUR, YzrPercentWord(double(m.reflectionBlur) * 100.0));
  YzrAddValue<YzrWordData>(entry, MAT_SHADING, uint16_t(int16_t(m.shading)));
  YzrPutPercentage(entry, MAT_SELF_ILPCT, YzrPercentWord(double(m.selfIllumination) * 100.0));
  if (m.twoSided) YzrAddChunk(MAT_TWO_SIDE, entry);
  YzrAddValue<YzrFloatData>(entry, MAT_WIRESIZE, m.wireSize);
  const struct {
    uint8_t set;
    uint32_t id;
  } flags[] = {{m.useReflectionBlur, MAT_USE_REFBLUR}, {m.useFalloff, MAT_USE_XPFALL},
               {m.selfIlluminated, MAT_SELF_ILLUM},    {m.additive, MAT_ADDITIVE},
               {m.wire, MAT_WIRE},                     {m.wireInUnits, MAT_WIREABS},
               {m.faceMap, MAT_FACEMAP},               {m.soften, MAT_PHONGSOFT}};
  for (const auto& flag : flags) {
    if (flag.set) YzrAddChunk(flag.id, entry);
  }
  // Only the first 14 maps are handled here. A map is skipped when it has no file name or an error
  // is pending, and the loop ends if a map chunk cannot be added. Procedural data is written under
  // the entry, right after its map.
  for (int32_t i = 0; i < kYzrMaterialMapsBeforeReflection; ++i) {
    const YzrMapChunks& slot = kYzrMaterialMaps[i];
    const YzrTextureMap& map = m.*slot.field;
    if (map.fileName[0] == '\0' || YzrErrorsPending()) continue;
    YzrChunk* mapChunk = YzrAddChunk(slot.map, entry);
    if (!mapChunk) break;
    YzrWriteTextureMapChunk(mapChunk, &map);
    if (slot.map == MAT_BUMPMAP) {
      // The bump map writes its strength a second time as MAT_BUMP_PERCENT, which the reader
      // prefers.
      YzrAddValue<YzrWordData>(mapChunk, MAT_BUMP_PERCENT, YzrPercentWord(double(map.strength) * 100.0));
    }
    YzrPutProcedural(entry, slot.procedural, map);
  }
  // The reflection map is also written when only auto-cubic is on. It then carries just its
  // strength and a name, which may be empty.
  if (m.reflection.fileName[0] != '\0' || m.useAutoCubic) {
    if (YzrChunk* reflection = YzrAddChunk(MAT_REFLMAP, entry)) {
      YzrAddValue<YzrWordData>(reflection, INT_PERCENTAGE, YzrPercentWord(double(m.reflection.strength) * 100.0));
      YzrAddNameChunk(reflection, MAT_MAPNAME, YzrMapName(m.reflection));
    }
  }
  if (m.reflectionMask.fileName[0] != '\0') {
    if (YzrChunk* mask = YzrAddChunk(MAT_REFLMASK, entry)) {
      YzrWriteTextureMapChunk(mask, &m.reflectionMask);
      YzrPutProcedural(entry, MAT_SXP_REFL_MASKDATA, m.reflectionMask);
    }
  }
  if (m.useAutoCubic) {
    if (auto* data = YzrAddDataChunk<YzrAutoCubicData>(entry, MAT_ACUBIC)) {
      // The base is 1, or 9 with bit8; bit16 adds 0x11. Both together give 0x19, which the reader
      // decodes as both set.
      uint16_t flags = m.autoCubicBit8 ? 9 : 1;
      if (m.autoCubicBit16) flags |= 0x11;
      data->flags = flags;
      data->mapSize = m.autoCubicSize;
      data->frameInterval = m.autoCubicStep;
    }
  }
  YzrAppendKeptXData(entry, &xdata);
}
