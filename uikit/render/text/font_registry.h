#pragma once
// The glyph cache's link to fonts. Glyph keys point at a registry node per font rather than at
// the font, because a font may die at any time on any thread: its node is then parked in the
// orphan list, and the cache drops that font's glyphs the next time it purges.

#include "uikit/kernel/lock.h"
#include "uikit/kernel/ref_count.h"

#include <cstddef>

namespace Calyxa {
class MemoryHeap;
namespace Orl {
class Font;
}

namespace Render {

class FontRegistry;

struct FontRegistryNode {
  FontRegistryNode* Prev = nullptr;
  FontRegistryNode* Next = nullptr;
  FontRegistry* Registry = nullptr;
  Orl::Font* Font = nullptr;  // null once the font died
};

// What the registry asks of the glyph cache when fonts died.
class FontRegistryClient {
 public:
  // Drop every glyph whose key names the node.
  virtual void RemoveFontGlyphs(FontRegistryNode* node) = 0;
  // Called once after a purge that removed at least one font.
  virtual void EndFontRemoval() = 0;

 protected:
  ~FontRegistryClient() = default;
};

class FontRegistry : public RefCountBase {
 public:
  // Nodes come from `heap`; the client may be null.
  FontRegistry(MemoryHeap* heap, FontRegistryClient* client) : heap_(heap), client_(client) {}

  // The font's node, made on first use; the font then holds a reference to this registry. Null
  // when memory is short or the font is registered with another registry.
  FontRegistryNode* Register(Orl::Font* font);
  // The font died: its node moves to the orphan list.
  void Detach(Orl::Font* font);
  // Tells the client about every orphan and frees them.
  void PurgeDeadFonts();
  // Purges, then lets go of every live font.
  void Clear();

  size_t GetLiveCount();
  size_t GetOrphanCount();

 protected:
  ~FontRegistry() override { Clear(); }

 private:
  struct List {
    FontRegistryNode* Head = nullptr;
    FontRegistryNode* Tail = nullptr;
    size_t Count = 0;
  };
  static void Append(List* list, FontRegistryNode* node);
  static void Unlink(List* list, FontRegistryNode* node);
  void FreeNode(FontRegistryNode* node);

  Lock lock_;
  List fonts_, orphans_;
  MemoryHeap* heap_;
  FontRegistryClient* client_;
};

}  // namespace Render
}  // namespace Calyxa
