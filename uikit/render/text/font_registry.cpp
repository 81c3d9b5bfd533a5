/*
 * Tracks the fonts the glyph cache draws from. Each font gets one registry node on a live list.
 * When the font dies, the node moves to an orphan list with a null Font. PurgeDeadFonts later
 * tells the client to drop that font's glyphs and frees the node. The font's atomic CacheRegistry
 * pointer holds one registry reference, and whichever side exchanges the pointer away releases
 * that reference.
 */
#include "uikit/render/text/font_registry.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/render/text/font.h"

#include <new>

namespace Calyxa::Render {

void FontRegistry::Append(List* list, FontRegistryNode* node) {
  node->Next = nullptr;
  node->Prev = list->Tail;
  if (list->Tail) {
    list->Tail->Next = node;
  } else {
    list->Head = node;
  }
  list->Tail = node;
  ++list->Count;
}

// When the node is at either end of the list, the conditional targets update Head or Tail instead
// of a neighbour.
void FontRegistry::Unlink(List* list, FontRegistryNode* node) {
  (node->Prev ? node->Prev->Next : list->Head) = node->Next;
  (node->Next ? node->Next->Prev : list->Tail) = node->Prev;
  node->Prev = node->Next = nullptr;
  --list->Count;
}

void FontRegistry::FreeNode(FontRegistryNode* node) {
  node->~FontRegistryNode();
  heap_->Free(node);
}

FontRegistryNode* FontRegistry::Register(Orl::Font* font) {
  FontRegistry* expected = nullptr;
  // The reference is taken before the pointer is published in the font, so the font's hold exists
  // as soon as another thread can see it.
  AddRef();
  if (!font->CacheRegistry.compare_exchange_strong(expected, this, std::memory_order_acq_rel)) {
    // The exchange failed. If the font already points at this registry, it holds a reference
    // already, so the extra one is dropped and the node is found or made under the lock. Another
    // registry means null.
    Release();
    if (expected != this) return nullptr;
  }
  Lock::Locker hold(&lock_);
  if (font->CacheNode) return font->CacheNode;
  void* block = heap_->Alloc(sizeof(FontRegistryNode));
  if (!block) return nullptr;
  auto* node = new (block) FontRegistryNode;
  node->Registry = this;
  node->Font = font;
  font->CacheNode = node;
  Append(&fonts_, node);
  return node;
}

void FontRegistry::Detach(Orl::Font* font) {
  Lock::Locker hold(&lock_);
  FontRegistryNode* node = font->CacheNode;
  if (!node) return;
  font->CacheNode = nullptr;
  Unlink(&fonts_, node);
  node->Font = nullptr;
  // The orphan node stays allocated, so glyph keys that point at it remain valid until the cache
  // purges them.
  Append(&orphans_, node);
}

void FontRegistry::PurgeDeadFonts() {
  Lock::Locker hold(&lock_);
  bool removed = false;
  while (FontRegistryNode* node = orphans_.Head) {
    Unlink(&orphans_, node);
    // The client drops that font's glyphs before the node is freed; EndFontRemoval follows once,
    // after the whole batch.
    if (client_) client_->RemoveFontGlyphs(node);
    FreeNode(node);
    removed = true;
  }
  if (removed && client_) client_->EndFontRemoval();
}

void FontRegistry::Clear() {
  // Orphans are purged first, so their glyphs are dropped before the live fonts are released.
  PurgeDeadFonts();
  Lock::Locker hold(&lock_);
  while (FontRegistryNode* node = fonts_.Head) {
    Unlink(&fonts_, node);
    Orl::Font* font = node->Font;
    font->CacheNode = nullptr;
    // Whichever of this and the font's own detach takes the pointer releases the reference; a
    // font already dying on another thread took it and finds no node under the lock.
    if (FontRegistry* held = font->CacheRegistry.exchange(nullptr, std::memory_order_acq_rel)) {
      // Not the last reference while this object runs; a destructor calling Clear has none to drop.
      if (GetRefCount() > 0) held->Release();
    }
    FreeNode(node);
  }
}

size_t FontRegistry::GetLiveCount() {
  Lock::Locker hold(&lock_);
  return fonts_.Count;
}

size_t FontRegistry::GetOrphanCount() {
  Lock::Locker hold(&lock_);
  return orphans_.Count;
}

}  // namespace Calyxa::Render
