/*
 * Implements the top-level package's functions as native thunks and publishes them through
 * kTopLevelFunctions, each row binding a thunk to its name, its pair of types and its packed
 * argument counts. The functions that convert with ToString or ToInt32 return early when a
 * conversion fails. The four URI functions share one template, whose two flags choose between
 * encoding and decoding and whether component mode is on. escape and unescape share their argument
 * handling. trace and print share one thunk, which builds the whole line before cutting it into
 * pieces for the VM's output.
 */
#include "uikit/orl/as3/classes/toplevel/toplevel_functions.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/number_util.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/unicode_classes.h"
#include "uikit/kernel/uri.h"
#include "uikit/kernel/url_codec.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/toplevel/absent_value.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>
#include <cstring>

#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

void Trace(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  // The whole line is built first, so an argument whose conversion fails stops the call before any
  // piece of the line is written.
  StringBuffer line(vm.GetHeap());
  for (unsigned i = 0; i < argc; ++i) {
    ASString text = vm.GetBuiltin(0);
    if (!argv[i].ToString(text)) return;  // nothing is written
    if (i > 0) line.AppendText(" ", 1);
    line.AppendText(text.ToCStr(), ptrdiff_t(text.GetSize()));
  }
  line.AppendText("\n", 1);
  VMOutput* output = vm.GetOutput();
  // With no output attached, the line is built and then dropped.
  if (!output) return;
  // Pieces end before a UTF-8 continuation byte, so that no character is split between writes.
  // The output takes C strings, so a NUL in the text also ends a piece and is itself left out:
  // otherwise the rest of the piece, and with it other lines' worth of a report, would be lost.
  const char* text = line.ToCStr();
  size_t left = line.GetSize();
  while (left > 0) {
    // Example: 4999 bytes plus the newline go out as pieces of 1999, 1999 and 1002 bytes.
    size_t piece = left < kTracePieceBytes ? left : kTracePieceBytes;
    if (piece < left) {
      while (piece > 0 && (static_cast<unsigned char>(text[piece]) & 0xC0) == 0x80) --piece;
      // A window made wholly of continuation bytes has no place to cut, so it is cut at full size.
      if (piece == 0) piece = kTracePieceBytes;
    }
    // Example: "a\0b\0\0c d\n" writes "a", then "b", skips the second NUL without writing
    // anything, and then writes "c d\n".
    const void* nul = std::memchr(text, 0, piece);
    const size_t skip = nul ? 1 : 0;
    if (nul) piece = size_t(static_cast<const char*>(nul) - text);
    if (piece > 0) output->Output(VMOutput::Kind_Trace, std::string(text, piece).c_str());
    // Stepping over the NUL keeps the loop moving even when the piece before it is empty.
    text += piece + skip;
    left -= piece + skip;
  }
}

void IsNaN(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned argc, Value* argv) {
  // A missing argument counts as NaN, so isNaN() answers true while isFinite() answers false.
  result.SetBool(argc == 0 || std::isnan(argv[0].AsNumber()));
}

void IsFinite(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned argc, Value* argv) {
  result.SetBool(argc != 0 && std::isfinite(argv[0].AsNumber()));
}

void ParseInt(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  // With no argument, the text is the builtin NaN string, which the tests expect to parse to NaN.
  ASString text = vm.GetBuiltin(BuiltinStrings::Str_NaN);
  if (argc > 0 && !argv[0].ToString(text)) return;
  // Radix 0 leaves the base to StringToInteger. The tests show it reading a 0x prefix as hex, and
  // answering NaN for radix 1 or 37.
  int32_t radix = 0;
  if (argc > 1 && !argv[1].ToInt32(radix)) return;
  // Empty text answers NaN without parsing. Text made only of spaces still goes to
  // StringToInteger, which the tests show answering 0.
  if (text.GetSize() == 0) {
    result.SetNumber(NumberUtil::NaN());
    return;
  }
  result.SetNumber(NumberUtil::StringToInteger(text.ToCStr(), text.GetSize(), radix, nullptr));
}

void ParseFloat(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (argc > 0 && !argv[0].ToString(text)) return;
  const char* start = SkipLeadingSpaces(text.ToCStr(), text.GetSize());
  const char* end = text.ToCStr() + text.GetSize();
  // A hex prefix is not read as a number: the leading 0 alone is the value, so " 0x10" gives 0.
  // The length check keeps start[1] inside the text.
  if (end - start >= 2 && start[0] == '0' && (start[1] == 'x' || start[1] == 'X')) {
    result.SetNumber(0);
    return;
  }
  result.SetNumber(NumberUtil::StringToNumber(start, size_t(end - start), nullptr));
}

// The four URI functions: the argument's text through the kernel's codec; a text the codec
// refuses raises URIError 1052 and sets no result.
template <bool kEncode, bool kComponent>
void UriFunction(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  // null and undefined are not converted; they keep the starting text, which the tests show
  // encoding to the empty text.
  if (argc > 0 && !IsNullOrUndefined(argv[0]) && !argv[0].ToString(text)) return;
  StringBuffer out(vm.GetHeap());
  const bool done = kEncode ? URI::Encode(text.ToCStr(), text.GetSize(), &out, kComponent)
                            : URI::Decode(text.ToCStr(), text.GetSize(), &out, kComponent);
  // Examples from the tests: a lone surrogate given to encodeURI, or a truncated "%C3" given to
  // decodeURIComponent, is refused here.
  if (!done) {
    vm.ThrowURIError(VM::Error(vm, 1052));
    return;
  }
  result.AssignString(vm.MakeString(out.ToCStr(), out.GetSize()));
}

// escape and unescape answer "undefined" without an argument and "null" for undefined or null.
bool EscapeArgument(VM& vm, Value& result, unsigned argc, Value* argv, ASString& text) {
  // A false return means the caller must stop: either the result is already set here, or ToString
  // failed.
  if (argc == 0) {
    result.AssignString(vm.GetBuiltin(BuiltinStrings::Str_undefined));
    return false;
  }
  if (IsNullOrUndefined(argv[0])) {
    result.AssignString(vm.GetBuiltin(BuiltinStrings::Str_null));
    return false;
  }
  return argv[0].ToString(text);
}

void Escape(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (!EscapeArgument(vm, result, argc, argv, text)) return;
  StringBuffer out(vm.GetHeap());
  URI::Escape(text.ToCStr(), text.GetSize(), &out, false);
  result.AssignString(vm.MakeString(out.ToCStr(), out.GetSize()));
}

// A malformed escape ends the decoding: the text decoded so far is the result.
void Unescape(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (!EscapeArgument(vm, result, argc, argv, text)) return;
  StringBuffer out(vm.GetHeap());
  UrlCodec::UnescapeText(text.ToCStr(), text.GetSize(), &out, UrlCodec::EscapeMode::Chars);
  result.AssignString(vm.MakeString(out.ToCStr(), out.GetSize()));
}

void IsXMLName(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  // Set first so that every early return answers false.
  result.SetBool(false);
  if (argc == 0 || IsNullOrUndefined(argv[0])) return;
  ASString text = vm.GetBuiltin(0);
  if (!argv[0].ToString(text)) {
    // Raises 1050 only when the failed conversion left no exception of its own pending.
    if (!vm.IsExceptionPending()) vm.ThrowArgumentError(VM::Error(vm, 1050));
    return;
  }
  const char* p = text.ToCStr();
  const char* end = p + text.GetSize();
  if (p == end) return;
  // DecodeNextChar moves p past one UTF-8 character. The first character may only be a letter or
  // '_'; later ones may also be a decimal digit, '-' or '.'. So "a:b" and "1abc" both fail.
  for (bool first = true; p < end; first = false) {
    const uint32_t ch = UTF8::DecodeNextChar(&p, end);
    const bool fits = Unicode::IsLetter(ch) || ch == '_' ||
                      (!first && (Unicode::IsDecimalDigit(ch) || ch == '-' || ch == '.'));
    if (!fits) return;
  }
  result.SetBool(true);
}

// Each pair lists the result's type first and the argument's type second, as the rows below use
// them: parseFloat takes a String and answers a Number.
const ClassTypeRecord* const kNumberToBoolean[2] = {&kBooleanType, &kNumberType};
const ClassTypeRecord* const kStringToNumber[2] = {&kNumberType, &kStringType};
const ClassTypeRecord* const kStringToString[2] = {&kStringType, &kStringType};

}  // namespace

// trace and print are two names bound to the same thunk.
const MethodThunkEntry kTopLevelFunctions[] = {
    {&UriFunction<false, false>, kStringToString, "decodeURI", nullptr, PackMethod(0, 0, 1), nullptr},
    {&UriFunction<false, true>, kStringToString, "decodeURIComponent", nullptr, PackMethod(0, 0, 1), nullptr},
    {&UriFunction<true, false>, kStringToString, "encodeURI", nullptr, PackMethod(0, 0, 1), nullptr},
    {&UriFunction<true, true>, kStringToString, "encodeURIComponent", nullptr, PackMethod(0, 0, 1), nullptr},
    {&IsNaN, kNumberToBoolean, "isNaN", nullptr, PackMethod(0, 0, 1), nullptr},
    {&IsFinite, kNumberToBoolean, "isFinite", nullptr, PackMethod(0, 0, 1), nullptr},
    {&ParseInt, kUntypedArgs, "parseInt", nullptr, PackMethod(0, 0, 2, true), nullptr},
    {&ParseFloat, kStringToNumber, "parseFloat", nullptr, PackMethod(0, 0, 1), nullptr},
    {&Escape, kUntypedArgs, "escape", nullptr, PackMethod(0, 0, 1, true), nullptr},
    {&Unescape, kUntypedArgs, "unescape", nullptr, PackMethod(0, 0, 1, true), nullptr},
    {&IsXMLName, kUntypedArgs, "isXMLName", nullptr, PackMethod(0, 0, 1), nullptr},
    {&Trace, kUntypedArgs, "trace", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&Trace, kUntypedArgs, "print", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
};
const size_t kTopLevelFunctionCount = std::size(kTopLevelFunctions);

}  // namespace Calyxa::Orl::AS3
