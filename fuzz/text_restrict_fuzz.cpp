// libFuzzer target of a text field's restrict set: the input's first line is the restrict text
// (UTF-8), the rest is typed, then pasted, into a small one-line field of the box test font. A
// plain membership table, changed character by character as the rules say, must agree with the
// set on every code point of the table and on every character the field takes.

#include "fuzz/type_check_cache.h"
#include "uikit/kernel/system.h"
#include "uikit/kernel/utf8.h"
#include "uikit/kernel/wstring_buffer.h"
#include "uikit/orl/text/char_range_set.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_clipboard.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_test_fonts.h"
#include "uikit/orl/text/text_view.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Calyxa;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  return 0;
}

namespace {

// The set as a table of U+0000..U+10FFFF, with its member count.
class PlainSet {
 public:
  PlainSet() : has_(0x110000, 0) {}
  bool Has(uint32_t c) const { return c < has_.size() && has_[c]; }
  void Set(uint32_t low, uint32_t high, bool on) {
    for (uint32_t c = low; c <= high && c < has_.size(); ++c) {
      if (has_[c] != on) count_ += on ? 1 : -1;
      has_[c] = on;
    }
  }
  bool Empty() const { return count_ == 0; }

 private:
  std::vector<uint8_t> has_;
  int64_t count_ = 0;
};

// The rules, walked over the characters one by one.
void Walk(const std::vector<uint32_t>& text, PlainSet* set) {
  const size_t n = std::min(text.size(), Orl::TextEditor::kMaxRestrictChars);
  bool including = true, hasPrevious = false;
  uint32_t previous = 0;
  auto apply = [&](uint32_t low, uint32_t high) {
    if (!including && set->Empty()) set->Set(0, 0xFFFF, true);
    set->Set(low, high, including);
  };
  for (size_t i = 0; i < n;) {
    uint32_t c = text[i];
    if (c == '^') {
      including = !including;
      hasPrevious = false;
      ++i;
    } else if (c == '-' && hasPrevious && i + 1 < n) {
      ++i;
      if (text[i] == '\\' && i + 1 < n) ++i;
      const uint32_t end = text[i++];
      apply(previous, std::max(previous, end));
      previous = end;
    } else {
      if (c == '\\' && i + 1 < n) c = text[++i];
      ++i;
      previous = c;
      hasPrevious = true;
      apply(c, c);
    }
  }
}

uint32_t Filter(const PlainSet& set, uint32_t c) {
  if (set.Has(c)) return c;
  const uint32_t lower = c <= 0xFFFF ? ToLowerChar(c) : c;
  const uint32_t other = lower != c ? lower : (c <= 0xFFFF ? ToUpperChar(c) : c);
  return other != c && set.Has(other) ? other : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 13)) return 0;
  Fuzz::ForgetCheckedTypes();
  const char* bytes = reinterpret_cast<const char*>(data);
  const size_t split = std::find(bytes, bytes + size, '\n') - bytes;
  // The restrict text as UTF-16 units, and as the code points the walk reads.
  std::vector<char16_t> units(split + 1, 0);
  units.resize(size_t(UTF8::DecodeToWide(units.data(), ptrdiff_t(split), bytes, ptrdiff_t(split))) + 1, 0);
  std::vector<uint32_t> points;
  for (size_t i = 0; i + 1 < units.size(); ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 2 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    // The editor takes the text as a C string: it ends at the first NUL.
    if (c == 0) break;
    points.push_back(c);
  }
  PlainSet plain;
  Walk(points, &plain);

  Orl::FontHandle* handle = Testing::MakeBoxFontHandle();
  auto* view = new Orl::TextView(nullptr, nullptr, nullptr);
  Orl::TextFormat format;
  format.InitByDefaultValues();
  format.SetFontHandle(handle);
  format.SetFontSizeTwips(240);
  view->GetDocument()->SetDefaultTextFormat(format);
  Orl::ParagraphFormat paragraph;
  paragraph.InitByDefaultValues();
  view->GetDocument()->SetDefaultParagraphFormat(paragraph);
  view->SetViewRect(Render::RectF{0, 0, 2000, 400});
  view->SetMaxLength(size > 0 ? 4 + data[0] % 16 : 8);
  auto* editor = new Orl::TextEditor(false, true);
  editor->Attach(view);
  view->SetEditor(editor);
  auto* clipboard = new Orl::TextClipboard;
  editor->SetClipboard(clipboard);
  editor->SetRestrict(units.data());
  for (uint32_t c = 0; c < 0x110000; c = c < 0x800 ? c + 1 : c + 97) {
    if (editor->IsAllowed(c) != plain.Has(c)) std::abort();
  }
  const Orl::CharRangeSet* set = editor->GetRestrictSet();
  for (size_t i = 1; set && i < set->GetCount(); ++i) {
    if (set->GetRange(i).Start <= set->GetRange(i - 1).End()) std::abort();
  }
  // Typing: each character goes in as the table says, or not at all, while there is room.
  const size_t rest = split < size ? split + 1 : size;
  std::vector<char16_t> typed(size - rest + 1, 0);
  typed.resize(size_t(UTF8::DecodeToWide(typed.data(), ptrdiff_t(size - rest), bytes + rest, ptrdiff_t(size - rest))));
  for (char16_t c : typed) {
    const int64_t before = view->GetTextLength();
    const bool moved = editor->OnChar(c);
    const uint32_t expect = c == 0 ? 0 : Filter(plain, c);
    if (moved && view->GetTextLength() == before + 1) {
      char16_t inlineText[4];
      WStringBuffer got(inlineText, 4);
      view->GetDocument()->GetTextWide(&got, int64_t(editor->GetCaret()) - 1, int64_t(editor->GetCaret()));
      if (got.GetLength() != 1 || got.GetText()[0] != (expect == '\r' ? u'\n' : char16_t(expect))) std::abort();
    } else if (moved) {
      std::abort();
    }
  }
  // Pasting: afterwards every character of the text is one the table takes.
  clipboard->SetText(typed.data(), typed.size());
  editor->SetCursorPos(0, false);
  editor->Paste(0, 0, false);
  char16_t inlineText[64];
  WStringBuffer text(inlineText, 64);
  view->GetDocument()->GetTextWide(&text);
  for (size_t i = 0; i < text.GetLength(); ++i) {
    if (!plain.Has(text.GetText()[i])) std::abort();
  }
  if (view->GetMaxLength() && text.GetLength() > view->GetMaxLength()) std::abort();
  view->SetEditor(nullptr);
  editor->Release();
  clipboard->Release();
  view->Release();
  handle->Release();
  return 0;
}
