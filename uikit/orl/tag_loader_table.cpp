/*
 * Maps tag types to loader functions in two tables. Standard types below kSwfTagLoaderCount live
 * in a table of atomics that RegisterTagLoader overwrites and GetTagLoader reads. Kit types from
 * kKitTagLoaderFirst come from a constant array indexed by their offset. The atomic table is
 * filled with its defaults once, on its first use by either function, so a registration made later
 * is not overwritten by them. Types listed in neither table yield null.
 */
#include "uikit/orl/tag_loader_table.h"

#include "uikit/orl/display/button_def.h"
#include "uikit/orl/font/font_tag_readers.h"
#include "uikit/orl/image/image_tag_loaders.h"
#include "uikit/orl/tag_loaders.h"
#include "uikit/orl/shape/morph_character_def.h"
#include "uikit/orl/text/text_tag_readers.h"

#include <array>
#include <atomic>

namespace Calyxa::Orl {

namespace {

using SwfTable = std::array<std::atomic<TagLoaderFunc>, kSwfTagLoaderCount>;

struct SwfTableHolder {
  SwfTableHolder();
  SwfTable Table;
};

SwfTableHolder::SwfTableHolder() {
  // Value-initialised, so every type not assigned below stays null, which GetTagLoader returns as
  // "no loader".
  std::array<TagLoaderFunc, kSwfTagLoaderCount> entries{};
  entries[0] = NullTagLoader;  // End: the frame loader stops at it
  for (uint32_t t : {2u, 22u, 32u, 83u}) entries[t] = ShapeLoader;
  entries[4] = PlaceObjectLoader;
  entries[5] = Orl_RemoveObjectLoader;
  entries[9] = SetBackgroundColorLoader;
  entries[10] = entries[48] = entries[75] = FontLoader;
  entries[13] = entries[62] = Orl_DefineFontInfoLoader;
  entries[12] = Orl_DoActionLoader;
  entries[14] = Orl_DefineSoundLoader;
  entries[15] = Orl_StartSoundLoader;
  entries[17] = Orl_ButtonSoundDefLoader;
  entries[18] = entries[45] = Orl_SoundStreamHeadLoader;
  entries[19] = Orl_SoundStreamBlockLoader;
  entries[24] = NullTagLoader;  // Protect
  entries[26] = Orl_PlaceObject2Loader;
  entries[28] = RemoveObject2Loader;
  entries[39] = SpriteLoader;
  entries[11] = entries[33] = DefineTextLoader;
  entries[37] = EditTextLoader;
  entries[74] = CSMTextSettingsLoader;
  entries[43] = FrameLabelLoader;
  entries[56] = ExportLoader;
  entries[57] = entries[71] = ImportLoader;
  entries[59] = Orl_DoInitActionLoader;
  entries[60] = Orl_DefineVideoStream;
  entries[63] = DebugIDLoader;
  entries[66] = SetTabIndexLoader;
  entries[69] = FileAttributesLoader;
  entries[70] = Orl_PlaceObject3Loader;
  entries[77] = MetadataLoader;
  entries[78] = Scale9GridLoader;
  entries[86] = SceneAndFrameLabelDataLoader;
  entries[87] = DefineBinaryDataLoader;
  entries[7] = entries[34] = Orl_ButtonLoader;
  entries[46] = entries[84] = Orl_MorphShapeLoader;
  entries[6] = DefineBitsLoader;
  entries[8] = JPEGTablesLoader;
  entries[21] = Orl_DefineBitsJpeg2Loader;
  entries[35] = entries[90] = Orl_DefineBitsJpeg3Loader;
  entries[20] = entries[36] = DefBitsLossless2;
  // Relaxed stores suffice here because the static's initialisation is itself synchronised and
  // finishes before any caller can reach the table.
  for (uint32_t i = 0; i < kSwfTagLoaderCount; ++i) Table[i].store(entries[i], std::memory_order_relaxed);
}

// Built on first use, so that a registration made while the program starts finds it filled.
SwfTable& TagLoaderSwfTable() {
  static SwfTableHolder holder;
  return holder.Table;
}

// Indexed by tagType minus kKitTagLoaderFirst; the second slot, type 1001, is null.
const TagLoaderFunc kKitTagLoaders[kKitTagLoaderCount] = {
    NullTagLoader,  // 1000 ExporterInfo: read with the header
    nullptr,
    FontTextureInfo,
    DefineExternalGradientImage,
    DefineGradientMapLoader,
    FontLoader,  // 1005 DefineCompactedFont
    Orl_DefineExternalSoundLoader,
    Orl_DefineExternalStreamSoundLoader,
    DefineSubImageLoader,
    DefineExternalImage,
};

}  // namespace

bool RegisterTagLoader(uint32_t tagType, TagLoaderFunc loader) {
  if (tagType >= kSwfTagLoaderCount) return false;
  // The release store pairs with the acquire load in GetTagLoader, so a thread that sees the new
  // pointer also sees what the registering thread wrote before it.
  TagLoaderSwfTable()[tagType].store(loader, std::memory_order_release);
  return true;
}

TagLoaderFunc GetTagLoader(uint32_t tagType) {
  // Example: type 1005 is not below 92, falls in 1000-1009 and picks kKitTagLoaders[5],
  // FontLoader; types 92-999 and 1010 and above get null.
  if (tagType < kSwfTagLoaderCount) return TagLoaderSwfTable()[tagType].load(std::memory_order_acquire);
  if (tagType >= kKitTagLoaderFirst && tagType < kKitTagLoaderFirst + kKitTagLoaderCount) {
    return kKitTagLoaders[tagType - kKitTagLoaderFirst];
  }
  return nullptr;
}

}  // namespace Calyxa::Orl
