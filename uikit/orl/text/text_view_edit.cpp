// The text view's edit commands: inserts, deletions and replacements within the field's maximum
// length, and the backspace that takes a paragraph's bullet and indents before its break.

#include "uikit/kernel/utf8.h"
#include "uikit/orl/text/paragraph.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/text_view.h"
#include "uikit/orl/text/text_view_document.h"

#include <algorithm>

namespace Calyxa::Orl {

namespace {

// A null text counts as nothing; a negative count means the text runs to its terminator and is
// measured, so u"abc" with count -1 gives 3.
ptrdiff_t CountOf(const char16_t* text, ptrdiff_t count) {
  if (!text) return 0;
  return count >= 0 ? count : ptrdiff_t(WideStringLength(text));
}

}  // namespace

int64_t TextView::GetTextLength() const { return document_ ? document_->GetLength() : 0; }

void TextView::SetTextFormat(const TextFormat& format, int64_t start, int64_t end) {
  if (!document_) return;
  document_->SetTextFormat(format, start, end);
  OnDocumentChanged(Change_Format);
}

void TextView::SetParagraphFormat(const ParagraphFormat& format, int64_t start, int64_t end) {
  if (!document_) return;
  document_->SetParagraphFormat(format, start, end);
  OnDocumentChanged(Change_Format);
}

int64_t TextView::EditCommand(EditKind kind, const EditArgs& args) {
  if (!document_) return 0;
  const int64_t length = GetTextLength();
  // Both ends are ordered and clamped into the document, so reversed or out-of-range arguments
  // still give a valid range: Position 9 and End 2 in a five-character document become 2..5.
  int64_t start = std::clamp<int64_t>(std::min(args.Position, args.End), 0, length);
  int64_t end = std::clamp<int64_t>(std::max(args.Position, args.End), 0, length);
  const bool replacing = kind == Edit_ReplaceWithChar || kind == Edit_ReplaceWithText || kind == Edit_ReplaceWithStyled;
  // Only the replacements and DeleteRange keep the range; every other kind collapses to the
  // clamped Position, so a plain insert never removes text.
  if (!replacing && kind != Edit_DeleteRange) {
    start = end = std::clamp<int64_t>(args.Position, 0, length);
  }
  // Room the limit leaves once the replaced range is gone; no limit when 0.
  const int64_t room = maxLength_ == 0 ? INT64_MAX : std::max<int64_t>(0, int64_t(maxLength_) - (length - (end - start)));
  const int breakMode = IsMultiline() ? StyledText::Break_Each : StyledText::Break_None;
  int64_t result = 0;
  switch (kind) {
    case Edit_InsertChar:
    case Edit_ReplaceWithChar: {
      // A character needs one unit of room. The room already discounts the replaced range, so with
      // a limit of 10, 10 characters held and 2 selected, the room is 2 and the replacement goes
      // through.
      if (room < 1) return 0;
      if (end > start) document_->RemoveText(start, end - start);
      result = document_->InsertWideText(&args.Char, start, 1, breakMode) > 0 ? 1 : 0;
      break;
    }
    case Edit_InsertText:
    case Edit_ReplaceWithText: {
      // Inserted text is cut to the room: five characters with a room of 2 insert only the first
      // two.
      const int64_t count = std::min<int64_t>(CountOf(args.Text, args.Count), room);
      // Nothing to insert and nothing to replace returns without a notification; a replacement
      // with no room still removes its range.
      if (count <= 0 && end == start) return 0;
      if (end > start) document_->RemoveText(start, end - start);
      if (count > 0) result = document_->InsertWideText(args.Text, start, ptrdiff_t(count), breakMode);
      break;
    }
    case Edit_InsertStyled:
    case Edit_ReplaceWithStyled: {
      if (!args.Styled) return 0;
      const int64_t available = args.Styled->GetLength();
      const int64_t count = std::min(available, room);
      // Styled text is measured by its length and cut to the room in the same way as plain text.
      if (count <= 0 && end == start) return 0;
      if (end > start) document_->RemoveText(start, end - start);
      if (count > 0) result = document_->InsertStyledText(*args.Styled, start, count);
      break;
    }
    case Edit_DeleteChar:
      // Removes the character after the caret; at or past the end there is none.
      if (start >= length) return 0;
      document_->RemoveText(start, 1);
      result = 1;
      break;
    case Edit_DeleteRange:
      // An empty range changes nothing and sends no notification.
      if (end <= start) return 0;
      document_->RemoveText(start, end - start);
      result = end - start;
      break;
    case Edit_Backspace: {
      int64_t offset = 0;
      // The offset is the caret's place within the found paragraph, so 0 means the caret stands at
      // that paragraph's start.
      const int64_t found = document_->FindParagraph(start, &offset);
      if (found >= 0 && offset == 0) {
        const ParagraphFormat* pf = document_->GetParagraph(size_t(found))->GetFormat();
        // At a bullet paragraph's start, the first backspace only clears the bullet, the next
        // clears the indents, and only a later one removes text; these steps report a format
        // change and return 0.
        if (pf && pf->IsBullet()) {
          ParagraphFormat plain;
          plain.SetBullet(false);
          document_->SetParagraphFormat(plain, start, start + 1);
          OnDocumentChanged(Change_Format);
          return 0;
        }
        if (pf && (pf->GetIndent() != 0 || pf->GetBlockIndent() != 0)) {
          ParagraphFormat plain;
          plain.SetIndent(0);
          plain.SetBlockIndent(0);
          document_->SetParagraphFormat(plain, start, start + 1);
          OnDocumentChanged(Change_Format);
          return 0;
        }
      }
      // Nothing precedes the document's start.
      if (start == 0) return 0;
      document_->RemoveText(start - 1, 1);
      result = 1;
      break;
    }
  }
  // Every path that gets here reports a text change, even when the result is 0.
  OnDocumentChanged(Change_Text);
  return result;
}

}  // namespace Calyxa::Orl
