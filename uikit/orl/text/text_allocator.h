#pragma once
// Where styled text gets its formats and paragraphs: formats this allocator already owns are
// shared by count, any other is copied onto its heap and cached, so that equal formats end up as
// one object and runs can compare formats by address. The caches count nothing; a dying format
// leaves them. Their limits move with the formats in use, so a rebuild drops dead slots.

#include "uikit/kernel/ref_count.h"
#include "uikit/orl/text/format_cache_set.h"
#include "uikit/orl/text/text_format.h"

#include <cstdint>

namespace Calyxa {
class MemoryHeap;
}

namespace Calyxa::Orl {

class ParagraphFormat;
class Paragraph;

class TextAllocator : public RefCountBaseNTS {
 public:
  enum Flags : uint8_t { Flag_DropFontHandles = 1 };

  explicit TextAllocator(MemoryHeap* heap, uint8_t flags = 0);

  MemoryHeap* GetHeap() const { return heap_; }
  uint8_t GetFlags() const { return flags_; }
  TextFormat* GetDefaultTextFormat() { return &defaultFormat_; }

  // One reference for the caller; null only when the heap refuses.
  TextFormat* AllocateTextFormat(const TextFormat& format);
  // A format this allocator handed out and still caches that is the same as `format` in every
  // field (names and URLs byte for byte, the same font handle and heap), with a reference for
  // the caller; null when there is none. Lets equal merges share one format.
  TextFormat* FindTextFormat(const TextFormat& format);
  ParagraphFormat* AllocateParagraphFormat(const ParagraphFormat& format);
  // A new empty paragraph with the next id; null when the heap refuses.
  Paragraph* AllocateParagraph();
  int32_t TakeParagraphId() { return nextParagraphId_++; }

  // Rebuild (unless `limitOnly`), then move the limit. Always false: the low byte of the count
  // never changes.
  bool CheckTextFormatCacheLimit(bool limitOnly);
  bool CheckParagraphFormatCacheLimit(bool limitOnly);
  // Drops from the character cache every entry that `keep` rejects; nothing is released.
  template <class Keep>
  void FlushTextFormats(Keep keep) {
    textCache_.RemoveIf([&](const void* v) { return keep(static_cast<const TextFormat*>(v)); });
  }

  const FormatCacheSet& GetTextCache() const { return textCache_; }
  const FormatCacheSet& GetParagraphCache() const { return paragraphCache_; }
  uint32_t GetTextCacheLimit() const { return textLimit_; }
  uint32_t GetParagraphCacheLimit() const { return paragraphLimit_; }

  // Called by the formats' destructors.
  void OnTextFormatDestroyed(TextFormat* format);
  void OnParagraphFormatDestroyed(ParagraphFormat* format);

 protected:
  ~TextAllocator() override;

 private:
  static bool CheckLimit(FormatCacheSet* cache, uint32_t* limit, bool limitOnly);

  FormatCacheSet textCache_;
  FormatCacheSet paragraphCache_;
  uint32_t textLimit_ = 100;
  uint32_t paragraphLimit_ = 100;
  int32_t nextParagraphId_ = 1;
  MemoryHeap* heap_;
  TextFormat defaultFormat_;
  uint8_t flags_;
};

}  // namespace Calyxa::Orl
