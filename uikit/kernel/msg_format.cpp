/*
 * Composes messages from brace templates or printf-style format strings into a String, a
 * StringBuffer or a fixed char buffer. MsgFormat::Parse splits a template into pieces: literal
 * runs pointing into the template, and placeholders holding an argument number and a format text.
 * Each Add*Argument call then places a typed formatter in the inline arena or on a heap. It binds
 * that formatter to the placeholders carrying the current argument number and hands it their
 * format text to parse. A formatter may give its piece to a SwitchFormatter or to a provider's
 * formatter through ReplaceFormatter. Finish comes last: it fills unnumbered placeholders,
 * converts each formatter, sums the lengths and writes the pieces in order, while VPrintf builds
 * the same pieces straight from a printf format.
 */
#include "uikit/kernel/msg_format.h"

#include "uikit/kernel/bounded_sprintf.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/memory_heap.h"
#include "uikit/kernel/string_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

namespace Calyxa {

namespace {

// The format text's tokens, separated by ':'.
class MsgSpecTokens {
 public:
  // A null text gives a null end, so Next yields no token at all; a non-null empty text yields one
  // empty token.
  explicit MsgSpecTokens(StringSpan spec) : p_(spec.text), end_(spec.text ? spec.text + spec.size : nullptr) {}
  bool Next(StringSpan* token) {
    // p_ == end_ is still a valid position: it yields the empty token after a trailing ':' ("a:"
    // gives "a" and ""), then the step past the end stops the walk.
    if (!p_ || p_ > end_) return false;
    const char* start = p_;
    while (p_ < end_ && *p_ != ':') ++p_;
    *token = StringSpan(start, size_t(p_ - start));
    ++p_;  // past the ':' (or one past the end, which ends the walk)
    return true;
  }
  // What is left after the current token.
  StringSpan Rest() const { return p_ && p_ <= end_ ? StringSpan(p_, size_t(end_ - p_)) : StringSpan(); }

 private:
  const char* p_;
  const char* end_;
};

bool MsgSpecIs(StringSpan token, const char* word) {
  const size_t n = std::strlen(word);
  return token.size == n && std::memcmp(token.text, word, n) == 0;
}

bool MsgSpecIsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits at *p; the value keeps its low bits when it overflows.
unsigned MsgSpecReadNumber(const char** p, const char* end) {
  // Stops at the first non-digit and leaves *p there; with no digits the result is 0 and *p does
  // not move.
  unsigned v = 0;
  while (*p < end && MsgSpecIsDigit(**p)) v = v * 10 + unsigned(*(*p)++ - '0');
  return v;
}

}  // namespace

void Formatter::Parse(const char* spec) { Parse(StringSpan(spec, spec ? std::strlen(spec) : 0)); }

// ---------------------------------------------------------------------------------------------

bool Formatter::OfferToProvider(StringSpan name, StringSpan rest) {
  FormatterProvider* provider = owner_ ? owner_->GetFormatterProvider() : nullptr;
  if (!provider) return false;
  Formatter* replacement = provider->MakeFormatter(owner_, name, this);
  if (!replacement || replacement == this) return false;
  MsgFormat* owner = owner_;
  // An owned old formatter is kept as a retired piece until the MsgFormat is destroyed, so this
  // object may still return afterwards.
  owner->ReplaceFormatter(this, replacement);
  // Only the tokens after the accepted name reach the replacement: for "money:2", the provider
  // gets the name "money" and its formatter parses "2".
  if (rest.size) replacement->Parse(rest);
  return true;
}

namespace {

// Stands in for a placeholder without an argument number until the provider names a formatter
// for it; alone, it gives the empty text.
class MsgProviderFormatter : public Formatter {
 public:
  using Formatter::Formatter;
  using Formatter::Parse;
  // Each token is offered in turn; the first one a provider accepts takes the rest. For
  // "{price:money}", "price" is offered first and "money" only if "price" is declined.
  void Parse(StringSpan spec) override {
    MsgSpecTokens tokens(spec);
    StringSpan token;
    while (tokens.Next(&token)) {
      if (OfferToProvider(token, tokens.Rest())) return;
    }
  }
  void Convert() override { converted_ = true; }
  StringSpan GetResult() const override { return StringSpan(); }
};

}  // namespace

// held_ is declared before text_, so it is built first and text_ can point into it.
StrFormatter::StrFormatter(MsgFormat* owner, const String& s)
    : Formatter(owner), held_(s), text_(held_.ToCStr(), held_.GetSize()) {}

StrFormatter::StrFormatter(MsgFormat* owner, const char* text)
    : Formatter(owner), text_(text, text ? std::strlen(text) : 0) {}

void BoolFormatter::Parse(StringSpan spec) {
  MsgSpecTokens tokens(spec);
  StringSpan token;
  while (tokens.Next(&token)) {
    // "sw" needs two more tokens; with fewer, the ones present are consumed and the default words
    // stay.
    if (MsgSpecIs(token, "sw")) {
      StringSpan t, f;
      if (tokens.Next(&t) && tokens.Next(&f)) {
        trueText_ = t;
        falseText_ = f;
        custom_ = true;
      }
    } else if (OfferToProvider(token, tokens.Rest())) {
      return;
    }
  }
}

StringSpan BoolFormatter::GetResult() const {
  if (custom_) return value_ ? trueText_ : falseText_;
  return value_ ? StringSpan("true", 4) : StringSpan("false", 5);
}

// ---------------------------------------------------------------------------------------------

bool NumberFormatFlags::ParseFlagGroup(StringSpan token) {
  // Only a token opening with a digit or a flag character is a flag group. "x" falls through to
  // the caller's keywords, but "0x" is taken here as pad '0' with the 'x' dropped.
  if (token.size == 0 || !(MsgSpecIsDigit(token.text[0]) || std::strchr(" #+-.0", token.text[0]))) return false;
  const char* p = token.text;
  const char* end = p + token.size;
  for (; p < end; ++p) {
    const char c = *p;
    if (c == ' ') space = true;
    else if (c == '#') alternate = true;
    else if (c == '+') plus = true;
    else if (c == '-') left = true;
    else if (c == '0') pad = '0';
    else if (c == '.' && p + 1 < end && MsgSpecIsDigit(p[1])) {
      // Step onto the digits, read them, then step back one so the loop's ++p lands just after
      // them.
      ++p;
      // Precision and width keep their low five bits, so both stay in 0..31: ".40" gives 40 & 31 =
      // 8.
      precision = MsgSpecReadNumber(&p, end) & 31;
      --p;
    } else break;
  }
  // Trace of "-08.3": '-' sets left, '0' sets the pad, '8' ends the flags and becomes the width,
  // and the scan below finds ".3" for precision 3.
  if (p < end && MsgSpecIsDigit(*p)) width = MsgSpecReadNumber(&p, end) & 31;
  for (; p < end; ++p) {
    if (*p == '.' && p + 1 < end && MsgSpecIsDigit(p[1])) {
      ++p;
      precision = MsgSpecReadNumber(&p, end) & 31;
      break;
    }
  }
  // True even when nothing was recognised (a lone "."), so such a token is never offered
  // elsewhere.
  return true;
}

// A signed 32-bit value is sign-extended into value_ (-1 becomes all ones); Convert narrows it
// back through is64_.
LongFormatter::LongFormatter(MsgFormat* owner, int32_t value)
    : Formatter(owner), value_(uint64_t(int64_t(value))), signed_(true), is64_(false) {}
LongFormatter::LongFormatter(MsgFormat* owner, uint32_t value)
    : Formatter(owner), value_(value), signed_(false), is64_(false) {}
LongFormatter::LongFormatter(MsgFormat* owner, uint64_t value)
    : Formatter(owner), value_(value), signed_(false), is64_(true) {}
LongFormatter::LongFormatter(MsgFormat* owner, int64_t value)
    : Formatter(owner), value_(uint64_t(value)), signed_(true), is64_(true) {}

void LongFormatter::Parse(StringSpan spec) {
  MsgSpecTokens tokens(spec);
  StringSpan token;
  while (tokens.Next(&token)) {
    // Flag groups are tried first, so "08:x" sets pad and width and then hex.
    if (flags_.ParseFlagGroup(token)) continue;
    if (MsgSpecIs(token, "base")) {
      StringSpan b;
      if (tokens.Next(&b)) {
        const char* p = b.text;
        // A base outside 2..16 is kept, but Convert then writes no digits.
        base_ = MsgSpecReadNumber(&p, b.text + b.size);
      }
    } else if (MsgSpecIs(token, "sep")) {
      StringSpan s;
      if (tokens.Next(&s) && s.size) flags_.separator = char(s.text[0] & 0x7F);
    } else if (MsgSpecIs(token, "sw")) {
      // Without an owner there is no arena for a SwitchFormatter, so "sw" is skipped and the
      // following tokens are read as ordinary ones.
      if (!owner_) continue;
      void* mem = owner_->AllocFormatter(sizeof(SwitchFormatter));
      if (!mem) return;
      // The key is the low 32 bits read as signed, so a 64-bit 4294967297 selects key 1.
      auto* sw = new (mem) SwitchFormatter(owner_, int32_t(uint32_t(value_)));
      sw->Parse(tokens.Rest());
      owner_->ReplaceFormatter(this, sw);
      return;
    } else if (token.size && token.text[0] == 'o') {
      base_ = 8;
    } else if (token.size && (token.text[0] == 'x' || token.text[0] == 'X')) {
      base_ = 16;
      flags_.upper = token.text[0] == 'X';
    } else if (OfferToProvider(token, tokens.Rest())) {
      return;
    }
  }
}

void LongFormatter::Convert() {
  if (converted_) return;
  converted_ = true;
  char* const end = buffer_ + sizeof buffer_;
  char* p = end;
  // The sign is read at the argument's own width: a 32-bit -1 stored as all ones is negative only
  // through the int32_t view.
  const bool negative = signed_ && (is64_ ? int64_t(value_) < 0 : int32_t(uint32_t(value_)) < 0);
  uint64_t magnitude;
  if (signed_) {
    const int64_t v = is64_ ? int64_t(value_) : int64_t(int32_t(uint32_t(value_)));
    // Unsigned negation gives the magnitude even for INT64_MIN, whose signed negation would
    // overflow: 0 - 2^63 mod 2^64 = 2^63.
    magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  } else {
    magnitude = is64_ ? value_ : uint64_t(uint32_t(value_));
  }
  const char* digits = flags_.upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Precision 0 with value 0 writes no digits.
  if (!(flags_.precision == 0 && magnitude == 0) && base_ >= 2 && base_ <= 16) {
    unsigned count = 0;
    do {
      // Digits go right to left, so a separator precedes every fourth, seventh and later digit:
      // 1234567 with sep ',' gives "1,234,567".
      if (flags_.separator && base_ == 10 && count && count % 3 == 0) *--p = flags_.separator;
      *--p = digits[magnitude % base_];
      magnitude /= base_;
      ++count;
    } while (magnitude);
  }
  // Precision counts the characters written so far, separators included.
  while (size_t(end - p) < flags_.precision) *--p = '0';
  // An explicit precision of 0 forces space padding; otherwise the flag's pad is used.
  char pad = flags_.precision == 0 ? ' ' : flags_.pad;
  // Trace of -42 with "06": digits "42", zero fill to five characters "00042", then the sign gives
  // "-00042", six in all.
  if (negative) {
    // Zero padding leaves room for the sign, so the text is exactly the width.
    if (pad == '0') {
      while (size_t(end - p) + 1 < flags_.width) *--p = '0';
    }
    *--p = '-';
  } else {
    // The prefix test uses the raw value_, so zero gets no prefix; with the default upper case,
    // hex gets "0X".
    if (flags_.alternate && value_ != 0 && (base_ == 8 || base_ == 16)) {
      if (base_ == 16) {
        *--p = flags_.upper ? 'X' : 'x';
      }
      *--p = '0';
    }
  }
  // The space flag also switches the padding to spaces, but it adds a leading space only to signed
  // non-negative values.
  if (flags_.space && !flags_.plus) {
    pad = ' ';
    if (signed_ && !negative) *--p = ' ';
  }
  size_t size = size_t(end - p);
  // Width 1 means no width; shorter text is padded to exactly width characters, and longer text is
  // never cut.
  if (flags_.width != 1 && size < flags_.width) {
    if (flags_.left) {
      // Left justification moves the text to the start of buffer_ and pads after it.
      std::memmove(buffer_, p, size);
      std::memset(buffer_ + size, pad, flags_.width - size);
      p = buffer_;
    } else {
      while (size_t(end - p) < flags_.width) *--p = pad;
    }
    size = flags_.width;
  }
  // result_ points into this object's buffer_, so GetResult is valid only while the formatter
  // lives.
  result_ = p;
  resultSize_ = size;
}

// ---------------------------------------------------------------------------------------------

void DoubleFormatter::Parse(StringSpan spec) {
  MsgSpecTokens tokens(spec);
  StringSpan token;
  while (tokens.Next(&token)) {
    if (flags_.ParseFlagGroup(token)) continue;
    if (MsgSpecIs(token, "sep")) {
      StringSpan s;
      if (tokens.Next(&s) && s.size) flags_.separator = char(s.text[0] & 0x7F);
    } else if (MsgSpecIs(token, "sw")) {
      if (!owner_) continue;
      void* mem = owner_->AllocFormatter(sizeof(SwitchFormatter));
      if (!mem) return;
      const double r = std::round(value_);
      // The rounded value is clamped to int32_t, and NaN becomes 0: 2.5 rounds away from zero to
      // 3, and 1e12 gives INT32_MAX.
      const int32_t key = std::isnan(r) ? 0 : r >= 2147483647.0 ? INT32_MAX : r <= -2147483648.0 ? INT32_MIN : int32_t(r);
      auto* sw = new (mem) SwitchFormatter(owner_, key);
      sw->Parse(tokens.Rest());
      owner_->ReplaceFormatter(this, sw);
      return;
    } else if (token.size && !std::strchr("eEfgG", token.text[0])) {
      if (OfferToProvider(token, tokens.Rest())) return;
    } else if (token.size) {
      const char c = token.text[0];
      if (c == 'e' || c == 'E') kind_ = Kind_E;
      else if (c == 'f') kind_ = Kind_F;
      else if (c == 'g' || c == 'G') kind_ = Kind_G;
      // 'f' leaves the case flag alone; e and g set lower case, E and G upper case.
      if (c == 'e' || c == 'g') flags_.upper = false;
      if (c == 'E' || c == 'G') flags_.upper = true;
    }
  }
}

void DoubleFormatter::Convert() {
  if (converted_) return;
  converted_ = true;
  // Builds a printf format from the flags: left, width 10, precision 3 and kind F give "%-10.3f".
  char format[32];
  char* f = format;
  *f++ = '%';
  if (flags_.plus) *f++ = '+';
  if (flags_.alternate) *f++ = '#';
  if (flags_.space) *f++ = ' ';
  if (flags_.left) *f++ = '-';
  if (flags_.pad == '0') *f++ = '0';
  char* tail = f;
  const size_t room = size_t(format + sizeof format - f);
  const char letter = kind_ == Kind_F ? 'f' : kind_ == Kind_E ? (flags_.upper ? 'E' : 'e') : (flags_.upper ? 'G' : 'g');
  // Without a width, only the precision is written, as in "%.6g".
  if (flags_.width != 1) BoundedSprintf(tail, room, "%u.%u%c", flags_.width, flags_.precision, letter);
  else BoundedSprintf(tail, room, ".%u%c", flags_.precision, letter);
  resultSize_ = BoundedSprintf(buffer_, sizeof buffer_, format, value_);
  // Only the first comma is turned into a point, for a C locale whose decimal point is a comma.
  if (char* comma = static_cast<char*>(std::memchr(buffer_, ',', resultSize_))) *comma = '.';
}

// ---------------------------------------------------------------------------------------------

void SwitchFormatter::Parse(StringSpan spec) {
  MsgSpecTokens tokens(spec);
  StringSpan token;
  while (tokens.Next(&token)) {
    // An empty token or one not opening with a digit is the default text and ends the list;
    // nothing after it is read.
    if (token.size == 0 || !MsgSpecIsDigit(token.text[0])) {
      defaultText_ = token;
      return;
    }
    const char* p = token.text;
    // Keys are unsigned digits, so a value of -1 can only match the key 4294967295.
    const uint32_t key = MsgSpecReadNumber(&p, token.text + token.size);
    StringSpan text;
    // A trailing key without a text is dropped and leaves no default.
    if (!tokens.Next(&text)) return;
    texts_.Set(key, text);
  }
}

StringSpan SwitchFormatter::GetResult() const {
  const int64_t i = texts_.FindIndex(uint32_t(value_));
  return i < 0 ? defaultText_ : texts_.GetSlot(size_t(i)).value;
}

// ---------------------------------------------------------------------------------------------

MsgFormat::MsgFormat(const MsgSink& sink) : sink_(sink) {}

MsgFormat::~MsgFormat() {
  for (size_t i = 0; i < pieceCount_; ++i) {
    Piece& piece = PieceAt(i);
    // Owned (size 1) and retired (size 2) formatters are destroyed here; unowned ones (size 0) are
    // not touched.
    if (piece.kind == Piece_Formatter && piece.size) {
      DestroyFormatter(static_cast<Formatter*>(const_cast<void*>(piece.ptr)));
    }
  }
}

bool MsgFormat::InArena(const void* p) const {
  return p >= static_cast<const void*>(arena_) && p < static_cast<const void*>(arena_ + kArenaSize);
}

void MsgFormat::DestroyFormatter(Formatter* f) {
  // Arena membership is decided from the address before destruction; objects outside the arena go
  // back to GlobalHeap.
  const bool inArena = InArena(f);
  f->~Formatter();
  if (!inArena) GlobalHeap->Free(f);
}

void* MsgFormat::AllocFormatter(size_t size) {
  // Arena blocks are rounded up to 8 bytes to keep the next object aligned, so 13 becomes 16;
  // arena space is never given back while the MsgFormat lives.
  const size_t rounded = (size + 7) & ~size_t(7);
  if (rounded <= kArenaSize - arenaUsed_) {
    void* p = arena_ + arenaUsed_;
    arenaUsed_ += rounded;
    return p;
  }
  MemoryHeap* heap = heap_ ? heap_ : GlobalHeap;
  // With neither heap set, the result is null and callers skip that formatter.
  return heap ? heap->Alloc(size, size_t(8)) : nullptr;
}

bool MsgFormat::AddPiece(const Piece& piece) {
  // A failed PushBack beyond the 16 inline pieces drops the piece without counting it.
  if (pieceCount_ >= kInlinePieces && !overflow_.PushBack(piece)) return false;
  if (pieceCount_ < kInlinePieces) inline_[pieceCount_] = piece;
  ++pieceCount_;
  return true;
}

void MsgFormat::AddLiteral(const char* text, size_t size) {
  // The length field is one byte: longer runs take several pieces.
  while (size) {
    // 600 bytes become pieces of 255, 255 and 90; zero bytes add none.
    const size_t n = size < 255 ? size : 255;
    AddPiece({Piece_Literal, text, uint8_t(n), kNoIndex});
    text += n;
    size -= n;
  }
}

void MsgFormat::Parse(const char* templ) {
  if (!templ) return;
  const char* run = templ;
  const char* p = templ;
  while (*p) {
    // The escape makes the next character literal: run restarts at it and both are stepped over,
    // so "%{0}" gives the text "{0}". An escape as the last character stays literal.
    if (*p == escape_ && p[1]) {
      AddLiteral(run, size_t(p - run));
      run = p + 1;
      p += 2;
      continue;
    }
    if (*p != '{') {
      ++p;
      continue;
    }
    AddLiteral(run, size_t(p - run));
    const char* body = p + 1;
    // The first '}' closes the placeholder, so braces do not nest.
    const char* close = std::strchr(body, '}');
    if (!close) return;  // an unclosed brace drops the rest
    p = close + 1;
    run = p;
    const char* b = body;
    while (b < close && (*b == ' ' || *b == '\t' || *b == '\r' || *b == '\n')) ++b;
    // A blank placeholder such as "{ }" is dropped.
    if (b == close) continue;
    Piece piece{Piece_Placeholder, nullptr, 0, kNoIndex};
    // The index stops growing at 1000 but its digits are still consumed, so it cannot overflow;
    // any index from 255 up is skipped.
    if (MsgSpecIsDigit(*b)) {
      unsigned index = 0;
      while (b < close && MsgSpecIsDigit(*b)) index = index < 1000 ? index * 10 + unsigned(*b++ - '0') : index;
      // An index no argument can reach contributes nothing, like any unbound placeholder.
      if (index >= kNoIndex) continue;
      piece.index = uint8_t(index);
      // Anything between the digits and the first colon is ignored; the format text is the part
      // after that colon, capped at 255 bytes.
      const char* colon = static_cast<const char*>(std::memchr(b, ':', size_t(close - b)));
      if (colon) {
        piece.ptr = colon + 1;
        piece.size = uint8_t(std::min<size_t>(size_t(close - colon - 1), 255));
      }
    } else {
      // Without a number, the whole trimmed body becomes the provider's format text, and the piece
      // keeps index 255.
      piece.ptr = b;
      piece.size = uint8_t(std::min<size_t>(size_t(close - b), 255));
      ++unindexed_;
    }
    if (firstPiece_ == 0xFFFF) firstPiece_ = uint16_t(std::min<size_t>(pieceCount_, 0xFFFE));
    AddPiece(piece);
  }
  AddLiteral(run, size_t(p - run));
}

bool MsgFormat::NextPlaceholder() {
  if (firstPiece_ == 0xFFFF) return false;
  bool leading = true;
  // Pushes firstPiece_ past leading pieces that are no longer placeholders. With [lit, {0}, lit,
  // {1}] and argument 0, the first call returns piece 1; after Bind, the next call moves
  // firstPiece_ to 3, meets {1} and returns false.
  for (size_t i = firstPiece_; i < pieceCount_; ++i) {
    const Piece& piece = PieceAt(i);
    if (piece.kind != Piece_Placeholder) {
      // A first placeholder capped at 0xFFFE is never advanced.
      if (leading && firstPiece_ < 0xFFFE) firstPiece_ = uint16_t(i + 1);
      continue;
    }
    leading = false;
    if (piece.index == argument_) {
      current_ = i;
      return true;
    }
  }
  return false;
}

void MsgFormat::Bind(Formatter* formatter, bool owned) {
  Piece& piece = PieceAt(current_);
  // The format text is read before the piece is overwritten, since its ptr and size are reused.
  const StringSpan spec(static_cast<const char*>(piece.ptr), piece.size);
  const bool hasSpec = piece.size != 0;
  piece = {Piece_Formatter, formatter, uint8_t(owned ? 1 : 0), piece.index};
  // The piece names the formatter before Parse runs, so a Parse that calls ReplaceFormatter finds
  // it.
  if (hasSpec) formatter->Parse(spec);
}

void MsgFormat::ReplaceFormatter(Formatter* old, Formatter* replacement) {
  for (size_t i = 0; i < pieceCount_; ++i) {
    Piece& piece = PieceAt(i);
    if (piece.kind == Piece_Formatter && piece.ptr == old) {
      const bool owned = piece.size != 0;
      piece.ptr = replacement;
      piece.size = 1;
      // The old formatter is still running its Parse: it is destroyed only once that returns,
      // which Bind cannot see, so it stays until the MsgFormat goes (arena objects cost nothing
      // to keep; heap ones are freed through the retired piece).
      if (owned) AddPiece({Piece_Formatter, old, 2, kNoIndex});
      return;
    }
  }
}

template <typename F, typename V>
void MsgFormat::AddArgument(const V& value) {
  // Each matching placeholder gets its own formatter; if memory runs out, the remaining ones stay
  // unbound and compose as nothing.
  while (NextPlaceholder()) {
    void* mem = AllocFormatter(sizeof(F));
    if (!mem) break;
    Bind(new (mem) F(this, value), true);
  }
  // The number advances even when no placeholder took the argument, so arguments follow template
  // numbering.
  ++argument_;
}

void MsgFormat::AddStringArgument(const String& s) { AddArgument<StrFormatter>(s); }
void MsgFormat::AddStringArgument(const char* text) { AddArgument<StrFormatter>(text); }
void MsgFormat::AddBoolArgument(bool value) { AddArgument<BoolFormatter>(value); }
void MsgFormat::AddIntArgument(int32_t value) { AddArgument<LongFormatter>(value); }
void MsgFormat::AddUIntArgument(uint32_t value) { AddArgument<LongFormatter>(value); }
void MsgFormat::AddUInt64Argument(uint64_t value) { AddArgument<LongFormatter>(value); }
void MsgFormat::AddInt64Argument(int64_t value) { AddArgument<LongFormatter>(value); }
void MsgFormat::AddDoubleArgument(double value) { AddArgument<DoubleFormatter>(value); }

namespace {

class MsgFormatWriter : public StringWriter {
 public:
  // fill_ is held by reference, so the function must outlive the writer.
  explicit MsgFormatWriter(const std::function<void(char*)>& fill) : fill_(fill) {}
  // The size is not passed on: fill writes exactly the total that Finish computed.
  void Write(char* out, size_t) override { fill_(out); }

 private:
  const std::function<void(char*)>& fill_;
};

}  // namespace

size_t MsgFormat::Finish() {
  // Placeholders without an argument number are the provider's to fill; unbound indexed ones
  // contribute nothing.
  if (unindexed_) {
    // kNoIndex as the argument number makes NextPlaceholder pick the unnumbered placeholders.
    argument_ = kNoIndex;
    while (NextPlaceholder()) {
      void* mem = AllocFormatter(sizeof(MsgProviderFormatter));
      if (!mem) break;
      Bind(new (mem) MsgProviderFormatter(this), true);
    }
    unindexed_ = 0;
  }
  size_t total = 0;
  // Unbound placeholders and retired formatters add nothing.
  for (size_t i = 0; i < pieceCount_; ++i) {
    Piece& piece = PieceAt(i);
    if (piece.kind == Piece_Literal) {
      total += piece.size;
    } else if (piece.kind == Piece_Formatter && piece.size != 2) {
      auto* f = static_cast<Formatter*>(const_cast<void*>(piece.ptr));
      f->Convert();
      total += f->GetResultSize();
    }
  }
  composedSize_ = total;
  // Visits the pieces in the same order as the sizing pass, so the sinks get exactly total bytes.
  auto each = [&](auto&& put) {
    for (size_t i = 0; i < pieceCount_; ++i) {
      const Piece& piece = PieceAt(i);
      if (piece.kind == Piece_Literal) {
        put(static_cast<const char*>(piece.ptr), size_t(piece.size));
      } else if (piece.kind == Piece_Formatter && piece.size != 2) {
        const StringSpan r = static_cast<const Formatter*>(piece.ptr)->GetResult();
        put(r.text, r.size);
      }
    }
  };
  switch (sink_.kind) {
    case MsgSink::Kind_String: {
      const std::function<void(char*)> fill = [&](char* out) {
        each([&](const char* t, size_t n) {
          if (n) std::memcpy(out, t, n);
          out += n;
        });
      };
      MsgFormatWriter writer(fill);
      static_cast<String*>(sink_.target)->AssignWriter(total, writer);
      break;
    }
    case MsgSink::Kind_StringBuffer: {
      auto* buffer = static_cast<StringBuffer*>(sink_.target);
      buffer->Reserve(buffer->GetSize() + total);
      each([&](const char* t, size_t n) {
        if (n) buffer->AppendText(t, ptrdiff_t(n));
      });
      break;
    }
    case MsgSink::Kind_Buffer: {
      char* out = static_cast<char*>(sink_.target);
      const size_t size = sink_.size;
      // A null or empty buffer gets nothing, not even a terminator, yet the full length is still
      // returned.
      if (!out || size == 0) break;
      size_t at = 0;
      each([&](const char* t, size_t n) {
        const size_t room = size - at;
        const size_t k = n < room ? n : room;
        if (k) std::memcpy(out + at, t, k);
        at += k;
      });
      // The terminator goes after the text when it fits, else on the last byte: size 8 and total
      // 10 leave 7 characters.
      out[total < size ? total : size - 1] = 0;
      break;
    }
  }
  // This is the full composed length, not the count written, so it can exceed a Kind_Buffer's
  // size.
  return total;
}

// ---------------------------------------------------------------------------------------------

size_t MsgFormat::Printf(const MsgSink& sink, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const size_t n = VPrintf(sink, format, args);
  va_end(args);
  return n;
}

size_t MsgFormat::VPrintf(const MsgSink& sink, const char* format, va_list args) {
  // The pieces are built directly as formatters, so there are no placeholders and no argument
  // numbers.
  MsgFormat f(sink);
  // A null format composes the empty text; a Kind_Buffer sink still gets its terminator.
  if (!format) return f.Finish();
  const char* run = format;
  const char* p = format;
  auto bind = [&](Formatter* formatter, const char* spec, size_t specSize) {
    // The piece is added before Parse so that a Parse which replaces the formatter finds it.
    f.AddPiece({Piece_Formatter, formatter, 1, kNoIndex});
    if (specSize) formatter->Parse(StringSpan(spec, specSize));
  };
  while (*p) {
    if (*p != '%') {
      ++p;
      continue;
    }
    f.AddLiteral(run, size_t(p - run));
    if (!p[1]) {  // a '%' at the very end is literal
      run = p;
      ++p;
      break;
    }
    if (p[1] == '%') {
      run = p + 1;
      p += 2;
      continue;
    }
    const char* spec = p + 1;
    const char* q = spec;
    char specText[64];
    size_t specSize = 0;
    int longs = 0;
    bool shortArg = false;
    // Length modifiers are consumed; every other character before the conversion letter goes into
    // the spec text, which keeps its first 64 bytes.
    while (*q && !std::strchr("diuxXoeEfgGspn", *q)) {
      if (*q == 'l') ++longs;
      else if (*q == 'h') shortArg = true;
      else if (*q == 'I') {
        if (q[1] == '6' && q[2] == '4') q += 2, longs = 2;
        else if (q[1] == '3' && q[2] == '2') q += 2, longs = 0;
        else longs = 2;
      } else if (specSize < sizeof specText) specText[specSize++] = *q;
      ++q;
    }
    if (!*q) {  // no conversion letter: the rest is literal
      run = p;
      p = q;
      break;
    }
    const char conv = *q;
    p = q + 1;
    run = p;
    Formatter* formatter = nullptr;
    void* mem = nullptr;
    switch (conv) {
      case 'd':
      case 'i': {
        mem = f.AllocFormatter(sizeof(LongFormatter));
        // The argument is taken even when no memory was found, so later conversions still read
        // their own arguments.
        if (longs) {
          const int64_t v = va_arg(args, long long);
          if (mem) formatter = new (mem) LongFormatter(&f, v);
        } else {
          int v = va_arg(args, int);
          // h narrows to short, so 70000 prints as 4464.
          if (shortArg) v = short(v);
          if (mem) formatter = new (mem) LongFormatter(&f, int32_t(v));
        }
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o':
      case 'p': {
        mem = f.AllocFormatter(sizeof(LongFormatter));
        LongFormatter* lf = nullptr;
        if (conv == 'p') {
          const void* v = va_arg(args, void*);
          if (mem) lf = new (mem) LongFormatter(&f, uint64_t(reinterpret_cast<uintptr_t>(v)));
        } else if (longs) {
          const uint64_t v = va_arg(args, unsigned long long);
          if (mem) lf = new (mem) LongFormatter(&f, v);
        } else {
          unsigned v = va_arg(args, unsigned);
          if (shortArg) v = static_cast<unsigned short>(v);
          if (mem) lf = new (mem) LongFormatter(&f, uint32_t(v));
        }
        if (lf) {
          if (conv == 'x' || conv == 'p') lf->SetBase(16), lf->SetUpperCase(false);
          else if (conv == 'X') lf->SetBase(16);
          else if (conv == 'o') lf->SetBase(8);
          // The "#" flag group turns on the prefix, so a non-zero pointer prints as "0x" followed
          // by lower-case hex.
          if (conv == 'p') lf->Parse("#");
        }
        formatter = lf;
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        const double v = va_arg(args, double);
        mem = f.AllocFormatter(sizeof(DoubleFormatter));
        if (mem) {
          auto* df = new (mem) DoubleFormatter(&f, v);
          // The conversion letter, parsed as a one-character format text, sets the kind and case.
          const char letter[1] = {conv};
          df->Parse(StringSpan(letter, 1));
          formatter = df;
        }
        break;
      }
      case 's': {
        const char* v = va_arg(args, const char*);
        mem = f.AllocFormatter(sizeof(StrFormatter));
        if (mem) formatter = new (mem) StrFormatter(&f, v);
        break;
      }
      case 'n':
        // Writing through an argument pointer is refused: the pointer is consumed, nothing written.
        (void)va_arg(args, void*);
        break;
    }
    // The spec is parsed after the letter's own settings: "%08.3f" gives spec "08.3", so pad '0',
    // width 8 and precision 3.
    if (formatter) bind(formatter, specText, specSize);
  }
  f.AddLiteral(run, size_t(p - run) + std::strlen(p));
  return f.Finish();
}

}  // namespace Calyxa
