#include "uikit/orl/as3/classes/toplevel/string_pattern_methods.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/toplevel/absent_value.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/array_methods.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/regexp_class.h"
#include "uikit/orl/as3/classes/toplevel/string_class.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <string_view>

namespace Calyxa::Orl::AS3 {

namespace {

// The RegExp a match or search pattern stands for: a RegExp itself, else one made from the
// pattern's text and kept in made. Null when a conversion raised or the RegExp could not be made.
RegExpInstance* PatternRegExp(VM& vm, const Value& pattern, GcPtr<Object>& made) {
  if (RegExpInstance* re = AsRegExp(pattern)) return re;
  ASString text = vm.GetBuiltin(0);
  if (!pattern.ToString(text)) return nullptr;
  Value argument(text);
  bool ok = false;
  vm.ConstructBuiltinInstance(ok, made, vm.MakeConstString("RegExp"), 1, &argument);
  return ok && made ? dynamic_cast<RegExpInstance*>(made.Get()) : nullptr;
}

// A new Array for the result; null with MemoryError pending.
ArrayInstance* NewResultArray(VM& vm, GcPtr<Object>& made) {
  vm.MakeArray(made);
  return static_cast<ArrayInstance*>(made.Get());
}

// Appends bytes [from, to) of text as a String; false with MemoryError pending.
bool AppendPiece(VM& vm, ArrayInstance& pieces, const char* text, size_t from, size_t to) {
  if (pieces.Append(Value(vm.MakeString(text + from, to - from)))) return true;
  vm.RaiseMemoryError();
  return false;
}

// Appends to a result text, doubling the room when it runs out (the buffer's own steps are
// fixed). False with MemoryError pending.
bool AppendToResult(VM& vm, StringBuffer& out, const char* text, size_t size) {
  const size_t needed = out.GetSize() + size;
  if (needed >= out.GetCapacity() && !out.Reserve(needed > out.GetCapacity() * 2 ? needed : out.GetCapacity() * 2)) {
    vm.RaiseMemoryError();
    return false;
  }
  if (out.AppendText(text, ptrdiff_t(size))) return true;
  vm.RaiseMemoryError();
  return false;
}

// One match's replacement, as the language defines it: "$$" is "$", "$&" the match, "$`" and "$'"
// the receiver's text before and after it, "$1" to "$99" a group of the pattern (two digits when
// the pattern has that many groups; the empty text for a group that took no part). Any other "$"
// stays as written. re is null for a text pattern, which has no groups.
bool AppendReplacement(VM& vm, StringBuffer& out, const ASString& replacement, const char* text, size_t size,
                       const RegExpInstance* re, size_t matchStart, size_t matchEnd) {
  const char* r = replacement.ToCStr();
  const size_t n = replacement.GetSize();
  if (!std::memchr(r, '$', n)) return AppendToResult(vm, out, r, n);
  const int groups = re ? re->GetGroupCount() : 0;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  size_t copied = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    if (r[i] != '$') continue;
    const char next = r[i + 1];
    size_t from = 0, to = 0, used = 2;
    bool known = true;
    if (next == '$') {
      // a single "$", appended below
    } else if (next == '&') {
      from = matchStart, to = matchEnd;
    } else if (next == '`') {
      from = 0, to = matchStart;
    } else if (next == '\'') {
      from = matchEnd, to = size;
    } else if (isDigit(next)) {
      int group = next - '0';
      if (i + 2 < n && isDigit(r[i + 2]) && group * 10 + (r[i + 2] - '0') <= groups && group * 10 + (r[i + 2] - '0') > 0) {
        group = group * 10 + (r[i + 2] - '0');
        used = 3;
      }
      known = group > 0 && group <= groups;
      if (known && !re->GetGroup(group, from, to)) from = to = 0;
    } else {
      known = false;
    }
    if (!known) continue;
    if (!AppendToResult(vm, out, r + copied, i - copied)) return false;
    const bool ok = next == '$' ? AppendToResult(vm, out, "$", 1) : AppendToResult(vm, out, text + from, to - from);
    if (!ok) return false;
    copied = i + used;
    i = copied - 1;
  }
  return AppendToResult(vm, out, r + copied, n - copied);
}

// A replacement that is called rather than inserted: a native function, a closure or a function
// object.
bool IsCalledReplacement(const Value& v) {
  return IsFunctionValue(v) || (v.IsObject() && v.GetObject() && dynamic_cast<FunctionObject*>(v.GetObject()));
}

// A called replacement's text for one match: its answer to (the match, each group of the pattern
// (undefined for one that took no part), the match's character index, the whole receiver), with a
// null this. The answer goes in as its text: "$" forms in it are not read. False with the
// function's or the conversion's error pending.
bool AppendCalledReplacement(VM& vm, StringBuffer& out, const Value& function, const ASString& text,
                             const RegExpInstance* re, size_t matchStart, size_t matchEnd) {
  const int groups = re ? re->GetGroupCount() : 0;
  const char* bytes = text.ToCStr();
  // The groups are read before the call: the function may run this RegExp again.
  ValueArray args;
  if (!args.Resize(size_t(groups) + 3)) {
    vm.RaiseMemoryError();
    return false;
  }
  args[0] = Value(vm.MakeString(bytes + matchStart, matchEnd - matchStart));
  for (int group = 1; group <= groups; ++group) {
    size_t from = 0, to = 0;
    if (re->GetGroup(group, from, to)) args[size_t(group)] = Value(vm.MakeString(bytes + from, to - from));
  }
  args[size_t(groups) + 1] = Value(int32_t(UTF8::GetLength(bytes, ptrdiff_t(matchStart))));
  args[size_t(groups) + 2] = Value(text);
  Value answer;
  if (!vm.ExecuteValue(function, Value::GetNull(), answer, unsigned(args.GetSize()), args.GetData())) return false;
  ASString answerText = vm.GetBuiltin(0);
  if (!answer.ToString(answerText)) return false;
  return AppendToResult(vm, out, answerText.ToCStr(), answerText.GetSize());
}

// One match's replacement: the function's answer when one is given, else the replacement text.
bool AppendMatchReplacement(VM& vm, StringBuffer& out, const Value* function, const ASString& replacement,
                            const ASString& text, const RegExpInstance* re, size_t matchStart, size_t matchEnd) {
  if (function) return AppendCalledReplacement(vm, out, *function, text, re, matchStart, matchEnd);
  return AppendReplacement(vm, out, replacement, text.ToCStr(), text.GetSize(), re, matchStart, matchEnd);
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// split by a RegExp with a pattern: the pieces between its matches, captured groups left out.
bool SplitByRegExp(VM& vm, RegExpInstance& re, const ASString& text, uint32_t limit, ArrayInstance& pieces) {
  const char* bytes = text.ToCStr();
  const size_t size = text.GetSize();
  size_t pos = 0;
  uint32_t count = 0;
  while (re.Advance(text)) {
    if (count >= limit) break;
    const size_t start = size_t(re.GetMatchStart()) < pos ? pos : size_t(re.GetMatchStart());
    if (!AppendPiece(vm, pieces, bytes, pos, start)) return false;
    ++count;
    pos = start + size_t(re.GetMatchLength());
  }
  return count >= limit || AppendPiece(vm, pieces, bytes, pos, size);
}

// split by a text: every character for the empty text (whatever the limit), else the pieces
// between the separator's occurrences, at most limit of them.
bool SplitByText(VM& vm, const ASString& separator, const ASString& text, uint32_t limit, ArrayInstance& pieces) {
  const char* bytes = text.ToCStr();
  const size_t size = text.GetSize();
  if (separator.IsEmpty()) {
    if (size == 0) return AppendPiece(vm, pieces, bytes, 0, 0);
    for (size_t pos = 0; pos < size;) {
      const size_t next = pos + CharBytesAt(bytes, size, pos);
      if (!AppendPiece(vm, pieces, bytes, pos, next)) return false;
      pos = next;
    }
    return true;
  }
  const std::string_view hay(bytes, size);
  const std::string_view needle(separator.ToCStr(), separator.GetSize());
  uint32_t count = 0;
  size_t pos = 0;
  for (size_t from = 0;;) {
    const size_t at = hay.find(needle, from);
    if (at == std::string_view::npos) break;
    if (IsContinuationByte(bytes[at])) {  // inside a character: not a match of whole characters
      from = at + 1;
      continue;
    }
    if (count >= limit) return true;
    if (!AppendPiece(vm, pieces, bytes, pos, at)) return false;
    ++count;
    pos = from = at + needle.size();
  }
  return count >= limit || AppendPiece(vm, pieces, bytes, pos, size);
}

// replace with a RegExp: each search starts from the front of the text as it stands (never from
// lastIndex, which stays). A global RegExp goes on after each replaced match in the receiver,
// past one more character after an empty match, so that a replacement is never searched again.
bool ReplaceMatches(VM& vm, RegExpInstance& re, const ASString& text, const Value* function, const ASString& replacement,
                    StringBuffer& out) {
  const char* bytes = text.ToCStr();
  const size_t size = text.GetSize();
  size_t copied = 0;
  size_t from = 0;
  size_t matchStart = 0;
  size_t matchEnd = 0;
  while (re.Find(bytes, size, from, matchStart, matchEnd)) {
    if (!AppendToResult(vm, out, bytes + copied, matchStart - copied) ||
        !AppendMatchReplacement(vm, out, function, replacement, text, &re, matchStart, matchEnd)) {
      return false;
    }
    copied = from = matchEnd;
    if (!re.IsGlobal()) break;
    if (matchEnd == matchStart) {
      if (matchEnd >= size) break;
      const size_t next = matchEnd + CharBytesAt(bytes, size, matchEnd);
      if (!AppendToResult(vm, out, bytes + matchEnd, next - matchEnd)) return false;
      copied = from = next;
    }
  }
  return AppendToResult(vm, out, bytes + copied, size - copied);
}

}  // namespace

void StringSplit(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (!TextOfThis(vm, thisValue, text)) return;
  const Value separator = argc > 0 && !IsNullOrUndefined(argv[0]) ? argv[0] : Value();
  uint32_t limit = 0x7FFFFFFF;
  if (argc > 1 && !IsNullOrUndefined(argv[1]) && !argv[1].ToUInt32(limit)) return;
  GcPtr<Object> made;
  ArrayInstance* pieces = NewResultArray(vm, made);
  if (!pieces) return;
  ASString separatorText = vm.GetBuiltin(0);
  if (RegExpInstance* re = AsRegExp(separator)) {
    // Splitting makes the RegExp global for good; its lastIndex is where the first search starts.
    re->SetGlobal(true);
    if (!re->GetSource().IsEmpty()) {
      if (SplitByRegExp(vm, *re, text, limit, *pieces)) result.AssignObject(pieces);
      return;
    }
  } else if (!separator.ToString(separatorText)) {
    return;
  }
  if (SplitByText(vm, separatorText, text, limit, *pieces)) result.AssignObject(pieces);
}

void StringMatch(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (!TextOfThis(vm, thisValue, text) || argc == 0 || IsNullOrUndefined(argv[0])) return;
  GcPtr<Object> made;
  RegExpInstance* re = PatternRegExp(vm, argv[0], made);
  if (!re) return;
  if (!re->IsGlobal()) {
    re->Exec(text, result);
    return;
  }
  // Every match Array in turn, from wherever lastIndex stands.
  GcPtr<Object> list;
  ArrayInstance* matches = NewResultArray(vm, list);
  if (!matches) return;
  Value match;
  while (re->Exec(text, match)) {
    if (!matches->AppendMoved(match)) {
      vm.RaiseMemoryError();
      return;
    }
  }
  if (!vm.IsExceptionPending()) result.AssignObject(matches);
}

void StringSearch(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (!TextOfThis(vm, thisValue, text)) return;
  result.SetSInt32(-1);
  if (argc == 0 || IsNullOrUndefined(argv[0])) return;
  GcPtr<Object> made;
  RegExpInstance* re = PatternRegExp(vm, argv[0], made);
  if (!re || !re->Advance(text)) return;
  result.SetSInt32(int32_t(UTF8::GetLength(text.ToCStr(), re->GetMatchStart())));
}

void StringReplace(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (!TextOfThis(vm, thisValue, text) || argc == 0 || IsNullOrUndefined(argv[0])) return;
  // The replacement's "$" forms name parts of each match; a function is called for each match.
  const Value* function = argc > 1 && IsCalledReplacement(argv[1]) ? &argv[1] : nullptr;
  ASString replacement = vm.GetBuiltin(0);
  if (!function && argc > 1 && !IsNullOrUndefined(argv[1]) && !argv[1].ToString(replacement)) return;
  StringBuffer out(vm.GetHeap());
  if (RegExpInstance* re = AsRegExp(argv[0])) {
    if (ReplaceMatches(vm, *re, text, function, replacement, out)) {
      result.AssignString(vm.MakeString(out.ToCStr(), out.GetSize()));
    }
    return;
  }
  // A text pattern: its first occurrence only, found bytewise; the empty text is at the front.
  ASString pattern = vm.GetBuiltin(0);
  if (!argv[0].ToString(pattern)) return;
  const std::string_view hay(text.ToCStr(), text.GetSize());
  const size_t at = hay.find(std::string_view(pattern.ToCStr(), pattern.GetSize()));
  if (at == std::string_view::npos) {
    result.AssignString(text);
    return;
  }
  const size_t after = at + pattern.GetSize();
  if (AppendToResult(vm, out, text.ToCStr(), at) &&
      AppendMatchReplacement(vm, out, function, replacement, text, nullptr, at, after) &&
      AppendToResult(vm, out, text.ToCStr() + after, text.GetSize() - after)) {
    result.AssignString(vm.MakeString(out.ToCStr(), out.GetSize()));
  }
}

}  // namespace Calyxa::Orl::AS3
