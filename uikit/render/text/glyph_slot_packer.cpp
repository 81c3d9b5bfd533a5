/*
 * Places glyph rasters into bands and slots of the cache textures, keeps a hash from glyph key to
 * node, and reuses the least recently used unprotected slots when space runs out. Allocate tries
 * active slots first, then opens a new slot at the right end of the newest band or in a fresh
 * band, then runs eviction passes between the client's pin and unpin calls. Each slot sits in
 * three lists at once: LRU order, the active list of slots worth searching, and its band's
 * left-to-right order. Every change must keep all three lists and the hash consistent. Pool memory
 * goes back to the heap only in Reset.
 */
#include "uikit/render/text/glyph_slot_packer.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/render/hal/render_sync.h"

#include <algorithm>
#include <new>

namespace Calyxa::Render {

namespace {
// Tag passed with every pool block allocation.
constexpr unsigned kPackerStatId = 75;
}

// ---------------------------------------------------------------------------------------------
// Pools.

template <typename T>
T* GlyphSlotPacker::Pool<T>::Get(MemoryHeap* heap) {
  // A freed cell is reused first. Otherwise the next cell of the newest block is taken, and a
  // block is allocated when used_ reaches 127. That is also used_'s starting value, so the first
  // Get always allocates. Returns null when the heap fails.
  Cell* cell = free_;
  if (cell) {
    free_ = cell->NextFree;
  } else {
    if (used_ == 127) {
      AllocInfo info;
      info.StatId = kPackerStatId;
      void* memory = heap->Alloc(sizeof(Block), &info);
      if (!memory) return nullptr;
      auto* block = static_cast<Block*>(memory);
      block->Next = blocks_;
      blocks_ = block;
      used_ = 0;
    }
    cell = &blocks_->Cells[used_++];
  }
  // The record overlays NextFree in the union, so it is constructed only after the free-list link
  // has been read.
  return new (&cell->Record) T();
}

template <typename T>
void GlyphSlotPacker::Pool<T>::Put(T* record) {
  // The cell goes onto the free list rather than back to the heap. The cast back from record to
  // cell works because Record is a union member.
  record->~T();
  auto* cell = reinterpret_cast<Cell*>(record);
  cell->NextFree = free_;
  free_ = cell;
}

template <typename T>
void GlyphSlotPacker::Pool<T>::FreeAll(MemoryHeap* heap) {
  // Frees every block, so every record handed out becomes invalid. Setting used_ to 127 makes the
  // next Get allocate a fresh block.
  while (blocks_) {
    Block* next = blocks_->Next;
    heap->Free(blocks_);
    blocks_ = next;
  }
  free_ = nullptr;
  used_ = 127;
}

// ---------------------------------------------------------------------------------------------
// Lists.

void GlyphSlotPacker::LruUnlink(GlyphSlot* s) {
  (s->LruPrev ? s->LruPrev->LruNext : lruHead_) = s->LruNext;
  (s->LruNext ? s->LruNext->LruPrev : lruTail_) = s->LruPrev;
  // s must be in the list. The cleared links leave it ready for LruAppend or LruPrepend.
  s->LruPrev = s->LruNext = nullptr;
}

// s must not already be in the list.
void GlyphSlotPacker::LruAppend(GlyphSlot* s) {
  s->LruNext = nullptr;
  s->LruPrev = lruTail_;
  (lruTail_ ? lruTail_->LruNext : lruHead_) = s;
  lruTail_ = s;
}

// The slot becomes the first one examined by eviction passes.
void GlyphSlotPacker::LruPrepend(GlyphSlot* s) {
  s->LruPrev = nullptr;
  s->LruNext = lruHead_;
  (lruHead_ ? lruHead_->LruPrev : lruTail_) = s;
  lruHead_ = s;
}

// kInactive doubles as the membership flag, so appending a slot that is already active does
// nothing. NewSlot marks new slots inactive so that they can be appended once.
void GlyphSlotPacker::ActiveAppend(GlyphSlot* s) {
  if (!(s->Flags & GlyphSlot::kInactive)) return;
  s->Flags &= uint16_t(~GlyphSlot::kInactive);
  s->ActiveNext = nullptr;
  s->ActivePrev = activeTail_;
  (activeTail_ ? activeTail_->ActiveNext : activeHead_) = s;
  activeTail_ = s;
}

// Does nothing for a slot outside the list. Setting kInactive lets a later ActiveAppend re-add the
// slot at the tail.
void GlyphSlotPacker::ActiveUnlink(GlyphSlot* s) {
  if (s->Flags & GlyphSlot::kInactive) return;
  (s->ActivePrev ? s->ActivePrev->ActiveNext : activeHead_) = s->ActiveNext;
  (s->ActiveNext ? s->ActiveNext->ActivePrev : activeTail_) = s->ActivePrev;
  s->ActivePrev = s->ActiveNext = nullptr;
  s->Flags |= GlyphSlot::kInactive;
}

// Also moves LastSlot when s ends up last in the band.
void GlyphSlotPacker::BandInsertAfter(GlyphBand* band, GlyphSlot* after, GlyphSlot* s) {
  s->Band = band;
  s->BandPrev = after;
  s->BandNext = after ? after->BandNext : band->FirstSlot;
  (s->BandNext ? s->BandNext->BandPrev : band->LastSlot) = s;
  (after ? after->BandNext : band->FirstSlot) = s;
}

// Needs s->Band set, and leaves Band itself in place.
void GlyphSlotPacker::BandUnlink(GlyphSlot* s) {
  GlyphBand* band = s->Band;
  (s->BandPrev ? s->BandPrev->BandNext : band->FirstSlot) = s->BandNext;
  (s->BandNext ? s->BandNext->BandPrev : band->LastSlot) = s->BandPrev;
  s->BandPrev = s->BandNext = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Nodes and slots.

GlyphNode* GlyphSlotPacker::NewNode(GlyphSlot* slot, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  // Null when the node pool cannot allocate. Init clamps texture size to 0xFFFF, so the 16-bit
  // casts keep coordinates whole.
  GlyphNode* node = nodePool_.Get(heap_);
  if (!node) return nullptr;
  node->Slot = slot;
  node->X = uint16_t(x);
  node->Y = uint16_t(y);
  node->Width = uint16_t(w);
  node->Height = uint16_t(h);
  return node;
}

// Frees the subtree children first and drops every occupied node's key from the hash, so Find can
// never return a freed node.
void GlyphSlotPacker::FreeTree(GlyphNode* node) {
  if (!node) return;
  FreeTree(node->First);
  FreeTree(node->Second);
  if (node->Key.FontHandle) hash_.Remove(node->Key);
  nodePool_.Put(node);
}

// True when any node in the subtree holds a glyph of the font.
bool GlyphSlotPacker::TreeHasFont(const GlyphNode* node, const void* font) const {
  if (!node) return false;
  return node->Key.FontHandle == font || TreeHasFont(node->First, font) || TreeHasFont(node->Second, font);
}

// Claims the first free leaf, depth first with First before Second, that holds w x h. The leftover
// is split along the larger spare side. Example: a 32 x 32 leaf given 20 x 24 has dw 12 and dh 8.
// First becomes the 12 x 32 strip to the right, and the 20 x 8 strip below is dropped because 8 is
// under minDimension_ 10. When both spare sides are under minDimension_ nothing is split off, and
// the leftover stays lost inside the claimed node.
GlyphNode* GlyphSlotPacker::TreeFit(GlyphNode* node, uint32_t w, uint32_t h) {
  if (!node) return nullptr;
  // An occupied node, or a container left by a merge, passes the request to its parts.
  if (node->Key.FontHandle || node->First || node->Second) {
    if (GlyphNode* found = TreeFit(node->First, w, h)) return found;
    return TreeFit(node->Second, w, h);
  }
  // A free leaf that is too small fails without touching the tree.
  if (node->Width < w || node->Height < h) return nullptr;
  const uint32_t dw = node->Width - w, dh = node->Height - h;
  if (dw >= minDimension_ || dh >= minDimension_) {
    if (dh < dw) {
      node->First = NewNode(node->Slot, node->X + w, node->Y, dw, node->Height);
      if (dh >= minDimension_) node->Second = NewNode(node->Slot, node->X, node->Y + h, w, dh);
    } else {
      node->First = NewNode(node->Slot, node->X, node->Y + h, node->Width, dh);
      if (dw >= minDimension_) node->Second = NewNode(node->Slot, node->X + w, node->Y, dw, h);
    }
  }
  // The claimed node keeps its corner and shrinks to exactly the request.
  node->Width = uint16_t(w);
  node->Height = uint16_t(h);
  return node;
}

// The slot starts with one free root covering its column at full band height, marked inactive. The
// caller links it into the band, LRU and active lists. The texture index takes the low 15 bits of
// Flags because bit 15 is kInactive.
GlyphSlot* GlyphSlotPacker::NewSlot(GlyphBand* band, uint32_t x, uint32_t w) {
  GlyphSlot* slot = slotPool_.Get(heap_);
  if (!slot) return nullptr;
  slot->Root = NewNode(slot, x, band->Y, w, band->Height);
  if (!slot->Root) {
    slotPool_.Put(slot);
    return nullptr;
  }
  slot->Band = band;
  slot->Flags = uint16_t(band->TextureIndex & 0x7FFF) | GlyphSlot::kInactive;
  slot->X = uint16_t(x);
  slot->Width = uint16_t(w);
  ++slotCount_;
  return slot;
}

// Discards every glyph in the slot, tells its users' providers to rebuild, and restarts the slot
// as one free rectangle. The slot keeps its LRU position; callers move it if needed. Example: a
// last slot 40 wide in a band with 30 FreeWidth becomes 70 wide, and the band's FreeWidth drops to
// 0.
void GlyphSlotPacker::EmptySlot(GlyphSlot* slot) {
  FreeTree(slot->Root);
  slot->Root = nullptr;
  DropUsers(slot);
  GlyphBand* band = slot->Band;
  if (band->LastSlot == slot) {
    slot->Width = uint16_t(slot->Width + band->FreeWidth);
    band->FreeWidth = 0;
  }
  slot->Root = NewNode(slot, slot->X, band->Y, slot->Width, band->Height);
  slot->FailureCount = 0;
  // The glyphs the fence guarded are gone, so the fence is released.
  if (slot->Fence) {
    slot->Fence->Release();
    slot->Fence = nullptr;
  }
  ActiveAppend(slot);
}

// Unlinks the slot from all three lists and returns it to the pool. Its width is lost unless the
// caller adds it to a neighbour first. Callers walking the LRU list read the next pointer before
// calling.
void GlyphSlotPacker::DestroySlot(GlyphSlot* slot) {
  FreeTree(slot->Root);
  DropUsers(slot);
  if (slot->Fence) slot->Fence->Release();
  LruUnlink(slot);
  ActiveUnlink(slot);
  BandUnlink(slot);
  slotPool_.Put(slot);
  --slotCount_;
}

// A slot is reusable when no text under construction uses it and its fence, if any, has passed.
// With fenceWait_ the fence is waited on, otherwise only polled. A passed fence is released here
// so later checks return at once.
bool GlyphSlotPacker::IsFreeForReuse(GlyphSlot* slot) {
  if (slot->UseCount != 0) return false;
  if (!slot->Fence) return true;
  const bool done = fenceWait_ ? slot->Fence->Wait(1) : !slot->Fence->IsPending(1);
  if (!done) return false;
  slot->Fence->Release();
  slot->Fence = nullptr;
  return true;
}

GlyphNode* GlyphSlotPacker::Place(GlyphSlot* slot, uint32_t w, uint32_t h) { return TreeFit(slot->Root, w, h); }

// ---------------------------------------------------------------------------------------------
// Interface.

GlyphSlotPacker::~GlyphSlotPacker() {
  // Reset releases fences and pool memory; the band array is deleted separately.
  Reset();
  delete[] bands_;
}

void GlyphSlotPacker::Init(uint32_t firstTexture, uint32_t textureCount, uint32_t width, uint32_t height,
                           uint32_t maxSlotHeight, bool fenceWait) {
  // Reset runs before any field changes because it clears bands_ using the old bandCount_.
  Reset();
  firstTexture_ = firstTexture;
  textureCount_ = textureCount;
  // Coordinates are 16-bit.
  textureWidth_ = std::min<uint32_t>(width, 0xFFFF);
  textureHeight_ = std::min<uint32_t>(height, 0xFFFF);
  // At least 1, so the division below is defined.
  maxSlotHeight_ = std::max<uint32_t>(1, std::min(maxSlotHeight, textureHeight_));
  // Example: height 64 with maximum 32 gives 2 bands per texture. Height 70 also gives 2 bands,
  // and Allocate makes the second 38 high.
  bandsPerTexture_ = textureHeight_ / maxSlotHeight_;
  fenceWait_ = fenceWait;
  delete[] bands_;
  bandCount_ = textureCount_ * bandsPerTexture_;
  bands_ = bandCount_ ? new (std::nothrow) GlyphBand[bandCount_] : nullptr;
  // A failed band array leaves bandCount_ at 0, so Allocate can then place nothing new.
  if (!bands_) bandCount_ = 0;
}

void GlyphSlotPacker::Reset() {
  // Users and fences are held outside the pools, so they are dropped before the pools are freed.
  // Every live slot is in the LRU list, so this walk reaches all of them.
  for (GlyphSlot* s = lruHead_; s; s = s->LruNext) {
    DropUsers(s);
    if (s->Fence) s->Fence->Release();
  }
  hash_.Clear();
  lruHead_ = lruTail_ = activeHead_ = activeTail_ = nullptr;
  slotCount_ = 0;
  for (uint32_t i = 0; i < bandCount_; ++i) bands_[i] = GlyphBand();
  bandsOpened_ = 0;
  // Back to its starting value; Allocate only lowers it.
  minDimension_ = 10;
  slotPool_.FreeAll(heap_);
  nodePool_.FreeAll(heap_);
  userPool_.FreeAll(heap_);
}

// A hit moves the glyph's slot to the most recently used end, out of reach of the next first-try
// eviction.
GlyphNode* GlyphSlotPacker::Find(const GlyphKey& key) {
  GlyphNode** node = hash_.Get(key);
  if (!node) return nullptr;
  LruUnlink((*node)->Slot);
  LruAppend((*node)->Slot);
  return *node;
}

// Only the last user is compared, so a provider adding several glyphs of one slot in a row gets
// one user. The result is also null when the user pool cannot allocate.
GlyphSlotUser* GlyphSlotPacker::AddUser(GlyphNode* node, TextMeshProvider* provider) {
  GlyphSlot* slot = node->Slot;
  if (slot->LastUser && slot->LastUser->Provider == provider) return nullptr;
  GlyphSlotUser* user = userPool_.Get(heap_);
  if (!user) return nullptr;
  user->Provider = provider;
  user->Slot = slot;
  user->Prev = slot->LastUser;
  (slot->LastUser ? slot->LastUser->Next : slot->FirstUser) = user;
  slot->LastUser = user;
  return user;
}

// Only the slot's user list and the pool change; the slot's glyphs stay.
void GlyphSlotPacker::RemoveUser(GlyphSlotUser* user) {
  GlyphSlot* slot = user->Slot;
  (user->Prev ? user->Prev->Next : slot->FirstUser) = user->Next;
  (user->Next ? user->Next->Prev : slot->LastUser) = user->Prev;
  userPool_.Put(user);
}

void GlyphSlotPacker::DropUsers(GlyphSlot* slot) {
  // A provider told to rebuild gives up all its users, this one among them; the user is
  // removed here only when it did not.
  while (GlyphSlotUser* user = slot->FirstUser) {
    // A rebuild may remove other users of this slot too, so FirstUser is read again on each turn.
    if (client_) client_->RebuildProvider(user->Provider);
    if (slot->FirstUser == user) RemoveUser(user);
  }
}

void GlyphSlotPacker::SetFence(GlyphSlot* slot, FenceHandle* fence) {
  // AddRef comes before Release so that setting the same fence again keeps its count positive.
  if (fence) fence->AddRef();
  if (slot->Fence) slot->Fence->Release();
  slot->Fence = fence;
}

void GlyphSlotPacker::Remove(GlyphNode* node) {
  // Only the hash entry goes. The node keeps its key and stays occupied in the tree until its slot
  // is emptied.
  if (node->Key.FontHandle) hash_.Remove(node->Key);
}

// Finds room for a w x h glyph in four stages: active slots from the newest back; a new slot in
// the newest or a fresh band; an eviction pass over the older slots after the client pins the
// current frame's texts; and a pass over all slots after idle texts are unpinned. The placed node
// gets the key and a zero origin, and its slot becomes the most recently used.
GlyphNode* GlyphSlotPacker::Allocate(const GlyphKey& key, uint32_t w, uint32_t h) {
  // The height limit is that of the tallest band, the last band of a texture, for example 32 + 70
  // % 32 = 38.
  if (w == 0 || h == 0 || w > textureWidth_ || h > maxSlotHeight_ + textureHeight_ % maxSlotHeight_) return nullptr;
  // minDimension_ only shrinks, to the smallest side ever requested, so TreeFit keeps leftovers
  // that can hold such a glyph.
  minDimension_ = std::min({minDimension_, w, h});
  GlyphNode* node = nullptr;
  // Slots with free space, the most recently appended first.
  for (GlyphSlot* s = activeTail_; s && !node;) {
    GlyphSlot* prev = s->ActivePrev;
    // Example: an untouched 236-wide slot given a 20-wide glyph keeps 20, and a new 216-wide slot
    // starts at X + 20.
    if (IsUntouched(s->Root) && 2 * w < s->Width) {
      // A fresh slot much wider than the glyph gives the rest to a new slot on its right.
      GlyphSlot* rest = NewSlot(s->Band, s->X + w, s->Width - w);
      if (rest) {
        s->Width = uint16_t(w);
        // The root shrinks with the slot so its rectangle stays inside the column.
        s->Root->Width = uint16_t(w);
        BandInsertAfter(s->Band, s, rest);
        // The split-off part goes to the least recently used end, first in line for eviction.
        LruPrepend(rest);
        ActiveAppend(rest);
      }
    }
    node = Place(s, w, h);
    if (!node) {
      // After more than 16 failures, less one for each success, the slot leaves the active list
      // until it is emptied or merged.
      if (++s->FailureCount > 16) ActiveUnlink(s);
    } else if (s->FailureCount) {
      --s->FailureCount;
    }
    // prev was read before the split, so a slot just appended at the tail is not visited in this
    // loop.
    s = prev;
  }
  if (!node) {
    // New slots go only into the most recently opened band. Width left over in older bands is
    // reached only when their last slot absorbs FreeWidth.
    GlyphBand* last = bandsOpened_ ? &bands_[bandsOpened_ - 1] : nullptr;
    if ((!last || last->FreeWidth < w) && bandsOpened_ < bandCount_) {
      const uint32_t n = bandsOpened_++;
      last = &bands_[n];
      *last = GlyphBand();
      // Bands open in order, texture by texture and top to bottom. Example: with 2 bands per
      // texture, band 3 is on texture firstTexture_ + 1 at Y 32.
      last->TextureIndex = uint16_t(firstTexture_ + n / bandsPerTexture_);
      last->Y = uint16_t(maxSlotHeight_ * (n % bandsPerTexture_));
      last->Height = uint16_t(n % bandsPerTexture_ == bandsPerTexture_ - 1 ? textureHeight_ - last->Y : maxSlotHeight_);
      last->FreeWidth = uint16_t(textureWidth_);
    }
    // A glyph taller than maxSlotHeight_ fits only a texture's last band, so this stage can still
    // give up.
    if (last && last->FreeWidth >= w && h <= last->Height) {
      // The slot matches the glyph unless the remainder would be narrower than the glyph. Example:
      // 236 free and w 150 leaves 86, so the slot takes all 236. With w 20 it leaves 216, so the
      // slot is 20 wide.
      const uint32_t width = last->FreeWidth - w < w ? last->FreeWidth : w;
      // Slots fill the band left to right, so the unclaimed width starts at textureWidth_ -
      // FreeWidth.
      GlyphSlot* s = NewSlot(last, textureWidth_ - last->FreeWidth, width);
      if (s) {
        last->FreeWidth = uint16_t(last->FreeWidth - width);
        LruAppend(s);
        BandInsertAfter(last, last->LastSlot, s);
        ActiveAppend(s);
        node = Place(s, w, h);
      }
    }
  }
  // Pinning the current frame's texts first keeps the first pass from emptying slots they use.
  if (!node && client_) client_->PinNewTexts();
  if (!node) node = EvictionPass(w, h, false);
  // Unpinning hands idle texts' slots their fences, so the second pass can reuse slots whose draws
  // have finished.
  if (!node && client_) client_->UnpinIdleTexts();
  if (!node) node = EvictionPass(w, h, true);
  if (!node) return nullptr;
  node->Key = key;
  node->OriginX = node->OriginY = 0;
  LruUnlink(node->Slot);
  LruAppend(node->Slot);
  // When the key is already hashed, the existing entry is left as it is.
  if (!hash_.Get(key)) hash_.Add(key, node);
  return node;
}

// Tries three strategies in order. First it empties a reusable slot that is wide enough. Then it
// merges one reusable narrow slot into a neighbour no wider than itself. Finally it joins a run of
// reusable neighbours until their widths reach w. LruRank numbers slots from the least recently
// used. The first try examines slotCount_ / 2 + 1 slots and, in runs, accepts only older-half
// neighbours; the second try examines everything.
GlyphNode* GlyphSlotPacker::EvictionPass(uint32_t w, uint32_t h, bool secondTry) {
  uint32_t rank = 0;
  for (GlyphSlot* s = lruHead_; s; s = s->LruNext) s->LruRank = rank++;
  const uint32_t olderHalf = slotCount_ / 2;
  // Example: with 16 slots, 9 are examined on the first try and 16 on the second.
  uint32_t budget = secondTry ? slotCount_ : slotCount_ / 2 + 1;
  for (GlyphSlot* s = lruHead_; s && budget > 0; --budget) {
    GlyphSlot* next = s->LruNext;
    if (!IsFreeForReuse(s)) {
      s = next;
      continue;
    }
    // The slot is emptied even if the glyph's height then fails to fit; the loop then moves on.
    if (s->Width >= w) {
      EmptySlot(s);
      if (GlyphNode* node = Place(s, w, h)) return node;
      s = next;
      continue;
    }
    // A narrow slot goes into its right neighbour (the left one at the band's end), unless that
    // neighbour is wider.
    GlyphSlot* into = s->BandNext ? s->BandNext : s->BandPrev;
    // With no neighbour, the slot spans its band alone.
    if (!into || into->Width > s->Width) {
      s = next;
      continue;
    }
    const bool right = into == s->BandNext;
    const uint32_t x = std::min(s->X, into->X);
    uint32_t width = uint32_t(s->Width) + into->Width;
    GlyphBand* band = s->Band;
    if (next == into) next = into->LruNext;
    // The removed slot's area joins the neighbour: as one rectangle when the neighbour is
    // untouched, else as a free part beside the neighbour's tree.
    GlyphNode* freePart = nullptr;
    if (!IsUntouched(into->Root)) freePart = NewNode(into, s->X, band->Y, s->Width, band->Height);
    // Read before DestroySlot unlinks s. If s was last, into becomes last and takes the band's
    // FreeWidth, but only when it is one rectangle.
    const bool bandEnd = band->LastSlot == s;
    DestroySlot(s);
    if (bandEnd && !freePart) {
      width += band->FreeWidth;
      band->FreeWidth = 0;
    }
    // x is the pair's left edge, which is s->X when into lay to its right.
    into->X = uint16_t(x);
    into->Width = uint16_t(width);
    if (!freePart) {
      into->Root->X = into->X;
      into->Root->Width = into->Width;
    } else {
      // The container spans both parts with the left one as First, so TreeFit searches left to
      // right.
      GlyphNode* container = NewNode(into, into->X, band->Y, into->Width, band->Height);
      if (container) {
        container->First = right ? freePart : into->Root;
        container->Second = right ? into->Root : freePart;
        // A container is never a glyph: its key stays empty, the parts take the requests.
        into->Root = container;
      } else {
        nodePool_.Put(freePart);
      }
    }
    ActiveAppend(into);
    // At most one merge per pass: whether or not the glyph fits, the first loop ends here.
    if (into->Width < w) break;
    if (GlyphNode* node = Place(into, w, h)) return node;
    break;
  }
  // From each reusable slot, walks right through reusable neighbours, summing their widths. A
  // neighbour wide enough on its own is emptied and tried alone.
  for (GlyphSlot* s = lruHead_; s; s = s->LruNext) {
    if (!IsFreeForReuse(s)) continue;
    uint32_t sum = 0;
    GlyphSlot* end = nullptr;
    bool useFree = false;
    for (GlyphSlot* t = s; t; t = t->BandNext) {
      if (t != s && (!IsFreeForReuse(t) || (!secondTry && t->LruRank >= olderHalf))) break;
      if (t->Width >= w) {
        EmptySlot(t);
        if (GlyphNode* node = Place(t, w, h)) return node;
        break;
      }
      sum += t->Width;
      // At the band's last slot, the band's FreeWidth can cover the shortfall. Example: sum 30, w
      // 40 and FreeWidth 20 sets useFree.
      if (!t->BandNext && sum < w && sum + t->Band->FreeWidth >= w) useFree = true;
      if (sum >= w || useFree) {
        end = t;
        break;
      }
    }
    if (!end) continue;
    GlyphBand* band = s->Band;
    // Destroys each slot after s up to end, adding its width to s.
    while (s->BandNext && s != end) {
      GlyphSlot* t = s->BandNext;
      const bool last = t == end;
      s->Width = uint16_t(s->Width + t->Width);
      DestroySlot(t);
      if (last) break;
    }
    if (useFree) {
      s->Width = uint16_t(s->Width + band->FreeWidth);
      band->FreeWidth = 0;
    }
    // EmptySlot rebuilds the root across the joined width.
    EmptySlot(s);
    if (GlyphNode* node = Place(s, w, h)) return node;
  }
  return nullptr;
}

void GlyphSlotPacker::RemoveFont(const void* fontHandle) {
  // Any slot holding a glyph of the font is emptied, including other fonts' glyphs in it, and
  // moved to the LRU front to be reused first. next is read first because the slot moves.
  for (GlyphSlot* s = lruHead_; s;) {
    GlyphSlot* next = s->LruNext;
    if (TreeHasFont(s->Root, fontHandle)) {
      EmptySlot(s);
      LruUnlink(s);
      LruPrepend(s);
    }
    s = next;
  }
}

void GlyphSlotPacker::CleanUpTexture(uint32_t textureIndex) {
  // The same treatment for every slot on the texture, then empty neighbours in every open band are
  // joined.
  for (GlyphSlot* s = lruHead_; s;) {
    GlyphSlot* next = s->LruNext;
    if (s->GetTextureIndex() == textureIndex) {
      EmptySlot(s);
      LruUnlink(s);
      LruPrepend(s);
    }
    s = next;
  }
  for (uint32_t i = 0; i < bandsOpened_; ++i) MergeEmptyNeighbours(&bands_[i]);
}

void GlyphSlotPacker::MergeEmptyNeighbours(GlyphBand* band) {
  // s stays in place after a merge so it can take its next neighbour too. Example: three empty
  // 20-wide slots become one 60 wide. A merge that reaches the band's end also takes the band's
  // FreeWidth.
  for (GlyphSlot* s = band->FirstSlot; s && s->BandNext;) {
    GlyphSlot* t = s->BandNext;
    if (IsUntouched(s->Root) && IsUntouched(t->Root) && !s->FirstUser && !t->FirstUser && !s->UseCount && !t->UseCount) {
      const bool last = band->LastSlot == t;
      s->Width = uint16_t(s->Width + t->Width);
      DestroySlot(t);
      if (last) {
        s->Width = uint16_t(s->Width + band->FreeWidth);
        band->FreeWidth = 0;
      }
      // The root is untouched, so widening it keeps it a single free rectangle.
      s->Root->Width = s->Width;
    } else {
      s = t;
    }
  }
}

void GlyphSlotPacker::ReleaseFences() {
  // Clears every use count and releases fences the GPU has passed, without waiting; pending fences
  // stay with their slots.
  for (GlyphSlot* s = lruHead_; s; s = s->LruNext) {
    s->UseCount = 0;
    if (s->Fence && !s->Fence->IsPending(1)) {
      s->Fence->Release();
      s->Fence = nullptr;
    }
  }
}

}  // namespace Calyxa::Render
