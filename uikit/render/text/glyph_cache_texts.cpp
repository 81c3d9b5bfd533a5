// The glyph cache's two lists of texts: those drawn in the current frame, whose slots must not
// be evicted while the frame's draws are pending, and those whose slots are pinned.

#include "uikit/render/text/glyph_cache.h"

#include "uikit/render/text/text_mesh_provider.h"

namespace Calyxa::Render {

// Keeps two doubly linked lists of text mesh providers, threaded through each provider's ListPrev
// and ListNext, with the provider's list flags naming the list it is on. LinkFrameText puts a text
// drawn this frame on the frame list unless it is already on either list. PinNewTexts moves all
// frame texts to the pinned list and pins their slots. UnpinIdleTexts offers fences and unpins
// only pinned texts whose use state is 3 or less. EndFrameTexts empties both lists without
// unpinning, then releases the packer's fences.
void GlyphCache::ListAppend(TextList* list, TextMeshProvider* provider) {
  provider->ListPrev = list->Tail;
  provider->ListNext = nullptr;
  (list->Tail ? list->Tail->ListNext : list->Head) = provider;
  list->Tail = provider;
  ++list->Count;
}

void GlyphCache::ListUnlink(TextList* list, TextMeshProvider* provider) {
  (provider->ListPrev ? provider->ListPrev->ListNext : list->Head) = provider->ListNext;
  (provider->ListNext ? provider->ListNext->ListPrev : list->Tail) = provider->ListPrev;
  provider->ListPrev = provider->ListNext = nullptr;
  --list->Count;
}

void GlyphCache::LinkFrameText(TextMeshProvider* provider) {
  // A provider has one pair of links, so appending it while it is on either list would corrupt
  // both lists.
  if (provider->GetFlags() & (TextMeshProvider::Flag_FrameList | TextMeshProvider::Flag_PinnedList)) return;
  ListAppend(&frameTexts_, provider);
  provider->SetListFlags(TextMeshProvider::Flag_FrameList);
}

void GlyphCache::UnlinkText(TextMeshProvider* provider) {
  const uint32_t flags = provider->GetFlags();
  if (flags & TextMeshProvider::Flag_FrameList) ListUnlink(&frameTexts_, provider);
  else if (flags & TextMeshProvider::Flag_PinnedList) ListUnlink(&pinnedTexts_, provider);
  provider->SetListFlags(0);
}

void GlyphCache::RebuildProvider(TextMeshProvider* provider) { provider->OnSlotLost(); }

void GlyphCache::PinNewTexts() {
  // Each pass unlinks the head, so the loop ends when the frame list is empty.
  while (TextMeshProvider* text = frameTexts_.Head) {
    ListUnlink(&frameTexts_, text);
    ListAppend(&pinnedTexts_, text);
    text->SetListFlags(TextMeshProvider::Flag_PinnedList);
    text->PinSlots();
  }
}

bool GlyphCache::UnpinIdleTexts() {
  bool released = false;
  for (TextMeshProvider* text = pinnedTexts_.Head; text;) {
    // Read before unlinking, because ListUnlink clears the text's links.
    TextMeshProvider* next = text->ListNext;
    if (text->UseState() <= 3) {
      text->OfferFences();
      text->UnpinSlots();
      ListUnlink(&pinnedTexts_, text);
      text->SetListFlags(0);
      released = true;
    }
    text = next;
  }
  return released;
}

void GlyphCache::EndFrameTexts() {
  for (TextList* list : {&frameTexts_, &pinnedTexts_}) {
    while (TextMeshProvider* text = list->Head) {
      ListUnlink(list, text);
      text->SetListFlags(0);
    }
  }
  packer_.ReleaseFences();
}

}  // namespace Calyxa::Render
