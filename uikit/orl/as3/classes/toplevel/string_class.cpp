#include "uikit/orl/as3/classes/toplevel/string_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/classes/toplevel/string_pattern_methods.h"
#include "uikit/orl/as3/vm/vm.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

namespace Calyxa::Orl::AS3 {

bool TextOfThis(VM& vm, const Value& thisValue, ASString& text) {
  text = vm.GetBuiltin(0);
  return thisValue.ToString(text);
}

namespace {

// The characters of a text from its start; the walk ends at the text's end or at its first NUL,
// where the searching and comparing methods stop. Copies continue independently.
class CharWalk {
 public:
  explicit CharWalk(const ASString& text) : p_(text.ToCStr()), end_(text.ToCStr() + text.GetSize()) {}
  // The next character; 0 at the end.
  uint32_t Next() { return p_ < end_ ? UTF8::DecodeNextChar(&p_, end_) : 0; }

 private:
  const char* p_;
  const char* end_;
};

enum class TextComparison { Match, Mismatch, RanOut };

// Whether search matches at the walk's position: RanOut when the text ends first.
TextComparison TextMatchAt(CharWalk at, const ASString& search) {
  CharWalk wanted(search);
  for (;;) {
    const uint32_t c = wanted.Next();
    if (!c) return TextComparison::Match;
    const uint32_t t = at.Next();
    if (!t) return TextComparison::RanOut;
    if (t != c) return TextComparison::Mismatch;
  }
}

bool IsSingleByteText(const ASString& text) {
  text.GetLength();  // counting marks a text of one-byte characters
  return text.GetNode()->IsSingleByte();
}

std::string_view UpToNul(const ASString& text) { return {text.ToCStr(), strnlen(text.ToCStr(), text.GetSize())}; }

// The character index of the first match of search at or after start, or -1.
int32_t IndexOfText(const ASString& text, const ASString& search, uint32_t start) {
  if (IsSingleByteText(text) && IsSingleByteText(search)) {
    const std::string_view hay = UpToNul(text);
    const std::string_view needle = UpToNul(search);
    if (needle.empty()) return start < hay.size() ? int32_t(start) : -1;
    const size_t at = hay.find(needle, start);
    return at == std::string_view::npos ? -1 : int32_t(at);
  }
  CharWalk walk(text);
  for (uint32_t i = 0;; ++i) {
    const CharWalk at = walk;
    if (!walk.Next()) return -1;
    if (i < start) continue;
    switch (TextMatchAt(at, search)) {
      case TextComparison::Match:
        return int32_t(i);
      case TextComparison::RanOut:
        return -1;  // no later position can match
      case TextComparison::Mismatch:
        break;
    }
  }
}

// The index conversion: truncated toward zero; NaN and values beyond 32 bits give INT32_MIN.
int32_t TruncateStringIndex(double d) {
  d = std::trunc(d);
  return (d >= double(INT32_MIN) && d <= double(INT32_MAX)) ? int32_t(d) : INT32_MIN;
}

bool StringIndexArgument(const Value& v, int32_t& out) {
  double d = 0;
  if (!v.ToNumber(d)) return false;
  out = TruncateStringIndex(d);
  return true;
}

// A bound of slice and substr: a Number above the length is the length, any other is truncated.
bool SliceBound(const Value& v, int64_t length, int64_t& out) {
  double d = 0;
  if (!v.ToNumber(d)) return false;
  out = d > double(length) ? length : TruncateStringIndex(d);
  return true;
}

ASString CharacterRange(const ASString& text, int64_t start, int64_t end) {
  return text.Substring(uint32_t(start), uint32_t(end));
}

// The character at an index below the length, as text. The node's cursor finds it, so a walk
// through the text in order decodes each character once.
// The cursor points into the node's bytes as they are: reading `text` after it could move them.
ASString CharacterAt(const ASString& text, uint32_t index) {
  ASStringNode* node = text.GetNode();
  const char* bytes = text.GetBytes();
  if (node->IsSingleByte()) return ASString(node->manager->CreateString(bytes + index, 1));
  text.GetCharAt(index);
  const char* at = node->cursor;
  const char* end = bytes + node->size;
  if (at >= end) return ASString(node->manager->GetEmptyNode());
  const char* after = at;
  UTF8::DecodeNextChar(&after, end);
  return ASString(node->manager->CreateString(at, size_t(after - at)));
}

void StringLength(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  ASString text = vm.GetBuiltin(0);
  if (TextOfThis(vm, thisValue, text)) result.SetSInt32(int32_t(text.GetLength()));
}

void StringCharAt(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  int32_t index = 0;
  if (!TextOfThis(vm, thisValue, text) || (argc && !StringIndexArgument(argv[0], index))) return;
  if (index < 0 || uint32_t(index) >= text.GetLength()) {
    result.AssignString(vm.GetBuiltin(0));
    return;
  }
  result.AssignString(CharacterAt(text, uint32_t(index)));
}

void StringCharCodeAt(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                      Value* argv) {
  ASString text = vm.GetBuiltin(0);
  int32_t index = 0;
  if (!TextOfThis(vm, thisValue, text) || (argc && !StringIndexArgument(argv[0], index))) return;
  const bool inside = index >= 0 && uint32_t(index) < text.GetLength();
  result.SetNumber(inside ? double(text.GetCharAt(uint32_t(index))) : std::numeric_limits<double>::quiet_NaN());
}

void StringConcat(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (!TextOfThis(vm, thisValue, text)) return;
  StringBuffer joined(vm.GetHeap());
  if (!joined.AppendText(text.ToCStr(), ptrdiff_t(text.GetSize()))) {
    vm.RaiseMemoryError();
    return;
  }
  for (unsigned i = 0; i < argc; ++i) {
    if (!argv[i].AppendToStringBuffer(joined)) return;
  }
  result.AssignString(vm.MakeString(joined.ToCStr(), joined.GetSize()));
}

// The receiver and search text of indexOf and lastIndexOf; false when the method is done: -1
// without an argument, or a conversion raised.
bool SearchArguments(VM& vm, const Value& thisValue, unsigned argc, const Value* argv, ASString& text, ASString& search,
                     Value& result) {
  if (!TextOfThis(vm, thisValue, text)) return false;
  if (argc == 0) {
    result.SetSInt32(-1);
    return false;
  }
  return argv[0].ToString(search);
}

void StringIndexOf(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  ASString search = vm.GetBuiltin(0);
  if (!SearchArguments(vm, thisValue, argc, argv, text, search, result)) return;
  int32_t start = 0;
  if (argc > 1 && !argv[1].ToInt32(start)) return;
  // The empty text occurs at every position: the first one from the start, which is clamped into
  // the text (StringTools.endsWith(s, "") asks for it at the length).
  if (search.IsEmpty()) {
    result.SetSInt32(std::clamp<int32_t>(start, 0, int32_t(text.GetLength())));
    return;
  }
  result.SetSInt32(IndexOfText(text, search, start < 0 ? 0 : uint32_t(start)));
}

void StringLastIndexOf(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                       Value* argv) {
  ASString text = vm.GetBuiltin(0);
  ASString search = vm.GetBuiltin(0);
  if (!SearchArguments(vm, thisValue, argc, argv, text, search, result)) return;
  int32_t limit = 134217727;
  if (argc > 1) {
    double d = 0;
    if (!argv[1].ToNumber(d)) return;
    if (d == -std::numeric_limits<double>::infinity()) {
      limit = 0;
    } else if (!std::isnan(d) && d != std::numeric_limits<double>::infinity()) {
      limit = TruncateStringIndex(d);
    }
  }
  // The empty text occurs at every position: the last one up to the limit, clamped into the text.
  if (search.IsEmpty()) {
    result.SetSInt32(std::clamp<int32_t>(limit, 0, int32_t(text.GetLength())));
    return;
  }
  int32_t found = -1;
  CharWalk walk(text);
  for (int32_t i = 0; i <= limit; ++i) {
    const CharWalk at = walk;
    if (!walk.Next()) break;
    const TextComparison c = TextMatchAt(at, search);
    if (c == TextComparison::RanOut) break;
    if (c == TextComparison::Match) found = i;
  }
  result.SetSInt32(found);
}

void StringLocaleCompare(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                         Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (!TextOfThis(vm, thisValue, text)) return;
  if (argc == 0) {
    result.SetNumber(text.IsEmpty() ? 1 : 0);
    return;
  }
  if (argc > 1) {
    vm.ThrowArgumentError(VM::Error(vm, 1063));
    return;
  }
  ASString other = vm.GetBuiltin(0);
  if (!argv[0].ToString(other)) return;
  double difference = 0;
  if (text != other) {
    CharWalk a(text);
    CharWalk b(other);
    for (;;) {
      const uint32_t x = a.Next();
      const uint32_t y = b.Next();
      if (!x || !y) {
        difference = !x && !y ? 0 : !x ? -1 : 1;
        break;
      }
      if (x != y) {
        difference = double(x) - double(y);
        break;
      }
    }
  }
  result.SetNumber(difference);
}

void StringSlice(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (!TextOfThis(vm, thisValue, text)) return;
  if (argc == 0) {
    result.AssignString(text);
    return;
  }
  const int64_t length = text.GetLength();
  int64_t start = 0;
  int64_t end = INT32_MAX;
  if (!SliceBound(argv[0], length, start) || (argc > 1 && !SliceBound(argv[1], length, end))) return;
  if (start < 0) start += length;
  if (end < 0) end += length;
  if (end < start) {
    result.AssignString(vm.GetBuiltin(0));
    return;
  }
  start = std::clamp<int64_t>(start, 0, length);
  end = std::clamp<int64_t>(end, start, length);
  result.AssignString(CharacterRange(text, start, end));
}

void StringSubstr(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (!TextOfThis(vm, thisValue, text)) return;
  const int64_t length = text.GetLength();
  int64_t start = 0;
  int64_t count = -1;  // unbounded
  if (argc > 0 && !SliceBound(argv[0], length, start)) return;
  if (argc > 1 && !SliceBound(argv[1], length, count)) return;
  if (start < 0) start += length;
  if (start < 0) start = 0;
  // A negative length counts back from the end of the text, as callers rely on (substr(0, -1)
  // drops the last character); it never reaches before the start.
  if (argc > 1 && count < 0) count = std::max<int64_t>(0, length + count - start);
  if (count == 0 || start >= length) {
    result.AssignString(vm.GetBuiltin(0));
    return;
  }
  if (count < 0 || start + count > length) count = length - start;
  result.AssignString(CharacterRange(text, start, start + count));
}

void StringSubstring(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (!TextOfThis(vm, thisValue, text)) return;
  const double length = text.GetLength();
  double bounds[2] = {0, 2147483647.0};
  for (unsigned i = 0; i < 2 && i < argc; ++i) {
    if (!argv[i].ToNumber(bounds[i])) return;
  }
  uint32_t clamped[2];
  for (int i = 0; i < 2; ++i) {
    const double d = std::isnan(bounds[i]) ? 0 : bounds[i];
    clamped[i] = d > length ? uint32_t(length) : d < 0 ? 0 : uint32_t(d);
  }
  if (clamped[1] < clamped[0]) std::swap(clamped[0], clamped[1]);
  result.AssignString(text.Substring(clamped[0], clamped[1]));
}

void StringToLowerCase(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  ASString text = vm.GetBuiltin(0);
  if (TextOfThis(vm, thisValue, text)) result.AssignString(text.ToLower());
}

void StringToUpperCase(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  ASString text = vm.GetBuiltin(0);
  if (TextOfThis(vm, thisValue, text)) result.AssignString(text.ToUpper());
}

// The instance's toString and valueOf: only a String is its own text.
void StringValueOf(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (thisValue.IsString()) {
    result.Assign(thisValue);
    return;
  }
  vm.ThrowTypeError(VM::Error(vm, 1058));
}

// The prototype's toString and valueOf: the prototype itself is the empty text.
void PrototypeToString(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                       Value* argv) {
  Class* stringClass = vm.GetStringClass()->GetInstanceTraits()->GetClass();
  if (thisValue.IsObject() && stringClass && thisValue.GetObject() == stringClass->GetPrototype()) {
    result.AssignString(vm.GetBuiltin(0));
    return;
  }
  StringValueOf(entry, vm, thisValue, result, argc, argv);
}

// Each argument's low 16 bits as one character; a surrogate half is encoded on its own.
void StringFromCharCode(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  StringBuffer text(vm.GetHeap());
  for (unsigned i = 0; i < argc; ++i) {
    uint32_t code = 0;
    if (!argv[i].ToUInt32(code)) return;
    if (!text.AppendChar(code & 0xFFFF)) {
      vm.RaiseMemoryError();
      return;
    }
  }
  result.AssignString(vm.MakeString(text.ToCStr(), text.GetSize()));
}

const MethodThunkEntry kStringPrototype[] = {
    {&PrototypeToString, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
    {&PrototypeToString, kUntypedArgs, "valueOf", nullptr, PackMethod(0, 0, 0), nullptr},
};

// charAt and charCodeAt read index 0 when none is given.
const DefaultValueRef kStringIndexZero[] = {{DefaultValueRef::Kind_Number, 0}};

constexpr uint32_t kStringNoArgs = PackMethod(0, 0, 0);
constexpr uint32_t kStringIndexArg = PackMethod(0, 0, 1, false, 1);
constexpr uint32_t kStringOpenArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);
constexpr uint32_t kStringOpenTwo = PackMethod(0, 0, 2, true);

}  // namespace

const MethodThunkEntry kStringMethods[kStringMethodCount] = {
    {&StringLength, kUntypedArgs, "length", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&StringCharAt, kUntypedArgs, "charAt", kAS3NamespaceURI, kStringIndexArg, kStringIndexZero},
    {&StringCharCodeAt, kUntypedArgs, "charCodeAt", kAS3NamespaceURI, kStringIndexArg, kStringIndexZero},
    {&StringConcat, kUntypedArgs, "concat", kAS3NamespaceURI, kStringOpenArgs, nullptr},
    {&StringIndexOf, kUntypedArgs, "indexOf", kAS3NamespaceURI, kStringOpenTwo, nullptr},
    {&StringLastIndexOf, kUntypedArgs, "lastIndexOf", kAS3NamespaceURI, kStringOpenTwo, nullptr},
    {&StringLocaleCompare, kUntypedArgs, "localeCompare", kAS3NamespaceURI, PackMethod(0, 0, 1, true), nullptr},
    {&StringMatch, kUntypedArgs, "match", kAS3NamespaceURI, PackMethod(0, 1, 1), nullptr},
    {&StringReplace, kUntypedArgs, "replace", kAS3NamespaceURI, PackMethod(0, 2, 2), nullptr},
    {&StringSearch, kUntypedArgs, "search", kAS3NamespaceURI, PackMethod(0, 1, 1), nullptr},
    {&StringSlice, kUntypedArgs, "slice", kAS3NamespaceURI, kStringOpenTwo, nullptr},
    {&StringSplit, kUntypedArgs, "split", kAS3NamespaceURI, kStringOpenTwo, nullptr},
    {&StringSubstr, kUntypedArgs, "substr", kAS3NamespaceURI, kStringOpenTwo, nullptr},
    {&StringSubstring, kUntypedArgs, "substring", kAS3NamespaceURI, kStringOpenTwo, nullptr},
    {&StringToLowerCase, kUntypedArgs, "toLowerCase", kAS3NamespaceURI, kStringNoArgs, nullptr},
    {&StringToLowerCase, kUntypedArgs, "toLocaleLowerCase", kAS3NamespaceURI, kStringNoArgs, nullptr},
    {&StringToUpperCase, kUntypedArgs, "toUpperCase", kAS3NamespaceURI, kStringNoArgs, nullptr},
    {&StringToUpperCase, kUntypedArgs, "toLocaleUpperCase", kAS3NamespaceURI, kStringNoArgs, nullptr},
    {&StringValueOf, kUntypedArgs, "toString", kAS3NamespaceURI, kStringNoArgs, nullptr},
    {&StringValueOf, kUntypedArgs, "valueOf", kAS3NamespaceURI, kStringNoArgs, nullptr},
};

const MethodThunkEntry kStringClassMethods[kStringClassMethodCount] = {
    {&StringFromCharCode, kUntypedArgs, "fromCharCode", nullptr, kStringOpenArgs, nullptr},
    {&StringFromCharCode, kUntypedArgs, "fromCharCode", kAS3NamespaceURI, kStringOpenArgs, nullptr},
};

bool StringClassTraits::Coerce(const Value& value, Value& out) const {
  VM& vm = GetVM();
  if (value.IsUndefined() || value.IsNullObject() || value.IsNullString()) {
    out.AssignString(vm.GetStringManager()->GetNullNode());
    return true;
  }
  ASString text = vm.GetBuiltin(0);
  if (!value.ToString(text)) return false;
  out.AssignString(text);
  return true;
}

void StringClass::Call(const Value&, Value& result, unsigned argc, Value* argv) { Construct(result, argc, argv); }

void StringClass::Construct(Value& result, unsigned argc, Value* argv) {
  VM& vm = GetVM();
  ASString text = vm.GetBuiltin(0);
  if (argc && !argv[0].ToString(text)) return;
  result.AssignString(text);
}

void StringClass::InitPrototype(Object* prototype) {
  // The instance methods first; the prototype's own toString and valueOf, which also accept the
  // prototype object, then take their names.
  Class::InitPrototype(prototype);
  for (const MethodThunkEntry& entry : kStringPrototype) AddPrototypeFunction(*prototype, entry);
}

GcPtr<ClassTraits>& StringFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<StringClassTraits, PrimitiveInstanceTraits, StringClass>(out, vm, kStringClassInfo, Traits::Type_String);
}

}  // namespace Calyxa::Orl::AS3
