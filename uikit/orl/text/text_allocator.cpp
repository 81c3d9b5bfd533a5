#include "uikit/orl/text/text_allocator.h"

#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"

namespace Calyxa::Orl {

namespace {

uint64_t AllocatorHashText(const void* v) { return static_cast<const TextFormat*>(v)->GetHash(); }
bool AllocatorEqualText(const void* a, const void* b) {
  return *static_cast<const TextFormat*>(a) == *static_cast<const TextFormat*>(b);
}
uint64_t AllocatorStampText(const void* v) { return static_cast<const TextFormat*>(v)->GetStamp(); }
uint64_t AllocatorHashParagraph(const void* v) { return static_cast<const ParagraphFormat*>(v)->GetHash(); }
uint64_t AllocatorStampParagraph(const void* v) { return static_cast<const ParagraphFormat*>(v)->GetStamp(); }
bool AllocatorEqualParagraph(const void* a, const void* b) {
  return *static_cast<const ParagraphFormat*>(a) == *static_cast<const ParagraphFormat*>(b);
}

}  // namespace

TextAllocator::TextAllocator(MemoryHeap* heap, uint8_t flags)
    : textCache_(heap, AllocatorHashText, AllocatorEqualText, AllocatorStampText),
      paragraphCache_(heap, AllocatorHashParagraph, AllocatorEqualParagraph, AllocatorStampParagraph),
      heap_(heap),
      defaultFormat_(heap),
      flags_(flags) {}

// The embedded default format is never cached and has no allocator, so its destructor leaves the
// caches alone; the formats the caches name are not ours to release.
TextAllocator::~TextAllocator() = default;

TextFormat* TextAllocator::AllocateTextFormat(const TextFormat& format) {
  const bool hasImage = format.IsPresent(TextFormat::Present_Image);
  if (!hasImage) {
    if (format.GetAllocator() == this && textCache_.Find(&format, format.GetHash(), false) >= 0) {
      TextFormat* owned = const_cast<TextFormat*>(&format);
      owned->AddRef();
      return owned;
    }
    if (textCache_.GetCount() >= textLimit_) CheckTextFormatCacheLimit(false);
  }
  TextFormat* copy = new (heap_) TextFormat(format, this);
  if (!copy) return nullptr;
  if ((flags_ & Flag_DropFontHandles) && copy->GetFontHandleField()) copy->ClearFontHandle();
  if (hasImage) {
    // Not in the cache, so it must not look for itself there when it dies.
    copy->allocator_ = nullptr;
    return copy;
  }
  const uint64_t hash = copy->GetHash();
  const int64_t equal = textCache_.Find(copy, hash, true);
  if (equal >= 0) {
    textCache_.SetAt(equal, copy);
  } else {
    textCache_.Insert(copy, hash);
  }
  return copy;
}

TextFormat* TextAllocator::FindTextFormat(const TextFormat& format) {
  // Formats with images are never cached.
  if (format.IsPresent(TextFormat::Present_Image) || !textCache_.HasTable()) return nullptr;
  const int64_t slot = textCache_.Find(&format, format.GetHash(), true);
  if (slot < 0) return nullptr;
  auto* found = static_cast<TextFormat*>(const_cast<void*>(textCache_.GetAt(slot)));
  if (!found || !found->IsIdentical(format)) return nullptr;
  found->AddRef();
  return found;
}

ParagraphFormat* TextAllocator::AllocateParagraphFormat(const ParagraphFormat& format) {
  if (format.GetAllocator() == this && paragraphCache_.Find(&format, format.GetHash(), false) >= 0) {
    ParagraphFormat* owned = const_cast<ParagraphFormat*>(&format);
    owned->AddRef();
    return owned;
  }
  if (paragraphCache_.GetCount() >= paragraphLimit_) CheckParagraphFormatCacheLimit(false);
  ParagraphFormat* copy = new (heap_) ParagraphFormat(format, this);
  if (!copy) return nullptr;
  const uint64_t hash = copy->GetHash();
  const int64_t equal = paragraphCache_.Find(copy, hash, true);
  if (equal >= 0) {
    paragraphCache_.SetAt(equal, copy);
  } else {
    paragraphCache_.Insert(copy, hash);
  }
  return copy;
}

Paragraph* TextAllocator::AllocateParagraph() {
  Paragraph* p = new (heap_) Paragraph(this);
  return p;
}

bool TextAllocator::CheckLimit(FormatCacheSet* cache, uint32_t* limit, bool limitOnly) {
  const uint64_t n = cache->GetCount();
  if (!limitOnly && n < ((n * 5) >> 2)) cache->Rehash((n * 5) >> 2);
  if (n >= *limit) {
    *limit = uint32_t(n + 10);
  } else if (!cache->HasTable() || n <= 100) {
    *limit = 100;
  }
  return false;
}

bool TextAllocator::CheckTextFormatCacheLimit(bool limitOnly) { return CheckLimit(&textCache_, &textLimit_, limitOnly); }

bool TextAllocator::CheckParagraphFormatCacheLimit(bool limitOnly) {
  return CheckLimit(&paragraphCache_, &paragraphLimit_, limitOnly);
}

void TextAllocator::OnTextFormatDestroyed(TextFormat* format) {
  // Its own entry, wherever its fields put it when it went in: an entry that outlived its
  // format would be read through a freed pointer. A format the cache no longer names takes the
  // first entry of its chain that is equal to it.
  if (!textCache_.RemoveIdentical(format)) textCache_.Remove(format, format->GetHash(), true);
}

void TextAllocator::OnParagraphFormatDestroyed(ParagraphFormat* format) {
  if (!paragraphCache_.RemoveIdentical(format)) paragraphCache_.Remove(format, format->GetHash(), true);
}

}  // namespace Calyxa::Orl
