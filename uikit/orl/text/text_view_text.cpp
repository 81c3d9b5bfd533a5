// The text view's whole-text operations: the document replaced by plain or HTML text, read back
// as plain text or HTML, and a range replaced.

#include "uikit/kernel/utf8.h"
#include "uikit/orl/text/html_writer.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_view.h"
#include "uikit/orl/text/text_view_document.h"

#include <algorithm>
#include <cstring>

namespace Calyxa::Orl {

void TextView::SetText(const char* utf8, ptrdiff_t length) {
  if (!document_) return;
  document_->Clear();
  // A null pointer becomes empty text of length 0, whatever length says.
  document_->SetText(utf8 ? utf8 : "", utf8 ? length : 0);
  OnDocumentChanged(Change_NewText);
}

void TextView::SetText(const char16_t* text, ptrdiff_t count) {
  if (!document_) return;
  document_->Clear();
  document_->SetTextWide(text ? text : u"", text ? count : 0);
  OnDocumentChanged(Change_NewText);
}

void TextView::SetHtmlText(const char* utf8, ptrdiff_t length, bool condenseWhite, ArrayBuf<ImageDesc*>* images,
                           const TextStyleSource* styles) {
  if (!document_) return;
  document_->Clear();
  // A negative length means the text ends at its NUL and is measured with strlen; a null pointer
  // gives 0.
  const size_t size = !utf8 ? 0 : length < 0 ? std::strlen(utf8) : size_t(length);
  // The view's multiline setting goes to the parser along with the styles.
  document_->ParseHtml(utf8 ? utf8 : "", size, condenseWhite, styles, IsMultiline(), images);
  OnDocumentChanged(Change_NewText);
}

void TextView::SetHtmlText(const char16_t* text, ptrdiff_t count, bool condenseWhite, ArrayBuf<ImageDesc*>* images,
                           const TextStyleSource* styles) {
  if (!document_) return;
  document_->Clear();
  // Same rule as above, measured in char16_t units.
  const size_t size = !text ? 0 : count < 0 ? WideStringLength(text) : size_t(count);
  document_->ParseHtml(text ? text : u"", size, condenseWhite, styles, IsMultiline(), images);
  OnDocumentChanged(Change_NewText);
}

// The text is returned and, when out is given, also appended after what out already held.
String TextView::GetText(String* out) const {
  String text = document_ ? document_->GetText() : String();
  if (out) out->AppendText(text.ToCStr(), ptrdiff_t(text.GetSize()));
  return text;
}

String TextView::GetHtmlText() const { return document_ ? GetHtml(*document_) : String(); }

void TextView::ReplaceText(const char16_t* text, int64_t start, int64_t end, ptrdiff_t count) {
  if (!document_) return;
  const int64_t length = GetTextLength();
  // The ends are ordered and clamped to the text: start 5 and end 2 with length 3 give from 2 and
  // to 3, so one unit is removed.
  const int64_t from = std::clamp<int64_t>(std::min(start, end), 0, length);
  const int64_t to = std::clamp<int64_t>(std::max(start, end), 0, length);
  if (to > from) document_->RemoveText(from, to - from);
  // The new text goes in where the removed range began, and the break mode follows the multiline
  // setting.
  if (text && count != 0) {
    document_->InsertWideText(text, from, count, IsMultiline() ? StyledText::Break_Each : StyledText::Break_None);
  }
  // Reported as a text change even when nothing was removed or inserted.
  OnDocumentChanged(Change_Text);
}

}  // namespace Calyxa::Orl
