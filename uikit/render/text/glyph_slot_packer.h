#pragma once
// Decides where in the glyph cache's textures each glyph raster goes, finds glyphs already there
// by key, and picks what to throw out when the textures are full. Textures are cut into
// horizontal bands of the maximum slot height, bands into slots left to right, and each slot
// holds a guillotine tree of rectangles. Slots are the unit of eviction: kept in least recently
// used order, protected while a text that uses them is being built (use count) and while a draw
// that used them is on the GPU (fence); their users are told to rebuild when a slot is emptied.
//
// Nodes, slots and users come from pools of 127 records per block: no heap call per glyph.

#include "uikit/kernel/hash_table.h"

#include <cstdint>

namespace Calyxa {
class MemoryHeap;

namespace Render {

class FenceHandle;
class TextMeshProvider;
struct GlyphSlot;

struct GlyphKey {
  const void* FontHandle = nullptr;  // null: a free rectangle
  uint16_t GlyphIndex = 0;
  uint16_t RasterHeight = 0;  // 1/16 pixel
  uint16_t Flags = 0;
  uint16_t BlurX = 0, BlurY = 0;  // 1/16 pixel
  uint16_t FilterValue = 0;

  bool operator==(const GlyphKey& o) const {
    return FontHandle == o.FontHandle && GlyphIndex == o.GlyphIndex && RasterHeight == o.RasterHeight &&
           Flags == o.Flags && BlurX == o.BlurX && BlurY == o.BlurY && FilterValue == o.FilterValue;
  }
};

struct GlyphKeyHash {
  uint64_t operator()(const GlyphKey& k) const {
    const uint64_t font = uint64_t(reinterpret_cast<uintptr_t>(k.FontHandle));
    return (uint64_t(k.BlurY) * 2) ^ (font >> 6) ^ k.GlyphIndex ^ k.RasterHeight ^ k.Flags ^ k.BlurX ^ k.FilterValue ^ font;
  }
};

struct GlyphNode {
  GlyphKey Key;
  GlyphSlot* Slot = nullptr;
  GlyphNode* First = nullptr;
  GlyphNode* Second = nullptr;
  uint16_t X = 0, Y = 0, Width = 0, Height = 0;  // texture pixels
  int16_t OriginX = 0, OriginY = 0;              // 1/16 pixel, set by the rasterizer
  float Scale = 1.0f;
};

struct GlyphBand {
  uint16_t TextureIndex = 0, Y = 0, Height = 0, FreeWidth = 0;
  GlyphSlot* FirstSlot = nullptr;
  GlyphSlot* LastSlot = nullptr;
};

struct GlyphSlotUser {
  GlyphSlotUser* Prev = nullptr;
  GlyphSlotUser* Next = nullptr;
  TextMeshProvider* Provider = nullptr;
  GlyphSlot* Slot = nullptr;
};

struct GlyphSlot {
  static constexpr uint16_t kInactive = 0x8000;
  GlyphSlot* LruPrev = nullptr;
  GlyphSlot* LruNext = nullptr;
  GlyphNode* Root = nullptr;
  GlyphSlot* BandPrev = nullptr;
  GlyphSlot* BandNext = nullptr;
  GlyphSlot* ActivePrev = nullptr;
  GlyphSlot* ActiveNext = nullptr;
  GlyphBand* Band = nullptr;
  uint16_t Flags = 0;  // texture index in bits 0-14; kInactive: not in the active list
  uint16_t X = 0, Width = 0;
  uint16_t FailureCount = 0;
  uint32_t UseCount = 0;
  GlyphSlotUser* FirstUser = nullptr;
  GlyphSlotUser* LastUser = nullptr;
  FenceHandle* Fence = nullptr;  // counted
  uint32_t LruRank = 0;          // position in the LRU list during an eviction pass

  uint16_t GetTextureIndex() const { return Flags & 0x7FFF; }
};

// What the packer asks of the glyph cache.
class GlyphSlotClient {
 public:
  // The provider's text loses its glyphs: it rebuilds, giving up its slot users (the packer
  // removes any it keeps).
  virtual void RebuildProvider(TextMeshProvider* provider) = 0;
  // Texts of the current frame pin their slots.
  virtual void PinNewTexts() = 0;
  // Pinned texts no draw holds any more give their slots their newest fence and unpin them;
  // true when any did.
  virtual bool UnpinIdleTexts() = 0;

 protected:
  ~GlyphSlotClient() = default;
};

class GlyphSlotPacker {
 public:
  GlyphSlotPacker(MemoryHeap* heap, GlyphSlotClient* client) : heap_(heap), client_(client) {}
  ~GlyphSlotPacker();
  GlyphSlotPacker(const GlyphSlotPacker&) = delete;
  GlyphSlotPacker& operator=(const GlyphSlotPacker&) = delete;

  void Init(uint32_t firstTexture, uint32_t textureCount, uint32_t width, uint32_t height, uint32_t maxSlotHeight,
            bool fenceWait = true);
  void Reset();
  GlyphNode* Find(const GlyphKey& key);
  // Null when the slot's last user is the provider already.
  GlyphSlotUser* AddUser(GlyphNode* node, TextMeshProvider* provider);
  // Removes the user from its slot and frees it.
  void RemoveUser(GlyphSlotUser* user);
  GlyphNode* Allocate(const GlyphKey& key, uint32_t width, uint32_t height);
  void RemoveFont(const void* fontHandle);
  void CleanUpTexture(uint32_t textureIndex);
  // Joins neighbouring empty slots in every band (after fonts were removed).
  void MergeFreeSlots() {
    for (uint32_t i = 0; i < bandsOpened_; ++i) MergeEmptyNeighbours(&bands_[i]);
  }
  void ReleaseFences();
  void Remove(GlyphNode* node);
  // Gives the slot the fence of a draw that used it (counted; the previous one released).
  void SetFence(GlyphSlot* slot, FenceHandle* fence);

  size_t GetHashCount() const { return hash_.GetSize(); }
  uint32_t GetSlotCount() const { return slotCount_; }
  GlyphSlot* GetLeastRecentlyUsed() const { return lruHead_; }
  GlyphSlot* GetMostRecentlyUsed() const { return lruTail_; }
  uint32_t GetOpenBandCount() const { return bandsOpened_; }
  const GlyphBand* GetBand(uint32_t i) const { return i < bandsOpened_ ? &bands_[i] : nullptr; }

 private:
  // Fixed-size records from blocks of 127, with a free list.
  template <typename T>
  class Pool {
   public:
    T* Get(MemoryHeap* heap);
    void Put(T* record);
    void FreeAll(MemoryHeap* heap);

   private:
    union Cell {
      Cell() {}
      Cell* NextFree;
      T Record;
    };
    struct Block {
      Block* Next;
      Cell Cells[127];
    };
    Block* blocks_ = nullptr;
    Cell* free_ = nullptr;
    uint32_t used_ = 127;  // cells handed out of the newest block
  };

  GlyphNode* NewNode(GlyphSlot* slot, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
  GlyphNode* TreeFit(GlyphNode* node, uint32_t w, uint32_t h);
  void FreeTree(GlyphNode* node);
  bool TreeHasFont(const GlyphNode* node, const void* font) const;
  static bool IsUntouched(const GlyphNode* node) { return !node->Key.FontHandle && !node->First && !node->Second; }
  GlyphSlot* NewSlot(GlyphBand* band, uint32_t x, uint32_t w);
  void EmptySlot(GlyphSlot* slot);
  // Tells every user's provider to rebuild and removes the users.
  void DropUsers(GlyphSlot* slot);
  void DestroySlot(GlyphSlot* slot);
  bool IsFreeForReuse(GlyphSlot* slot);
  GlyphNode* EvictionPass(uint32_t w, uint32_t h, bool secondTry);
  GlyphNode* Place(GlyphSlot* slot, uint32_t w, uint32_t h);
  void MergeEmptyNeighbours(GlyphBand* band);

  void LruUnlink(GlyphSlot* s);
  void LruAppend(GlyphSlot* s);   // most recently used end
  void LruPrepend(GlyphSlot* s);  // least recently used end
  void ActiveAppend(GlyphSlot* s);
  void ActiveUnlink(GlyphSlot* s);
  void BandInsertAfter(GlyphBand* band, GlyphSlot* after, GlyphSlot* s);  // after null: at the front
  void BandUnlink(GlyphSlot* s);

  MemoryHeap* heap_;
  GlyphSlotClient* client_;
  uint32_t minDimension_ = 10;
  uint32_t firstTexture_ = 0, textureCount_ = 0, textureWidth_ = 0, textureHeight_ = 0;
  uint32_t maxSlotHeight_ = 0, bandsPerTexture_ = 0;
  bool fenceWait_ = true;
  Pool<GlyphSlot> slotPool_;
  Pool<GlyphNode> nodePool_;
  Pool<GlyphSlotUser> userPool_;
  GlyphSlot* lruHead_ = nullptr;
  GlyphSlot* lruTail_ = nullptr;
  uint32_t slotCount_ = 0;
  GlyphSlot* activeHead_ = nullptr;
  GlyphSlot* activeTail_ = nullptr;
  GlyphBand* bands_ = nullptr;
  uint32_t bandCount_ = 0, bandsOpened_ = 0;
  HashTable<GlyphKey, GlyphNode*, GlyphKeyHash> hash_;
};

}  // namespace Render
}  // namespace Calyxa
