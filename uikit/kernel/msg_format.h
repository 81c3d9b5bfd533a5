#pragma once
// Texts composed from templates such as "Error #{0}" or "Movie resource: \"{0}\" {1} not found.":
// literal runs and numbered placeholders, each with an optional format text after a
// colon, bound one argument after another to typed formatters. Up to 16 pieces and 512 bytes of
// formatter objects live inside the formatter itself, so most messages allocate nothing.
// Templates are not copied: the template must outlive the MsgFormat.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/kernel/string_span.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Calyxa {

class Formatter;
class MemoryHeap;
class MsgFormat;
class StringBuffer;

// The host's extension point: formatters for names that a placeholder's format text uses beyond
// the kit's own, and for placeholders named without an argument number ("{price:money}").
class FormatterProvider {
 public:
  virtual ~FormatterProvider() = default;
  // A formatter to take `current`'s place for `name`, or null to leave the name ignored. It must
  // be placed in format->AllocFormatter's memory: the MsgFormat destroys it. The rest of the
  // format text after `name` is then given to its Parse.
  virtual Formatter* MakeFormatter(MsgFormat* format, StringSpan name, Formatter* current) = 0;
};

// Where a composed text goes.
struct MsgSink {
  enum Kind : uint32_t { Kind_String = 0, Kind_StringBuffer = 1, Kind_Buffer = 2 };
  Kind kind;
  void* target;
  size_t size;  // Kind_Buffer only

  MsgSink(String& s) : kind(Kind_String), target(&s), size(0) {}
  MsgSink(StringBuffer& b) : kind(Kind_StringBuffer), target(&b), size(0) {}
  MsgSink(char* buffer, size_t bufferSize) : kind(Kind_Buffer), target(buffer), size(bufferSize) {}
};

// One argument's text. Parse takes the placeholder's format text, Convert makes the text once.
class Formatter {
 public:
  explicit Formatter(MsgFormat* owner = nullptr) : owner_(owner) {}
  virtual ~Formatter() = default;
  Formatter(const Formatter&) = delete;
  Formatter& operator=(const Formatter&) = delete;

  virtual void Parse(StringSpan spec) { (void)spec; }
  void Parse(const char* spec);
  virtual void Convert() = 0;
  virtual StringSpan GetResult() const = 0;
  virtual size_t GetResultSize() const { return GetResult().size; }
  // No kit formatter needs the texts around it.
  virtual unsigned GetContextNeeds() const { return 0; }

 protected:
  // Offers a format-text name this formatter does not know to the provider; true when a
  // provider's formatter took this one's place (which then must not touch its piece again).
  bool OfferToProvider(StringSpan name, StringSpan rest);

  MsgFormat* owner_;
  bool converted_ = false;
};

class StrFormatter : public Formatter {
 public:
  StrFormatter(MsgFormat* owner, const String& s);
  StrFormatter(MsgFormat* owner, StringSpan s) : Formatter(owner), text_(s) {}
  // Null gives the empty text.
  StrFormatter(MsgFormat* owner, const char* text);
  void Convert() override { converted_ = true; }
  StringSpan GetResult() const override { return text_; }

 private:
  // A String argument is held, so a temporary may be passed; other texts must outlive Finish.
  String held_;
  StringSpan text_;
};

class BoolFormatter : public Formatter {
 public:
  BoolFormatter(MsgFormat* owner, bool value) : Formatter(owner), value_(value) {}
  // "sw:<text for true>:<text for false>".
  using Formatter::Parse;
  void Parse(StringSpan spec) override;
  void Convert() override { converted_ = true; }
  StringSpan GetResult() const override;

 private:
  bool value_;
  bool custom_ = false;
  StringSpan trueText_, falseText_;
};

// Fields shared by the number formatters; the flag group grammar ("-08.3" and the like).
struct NumberFormatFlags {
  unsigned width = 1;  // 1: no width
  unsigned precision;
  char pad = ' ';
  bool space = false, alternate = false, left = false, plus = false;
  bool upper = true;
  char separator = 0;

  explicit NumberFormatFlags(unsigned defaultPrecision) : precision(defaultPrecision) {}
  // True when the token was a flag group.
  bool ParseFlagGroup(StringSpan token);
};

class LongFormatter : public Formatter {
 public:
  LongFormatter(MsgFormat* owner, int32_t value);
  LongFormatter(MsgFormat* owner, uint32_t value);
  LongFormatter(MsgFormat* owner, uint64_t value);
  LongFormatter(MsgFormat* owner, int64_t value);
  using Formatter::Parse;
  void Parse(StringSpan spec) override;
  void Convert() override;
  StringSpan GetResult() const override { return {result_, resultSize_}; }

  void SetBase(unsigned base) { base_ = base; }
  void SetUpperCase(bool upper) { flags_.upper = upper; }

 private:
  uint64_t value_;
  bool signed_;
  bool is64_;
  unsigned base_ = 10;
  NumberFormatFlags flags_{1};
  // 64 binary digits, the widest width and a sign or prefix all fit.
  char buffer_[104];
  const char* result_ = buffer_;
  size_t resultSize_ = 0;
};

class DoubleFormatter : public Formatter {
 public:
  enum Kind { Kind_F = 0, Kind_E = 1, Kind_G = 2 };
  DoubleFormatter(MsgFormat* owner, double value) : Formatter(owner), value_(value) {}
  using Formatter::Parse;
  void Parse(StringSpan spec) override;
  void Convert() override;
  StringSpan GetResult() const override { return {buffer_, resultSize_}; }

 private:
  double value_;
  Kind kind_ = Kind_F;
  NumberFormatFlags flags_{6};
  char buffer_[348];
  size_t resultSize_ = 0;
};

// The text chosen by an integer: "sw:0:none:1:one:many" gives "none", "one", else "many".
class SwitchFormatter : public Formatter {
 public:
  SwitchFormatter(MsgFormat* owner, int32_t value) : Formatter(owner), value_(value) {}
  using Formatter::Parse;
  void Parse(StringSpan spec) override;
  void Convert() override { converted_ = true; }
  StringSpan GetResult() const override;

 private:
  int32_t value_;
  HashTable<uint32_t, StringSpan, IntHash4> texts_;
  StringSpan defaultText_;
};

class MsgFormat {
 public:
  explicit MsgFormat(const MsgSink& sink);
  ~MsgFormat();
  MsgFormat(const MsgFormat&) = delete;
  MsgFormat& operator=(const MsgFormat&) = delete;

  // Splits the template into literal runs and placeholders; null leaves the formatter empty.
  void Parse(const char* templ);

  // Each binds the next argument to every placeholder that names it.
  void AddStringArgument(const String& s);
  void AddStringArgument(const char* text);
  void AddBoolArgument(bool value);
  void AddIntArgument(int32_t value);
  void AddUIntArgument(uint32_t value);
  void AddUInt64Argument(uint64_t value);
  void AddInt64Argument(int64_t value);
  void AddDoubleArgument(double value);

  // The next placeholder piece that takes the current argument, or null.
  bool NextPlaceholder();
  // Attaches the formatter to the piece NextPlaceholder found; runs its Parse on the
  // placeholder's format text.
  void Bind(Formatter* formatter, bool owned);
  // Puts `replacement` (owned) where `old` is; used by the number formatters' "sw".
  void ReplaceFormatter(Formatter* old, Formatter* replacement);
  // Composes the text and writes it to the sink; the composed length.
  size_t Finish();
  size_t GetComposedSize() const { return composedSize_; }

  // Memory for one formatter object: the inline arena when it has room, else the formatter heap.
  void* AllocFormatter(size_t size);
  void SetFormatterHeap(MemoryHeap* heap) { heap_ = heap; }
  // None by default: names no kit formatter knows are then ignored, and placeholders without an
  // argument number give the empty text.
  void SetFormatterProvider(FormatterProvider* provider) { provider_ = provider; }
  FormatterProvider* GetFormatterProvider() const { return provider_; }
  void SetEscapeChar(char c) { escape_ = c; }

  // printf onto the formatters: d i u x X o e E f g G s p, with h l ll I I32 I64 modifiers.
  // "%n" writes nothing (its pointer argument is consumed and ignored). The composed length.
  static size_t Printf(const MsgSink& sink, const char* format, ...) __attribute__((format(printf, 2, 3)));
  static size_t VPrintf(const MsgSink& sink, const char* format, va_list args);

 private:
  enum PieceKind : uint32_t { Piece_Literal = 0, Piece_Placeholder = 1, Piece_Formatter = 2 };
  struct Piece {
    PieceKind kind;
    const void* ptr;
    uint8_t size;   // literal or format text length; for Piece_Formatter 1 when owned
    uint8_t index;  // argument number, 255 without one
  };
  static constexpr unsigned kInlinePieces = 16;
  static constexpr size_t kArenaSize = 512;
  static constexpr uint8_t kNoIndex = 255;

  Piece& PieceAt(size_t i) { return i < kInlinePieces ? inline_[i] : overflow_[i - kInlinePieces]; }
  bool AddPiece(const Piece& piece);
  void AddLiteral(const char* text, size_t size);
  void DestroyFormatter(Formatter* f);
  bool InArena(const void* p) const;
  template <typename F, typename V>
  void AddArgument(const V& value);
  void Write(const char* text, size_t size, size_t* at);

  char escape_ = '%';
  uint8_t argument_ = 0;
  uint16_t unindexed_ = 0;
  uint16_t firstPiece_ = 0xFFFF;
  uint64_t composedSize_ = 0;
  MsgSink sink_;
  size_t pieceCount_ = 0;
  ArrayBuf<Piece> overflow_;
  Piece inline_[kInlinePieces];
  size_t current_ = 0;  // piece found by NextPlaceholder
  MemoryHeap* heap_ = nullptr;
  FormatterProvider* provider_ = nullptr;
  alignas(8) unsigned char arena_[kArenaSize];
  size_t arenaUsed_ = 0;
};

}  // namespace Calyxa
