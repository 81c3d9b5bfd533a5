/*
 * Implements character formats whose attributes are each marked present or absent in a bit word,
 * so that one format can be laid over another. Font names and URLs are held as counted, immutable
 * FormatText objects. Wide and narrow setters both funnel into ReplaceFontName or ReplaceUrl,
 * which build new text on the format's heap only when the bytes differ. Copies, and merges between
 * formats on the same heap, share those objects through TextFormatExchange instead of copying
 * text. A font handle is dropped whenever bold, italic or the name (ASCII case aside) really
 * changes. Merge, MergeChanges, Intersection, equality and the hash all read the same present
 * bits, so each one only looks at attributes that are marked present.
 */
#include "uikit/orl/text/text_format.h"

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/text/format_hash.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/text_allocator.h"

#include <cstring>
#include <vector>

namespace Calyxa::Orl {

namespace {

// The text of a name or URL; a shared empty string for none.
const String& TextOf(const FormatText* text) {
  static const String* const empty = new String();  // kept until exit on purpose
  return text ? text->Get() : *empty;
}

// Sizes are compared first, so the compare limited to a's size also covers all of b. "Arial"
// matches "ARIAL", but "Arial" does not match "Arial ".
bool TextFormatEqualNoCase(const String& a, const String& b) {
  return a.GetSize() == b.GetSize() && String::CompareNoCaseN(a.ToCStr(), a.GetSize(), b.ToCStr()) == 0;
}

bool TextFormatEqualNoCase(const String& a, const char* text, size_t size) {
  return a.GetSize() == size && String::CompareNoCaseN(text, size, a.ToCStr()) == 0;
}

// The hash ignores case so that names equal under TextFormatEqualNoCase hash alike, which GetHash
// needs because operator== compares names this way.
uint64_t TextFormatHashNoCase(const String& s) { return String::BernsteinHashNoCase(s.ToCStr(), s.GetSize()); }

// Wide text as UTF-8; count -1: up to the NUL.
std::string TextFormatWideToUtf8(const char16_t* text, ptrdiff_t count) {
  if (!text) return std::string();
  if (count < 0) count = ptrdiff_t(WideStringLength(text));
  // The encoder gets bytes + 1 so it has room for a terminating NUL. The resize then drops that
  // NUL so size() is the encoded byte count.
  const ptrdiff_t bytes = UTF8::GetWideEncodedLength(text, count);
  std::string out(size_t(bytes) + 1, '\0');
  UTF8::EncodeWide(out.data(), bytes + 1, text, count);
  out.resize(size_t(bytes));
  return out;
}

template <class T>
void TextFormatExchange(T*& slot, T* value) {
  // AddRef comes before Release so that exchanging a slot with the pointer it already holds never
  // drops the last reference in between.
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// Pointer equality covers two nulls. Otherwise a null text reads as empty, so null and empty
// compare equal.
bool TextFormatEqualNoCase(const FormatText* a, const FormatText* b) {
  return a == b || TextFormatEqualNoCase(TextOf(a), TextOf(b));
}

bool HasComma(const FormatText* text) { return text && std::memchr(text->Get().ToCStr(), ',', text->Get().GetSize()); }

}  // namespace

FormatText* FormatText::Make(MemoryHeap* heap, const char* text, size_t size) {
  // Empty text becomes a null pointer, which TextOf reads back as the shared empty string, so Make
  // never returns an empty FormatText.
  if (!text || size == 0) return nullptr;
  if (!heap) heap = GlobalHeap;
  auto* made = new (heap) FormatText(heap);
  if (!made) return nullptr;
  made->text_.AssignText(text, size);
  if (made->text_.GetSize() != size) {
    // The heap refused the text itself.
    made->Release();
    return nullptr;
  }
  return made;
}

bool FormatText::Equals(const char* text, size_t size) const {
  // A size of 0 returns before memcmp, so an empty comparison never touches either pointer.
  return text_.GetSize() == size && (size == 0 || std::memcmp(text_.ToCStr(), text, size) == 0);
}

// Truncates toward zero within the int16 range. For example, 10.7 gives 10, -10.7 gives -10 and
// -1e9 gives -32768. NaN fails the first test and gives 0.
float TruncateLetterSpacing(float twips) {
  // Out-of-range values saturate rather than wrap, as the cast alone would be undefined.
  if (!(twips > -32768.0f)) return twips != twips ? 0.0f : -32768.0f;
  if (twips >= 32767.0f) return 32767.0f;
  return float(int16_t(twips));
}

TextFormat::TextFormat(MemoryHeap* heap) : heap_(heap) {}

TextFormat::TextFormat(const TextFormat& other, TextAllocator* allocator)
    : RefCountBaseNTS(), allocator_(allocator), heap_(other.heap_) {
  TextFormatExchange(fontName_, other.fontName_);
  TextFormatExchange(url_, other.url_);
  TextFormatExchange(image_, other.image_);
  TextFormatExchange(fontHandle_, other.fontHandle_);
  color_ = other.color_;
  letterSpacing_ = other.letterSpacing_;
  size_ = other.size_;
  style_ = other.style_;
  present_ = other.present_;
}

TextFormat& TextFormat::operator=(const TextFormat& other) {
  // Assignment leaves stamp_ and the count alone. The exchanges release whatever this format held
  // before.
  if (this == &other) return *this;
  allocator_ = other.allocator_;
  heap_ = other.heap_;
  TextFormatExchange(fontName_, other.fontName_);
  TextFormatExchange(url_, other.url_);
  TextFormatExchange(image_, other.image_);
  TextFormatExchange(fontHandle_, other.fontHandle_);
  color_ = other.color_;
  letterSpacing_ = other.letterSpacing_;
  size_ = other.size_;
  style_ = other.style_;
  present_ = other.present_;
  return *this;
}

TextFormat::~TextFormat() {
  // The allocator is told first, while every field is still intact; only then are the counted
  // members released.
  if (allocator_) allocator_->OnTextFormatDestroyed(this);
  if (fontHandle_) fontHandle_->Release();
  if (image_) image_->Release();
  if (fontName_) fontName_->Release();
  if (url_) url_->Release();
}

void TextFormat::SetStyleWithHandle(uint8_t bit, uint16_t presentBit, bool on) {
  // Only a real change of the bit drops the handle, so setting bold on an already bold format
  // keeps it.
  if (fontHandle_ && ((style_ & bit) != 0) != on) ClearFontHandle();
  SetStyleBit(bit, presentBit, on);
}

void TextFormat::ClearFontHandle() {
  // Unlike SetFontHandle(nullptr), which keeps the present bit, this clears the present bit as
  // well.
  if (fontHandle_) fontHandle_->Release();
  fontHandle_ = nullptr;
  present_ &= uint16_t(~Present_FontHandle);
}

void TextFormat::ReplaceFontName(const char* text, size_t size) {
  // The handle survives a change of case only. For example, going from "Arial" to "ARIAL" keeps
  // the handle, yet the text below is still replaced because its bytes differ.
  if (fontHandle_ && !TextFormatEqualNoCase(TextOf(fontName_), text, size)) ClearFontHandle();
  // Byte-equal text, or empty text over a null slot, keeps the existing FormatText, and with it
  // any sharing. Empty text leaves a null slot that is still marked present.
  if (!(fontName_ ? fontName_->Equals(text, size) : size == 0)) {
    FormatText* made = FormatText::Make(heap_, text, size);
    if (fontName_) fontName_->Release();
    fontName_ = made;
  }
  present_ |= Present_FontName;
  // A comma means a list of faces, so SingleFace is set only for names without one.
  if (std::memchr(text, ',', size)) {
    present_ &= uint16_t(~Present_SingleFace);
  } else {
    present_ |= Present_SingleFace;
  }
}

void TextFormat::SetFontName(const char* text, ptrdiff_t size) {
  // Null reads as empty, and a negative size means the text runs up to its NUL.
  if (!text) text = "";
  ReplaceFontName(text, size < 0 ? std::strlen(text) : size_t(size));
}

void TextFormat::SetFontName(const char16_t* text, ptrdiff_t count) {
  const std::string utf8 = TextFormatWideToUtf8(text, count);
  ReplaceFontName(utf8.data(), utf8.size());
}

const String& TextFormat::GetFontName() const {
  static const String* const empty = new String();  // kept until exit on purpose
  // A held text whose present bit is clear reads as empty here, while GetUrl ignores the present
  // bit.
  return IsPresent(Present_FontName) ? TextOf(fontName_) : *empty;
}

const String& TextFormat::GetUrl() const { return TextOf(url_); }

void TextFormat::ReplaceUrl(const char* text, size_t size) {
  // This mirrors ReplaceFontName without the handle or comma rules. An empty URL leaves url_ null
  // with Present_Url set, and MergeInPlace reads that pairing as a request to clear.
  if (!(url_ ? url_->Equals(text, size) : size == 0)) {
    FormatText* made = FormatText::Make(heap_, text, size);
    if (url_) url_->Release();
    url_ = made;
  }
  present_ |= Present_Url;
}

void TextFormat::SetUrl(const char* text, ptrdiff_t size) {
  if (!text) text = "";
  ReplaceUrl(text, size < 0 ? std::strlen(text) : size_t(size));
}

void TextFormat::SetUrl(const char16_t* text, ptrdiff_t count) {
  const std::string utf8 = TextFormatWideToUtf8(text, count);
  ReplaceUrl(utf8.data(), utf8.size());
}

void TextFormat::ClearUrl() {
  if (url_) url_->Release();
  url_ = nullptr;
  present_ &= uint16_t(~Present_Url);
}

void TextFormat::SetFontSize(float pixels) {
  // NaN and negative sizes store 0 rather than what an out-of-range cast would give.
  if (pixels < 3276.8f) {
    const float twips = pixels * 20.0f;
    size_ = twips > 0 ? uint16_t(twips) : uint16_t(0);
  } else {
    size_ = 0xFFFF;
  }
  present_ |= Present_FontSize;
}

void TextFormat::SetFontHandle(FontHandle* handle) {
  // A null handle still marks the handle present.
  TextFormatExchange(fontHandle_, handle);
  present_ |= Present_FontHandle;
}

void TextFormat::SetImageDesc(ImageDesc* image) {
  TextFormatExchange(image_, image);
  present_ |= Present_Image;
}

void TextFormat::ReleaseImage() {
  if (image_) image_->Release();
  image_ = nullptr;
}

void TextFormat::InitByDefaultValues() {
  // The colour is first cut to its alpha byte and later forced opaque, so the result is
  // 0xFF000000. The name and the bold and italic bits go through their setters, so a handle is
  // dropped if any of them changes. Underline and kerning are cleared directly and marked present,
  // alpha and letter spacing become absent, and the image is left untouched.
  color_ &= 0xFF000000u;
  present_ |= Present_Color;
  SetFontName("Times New Roman");
  size_ = 240;
  present_ |= Present_FontSize;
  SetBold(false);
  SetItalic(false);
  style_ &= uint8_t(~(Style_Underline | Style_Kerning));
  color_ |= 0xFF000000u;
  letterSpacing_ = 0;
  present_ &= uint16_t(~(Present_Alpha | Present_LetterSpacing));
  present_ |= Present_Italic | Present_Underline | Present_Kerning;
  ClearUrl();
}

TextFormat* TextFormat::Merge(const TextFormat& o) const {
  // The result has no allocator, a count of 1, and this format's heap for any new text.
  TextFormat* r = new (GlobalHeap) TextFormat(*this, nullptr);
  if (!r) return nullptr;
  r->MergeInPlace(o);
  return r;
}

void TextFormat::MergeInPlace(const TextFormat& o) {
  // Each attribute present in o overrides this format's value, and absent ones are kept. The name
  // is applied before the handle, so a name change first drops the old handle and then o's handle,
  // if present, is set.
  if (o.IsPresent(Present_Bold)) SetBold(o.IsBold());
  if (o.IsPresent(Present_Italic)) SetItalic(o.IsItalic());
  if (o.IsPresent(Present_Underline)) SetUnderline(o.IsUnderline());
  if (o.IsPresent(Present_Kerning)) SetKerning(o.IsKerning());
  if (o.IsPresent(Present_Color)) SetColor(o.color_);
  if (o.IsPresent(Present_Alpha)) SetAlpha(uint8_t(o.color_ >> 24));
  // The spacing is stored truncated, so 10.7 merges as 10.
  if (o.IsPresent(Present_LetterSpacing)) SetLetterSpacing(TruncateLetterSpacing(o.letterSpacing_));
  if (o.IsPresent(Present_FontSize)) SetFontSizeTwips(o.size_);
  if (o.IsPresent(Present_FontName)) {
    if (o.heap_ == heap_) {
      // The same text on the same heap: shared, not copied.
      if (fontHandle_ && !TextFormatEqualNoCase(fontName_, o.fontName_)) ClearFontHandle();
      TextFormatExchange(fontName_, o.fontName_);
      present_ |= Present_FontName;
      if (HasComma(fontName_)) {
        present_ &= uint16_t(~Present_SingleFace);
      } else {
        present_ |= Present_SingleFace;
      }
    } else {
      // On another heap the bytes are copied into this format's heap.
      ReplaceFontName(TextOf(o.fontName_).ToCStr(), TextOf(o.fontName_).GetSize());
    }
  }
  if (o.IsPresent(Present_FontHandle)) SetFontHandle(o.fontHandle_);
  if (o.IsPresent(Present_Url)) {
    // A present URL with no text clears the URL and its present bit.
    if (!o.url_) {
      ClearUrl();
    } else if (o.heap_ == heap_) {
      TextFormatExchange(url_, o.url_);
      present_ |= Present_Url;
    } else {
      ReplaceUrl(o.url_->Get().ToCStr(), o.url_->Get().GetSize());
    }
  }
  if (o.IsPresent(Present_Image)) SetImageDesc(o.image_);
}

bool TextFormat::MergeChanges(const TextFormat& o) const {
  // Each check mirrors one step of MergeInPlace and answers true as soon as that step would change
  // a field. The randomized test holds this to IsIdentical.
  const uint16_t named = o.present_;
  // Every style bit the other names must be present here with the same value.
  constexpr uint16_t kStyleBits = Present_Bold | Present_Italic | Present_Underline | Present_Kerning;
  const uint16_t styles = named & kStyleBits;
  if ((present_ & styles) != styles) return true;
  // Present bits 0x10..0x80 follow style bits 1..8 in order.
  if ((style_ ^ o.style_) & uint8_t(styles >> 4)) return true;
  if ((named & Present_Color) && (!(present_ & Present_Color) || color_ != o.color_)) return true;
  if ((named & Present_Alpha) && (!(present_ & Present_Alpha) || (color_ >> 24) != (o.color_ >> 24))) return true;
  if (named & Present_LetterSpacing) {
    const float spacing = TruncateLetterSpacing(o.letterSpacing_);
    // The truncated value is compared bit for bit, as IsIdentical does, so 0 and -0 count as
    // different.
    if (!(present_ & Present_LetterSpacing) || std::memcmp(&spacing, &letterSpacing_, sizeof spacing) != 0) return true;
  }
  if ((named & Present_FontSize) && (!(present_ & Present_FontSize) || size_ != o.size_)) return true;
  if (named & Present_FontName) {
    if (!(present_ & Present_FontName)) return true;
    // The comparison is case-sensitive because a merge would replace a name that differs only in
    // case.
    if (fontName_ != o.fontName_ && TextOf(fontName_) != TextOf(o.fontName_)) return true;
    // The merge recomputes SingleFace from the comma, so a bit that disagrees with the text counts
    // as a change.
    if (((present_ & Present_SingleFace) != 0) == HasComma(fontName_)) return true;
  }
  if ((named & Present_FontHandle) && (!(present_ & Present_FontHandle) || fontHandle_ != o.fontHandle_)) return true;
  if (named & Present_Url) {
    if (!o.url_) {
      // A present empty URL would clear this format's URL, so holding one or being marked present
      // counts as a change.
      if ((present_ & Present_Url) || url_) return true;
    } else if (!(present_ & Present_Url) || (url_ != o.url_ && TextOf(url_) != TextOf(o.url_))) {
      return true;
    }
  }
  if ((named & Present_Image) && (!(present_ & Present_Image) || image_ != o.image_)) return true;
  return false;
}

TextFormat* TextFormat::Intersection(const TextFormat& o) const {
  // The result lives on the global heap and starts with only the defaults. An attribute is kept
  // only when both formats mark it present with an equal value.
  TextFormat* r = new (GlobalHeap) TextFormat(nullptr);
  if (!r) return nullptr;
  const auto both = [&](uint16_t bit) { return IsPresent(bit) && o.IsPresent(bit); };
  static constexpr struct {
    uint16_t present;
    uint8_t style;
  } kStyles[] = {{Present_Bold, Style_Bold},
                 {Present_Italic, Style_Italic},
                 {Present_Underline, Style_Underline},
                 {Present_Kerning, Style_Kerning}};
  for (const auto& s : kStyles) {
    if (both(s.present) && (style_ & s.style) == (o.style_ & s.style)) r->SetStyleBit(s.style, s.present, (style_ & s.style) != 0);
  }
  const bool sameColor = both(Present_Color) && color_ == o.color_;
  if (sameColor) r->SetColor(color_);
  if (both(Present_Alpha) && (color_ >> 24) == (o.color_ >> 24)) {
    // Red 0x40FF0000 and blue 0x400000FF share alpha 0x40 but not RGB, so the result is 0x40000000
    // with only Present_Alpha set.
    r->color_ = (sameColor ? (color_ & 0x00FFFFFFu) : 0u) | (color_ & 0xFF000000u);
    r->present_ |= Present_Alpha;
  }
  // NaN never compares equal, so a NaN spacing is never kept.
  if (both(Present_LetterSpacing) && letterSpacing_ * 0.05f == o.letterSpacing_ * 0.05f) {
    r->SetLetterSpacing(TruncateLetterSpacing(letterSpacing_));
  }
  if (both(Present_FontSize) && size_ == o.size_) r->SetFontSizeTwips(size_);
  // The result takes this format's spelling and gets its own copy of the text, not a shared one.
  if (both(Present_FontName) && TextFormatEqualNoCase(fontName_, o.fontName_)) r->SetFontName(TextOf(fontName_));
  if (both(Present_FontHandle) && fontHandle_ == o.fontHandle_) r->SetFontHandle(fontHandle_);
  // Only URLs that both hold text count, so two present empty URLs are not kept.
  if (both(Present_Url) && url_ && o.url_ && TextFormatEqualNoCase(url_, o.url_)) r->SetUrl(url_->Get());
  if (both(Present_Image) && image_ == o.image_) r->SetImageDesc(image_);
  return r;
}

bool TextFormat::operator==(const TextFormat& o) const {
  // Present bits, style, full ARGB and size must match exactly. An absent name is ignored even if
  // a text is held.
  if (present_ != o.present_ || style_ != o.style_ || color_ != o.color_ || size_ != o.size_) return false;
  if (IsPresent(Present_FontName) && !TextFormatEqualNoCase(fontName_, o.fontName_)) return false;
  if (!(letterSpacing_ == o.letterSpacing_)) return false;
  // Distinct handles still match when FontHandle::Equals says so.
  if (IsPresent(Present_FontHandle) && fontHandle_ != o.fontHandle_ &&
      !(fontHandle_ && o.fontHandle_ && fontHandle_->Equals(*o.fontHandle_))) {
    return false;
  }
  if (HasUrl() != o.HasUrl()) return false;
  if (HasUrl() && !TextFormatEqualNoCase(url_, o.url_)) return false;
  if (image_ != o.image_ && !(image_ && o.image_ && image_->Equals(*o.image_))) return false;
  return true;
}

bool TextFormat::IsIdentical(const TextFormat& o) const {
  // Unlike operator==, names and URLs must match byte for byte, spacing bit for bit, handles and
  // images by pointer, and the heaps must be the same.
  return present_ == o.present_ && style_ == o.style_ && color_ == o.color_ && size_ == o.size_ &&
         std::memcmp(&letterSpacing_, &o.letterSpacing_, sizeof letterSpacing_) == 0 && fontHandle_ == o.fontHandle_ &&
         image_ == o.image_ && heap_ == o.heap_ && (fontName_ == o.fontName_ || TextOf(fontName_) == TextOf(o.fontName_)) &&
         (url_ == o.url_ || TextOf(url_) == TextOf(o.url_));
}

uint64_t TextFormat::GetHash() const {
  uint32_t spacingBits = 0;
  std::memcpy(&spacingBits, &letterSpacing_, 4);
  // The style sits in the low byte, the size in bits 8 to 23 when present, and bit 24 records
  // whether a handle is held. Only whether a handle is held is hashed, since operator== can equate
  // distinct handles.
  uint64_t sizeWord = style_;
  if (IsPresent(Present_FontSize)) sizeWord |= uint64_t(size_) << 8;
  if (fontHandle_) sizeWord |= uint64_t(1) << 24;
  const uint64_t words[5] = {
      IsPresent(Present_Color | Present_Alpha) ? color_ : 0u,
      IsPresent(Present_LetterSpacing) ? spacingBits : 0u,
      sizeWord,
      present_,
      (IsPresent(Present_Image) && image_) ? image_->GetHash() : 0u,
  };
  uint64_t h = HashWordsBackward(words, 5);
  // The case-insensitive name and URL hashes are XORed in afterwards, so "Arial" and "ARIAL" hash
  // alike.
  if (IsPresent(Present_FontName)) h ^= TextFormatHashNoCase(TextOf(fontName_));
  if (HasUrl()) h ^= TextFormatHashNoCase(TextOf(url_));
  return h;
}

bool TextFormat::IsFontSame(const TextFormat& o) const {
  const bool sameName = IsPresent(Present_FontName) && o.IsPresent(Present_FontName) && TextFormatEqualNoCase(fontName_, o.fontName_);
  const bool sameHandle = IsPresent(Present_FontHandle) && o.IsPresent(Present_FontHandle) && fontHandle_ == o.fontHandle_;
  // Masking with 3 compares only the bold and italic bits.
  return (sameName || sameHandle) && (style_ & 3) == (o.style_ & 3);
}

bool TextFormat::IsSameFontTag(const TextFormat& o) const {
  const bool sameName = IsPresent(Present_FontName) && o.IsPresent(Present_FontName) && TextFormatEqualNoCase(fontName_, o.fontName_);
  if (!sameName && !(IsPresent(Present_FontHandle) && o.IsPresent(Present_FontHandle) && fontHandle_ == o.fontHandle_)) {
    return false;
  }
  // Bold, italic and underline are not compared, so a bold change alone still counts as the same
  // tag.
  return (color_ & 0x00FFFFFFu) == (o.color_ & 0x00FFFFFFu) && (color_ >> 24) == (o.color_ >> 24) &&
         float(size_) * 0.05f == float(o.size_) * 0.05f && (style_ & Style_Kerning) == (o.style_ & Style_Kerning) &&
         letterSpacing_ * 0.05f == o.letterSpacing_ * 0.05f;
}

}  // namespace Calyxa::Orl
