/*
 * Presents a movie text field by wrapping a TextView, which owns the styled document and layout,
 * plus an optional TextEditor for cursor and selection. A TextFieldViewHandler listens to the
 * view: it reports text and layout changes back to the field and forwards word wrapping and
 * paragraph reordering to the movie's text replacement state. SetText sends new text through the
 * replacement state, HTML parsing or a plain set, then applies the length limit, the links and a
 * cursor reset; the handler ignores the edits this makes through the shared reshaping_ counter.
 * The field keeps its stored text up to date only when it is read, and keeps the top-left corner
 * cached until the matrix, rectangle or scale changes. Script positions are in pixels and the view
 * works in twips, hence the factors 20 and 0.05 throughout.
 */
#include "uikit/orl/text/text_field.h"

#include "uikit/kernel/log.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/font/font.h"
#include "uikit/orl/font/font_resource.h"
#include "uikit/orl/display/display_obj_container.h"
#include "uikit/orl/display/geom_data.h"
#include "uikit/orl/display/hit_test.h"
#include "uikit/orl/movie/font_handle.h"
#include "uikit/orl/movie/font_manager.h"
#include "uikit/orl/text/edit_text_char.h"
#include "uikit/orl/text/html_writer.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/style_sheet.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_allocator.h"
#include "uikit/orl/text/text_editor.h"
#include "uikit/orl/text/text_format.h"
#include "uikit/orl/text/text_replacement_state.h"
#include "uikit/orl/movie/font_state_bag.h"
#include "uikit/orl/movie/movie_impl.h"
#include "uikit/orl/movie_bind_data.h"
#include "uikit/orl/movie_def_impl.h"
#include "uikit/orl/resource_binding.h"
#include "uikit/kernel/wstring_buffer.h"
#include "uikit/orl/text/tree_text_data.h"
#include "uikit/render/context/filter_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace Calyxa::Orl {

// TextFieldViewHandler

void TextFieldViewHandler::OnTextChanged(TextView* view) {
  // reshaping_ is nonzero while SetText rebuilds the document; SetText sets the stored text and
  // sends the notifications itself, so the handler skips the edits made then.
  if (!field_ || !view->GetDocument() || field_->reshaping_) return;
  // The stored text is taken from the document when next read: an edit or an append need not
  // copy the whole text each time.
  field_->textStale_ = true;
  // Listeners hear of the text first and then of the scroll, and the render layout is invalidated
  // last.
  field_->NotifyTextChanged();
  field_->NotifyScrollChanged();
  field_->SetNeedsLayoutUpdate();
}

// Refreshes text_ from the document only when the handler marked it stale. Without a document the
// flag is still cleared and the old text is kept.
const String& TextField::GetStoredText() const {
  if (textStale_) {
    if (StyledText* document = view_->GetDocument()) text_ = document->GetText();
    textStale_ = false;
  }
  return text_;
}

void TextFieldViewHandler::UpdateFromState(const TextReplacementState* state) {
  // The flags are rebuilt from the defaults each time, so a state that no longer offers a
  // capability turns its hook off, and a null state leaves only the defaults.
  flags_ = Flag_Default;
  if (state && state->WantsWordWrap) flags_ |= Flag_WrapHook;
  if (state && (state->GetCapabilities() & TextReplacementState::Cap_SubstituteParagraphs)) flags_ |= Flag_SubstituteParagraphs;
}

// Returns false when no replacement state exists, so the view breaks the line itself.
bool TextFieldViewHandler::OnWordWrap(TextView*, WordWrapRequest* request) {
  TextReplacementState* state = field_ ? field_->FindTextReplacement() : nullptr;
  if (!state) return false;
  // The host works in pixels: the pen positions in place, the widths in the copy it is given.
  for (uint32_t i = 0; request->Widths && i <= request->LineLength; ++i) request->Widths[i] *= 0.05f;
  WordWrapRequest pixels = *request;
  pixels.AvailableWidth *= 0.05f;
  pixels.LineWidth *= 0.05f;
  pixels.WidthToBreak *= 0.05f;
  pixels.HyphenWidth *= 0.05f;
  // The state's reference is released on both paths; only the break position and the result flags
  // are written back, and the request's own widths stay in pixels.
  const bool decided = state->WordWrap(&pixels);
  state->Release();
  if (!decided) return false;
  request->BreakPosition = pixels.BreakPosition;
  request->ResultFlags = pixels.ResultFlags;
  return true;
}

bool TextFieldViewHandler::ReorderParagraph(const char16_t* text, size_t length, char16_t* visual, uint32_t* indexMap,
                                            uint8_t* levels) {
  // UpdateFromState must have enabled substitution; the capability is checked again on the state
  // found now, which may differ from the one that set the flag.
  if (!field_ || !(flags_ & Flag_SubstituteParagraphs)) return false;
  TextReplacementState* state = field_->FindTextReplacement();
  if (!state) return false;
  const bool substituted = (state->GetCapabilities() & TextReplacementState::Cap_SubstituteParagraphs) &&
                           state->SubstituteParagraphContent(text, length, visual, indexMap, levels);
  state->Release();
  return substituted;
}

void TextFieldViewHandler::OnLayoutChanged(TextView*) {
  if (field_) field_->SetNeedsLayoutUpdate();
}

// TextField

TextField::TextField(EditTextChar* def, MovieDefImpl* movieDef, MovieRootHooks* movieRoot, DisplayObject* parent,
                     int32_t id)
    : InteractiveObject(movieDef, movieRoot, parent, id), def_(def) {
  // The definition is referenced for the field's whole life and released in the destructor.
  def_->AddRef();
  const uint16_t d = def_->TextFlags;
  // Mouse wheel handling is always on; password and HTML come from the definition's flags.
  flags_ = Flag_MouseWheel | ((d & EditTextChar::Password) ? Flag_Password : 0u) | ((d & EditTextChar::Html) ? Flag_Html : 0u);
  // The allocator of the movie's memory context, so that the movie's fields share their
  // formats; a field of no movie has one of its own.
  TextAllocator* allocator = GetMovieImpl() ? GetMovieImpl()->GetTextAllocator() : nullptr;
  // The reference taken here, added to the movie's allocator or owned from new, is the one the
  // Release after the view's creation gives back.
  if (allocator) {
    allocator->AddRef();
  } else {
    allocator = new TextAllocator(GlobalHeap);
  }
  // The font manager the movie keeps for the definition that placed the field, else its first.
  FontManager* fontManager = nullptr;
  // Search order: the manager for the placing definition, then the nearest container's manager,
  // then the movie's first (a null key). A field of no movie gets none.
  if (MovieImpl* movie = GetMovieImpl()) {
    fontManager = movie->FindFontManager(GetResourceMovieDef());
    // Else the one the nearest container uses for its subtree, else the movie's first.
    for (DisplayObject* up = GetParent(); !fontManager && up; up = up->GetParent()) {
      if (up->GetFlags() & Flag_Container) fontManager = static_cast<DisplayObjContainer*>(up)->GetFontManager();
    }
    if (!fontManager) fontManager = movie->FindFontManager(nullptr);
  }
  view_ = new TextView(allocator, fontManager, GetLog());
  allocator->Release();
  handler_ = new TextFieldViewHandler(this);
  if (TextReplacementState* state = FindTextReplacement()) {
    handler_->UpdateFromState(state);
    state->Release();
  }
  view_->SetListener(handler_);
  handler_->Release();  // the view holds it
  // Line breaks in this document are read as CR.
  if (view_->GetDocument()) view_->GetDocument()->SetNewlineIsCr(true);
  // The handler's paragraph substitution takes effect while the state offers it.
  view_->SetModeC(TextView::ModeC_BidiText, true);
  // Colours carry alpha in the top byte: a bordered definition gets an opaque white background and
  // an opaque black border.
  if (d & EditTextChar::Border) {
    view_->SetBackgroundColor(0xFFFFFFFFu);
    view_->SetBorderColor(0xFF000000u);
  }
  // Needs view_ and its document, so it comes after the view is made and before the rectangle and
  // modes are set.
  ResetDefaultFormats();
  if (def_->MaxLength > 0) view_->SetMaxLength(uint32_t(def_->MaxLength));
  view_->SetViewRect(def_->TextRect);
  if (d & EditTextChar::UseDeviceFont) view_->SetModeA(TextView::ModeA_DeviceFont | TextView::ModeA_FilterFlag6, true);
  view_->SetMultiline((d & EditTextChar::Multiline) != 0);
  if (d & EditTextChar::AutoSize) {
    // The second argument is false only when the definition has both word wrap and multiline, the
    // same rule SetAutoSize applies later.
    const bool heightOnly = (d & EditTextChar::WordWrap) && (d & EditTextChar::Multiline);
    view_->SetAutoSize(true, !heightOnly);
  }
  if (d & EditTextChar::WordWrap) view_->SetWordWrap(true);
  if (flags_ & Flag_Password) view_->SetPassword(true);
  if (d & EditTextChar::AdvancedAA) view_->SetModeA(TextView::ModeA_FilterFlag6, true);
  // No editor exists yet, so IsReadOnly reads the definition; only editable or selectable fields
  // get one.
  if (!IsReadOnly() || (d & EditTextChar::Selectable)) CreateEditor();
  // Marks the field changed, so the first SetText runs even when its text equals the empty stored
  // text.
  flags_ |= Flag_Changed;
}

// Links and image substitutions go first, then the handler is detached so view callbacks no longer
// reach this field, and the document is released before the view.
TextField::~TextField() {
  ClearLinks();
  ClearImageSubstitutions();
  if (view_) {
    view_->ClearImageSubstitutions();
    handler_->Detach();
    view_->ReleaseDocument();
    view_->Release();
  }
  if (filters_) filters_->Release();
  if (scriptSheet_) scriptSheet_->Release();
  def_->Release();
}

// The new sheet is referenced before the old one is released, so setting the same sheet again does
// not free it. styleSheet_ points into the held sheet and is cleared with it.
void TextField::SetScriptStyleSheet(ScriptStyleSheet* sheet) {
  if (sheet) sheet->AddRef();
  if (scriptSheet_) scriptSheet_->Release();
  scriptSheet_ = sheet;
  styleSheet_ = sheet ? &sheet->GetTable() : nullptr;
  // Text under a style sheet is not edited.
  if (sheet) {
    // Clearing the sheet later does not make the editor writable again.
    if (TextEditor* editor = view_->GetEditor()) editor->SetReadOnly(true);
  }
  CollectLinkRanges();
  ApplyLinkStyles();
  flags_ |= Flag_Changed;
  SetNeedsLayoutUpdate();
}

CharacterDef* TextField::GetCharacterDef() const { return def_; }


// Starts from default values, then finds the font: by id through the binding index or the
// definition's own resource, else through the exported font class, else the class name alone
// becomes the font name.
void TextField::InitDefaultFormats(TextFormat* text, ParagraphFormat* paragraph) {
  text->InitByDefaultValues();
  paragraph->InitByDefaultValues();
  Resource* resource = nullptr;
  bool search = false;
  ResourceBindData bound;
  MovieDefImpl* movieDef = GetResourceMovieDef();
  if (def_->FontId != 0) {
    if (def_->Font.IsIndex()) {
      // An index into the binding of the movie that placed the field.
      if (movieDef && movieDef->GetBindData()) {
        movieDef->GetBindData()->GetResourceBinding().GetResourceData(&bound, def_->Font.GetBindingIndex());
      }
      resource = bound.GetResource();
    } else {
      resource = def_->Font.GetResource();
    }
    // Only the id and exported-class paths look up a font resource; a class used as a name logs
    // nothing.
    search = true;
  } else if (!def_->FontClass.IsEmpty()) {
    if (movieDef && movieDef->GetExportedResource(&bound, def_->FontClass, nullptr) && bound.GetResource()) {
      resource = bound.GetResource();
      search = true;
    } else {
      // Without an exported font of that name the class names the font.
      text->SetFontName(def_->FontClass);
    }
  }
  if (search) {
    Log* log = GetLog();
    const uint32_t type = resource ? resource->GetResourceTypeCode() : 0;
    // Only resource type codes from 512 to 767 are read as fonts; any other resource, or none, is
    // logged as an error.
    if (resource && type >= 512 && type <= 767) {
      auto* fontResource = static_cast<FontResource*>(resource);
      if (Font* font = fontResource->GetFont()) {
        if (const char* name = font->GetName()) text->SetFontName(name);
        // Bold and italic are taken from the font unless the definition is HTML without a font
        // class.
        if (!(def_->TextFlags & EditTextChar::Html) || !def_->FontClass.IsEmpty()) {
          text->SetBold((font->GetFontFlags() & Font::Flag_Bold) != 0);
          text->SetItalic((font->GetFontFlags() & Font::Flag_Italic) != 0);
        }
        // A font handle is made only for a resolved font in a field not using device fonts; its
        // movie is the binding's owner when known, else the placing definition.
        if (!(def_->TextFlags & EditTextChar::UseDeviceFont) && !(font->GetFontFlags() & Font::Flag_NotResolved)) {
          MovieDefImpl* source = bound.GetBinding() && bound.GetBinding()->GetOwner() ? bound.GetBinding()->GetOwner() : movieDef;
          auto* handle = new FontHandle(nullptr, fontResource, font->GetName(), 0, source);
          text->SetFontHandle(handle);
          // Releases the reference from new once the format has been given the handle.
          handle->Release();
        }
      }
    } else if (resource) {
      if (log) {
        Log::LogError(log, "Font id = %d is referring to non-font resource in text field id = %d, def text = '%s'",
                      int(def_->FontId), int(GetId()), def_->InitialText.ToCStr());
      }
    } else if (log) {
      if (def_->FontId != 0) {
        Log::LogError(log, "Resource for font id = %d is not found in text field id = %d, def text = '%s'",
                      int(def_->FontId), int(GetId()), def_->InitialText.ToCStr());
      } else {
        Log::LogError(log, "Resource for font class = '%s' is not found in text field id = %d, def text = '%s'",
                      def_->FontClass.ToCStr(), int(GetId()), def_->InitialText.ToCStr());
      }
    }
  }
  const float height = def_->TextHeight;
  // Heights outside 0 to 65535.99, and NaN since both comparisons fail, become 0xFFFF; 240.7
  // becomes 240 twips.
  text->SetFontSizeTwips(height >= 0 && height < 65536.0f ? uint16_t(height) : uint16_t(0xFFFF));
  text->SetColor(def_->Color);
  paragraph->SetAlignment(ParagraphFormat::FromDefinitionAlign(uint8_t(def_->Alignment)));
  if (def_->TextFlags & EditTextChar::HasLayout) {
    // Layout values are scaled by 0.05, so a left margin of 100 becomes 5.
    paragraph->SetLeftMargin(uint16_t(def_->LeftMargin * 0.05f));
    paragraph->SetRightMargin(uint16_t(def_->RightMargin * 0.05f));
    paragraph->SetIndent(int16_t(def_->Indent * 0.05f));
    paragraph->SetLeading(int16_t(def_->Leading * 0.05f));
  }
}

// Rebuilds the document defaults from the definition and the current defaults. The two branches
// merge in opposite order: for a DefaultDefinition the fresh defaults receive the current formats,
// otherwise the current formats receive the definition's. A merge returning null leaves the
// unmerged format.
void TextField::ResetDefaultFormats() {
  StyledText* document = view_->GetDocument();
  if (!document) return;
  TextFormat text;
  ParagraphFormat paragraph;
  const TextFormat* currentText = document->GetDefaultTextFormat();
  const ParagraphFormat* currentParagraph = document->GetDefaultParagraphFormat();
  if (def_->TextFlags & EditTextChar::DefaultDefinition) {
    text.InitByDefaultValues();
    paragraph.InitByDefaultValues();
    if (currentText) {
      if (TextFormat* merged = text.Merge(*currentText)) text = *merged, merged->Release();
    }
    if (currentParagraph) {
      if (ParagraphFormat* merged = paragraph.Merge(*currentParagraph)) paragraph = *merged, merged->Release();
    }
  } else {
    InitDefaultFormats(&text, &paragraph);
    if (currentText) {
      if (TextFormat* merged = currentText->Merge(text)) text = *merged, merged->Release();
    }
    if (currentParagraph) {
      if (ParagraphFormat* merged = currentParagraph->Merge(paragraph)) paragraph = *merged, merged->Release();
    }
  }
  document->SetDefaultTextFormat(text);
  flags_ |= Flag_Changed;
  document->SetDefaultParagraphFormat(paragraph);
  flags_ |= Flag_Changed;
}

// Returns false without touching anything when the text equals the stored text and nothing is
// marked changed. Clearing Flag_Changed here makes the next identical set a no-op.
bool TextField::SetText(const char* text, bool asHtml, bool notify) {
  // A copy of its own: the text may be the stored text, which is replaced below.
  const String source(text ? text : "");
  const char* utf8 = source.ToCStr();
  if (GetStoredText() == utf8 && !(flags_ & Flag_Changed)) return false;
  flags_ &= ~uint32_t(Flag_Changed);
  // A style sheet forces HTML whatever the caller asked.
  if (styleSheet_) {
    flags_ |= Flag_Html;
    asHtml = true;
  }
  text_ = utf8;
  textStale_ = false;
  // Remembers how the text was set, so AdvanceFrame can apply the stored text again the same way.
  flags_ = asHtml ? (flags_ | Flag_LastSetWasHtml) : (flags_ & ~uint32_t(Flag_LastSetWasHtml));
  // Raised for the whole rebuild so the handler's OnTextChanged ignores these edits; lowered
  // before the notification below.
  ++reshaping_;
  StyledText* document = view_->GetDocument();
  bool replaced = false;
  if (document) {
    // Flag_NoTranslate skips the replacement state entirely.
    TextReplacementState* state = (flags_ & Flag_NoTranslate) ? nullptr : FindTextReplacement();
    if (state) {
      // True means the document already holds the final text, replaced or parsed for the offer.
      replaced = OfferToReplacement(state, utf8, asHtml);
      state->Release();
    }
    if (!replaced) {
      if (asHtml) {
        ParseHtmlText(utf8, std::strlen(utf8));
      } else {
        // Plain text is cut to kMaxTextBytes at a character boundary.
        document->SetText(utf8, ptrdiff_t(BoundedTextBytes(utf8)));
      }
    }
    // The length limit applies to every path, replaced text included.
    ApplyMaxLength();
  }
  // Links are found anew in the new text (styled only under a style sheet).
  if (styleSheet_) {
    CollectLinkRanges();
    ApplyLinkStyles();
  } else {
    ClearLinks();
  }
  view_->SetFormatNeeded();
  // A new text puts the cursor at its start.
  if (TextEditor* editor = view_->GetEditor()) editor->ResetCursor(TextEditor::Reset_WholeText);
  // Makes GetTopLeft recompute the corner on its next call.
  flags_ |= Flag_PositionStale;
  --reshaping_;
  if (notify) NotifyTextChanged();
  // A replacement may change the text's extent, hence the scroll notice.
  if (replaced) NotifyScrollChanged();
  SetNeedsLayoutUpdate();
  return true;
}

// Returns the byte count to use, at most kMaxTextBytes, logging a warning when it cuts.
size_t TextField::BoundedTextBytes(const char* utf8) const {
  const size_t size = std::strlen(utf8);
  if (size <= kMaxTextBytes) return size;
  if (Log* log = GetLog()) {
    Log::LogMessageById(log, LogMessageId{LogMessageId::Warning}, "Text of text field id = %d is cut to %u bytes",
                        int(GetId()), unsigned(kMaxTextBytes));
  }
  // Cut at a character boundary.
  size_t cut = kMaxTextBytes;
  while (cut > 0 && (uint8_t(utf8[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// A limit of 0 means none. With a limit of 5 and 8 characters, the 3 from position 5 are removed.
void TextField::ApplyMaxLength() {
  StyledText* document = view_->GetDocument();
  const uint32_t limit = view_->GetMaxLength();
  if (!document || limit == 0) return;
  const int64_t length = document->GetLength();
  if (length > int64_t(limit)) document->RemoveText(int64_t(limit), length - int64_t(limit));
}

// The state comes back with a reference added, so every caller releases it; null without a movie
// or its font states.
TextReplacementState* TextField::FindTextReplacement() const {
  MovieImpl* movie = GetMovieImpl();
  FontStateBag* states = movie ? movie->GetFontStates() : nullptr;
  return states ? static_cast<TextReplacementState*>(states->GetStateAddRef(State_TextReplacement)) : nullptr;
}

void TextField::ParseHtmlText(const char* utf8, size_t size) {
  StyledText* document = view_->GetDocument();
  TextFormat text;
  ParagraphFormat paragraph;
  InitDefaultFormats(&text, &paragraph);
  // Unless Flag2_NameFixed is set, the definition's formats take in the document's current
  // defaults before parsing.
  if (!(GetFlags2() & Flag2_NameFixed)) {
    if (const TextFormat* current = document->GetDefaultTextFormat()) {
      if (TextFormat* merged = text.Merge(*current)) text = *merged, merged->Release();
    }
    if (const ParagraphFormat* current = document->GetDefaultParagraphFormat()) {
      if (ParagraphFormat* merged = paragraph.Merge(*current)) paragraph = *merged, merged->Release();
    }
  }
  document->SetDefaultTextFormat(text);
  document->SetDefaultParagraphFormat(paragraph);
  // The document is emptied before parsing, so HTML replaces rather than appends.
  document->Clear();
  ArrayBuf<ImageDesc*> images;
  document->ParseHtml(utf8, size, (flags_ & Flag_CondenseWhite) != 0, styleSheet_, view_->IsMultiline(), &images);
  if (images.GetSize() > 0) ProcessImageTags(images);
  // Every image description the parser returned is released after the image tags are processed.
  for (size_t i = images.GetSize(); i-- > 0;) images[i]->Release();
}

// Offers the text to the host's replacement state and returns whether the document already holds
// the result; on false the caller sets the text itself.
bool TextField::OfferToReplacement(TextReplacementState* state, const char* utf8, bool asHtml) {
  StyledText* document = view_->GetDocument();
  const uint32_t capabilities = state->GetCapabilities();
  std::u16string offered;
  if (!asHtml || (capabilities & TextReplacementState::Cap_OfferHtml)) {
    const char* end = utf8 + std::strlen(utf8);
    for (const char* p = utf8; p < end;) {
      const uint32_t c = UTF8::DecodeNextChar(&p, end);
      // Code points above U+FFFF become surrogate pairs: U+1F600 gives 0xF600, then 0xD800 + 0x3D
      // and 0xDC00 + 0x200, so D83D DE00. Anything above U+10FFFF becomes U+FFFD.
      if (c >= 0x10000 && c <= 0x10FFFF) {
        offered += char16_t(0xD800 + ((c - 0x10000) >> 10));
        offered += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        offered += char16_t(c > 0xFFFF ? 0xFFFD : c);
      }
    }
  } else {
    // The plain text the HTML gives is offered.
    ParseHtmlText(utf8, std::strlen(utf8));
    WStringBuffer plain(nullptr, 0);
    document->GetTextWide(&plain);
    offered.assign(plain.GetText(), plain.GetLength());
    if (capabilities & TextReplacementState::Cap_TrimBreaks) {
      while (!offered.empty() && (offered.back() == 13 || offered.back() == 10)) offered.pop_back();
    }
  }
  TextReplacementOffer offer;
  offer.Text = offered.c_str();
  offer.Flags = asHtml ? uint32_t(TextReplacementOffer::In_Html) : 0u;
  // The field's own name; a name the movie made up is offered empty.
  std::string name;
  if (!(GetFlags2() & Flag2_NoInstanceName)) {
    if (DisplayNameHandle* handle = GetNameHandle()) name = handle->Name.ToCStr();
  }
  // Both pointers stay valid until this function returns, and Translate uses them before then.
  offer.InstanceName = name.c_str();
  state->Translate(&offer);
  if (!(offer.Flags & TextReplacementOffer::Out_Replaced)) {
    // HTML that was parsed for the offer is already in the view.
    return asHtml && !(capabilities & TextReplacementState::Cap_OfferHtml);
  }
  // A copy of the replacement, since ParseHtmlText and SetText take C strings.
  String replacement(offer.Replacement.c_str());
  if (offer.Flags & TextReplacementOffer::Out_ReplacementIsHtml) {
    ParseHtmlText(replacement.ToCStr(), replacement.GetSize());
  } else {
    // The formats at the start of the text become the defaults of the replacement.
    const TextFormat* text = nullptr;
    const ParagraphFormat* paragraph = nullptr;
    // The first character's formats are kept as the defaults before SetText replaces the text;
    // without a paragraph format only the text default changes.
    if (document->GetLength() > 0 && document->GetTextAndParagraphFormatAt(0, &text, &paragraph)) {
      TextFormat keepText(*text, nullptr);
      ParagraphFormat keepParagraph;
      if (paragraph) keepParagraph = *paragraph;
      document->SetDefaultTextFormat(keepText);
      if (paragraph) document->SetDefaultParagraphFormat(keepParagraph);
    }
    document->SetText(replacement.ToCStr(), ptrdiff_t(replacement.GetSize()));
  }
  return true;
}

// Converts UTF-16 to UTF-8 and sets it, always notifying. A valid pair such as D83D DE00 becomes
// U+1F600 and 4 bytes; a lone surrogate becomes U+FFFD. Flag_Html is set to match asHtml before
// SetText runs.
bool TextField::SetTextWide(const char16_t* text, bool asHtml) {
  // Up to 4 bytes per code point, in a buffer of this call's own.
  const size_t units = text ? WideStringLength(text) : 0;
  std::vector<char> utf8;
  utf8.reserve(units * 4 + 1);
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    char bytes[8];
    ptrdiff_t n = 0;
    UTF8::EncodeChar(bytes, 8, &n, c);
    utf8.insert(utf8.end(), bytes, bytes + n);
  }
  utf8.push_back(0);
  flags_ = asHtml ? (flags_ | Flag_Html) : (flags_ & ~uint32_t(Flag_Html));
  return SetText(utf8.data(), asHtml, true);
}

// Under a style sheet HTML reads return the source as set; an HTML field generates HTML from the
// document; anything else returns the plain text.
String TextField::GetText(bool asHtml) const {
  StyledText* document = view_->GetDocument();
  if (asHtml && styleSheet_) return GetStoredText();
  if (!document) return String();
  if (asHtml && (flags_ & Flag_Html)) return GetHtml(*document);
  return document->GetText();
}

String TextField::GetHtmlText() const {
  StyledText* document = view_->GetDocument();
  return document ? GetHtml(*document) : String();
}

void TextField::AppendText(const char* utf8) {
  // Appends are ignored while a style sheet is set.
  if (styleSheet_) return;
  view_->AppendText(utf8);
  flags_ |= Flag_Changed;
  SetNeedsLayoutUpdate();
}

void TextField::AppendHtml(const char* utf8) {
  if (styleSheet_) return;
  ArrayBuf<ImageDesc*> images;
  view_->AppendHtml(utf8, -1, nullptr, &images);
  if (images.GetSize() > 0) ProcessImageTags(images);
  for (size_t i = images.GetSize(); i-- > 0;) images[i]->Release();
  flags_ |= Flag_Changed;
  SetNeedsLayoutUpdate();
}

uint32_t TextField::GetTextColor() const {
  StyledText* document = view_->GetDocument();
  const TextFormat* format = document ? document->GetDefaultTextFormat() : nullptr;
  // Strips the alpha byte; 0 when there is no document or default format.
  return format ? format->GetColor() & 0xFFFFFF : 0;
}

// Colours the whole text (0 to -1) opaque, while the default format keeps its own alpha and takes
// the new RGB, so later typing uses the colour too.
void TextField::SetTextColor(uint32_t rgb) {
  StyledText* document = view_->GetDocument();
  if (!document) return;
  TextFormat color;
  color.SetColor(0xFF000000u | (rgb & 0xFFFFFF));
  document->SetTextFormat(color, 0, -1);
  if (const TextFormat* current = document->GetDefaultTextFormat()) {
    TextFormat copy(*current, nullptr);
    copy.SetColor((current->GetColor() & 0xFF000000u) | (rgb & 0xFFFFFF));
    document->SetDefaultTextFormat(copy);
  }
  view_->SetFormatNeeded();
  flags_ |= Flag_Changed;
  SetNeedsLayoutUpdate();
}

float TextField::GetTextWidth() {
  // The view is laid out before the size is read, and twips become pixels.
  view_->Format();
  return view_->GetTextWidth() * 0.05f;
}

float TextField::GetTextHeight() {
  view_->Format();
  return view_->GetTextHeight() * 0.05f;
}

// The editor's start may lie after its end after a backward selection, so begin is the smaller and
// end the larger.
uint64_t TextField::GetSelectionBegin() const {
  const TextEditor* e = view_->GetEditor();
  if (!e) return 0;
  return e->GetSelectionStart() < e->GetSelectionEnd() ? e->GetSelectionStart() : e->GetSelectionEnd();
}

uint64_t TextField::GetSelectionEnd() const {
  const TextEditor* e = view_->GetEditor();
  if (!e) return 0;
  return e->GetSelectionStart() > e->GetSelectionEnd() ? e->GetSelectionStart() : e->GetSelectionEnd();
}

// Makes an editor if there is none and clamps both ends to the text length, a negative length
// counting as 0.
void TextField::SetSelection(uint64_t begin, uint64_t end) {
  CreateEditor();
  const auto length = uint64_t(std::max<int64_t>(view_->GetTextLength(), 0));
  if (TextEditor* editor = view_->GetEditor()) editor->SetSelection(std::min(begin, length), std::min(end, length));
  SetNeedsLayoutUpdate();
}

void TextField::OnScriptPartCreated() {
  flags_ |= Flag_Html;
  SetSelection(0, 0);
}

void TextField::SetBackground(bool on) {
  // On and off only set the alpha byte, so the RGB survives turning the background off and on.
  view_->SetBackgroundColor((view_->GetBackgroundColor() & 0xFFFFFF) | (on ? 0xFF000000u : 0u));
  SetNeedsLayoutUpdate();
}

void TextField::SetBackgroundColor(uint32_t rgb) {
  view_->SetBackgroundColor((view_->GetBackgroundColor() & 0xFF000000u) | (rgb & 0xFFFFFF));
  SetNeedsLayoutUpdate();
}

void TextField::SetBorder(bool on) {
  view_->SetBorderColor((view_->GetBorderColor() & 0xFFFFFF) | (on ? 0xFF000000u : 0u));
  SetNeedsLayoutUpdate();
}

void TextField::SetBorderColor(uint32_t rgb) {
  view_->SetBorderColor((view_->GetBorderColor() & 0xFF000000u) | (rgb & 0xFFFFFF));
  SetNeedsLayoutUpdate();
}

// Without an editor the definition decides.
bool TextField::IsReadOnly() const {
  if (const TextEditor* e = view_->GetEditor()) return e->IsReadOnly();
  return (def_->TextFlags & EditTextChar::ReadOnly) != 0;
}

bool TextField::IsSelectable() const {
  if (const TextEditor* e = view_->GetEditor()) return e->IsSelectable();
  return (def_->TextFlags & EditTextChar::Selectable) != 0;
}

void TextField::SetWordWrap(bool on) {
  view_->SetWordWrap(on);
  SetNeedsLayoutUpdate();
}

void TextField::SetMultiline(bool on) {
  view_->SetMultiline(on);
  SetNeedsLayoutUpdate();
}

void TextField::SetAutoSize(bool on) {
  // Turning auto-size off leaves the position flag as it is.
  flags_ = on ? (flags_ | Flag_AutoSizeRequested | Flag_PositionStale) : (flags_ & ~uint32_t(Flag_AutoSizeRequested));
  view_->SetAutoSize(on, !(view_->IsWordWrap() && view_->IsMultiline()));
  SetNeedsLayoutUpdate();
}

void TextField::SetPassword(bool on) {
  flags_ = on ? (flags_ | Flag_Password) : (flags_ & ~uint32_t(Flag_Password));
  view_->SetPassword(on);
  SetNeedsLayoutUpdate();
}

// Recomputes the cached corner when forced, when either stale mark is set, or when the matrix
// differs from the one cached; the rectangle's top-left goes through the matrix and is rounded to
// whole twips.
void TextField::GetTopLeft(float* x, float* y, bool force) const {
  const Render::Matrix2x4 m = GetMatrix();
  if (force || positionStale_ || (flags_ & Flag_PositionStale) || !(m == topLeftMatrix_)) {
    const Render::RectF& r = view_->GetViewRect();
    topLeftX_ = std::round(m.M[0][0] * r.x1 + m.M[0][1] * r.y1 + m.M[0][3]);
    topLeftY_ = std::round(m.M[1][0] * r.x1 + m.M[1][1] * r.y1 + m.M[1][3]);
    topLeftMatrix_ = m;
    positionStale_ = false;
    // The cache is logically part of the state, so a const read may clear the stale flag.
    const_cast<TextField*>(this)->flags_ &= ~uint32_t(Flag_PositionStale);
  }
  *x = topLeftX_;
  *y = topLeftY_;
}

void TextField::GetGeomData(GeomData* out) const {
  const GeomData* kept = PeekGeomData();
  // Geometry data kept for the current matrix already holds the script's position, so the base
  // values stand.
  const bool current = kept && kept->Applied == GetMatrix();
  InteractiveObject::GetGeomData(out);
  if (current) return;
  float x, y;
  GetTopLeft(&x, &y);
  // Otherwise X and Y are the field's corner, clamped to the int32 range.
  out->X = int32_t(std::clamp(double(x), -2147483648.0, 2147483647.0));
  out->Y = int32_t(std::clamp(double(y), -2147483648.0, 2147483647.0));
}

double TextField::GetX() const {
  float x, y;
  GetTopLeft(&x, &y);
  return double(x) * 0.05;
}

double TextField::GetY() const {
  float x, y;
  GetTopLeft(&x, &y);
  return double(y) * 0.05;
}

// NaN is ignored and infinity becomes 0. The target in twips goes through the inverse matrix,
// loses the rectangle's corner on that axis and comes forward again, giving the origin that puts
// the corner at the value.
void TextField::SetCornerPosition(double pixels, int axis) {
  if (std::isnan(pixels)) return;
  if (std::isinf(pixels)) pixels = 0;
  const double v = pixels * 20;
  // The point goes back through the matrix, loses the rectangle's corner there, and comes
  // forward again: the origin that puts the corner at the value.
  const Render::Matrix2x4 m = GetMatrix();
  Render::Matrix2x4 inverse;
  inverse.SetInverse(m);
  const float px = axis == 0 ? float(v) : 0.0f, py = float(v);
  float lx = inverse.M[0][0] * px + inverse.M[0][1] * py + inverse.M[0][3];
  float ly = inverse.M[1][0] * px + inverse.M[1][1] * py + inverse.M[1][3];
  const Render::RectF& r = view_->GetViewRect();
  if (axis == 0) {
    lx -= r.x1;
  } else {
    ly -= r.y1;
  }
  const float ox = m.M[0][0] * lx + m.M[0][1] * ly + m.M[0][3];
  const float oy = m.M[1][0] * lx + m.M[1][1] * ly + m.M[1][3];
  if (axis == 0) {
    InteractiveObject::SetX(double(ox) * 0.05);
  } else {
    InteractiveObject::SetY(double(oy) * 0.05);
  }
  // The script reads back the value it set, in whole twips.
  const float corner = float(std::round(v));
  if (const GeomData* g = PeekGeomData()) {
    GeomData kept = *g;
    (axis == 0 ? kept.X : kept.Y) = int32_t(std::clamp(double(corner), -2147483648.0, 2147483647.0));
    SetGeomData(kept);
  }
  float x, y;
  // A forced recompute, then the axis set is overwritten so the next read returns exactly the
  // rounded value.
  GetTopLeft(&x, &y, true);
  (axis == 0 ? topLeftX_ : topLeftY_) = corner;
}

void TextField::SetX(double pixels) { SetCornerPosition(pixels, 0); }
void TextField::SetY(double pixels) { SetCornerPosition(pixels, 1); }

void TextField::SetXScale(double percent) {
  // Scale and rotation move the corner, so the cached position is marked stale.
  flags_ |= Flag_PositionStale;
  SetNeedsLayoutUpdate();
  InteractiveObject::SetXScale(percent);
}

void TextField::SetYScale(double percent) {
  flags_ |= Flag_PositionStale;
  SetNeedsLayoutUpdate();
  InteractiveObject::SetYScale(percent);
}

void TextField::SetRotation(double degrees) {
  flags_ |= Flag_PositionStale;
  SetNeedsLayoutUpdate();
  InteractiveObject::SetRotation(degrees);
}

void TextField::SetWidth(double pixels) {
  Render::RectF rect = view_->GetViewRect();
  // The width is in pixels, 20 twips each; the left edge stays.
  rect.x2 = rect.x1 + float(pixels * 20);
  view_->SetViewRect(rect);
  flags_ |= Flag_PositionStale;
  SetNeedsLayoutUpdate();
}

void TextField::SetHeight(double pixels) {
  Render::RectF rect = view_->GetViewRect();
  rect.y2 = rect.y1 + float(pixels * 20);
  view_->SetViewRect(rect);
  flags_ |= Flag_PositionStale;
  SetNeedsLayoutUpdate();
}

// The base composition places the origin, so the script position is shifted by the rectangle's
// corner for that call and restored afterwards; the kept X and Y are what the script reads.
void TextField::UpdateTransform3D() {
  const GeomData* g = PeekGeomData();
  if (!g) return;
  // The composition places the origin: the script position less the rectangle's corner.
  const GeomData kept = *g;
  GeomData shifted = kept;
  const Render::RectF& r = view_->GetViewRect();
  shifted.X = int32_t(std::clamp(double(kept.X) - r.x1, -2147483648.0, 2147483647.0));
  shifted.Y = int32_t(std::clamp(double(kept.Y) - r.y1, -2147483648.0, 2147483647.0));
  SetGeomData(shifted);
  InteractiveObject::UpdateTransform3D();
  GeomData after = *PeekGeomData();
  after.X = kept.X;
  after.Y = kept.Y;
  SetGeomData(after);
  flags_ |= Flag_PositionStale;
  SetNeedsLayoutUpdate();
}

void TextField::SetNeedsLayoutUpdate() {
  // Without a render node there is nothing to invalidate.
  if (Render::TreeNode* node = GetRenderNode()) TreeTextData::InvalidateLayout(node);
}

// Builds filter parameters from every filter in the set; identical parameters leave the view and
// the cached set alone, otherwise the cache is dropped and rebuilt by GetTextFilters.
void TextField::SetTextFilters(const Render::FilterSet* filters) {
  TextFilterParams params;
  params.SetDefaults();
  for (size_t i = 0; filters && i < filters->GetFilterCount(); ++i) params.SetFromFilter(*filters->GetFilter(i));
  if (params == view_->GetFilterParams()) return;
  view_->SetFilterParams(params);
  if (filters_) filters_->Release();
  filters_ = nullptr;
  SetNeedsLayoutUpdate();
}

// Returns the cached set, owned by the field, or builds one from at most 3 descriptions; null when
// the view has none.
Render::FilterSet* TextField::GetTextFilters() {
  if (filters_) return filters_;
  TextFilterDescription descriptions[3];
  const unsigned count = view_->GetFilterParams().GetDescriptions(descriptions, 3);
  if (count == 0) return nullptr;
  auto* set = new Render::FilterSet();
  for (unsigned i = 0; i < count; ++i) {
    const TextFilterDescription& d = descriptions[i];
    int32_t type = Render::Filter::Type_Blur;
    if (d.FilterType == TextFilterDescription::Type_DropShadow) type = Render::Filter::Type_DropShadow;
    if (d.FilterType == TextFilterDescription::Type_Glow) type = Render::Filter::Type_Glow;
    auto* filter = new Render::Filter(type);
    filter->Passes = 1;
    // Blur and distance go from pixels to twips, strength from percent to a fraction, and the
    // angle from degrees to radians.
    filter->BlurX = d.BlurX * 20;
    filter->BlurY = d.BlurY * 20;
    filter->Strength = d.Strength / 100.0f;
    if (type != Render::Filter::Type_Blur) {
      filter->Color = d.Color;
      filter->Mode = uint32_t(d.Flags & 0xC0) | ((d.Flags & 0x20) ? uint32_t(Render::Filter::Mode_Knockout) : 0u);
    }
    if (type == Render::Filter::Type_DropShadow) filter->SetDistanceAngle(d.Distance * 20, d.Angle * 3.14159265f / 180.0f);
    set->AddFilter(filter);
    filter->Release();
  }
  filters_ = set;
  return filters_;
}

Render::TreeNode* TextField::CreateRenderNode(Render::Context& context) { return TreeTextData::Create(&context, view_); }

void TextField::GetBounds(Render::RectF* out, const Render::Matrix2x4& m) const {
  view_->Format();
  m.EncloseTransform(out, view_->GetViewRect());
}

void TextField::GetRectBounds(Render::RectF* out, const Render::Matrix2x4& m) const { GetBounds(out, m); }

bool TextField::HitTestLocalPoint(float x, float y, unsigned flags) const {
  // Edges count as inside.
  if (GetInteractiveFlags() & IFlag_HitTestOff) return false;
  if ((flags & HitTest_IgnoreInvisible) && !GetVisible()) return false;
  const Render::RectF& r = view_->GetViewRect();
  return r.x1 <= x && x <= r.x2 && r.y1 <= y && y <= r.y2;
}

// Static text, hit testing off, invisibility, being the ignored object, being a mask or refused
// focus give no hit before any geometry is tested.
int TextField::FindTopMostEntityAt(float x, float y, TopMostResult* result) {
  result->Target = nullptr;
  if ((def_->TextFlags & EditTextChar::WasStatic) || (GetInteractiveFlags() & IFlag_HitTestOff) || !GetVisible() ||
      result->Ignore == this || IsUsedAsMask() || !IsFocusAllowed(GetMovieImpl(), result->Controller)) {
    return kNoHit;
  }
  float lx = 0, ly = 0;
  if (!GlobalToLocalInSearch(x, y, &lx, &ly, Is3DInSearch(*result))) return kNoHit;
  // Outside the field's mask nothing of it is under the point.
  DisplayObject* mask = GetMask();
  // A mask being unloaded is skipped. A 3D mask is tested from the global point; otherwise the
  // field's local point is taken to the mask's space through the inverse of the mask's world
  // matrix times the field's.
  if (mask && mask->IsUsedAsMask() && !(mask->GetFlags() & Flag_UnloadEventSent)) {
    float mx = 0, my = 0;
    bool passes = false;
    if (mask->Is3D()) {
      passes = mask->GlobalToLocal(x, y, &mx, &my) && mask->HitTestLocalPoint(mx, my, HitTest_Shape);
    } else {
      Render::Matrix2x4 fieldWorld, maskWorld, maskInverse, toMask;
      GetWorldMatrix(&fieldWorld);
      mask->GetWorldMatrix(&maskWorld);
      maskInverse.SetInverse(maskWorld);
      toMask.SetToProduct(maskInverse, fieldWorld);
      MapPoint(toMask, lx, ly, &mx, &my);
      passes = mask->HitTestLocalPoint(mx, my, HitTest_Shape);
    }
    if (!passes) return kNoHit;
  }
  // A field with a clip depth is never hit.
  if (GetClipDepth() == 0 && HitTestLocalPoint(lx, ly, 0)) {
    result->LocalX = lx;
    result->LocalY = ly;
    StyledText* document = view_->GetDocument();
    int64_t start = 0, length = 0;
    // A text that is not selectable takes the mouse only over its links; one a script set
    // mouseEnabled false on takes none, whatever the search asks (the containers above take it).
    const bool mouseOff = (GetInteractiveFlags() & IFlag_MouseOff) != 0;
    // Found for a full search, a selectable field, or an HTML field with a link under the point.
    if (!mouseOff && (result->TestAll || IsSelectable() ||
                      ((flags_ & Flag_Html) && document && document->HasLinks() &&
                       view_->GetLinkAtPoint(lx, ly, &start, &length)))) {
      result->Target = this;
      return TopMost_Found;
    }
    // The containers above take it when they take the mouse.
    return TopMost_NotInteractive;
  }
  return kNoHit;
}

// The field ticks between frames until AdvanceFrame sees the mask and re-evaluates its ordered
// advance.
void TextField::SetChangeMask(uint8_t mask) {
  InteractiveObject::SetChangeMask(mask);
  // Font states changed: the field advances between frames until it has laid out again.
  SetInteractiveFlags(IFlag_AdvanceEveryTick, true);
  flags_ |= Flag_ReevaluateAdvance;
  UpdateOrderedAdvance();
}

// Handles a pending change mask by reformatting and, when bit 8 is set, reloading the replacement
// state and applying the stored text again in its last mode. A finished or failed style sheet
// parse is reset, and a successful one applies the text again unless that just happened. Then the
// editor's blink and drag advance.
void TextField::AdvanceFrame(bool nextFrame, float framePos) {
  (void)nextFrame, (void)framePos;
  const uint8_t mask = GetChangeMask();
  if (mask != 0) {
    // Taken in: the field goes back to advancing with the frames.
    SetInteractiveFlags(IFlag_AdvanceEveryTick, false);
    view_->SetFormatNeeded();
    flags_ |= Flag_Changed;
    if (mask & 8) {
      TextReplacementState* state = FindTextReplacement();
      handler_->UpdateFromState(state);
      if (state) state->Release();
      SetText(GetStoredText().ToCStr(), (flags_ & Flag_LastSetWasHtml) != 0, true);
    }
  }
  // Only the mask: the override would ask for the advance between frames again.
  InteractiveObject::SetChangeMask(0);
  if (flags_ & Flag_ReevaluateAdvance) {
    flags_ &= ~uint32_t(Flag_ReevaluateAdvance);
    UpdateOrderedAdvance();
  }
  const uint32_t parse = scriptSheet_ ? scriptSheet_->GetParseState() : 0;
  if (parse == ScriptStyleSheet::Parse_Done || parse == ScriptStyleSheet::Parse_Failed) {
    scriptSheet_->ResetParseState();
    UpdateOrderedAdvance();
    if (parse == ScriptStyleSheet::Parse_Done && !(mask & 8)) {
      // The new styles apply to the text as set.
      flags_ |= Flag_Changed;
      SetText(GetStoredText().ToCStr(), (flags_ & Flag_LastSetWasHtml) != 0, true);
    }
  }
  TextEditor* editor = view_->GetEditor();
  // Only a focused field or one with the mouse held advances the editor, using the movie's elapsed
  // time in seconds; a true result, such as a blink toggle, redraws.
  if (editor && (focusController_ >= 0 || editor->IsMouseHeld())) {
    MovieImpl* movie = GetMovieImpl();
    const double seconds = movie ? double(movie->GetElapsedMicros()) / 1000000.0 : 0.0;
    if (editor->Advance(seconds)) SetNeedsLayoutUpdate();
  }
  if (flags_ & Flag_Changed) SetNeedsLayoutUpdate();
}

bool TextField::EditorNeedsTicks() const {
  const TextEditor* editor = view_->GetEditor();
  if (!editor || !GetVisible()) return false;
  // Ticks are needed for a held mouse, or for a focused editable field whose caret blinks.
  return editor->IsMouseHeld() || (focusController_ >= 0 && !editor->IsReadOnly());
}

bool TextField::IsFocusAllowed(MovieImpl* movie, uint32_t controller) {
  // Static text and a field whose focus another controller holds refuse focus before the base
  // rules.
  if ((def_->TextFlags & EditTextChar::WasStatic) || FocusHeldByOther(controller)) return false;
  return InteractiveObject::IsFocusAllowed(movie, controller);
}

bool TextField::IsFocusAllowedByParentMask(MovieImpl* movie, uint32_t controller) {
  if ((def_->TextFlags & EditTextChar::WasStatic) || FocusHeldByOther(controller)) return false;
  return InteractiveObject::IsFocusAllowedByParentMask(movie, controller);
}

// Returns 1 when advancing is needed and the field is not linked, or a style sheet parse is done;
// -1 when linked but not needed; otherwise 0, which includes needed while linked.
int TextField::QueryOrderedAdvance(bool linked) {
  const bool static_ = (def_->TextFlags & EditTextChar::WasStatic) != 0;
  // A focused editable field blinks its caret; a dragged selection scrolls.
  const bool needs = !(GetInteractiveFlags() & IFlag_NoAdvance) && !(GetFlags() & 0x0040) && !static_ &&
                     ((flags_ & Flag_ReevaluateAdvance) || EditorNeedsTicks());
  if (needs) {
    if (!linked) return 1;
    linked = false;
  }
  if (scriptSheet_ && scriptSheet_->GetParseState() == ScriptStyleSheet::Parse_Done) return 1;
  return linked ? -1 : 0;
}

void TextField::OnLoaded() {
  // Read as its definition says: a script field is HTML from the start, but a plain
  // definition's "a < b" is text, not markup.
  SetText(def_->InitialText.ToCStr(), (def_->TextFlags & EditTextChar::Html) != 0, false);
  view_->Format();
  InteractiveObject::OnLoaded();
  float x, y;
  GetTopLeft(&x, &y, true);
}

void TextField::OnRemoved() {
  // Marked unloaded first so the layout invalidation and the base removal see it.
  SetFlags(Flag_Unloaded, true);
  SetNeedsLayoutUpdate();
  InteractiveObject::OnRemoved();
}

}  // namespace Calyxa::Orl
