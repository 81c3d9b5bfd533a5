#pragma once
// The host's text replacement: installed as state 1 and kept with the movie's font states, it is
// offered the text of every text field that a movie or script sets, and may hand back a
// replacement (a translation), plain or as HTML.

#include "uikit/kernel/state_bag.h"
#include "uikit/orl/text/word_wrap_request.h"

#include <cstdint>
#include <string>

namespace Calyxa::Orl {

constexpr StateType State_TextReplacement = StateType(1);

struct TextReplacementOffer {
  enum Flags : uint32_t { Out_Replaced = 1, Out_ReplacementIsHtml = 2, In_Html = 4 };
  const char16_t* Text = nullptr;  // zero-terminated
  const char* InstanceName = "";  // empty when the name was made up, not given
  uint32_t Flags = 0;
  std::u16string Replacement;
};

class TextReplacementState : public State {
 public:
  enum Capabilities : uint32_t {
    Cap_OfferHtml = 0x02,  // HTML is offered as it is, not as the plain text it gives
    Cap_TrimBreaks = 0x04,  // trailing CR and LF are cut from that plain text
    Cap_SubstituteParagraphs = 0x10,
  };

  TextReplacementState() : State(State_TextReplacement) {}
  virtual uint32_t GetCapabilities() const { return 0; }
  virtual void Translate(TextReplacementOffer* offer) { (void)offer; }
  // Chooses where a line that does not fit breaks; the request's widths are in pixels. True when
  // the state wrote its break (and hyphen flag) into the request.
  virtual bool WordWrap(WordWrapRequest* request) {
    (void)request;
    return false;
  }
  // With Cap_SubstituteParagraphs: a paragraph's `length` units in the order they are shown,
  // with the source offset and embedding level of each (the arrays hold `length` zeroed
  // entries). True when the paragraph is to be shown so, right to left.
  virtual bool SubstituteParagraphContent(const char16_t* text, size_t length, char16_t* visual, uint32_t* indexMap,
                                          uint8_t* levels) {
    (void)text, (void)length, (void)visual, (void)indexMap, (void)levels;
    return false;
  }
  // Whether the formatter should offer its line breaks to the state.
  bool WantsWordWrap = false;
};

}  // namespace Calyxa::Orl
