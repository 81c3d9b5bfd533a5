// The editor kit's clipboard and restrict set: copy, cut and paste, plain or rich, and the set of
// characters that typing and pasting may enter.

#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/utf8.h"
#include "uikit/kernel/wstring_buffer.h"
#include "uikit/orl/text/char_range_set.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_clipboard.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_view.h"

#include <algorithm>
#include <vector>

namespace Calyxa::Orl {

namespace {

// The other case of a character: its lower case when it has one, else its upper case; the
// character itself when it has neither.
uint32_t OtherCase(uint32_t c) {
  if (c > 0xFFFF) return c;
  const char16_t lower = ToLowerChar(c);
  return lower != c ? lower : ToUpperChar(c);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Restrict

void TextEditor::SetRestrict(const char16_t* text) {
  delete restrict_;
  restrict_ = nullptr;
  restrictText_.Clear();
  if (!text) return;
  const size_t n = WideStringLength(text);
  if (restrictText_.Resize(n + 1)) std::copy(text, text + n + 1, restrictText_.GetData());
  restrict_ = new CharRangeSet;
  if (!restrict_) return;
  // Characters (code points) of the text, at most kMaxRestrictChars of them.
  std::vector<uint32_t> chars;
  for (size_t i = 0; i < n && chars.size() < kMaxRestrictChars; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    chars.push_back(c);
  }
  bool including = true;
  bool hasPrevious = false;
  uint32_t previous = 0;
  auto apply = [&](uint32_t low, uint32_t high) {
    if (including) {
      restrict_->Add(low, int64_t(high) - low + 1);
      return;
    }
    // Excluding from nothing excludes from everything.
    if (restrict_->GetCount() == 0) restrict_->Add(0, 0x10000);
    restrict_->Remove(low, int64_t(high) - low + 1);
  };
  // The character at i, "\" taking the next one as it is; i moves past it.
  auto read = [&](size_t& i) {
    if (chars[i] == u'\\' && i + 1 < chars.size()) ++i;
    return chars[i++];
  };
  for (size_t i = 0; i < chars.size();) {
    const uint32_t c = chars[i];
    if (c == u'^') {
      including = !including;
      hasPrevious = false;
      ++i;
      continue;
    }
    if (c == u'-' && hasPrevious && i + 1 < chars.size()) {
      ++i;
      const uint32_t end = read(i);
      // A reversed range covers its first character only.
      apply(previous, std::max(previous, end));
      previous = end;
      continue;
    }
    previous = read(i);
    hasPrevious = true;
    apply(previous, previous);
  }
}

bool TextEditor::IsAllowed(uint32_t character) const { return !restrict_ || restrict_->Contains(character); }

uint32_t TextEditor::FilterChar(uint32_t character) const {
  if (IsAllowed(character)) return character;
  const uint32_t other = OtherCase(character);
  return other != character && IsAllowed(other) ? other : 0;
}

void TextEditor::RecheckRestrict() {
  StyledText* document = view_ ? view_->GetDocument() : nullptr;
  if (!restrict_ || !document) return;
  char16_t inlineText[256];
  WStringBuffer text(inlineText, 256);
  if (!document->GetTextWide(&text)) return;
  const char16_t* units = text.GetText();
  const int64_t length = int64_t(text.GetLength());
  // From the end, so that the positions still to come stay where they are.
  bool changed = false;
  int64_t removedBeforeCursor = 0;
  for (int64_t i = length; i-- > 0;) {
    const uint32_t c = units[i];
    if (IsAllowed(c)) continue;
    changed = true;
    const uint32_t other = FilterChar(c);
    if (other) {
      const char16_t unit = char16_t(other);
      document->RemoveText(i, 1);
      document->InsertWideText(&unit, i, 1);
      continue;
    }
    int64_t first = i;
    while (first > 0 && !FilterChar(units[first - 1])) --first;
    document->RemoveText(first, i - first + 1);
    if (first < cursor_) removedBeforeCursor += std::min(i + 1, cursor_) - first;
    i = first;
  }
  if (!changed) return;
  view_->OnDocumentChanged(TextView::Change_Text);
  cursor_ -= removedBeforeCursor;
}

// ---------------------------------------------------------------------------------------------
// Clipboard

int64_t TextEditor::Copy(int64_t start, int64_t end, bool rich) {
  if (!clipboard_ || !view_ || view_->IsPassword()) return -1;
  StyledText* document = view_->GetDocument();
  const int64_t low = std::clamp<int64_t>(std::min(start, end), 0, Length());
  const int64_t high = std::clamp<int64_t>(std::max(start, end), 0, Length());
  if (!document || high <= low) return -1;
  char16_t inlineText[256];
  WStringBuffer text(inlineText, 256);
  if (!document->GetTextWide(&text, low, high)) return -1;
  if (rich) {
    // The copy lives on its own allocator: the clipboard outlives the movie it came from.
    auto* styled = new (GlobalHeap) StyledText();
    if (styled) document->CopyStyledTextInto(styled, low, high);
    clipboard_->SetTextAndStyled(text.GetText(), text.GetLength(), styled);
    if (styled) styled->Release();
  } else {
    clipboard_->SetText(text.GetText(), text.GetLength());
  }
  return cursor_;
}

int64_t TextEditor::Cut(int64_t start, int64_t end, bool rich) {
  if (Copy(start, end, rich) < 0 || IsReadOnly()) return -1;
  const int64_t low = std::clamp<int64_t>(std::min(start, end), 0, Length());
  const int64_t high = std::clamp<int64_t>(std::max(start, end), 0, Length());
  if (TextViewListener* listener = view_->GetListener()) {
    if (!listener->MayRemoveText(view_, low, high - low)) return -1;
  }
  TextView::EditArgs args;
  args.Position = low;
  args.End = high;
  view_->EditCommand(TextView::Edit_DeleteRange, args);
  return low;
}

int64_t TextEditor::Paste(int64_t start, int64_t end, bool rich) {
  if (IsReadOnly() || !clipboard_ || !view_) return -1;
  const int64_t low = std::clamp<int64_t>(std::min(start, end), 0, Length());
  const int64_t high = std::clamp<int64_t>(std::max(start, end), 0, Length());
  const bool replacing = high > low;
  TextViewListener* listener = view_->GetListener();
  TextView::EditArgs args;
  args.Position = low;
  args.End = high;
  TextView::EditKind kind;
  ArrayBuf<char16_t> kept;
  int64_t count = 0;
  if (rich && clipboard_->HasStyledText()) {
    args.Styled = clipboard_->GetStyledText();
    count = args.Styled->GetLength();
    kind = replacing ? TextView::Edit_ReplaceWithStyled : TextView::Edit_InsertStyled;
  } else {
    // The characters the restrict set refuses never go in (those it takes in their other case go
    // in that way): the check of the whole text below then finds only what was there before.
    const char16_t* text = clipboard_->GetText();
    const size_t length = clipboard_->GetLength();
    if (!kept.Reserve(length + 1)) return -1;
    for (size_t i = 0; i < length; ++i) {
      const uint32_t c = restrict_ ? FilterChar(text[i]) : text[i];
      if (c) kept.PushBack(char16_t(c));
    }
    count = int64_t(kept.GetSize());
    kept.PushBack(0);
    args.Text = kept.GetData();
    args.Count = ptrdiff_t(count);
    kind = replacing ? TextView::Edit_ReplaceWithText : TextView::Edit_InsertText;
  }
  if (listener) {
    if (replacing && !listener->MayRemoveText(view_, low, high - low)) return -1;
    if (!listener->MayInsertText(view_, low, count, args.Text)) return -1;
  }
  const int64_t inserted = view_->EditCommand(kind, args);
  cursor_ = low + std::max<int64_t>(inserted, 0);
  RecheckRestrict();
  return cursor_;
}

}  // namespace Calyxa::Orl
