/*
 * Two templates write seed files through a caller-given Store(folder, name, bytes) callable, each
 * into its own folder under the corpus path, and return true only when every store succeeded. Each
 * result is folded in as "Store(...) && ok", so the store runs first and a failure does not skip
 * the later seeds. The HTML seeds build a styled-text document from several character formats, a
 * centred paragraph with two tab stops, a bullet paragraph and an image, then store what the HTML
 * writer makes of it beside hand-written tag soup.
 */
#pragma once
// Seeds of the style-sheet and HTML-text targets, written by the corpus writer: sheets with
// every property the parser knows, and HTML that the HTML writer writes for documents made here.

#include "uikit/kernel/system.h"
#include "uikit/orl/text/html_writer.h"
#include "uikit/orl/text/image_desc.h"
#include "uikit/orl/text/paragraph_format.h"
#include "uikit/orl/text/styled_text.h"
#include "uikit/orl/text/text_format.h"

#include <string>

template <typename StoreF>
bool WriteStyleSheetSeeds(const std::string& corpus, StoreF Store) {
  const std::string folder = corpus + "/style_sheet_fuzz";
  bool ok = Store(folder, "hover", "a:hover{color:#FF0000}");
  ok = Store(folder, "lists",
             ".c, p {font-size:12px; font-family: \"Times New Roman\", Arial; font-weight:bold; font-style:italic}") &&
       ok;
  ok = Store(folder, "paragraph",
             "li{text-align:center;margin-left:10;margin-right:4;leading:-2;text-indent:8;display:block}\n"
             "/* comment */ .u{text-decoration:underline;kerning:true;letter-spacing:1.5}") &&
       ok;
  // A complete rule, then a lone slash and an unclosed block that run to the end of the text.
  ok = Store(folder, "slash_ends", "p{color:#000001} / q{") && ok;
  return ok;
}

template <typename StoreF>
bool WriteHtmlTextSeeds(const std::string& corpus, StoreF Store) {
  using namespace Calyxa;
  const std::string folder = corpus + "/html_text_fuzz";
  // A System lives for the whole function, around every kit object made below.
  System system;
  auto* text = new Orl::StyledText();
  Orl::TextFormat plain;
  plain.InitByDefaultValues();
  Orl::TextFormat bold(plain, nullptr);
  bold.SetBold(true);
  bold.SetColor(0xFF336699);
  Orl::TextFormat link(plain, nullptr);
  // The URL holds an ampersand and double quotes, so written inside an attribute it needs
  // escaping.
  link.SetUrl("http://example.invalid/?a=1&b=\"2\"");
  link.SetUnderline(true);
  auto* image = new Orl::ImageDesc;
  image->Source = "pic.png";
  image->Width = 400;
  image->Height = 200;
  Orl::TextFormat withImage(plain, nullptr);
  withImage.SetImageDesc(image);
  Orl::ParagraphFormat centred;
  centred.SetAlignment(Orl::ParagraphFormat::Align_Center);
  centred.AllocTabStops(2);
  centred.SetTabStop(0, 10);
  centred.SetTabStop(1, 20);
  // Present_TabStops is ORed into the paragraph's current flags alongside the two stops set above.
  centred.SetFlagsWord(uint16_t(centred.GetFlags() | Orl::ParagraphFormat::Present_TabStops));
  Orl::ParagraphFormat bullet;
  bullet.SetBullet(true);
  // The first run mixes characters that HTML text must escape (angle brackets, ampersand, no-break
  // space) with one outside the BMP, held as a surrogate pair, under the centred paragraph format.
  text->AppendWideText(u"<escaped> & \u00a0 \U0001F600 ", -1, Orl::StyledText::Break_Each, &plain, &centred);
  text->AppendWideText(u"bold", -1, Orl::StyledText::Break_Each, &bold);
  // The newline comes in a run passed with the bullet paragraph format.
  text->AppendWideText(u"\nitem ", -1, Orl::StyledText::Break_Each, &plain, &bullet);
  text->AppendWideText(u"link", -1, Orl::StyledText::Break_Each, &link);
  text->AppendWideText(u" ", -1, Orl::StyledText::Break_Each, &withImage);
  bool ok = Store(folder, "writer_document", std::string(Orl::GetHtml(*text).ToCStr()));
  ok = Store(folder, "hand_tags", "<p align='right'>a<br>b<font size='20' color='#102030'>c</font><span>d</span></p>") && ok;
  // The reader's forgiving cases: entities, stray and malformed tags, comments, numbers.
  ok = Store(folder, "entities", "&QUOT;&Nbsp;&#65;&#x41;&#6a;&copy;&lt;b&gt;&#65") && ok;
  ok = Store(folder, "unquoted_value", "a<font color=#ff0000>x</font><font color='#ff0000'>y</font>") && ok;
  ok = Store(folder, "stray_end", "<b>bold<i>both</b>italic</i></b >z") && ok;
  // A tab to a stop past the twips an int holds (its advance once overflowed the conversion).
  ok = Store(folder, "far_tab_stop", "<TEXTFORMAT TABSTOPS=\"999999999999999999999999\">q\tr</TEXTFORMAT>") && ok;
  // Paragraphs left unclosed, a self-closing break and the SBR and tab tags.
  ok = Store(folder, "paragraphs", "<p>one<p>two<li>three</li><SBR>four<br/><tab>five") && ok;
  ok = Store(folder, "comments", "<!-- note -->x  <p> a   b </p><!DOCTYPE html>y") && ok;
  // Tab stops in brackets, an indent and a size past 32 bits, and a letter spacing written with a
  // decimal comma.
  ok = Store(folder, "numbers",
             "<TEXTFORMAT TABSTOPS=\"[ 50, 100 ]\" INDENT=\"-99999999999\"><FONT LETTERSPACING=\"1,5\" "
             "SIZE=\"99999999999999999999\">q\tr s-t</FONT></TEXTFORMAT>") && ok;
  // Both objects are released only after the HTML has been taken from the document.
  text->Release();
  image->Release();
  return ok;
}
