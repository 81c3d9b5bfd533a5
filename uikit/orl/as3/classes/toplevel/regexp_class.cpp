/*
 * Implements RegExp on PCRE2 in 8-bit UTF mode. The constructor records the source and flags and
 * compiles the pattern once, and every search goes through Run under one shared match context that
 * caps backtracking, depth and heap. Exec and Advance both call Step: it converts lastIndex from
 * characters to a byte offset, runs the search and, when global, moves lastIndex past the match.
 * The cursor fields cache where the last step started and ended, in both units, on one held string
 * node. Exec builds the match Array from the ovector and adds index, input and the named groups.
 * The thunks map the script properties and methods onto these calls.
 */
#include "uikit/orl/as3/classes/toplevel/regexp_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/kernel/utf8.h"
#include "uikit/orl/as3/classes/toplevel/absent_value.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/vm.h"

// This must be defined before pcre2.h so the unsuffixed PCRE2 names map to the 8-bit library,
// matching the pcre2_real_code_8 types in the header.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Calyxa::Orl::AS3 {

namespace {

// Every match runs under these bounds: a pattern that backtracks without end, nests too deep or
// wants too much memory ends as no match instead of holding the movie.
constexpr uint32_t kMatchLimit = 10000000;
constexpr uint32_t kDepthLimit = 1000000;
// The heap limit is given in KiB, so this is 64 MiB.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

// Subjects from this length on (past the start offset) are matched by compiled code.
constexpr size_t kJitSubjectBytes = 16 * 1024;

// One context is built on the first call and shared by every instance; if creating it fails it is
// null, and Run then reports no match.
pcre2_match_context* LimitedMatchContext() {
  struct Holder {
    Holder() : context(pcre2_match_context_create(nullptr)) {
      if (!context) return;
      pcre2_set_match_limit(context, kMatchLimit);
      pcre2_set_depth_limit(context, kDepthLimit);
      pcre2_set_heap_limit(context, kHeapLimitKiB);
    }
    ~Holder() { pcre2_match_context_free(context); }
    pcre2_match_context* context;
  };
  static Holder holder;
  return holder.context;
}

// The RegExp a method runs on: TypeError 1034 for any other receiver.
RegExpInstance* RegExpOfThis(VM& vm, const Value& thisValue) {
  RegExpInstance* re = AsRegExp(thisValue);
  if (!re) vm.ThrowTypeError(VM::Error(vm, 1034));
  return re;
}

void RegExpSource(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (RegExpInstance* re = RegExpOfThis(vm, thisValue)) {
    result.AssignString(vm.MakeString(re->GetSource().ToCStr(), re->GetSource().GetSize()));
  }
}

void RegExpGlobal(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (RegExpInstance* re = RegExpOfThis(vm, thisValue)) result.SetBool(re->IsGlobal());
}

// One instantiation per flag, so each flag getter has the flag fixed at compile time.
template <RegExpInstance::Flag F>
void RegExpFlag(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (RegExpInstance* re = RegExpOfThis(vm, thisValue)) result.SetBool(re->HasFlag(F));
}

void RegExpGetLastIndex(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  if (RegExpInstance* re = RegExpOfThis(vm, thisValue)) result.SetSInt32(re->GetLastIndex());
}

void RegExpSetLastIndex(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value&, unsigned argc, Value* argv) {
  RegExpInstance* re = RegExpOfThis(vm, thisValue);
  int32_t index = 0;
  // With no argument, or a value that does not convert, lastIndex stays; a negative value is
  // stored, and Step then treats it as no match.
  if (re && argc && argv[0].ToInt32(index)) re->SetLastIndex(index);
}

void RegExpExec(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  RegExpInstance* re = RegExpOfThis(vm, thisValue);
  if (!re) return;
  // A non-string argument is not converted; it is searched as the same text as a missing argument.
  const ASString subject = argc && argv[0].IsString() ? argv[0].AsString() : vm.GetBuiltin(0);
  re->Exec(subject, result);
}

void RegExpTestThunk(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  RegExpInstance* re = RegExpOfThis(vm, thisValue);
  if (!re) return;
  const ASString subject = argc && argv[0].IsString() ? argv[0].AsString() : vm.GetBuiltin(0);
  Value match;
  const bool found = re->Exec(subject, match);
  // The result is set only when no exception is pending, so a MemoryError from Exec is not turned
  // into false.
  if (!vm.IsExceptionPending()) result.SetBool(found);
}

// The prototype's toString: "/source/flags"; the prototype itself reads as a RegExp made
// without a pattern.
void RegExpToString(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned, Value*) {
  // AsRegExp is used rather than RegExpOfThis because the prototype has to be recognised before
  // any TypeError is thrown.
  RegExpInstance* re = AsRegExp(thisValue);
  if (!re) {
    ClassTraits* traits = vm.GetClassTraitsForType(kRegExpType);
    Class* regExpClass = traits ? traits->GetInstanceTraits()->GetClass() : nullptr;
    if (regExpClass && thisValue.IsObject() && thisValue.GetObject() == regExpClass->GetPrototype()) {
      result.AssignString(vm.MakeString("//"));
      return;
    }
    vm.ThrowTypeError(VM::Error(vm, 1034));
    return;
  }
  StringBuffer text(vm.GetHeap());
  if (!re->AppendText(text)) {
    vm.RaiseMemoryError();
    return;
  }
  result.AssignString(vm.MakeString(text.ToCStr(), text.GetSize()));
}

// Element 0 is read as the result type and the following elements as the argument types; for
// example, test returns Boolean and takes a String.
const ClassTypeRecord* const kRegExpSubjectArg[2] = {nullptr, &kStringType};
const ClassTypeRecord* const kRegExpTestArgs[2] = {&kBooleanType, &kStringType};
const ClassTypeRecord* const kRegExpIndexArg[2] = {&kIntType, &kIntType};
const ClassTypeRecord* const kRegExpSourceResult[1] = {&kStringType};
const ClassTypeRecord* const kRegExpFlagResult[1] = {&kBooleanType};
// exec and test without an argument search the empty text.
const DefaultValueRef kEmptySubject[] = {{DefaultValueRef::Kind_String, 0}};

constexpr uint32_t kRegExpGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kRegExpSubjectPack = PackMethod(0, 0, 1, false, 1);

// The method count in kRegExpType is taken from this array with std::size, so adding an entry
// keeps the two in step.
const MethodThunkEntry kRegExpMethods[] = {
    {&RegExpSource, kRegExpSourceResult, "source", nullptr, kRegExpGetter, nullptr},
    {&RegExpGlobal, kRegExpFlagResult, "global", nullptr, kRegExpGetter, nullptr},
    {&RegExpFlag<RegExpInstance::Flag_IgnoreCase>, kRegExpFlagResult, "ignoreCase", nullptr, kRegExpGetter, nullptr},
    {&RegExpFlag<RegExpInstance::Flag_Multiline>, kRegExpFlagResult, "multiline", nullptr, kRegExpGetter, nullptr},
    {&RegExpGetLastIndex, kRegExpIndexArg, "lastIndex", nullptr, kRegExpGetter, nullptr},
    {&RegExpSetLastIndex, kRegExpIndexArg, "lastIndex", nullptr, PackMethod(MethodThunkEntry::Code_Setter, 1, 1), nullptr},
    {&RegExpFlag<RegExpInstance::Flag_DotAll>, kRegExpFlagResult, "dotall", nullptr, kRegExpGetter, nullptr},
    {&RegExpFlag<RegExpInstance::Flag_Extended>, kRegExpFlagResult, "extended", nullptr, kRegExpGetter, nullptr},
    {&RegExpExec, kRegExpSubjectArg, "exec", kAS3NamespaceURI, kRegExpSubjectPack, kEmptySubject},
    {&RegExpTestThunk, kRegExpTestArgs, "test", kAS3NamespaceURI, kRegExpSubjectPack, kEmptySubject},
};

const MethodThunkEntry kRegExpPrototype[] = {
    {&RegExpToString, kUntypedArgs, "toString", nullptr, PackMethod(0, 0, 0), nullptr},
};

GcPtr<ClassTraits>& RegExpFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<RegExpInstance>, RegExpClass>(out, vm, kRegExpClassInfo, 0);
}

}  // namespace

size_t CharBytesAt(const char* text, size_t size, size_t pos) {
  // Past the end it still counts one byte, so a step over an empty match at the end leaves the
  // offset one past the size.
  if (pos >= size) return 1;
  const char* p = text + pos;
  UTF8::DecodeNextChar(&p, text + size);
  // The max guarantees progress even if the decoder consumed nothing at a malformed byte.
  return std::max<size_t>(1, size_t(p - (text + pos)));
}

RegExpInstance* AsRegExp(const Value& v) {
  // dynamic_cast also accepts subclasses of RegExpInstance; a null object gives null.
  return v.IsObject() && v.GetObject() ? dynamic_cast<RegExpInstance*>(v.GetObject()) : nullptr;
}

RegExpInstance::~RegExpInstance() {
  // The held string nodes are released here because they are counted references taken in Step and
  // InputOf.
  pcre2_match_data_free(matchData_);
  pcre2_code_free(code_);
  if (inputSubject_) inputSubject_->Release();
  if (inputText_) inputText_->Release();
  if (cursorSubject_) cursorSubject_->Release();
}

void RegExpInstance::AS3Constructor(unsigned argc, const Value* argv) {
  // No pattern, or a null or undefined one, skips Compile, so code_ stays null and the instance
  // never matches.
  if (argc == 0 || IsNullOrUndefined(argv[0])) return;
  VM& vm = GetVM();
  const bool flagsGiven = argc > 1 && !IsNullOrUndefined(argv[1]);
  // Copying another RegExp takes its source, global flag and other flags but not its lastIndex,
  // and compiles its own code.
  if (const RegExpInstance* other = AsRegExp(argv[0])) {
    if (flagsGiven) {
      vm.ThrowTypeError(VM::Error(vm, 1100));
      return;
    }
    source_ = other->source_;
    global_ = other->global_;
    flags_ = other->flags_;
  } else {
    ASString pattern = vm.GetBuiltin(0);
    ASString flags = vm.GetBuiltin(0);
    // A failed conversion returns before Compile, leaving an instance that never matches.
    if (!argv[0].ToString(pattern) || (flagsGiven && !argv[1].ToString(flags))) return;
    source_.AssignText(pattern.ToCStr(), pattern.GetSize());
    // Letters may repeat with no further effect, so "gg" acts like "g".
    for (const char* f = flags.ToCStr(); *f; ++f) {
      switch (*f) {
        case 'g':
          global_ = true;
          break;
        case 'i':
          flags_ |= Flag_IgnoreCase;
          break;
        case 'm':
          flags_ |= Flag_Multiline;
          break;
        case 's':
          flags_ |= Flag_DotAll;
          break;
        case 'x':
          flags_ |= Flag_Extended;
          break;
        default:
          break;  // other letters mean nothing
      }
    }
  }
  // Only this spelling of a named group names a property of the match.
  namedGroups_ = std::string_view(source_.ToCStr(), source_.GetSize()).find("(?P<") != std::string_view::npos;
  Compile();
}

void RegExpInstance::Compile() {
  // Subjects may hold bytes that are not UTF-8 (a lone surrogate half): they are matched as
  // barriers, and an offset inside a character moves on to the next one. \C, which could stop
  // inside a character, is refused.
  uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C;
  if (flags_ & Flag_IgnoreCase) options |= PCRE2_CASELESS;
  if (flags_ & Flag_Multiline) options |= PCRE2_MULTILINE;
  if (flags_ & Flag_DotAll) options |= PCRE2_DOTALL;
  if (flags_ & Flag_Extended) options |= PCRE2_EXTENDED;
  int error = 0;
  PCRE2_SIZE offset = 0;
  // PCRE2_ZERO_TERMINATED reads the pattern only up to its first NUL.
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source_.ToCStr()), PCRE2_ZERO_TERMINATED, options, &error, &offset,
                        nullptr);
  if (!code_) return;  // a pattern that does not compile never matches
  // The match data is sized from the pattern so it has room for every group; if it cannot be made
  // the code is dropped too, because Run checks only code_.
  matchData_ = pcre2_match_data_create_from_pattern(code_, nullptr);
  if (!matchData_) {
    pcre2_code_free(code_);
    code_ = nullptr;
  }
}

int RegExpInstance::Run(const char* text, size_t size, size_t start) {
  pcre2_match_context* context = LimitedMatchContext();
  // A start past the end of the text is no match.
  if (!code_ || !context || start > size) return 0;
  // The interpreter checks the subject's UTF-8 from the start offset to its end on every call, so
  // a loop of matches over a long text costs its length per match; compiled code checks as it
  // goes. Compiling costs about what checking 16 KiB does, so only long subjects pay for it;
  // where the JIT cannot take the pattern, the interpreter serves.
  if (!jitTried_ && size - start >= kJitSubjectBytes) {
    // jitTried_ is set first so a pattern the JIT refuses is not retried; pcre2_match uses the JIT
    // code by itself when it exists.
    jitTried_ = true;
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
  }
  const int pairs = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text), size, start, 0, matchData_, context);
  // Negative results cover both no match and errors, such as a limit being hit; all of them read
  // as no match.
  if (pairs <= 0) return 0;
  PCRE2_SIZE* pair = pcre2_get_ovector_pointer(matchData_);
  // With \K in a lookahead the end can fall before the start; clamping keeps the length from going
  // negative.
  pair[1] = std::max(pair[0], pair[1]);
  matchStart_ = int32_t(pair[0]);
  matchLength_ = int32_t(pair[1] - pair[0]);
  matchPairs_ = pairs;
  return pairs;
}

bool RegExpInstance::GetGroup(int n, size_t& from, size_t& to) const {
  // Pairs at or past matchPairs_ belong to no group of the last match; pair 0 is the whole match.
  if (n < 0 || n >= matchPairs_ || !matchData_) return false;
  const PCRE2_SIZE* pair = pcre2_get_ovector_pointer(matchData_);
  if (pair[2 * n] == PCRE2_UNSET) return false;
  from = pair[2 * n];
  to = std::max(pair[2 * n], pair[2 * n + 1]);
  return true;
}

int RegExpInstance::GetGroupCount() const {
  uint32_t count = 0;
  // PCRE2's capture count leaves out group 0.
  return code_ && pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &count) == 0 ? int(count) : 0;
}

bool RegExpInstance::Find(const char* text, size_t size, size_t start, size_t& matchStart, size_t& matchEnd) {
  if (!Run(text, size, start)) return false;
  const PCRE2_SIZE* pair = pcre2_get_ovector_pointer(matchData_);
  matchStart = pair[0];
  matchEnd = pair[1];
  return true;
}

namespace {

size_t StepBytes(const char* text, size_t size, size_t pos) {
  // Bytes below 0x80 are one-byte characters, so the decoder is skipped for them.
  return static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : CharBytesAt(text, size, pos);
}

}  // namespace

bool RegExpInstance::ByteOfChar(const ASString& subject, int64_t chars, size_t& bytes) const {
  const char* text = subject.ToCStr();
  const size_t size = subject.GetSize();
  size_t pos = 0;
  int64_t count = 0;
  // The walk resumes from the end cursor when the target lies at or past it, else from the start
  // cursor, else from 0; if a step ended at character 5, byte 7, then asking for character 6 walks
  // only one character from byte 7.
  if (subject.GetNode() == cursorSubject_) {
    if (endChars_ <= chars) {
      pos = endBytes_;
      count = endChars_;
    } else if (startChars_ <= chars) {
      pos = startBytes_;
      count = startChars_;
    }
  }
  for (; count < chars; ++count) {
    // On a 2-byte text "ab", character 2 maps to byte 2, while character 3 fails here.
    if (pos >= size) return false;
    pos += StepBytes(text, size, pos);
  }
  if (pos > size) return false;
  bytes = pos;
  return true;
}

int64_t RegExpInstance::CharOfByte(const char* text, size_t size, size_t bytes) const {
  size_t pos = 0;
  int64_t count = 0;
  // The start fields are trusted without checking the subject, so callers use this after Step on
  // the same text.
  if (bytes >= startBytes_) {
    pos = startBytes_;
    count = startChars_;
  }
  // An offset inside a character counts that character, because the step that crosses the offset
  // is counted.
  for (; pos < bytes; ++count) pos += StepBytes(text, size, pos);
  return count;
}

int RegExpInstance::Step(const ASString& subject) {
  const char* text = subject.ToCStr();
  const size_t size = subject.GetSize();
  const int64_t entry = lastIndex_;
  // A non-global RegExp always searches from 0 and never moves lastIndex.
  const int64_t start = global_ ? entry : 0;
  size_t startBytes = 0;
  // A negative lastIndex, or one past the end, gives no match and leaves lastIndex unchanged.
  if (start < 0 || !ByteOfChar(subject, start, startBytes)) return 0;
  if (subject.GetNode() != cursorSubject_) {
    // The node is held so that comparing pointers can never match a freed node that was reused for
    // another text.
    subject.GetNode()->AddRef();
    if (cursorSubject_) cursorSubject_->Release();
    cursorSubject_ = subject.GetNode();
  }
  // Both cursors are reset to the start before the search, so after a miss the end cursor equals
  // the start.
  startBytes_ = endBytes_ = startBytes;
  startChars_ = endChars_ = start;
  const int pairs = Run(text, size, startBytes);
  // A failed global search leaves lastIndex where it was.
  if (pairs && global_) {
    size_t endBytes = size_t(matchStart_) + size_t(matchLength_);
    int64_t endChars = CharOfByte(text, size, endBytes);
    // An empty match where the search began steps over one whole character.
    if (endChars == entry) {
      endBytes += CharBytesAt(text, size, endBytes);
      ++endChars;
    }
    lastIndex_ = int32_t(endChars);
    endBytes_ = endBytes;
    endChars_ = endChars;
  }
  return pairs;
}

Value RegExpInstance::InputOf(const ASString& subject) {
  // An exec loop runs on one subject: measuring it to its first NUL on every match cost a pass
  // over the whole text per match. The string manager keeps one node per text, so the same node
  // is the same text.
  if (subject.GetNode() != inputSubject_) {
    // strnlen is bounded by the size, so a text without a NUL is measured only to its end.
    const size_t length = strnlen(subject.ToCStr(), subject.GetSize());
    const ASString text = length == subject.GetSize() ? subject : GetVM().MakeString(subject.ToCStr(), length);
    // The new nodes are counted before the old ones are released, so a node that appears in both
    // places is never freed in between.
    subject.GetNode()->AddRef();
    text.GetNode()->AddRef();
    if (inputSubject_) inputSubject_->Release();
    if (inputText_) inputText_->Release();
    inputSubject_ = subject.GetNode();
    inputText_ = text.GetNode();
  }
  return Value(ASString(inputText_));
}

bool RegExpInstance::Exec(const ASString& subject, Value& out) {
  // Setting null first means every false return leaves null in out.
  out.SetNull();
  const char* text = subject.ToCStr();
  const size_t size = subject.GetSize();
  const int pairs = Step(subject);
  if (!pairs) return false;
  VM& vm = GetVM();
  GcPtr<Object> made;
  vm.MakeArray(made);
  auto* match = static_cast<ArrayInstance*>(made.Get());
  if (!match) return false;
  const PCRE2_SIZE* pair = pcre2_get_ovector_pointer(matchData_);
  for (int i = 0; i < pairs; ++i) {
    const PCRE2_SIZE from = pair[2 * i];
    const bool took = from != PCRE2_UNSET;
    // A group that took no part becomes undefined; the texts are cut by byte offsets from the
    // ovector.
    const Value group = took ? Value(vm.MakeString(text + from, pair[2 * i + 1] - from)) : Value();
    if (!match->Append(group)) {
      vm.RaiseMemoryError();
      return false;
    }
  }
  // PCRE counts pairs up to the last group that took part; the match has an element for every
  // group of the pattern, undefined for those after it as for those before.
  for (int i = pairs, groups = GetGroupCount(); i <= groups; ++i) {
    if (!match->Append(Value())) {
      vm.RaiseMemoryError();
      return false;
    }
  }
  // index is in characters, converted from the match's byte start with the cursor Step just set.
  const bool described = match->AddDynamicAttr(vm.MakeConstString("index"), Value(int32_t(CharOfByte(text, size, pair[0]))), 0) &&
                         match->AddDynamicAttr(vm.MakeConstString("input"), InputOf(subject), 0) &&
                         (!namedGroups_ || AddNamedGroups(*match, text, pairs));
  if (!described) {
    vm.RaiseMemoryError();
    return false;
  }
  out.AssignObject(match);
  return true;
}

bool RegExpInstance::AddNamedGroups(Object& match, const char* text, int pairs) {
  uint32_t count = 0;
  uint32_t entrySize = 0;
  PCRE2_SPTR table = nullptr;
  // When the name information cannot be read, no properties are added and the method still
  // succeeds, so this is not reported as a memory error.
  if (pcre2_pattern_info(code_, PCRE2_INFO_NAMECOUNT, &count) != 0 ||
      pcre2_pattern_info(code_, PCRE2_INFO_NAMEENTRYSIZE, &entrySize) != 0 ||
      pcre2_pattern_info(code_, PCRE2_INFO_NAMETABLE, &table) != 0 || !table) {
    return true;
  }
  VM& vm = GetVM();
  const PCRE2_SIZE* pair = pcre2_get_ovector_pointer(matchData_);
  for (uint32_t i = 0; i < count; ++i) {
    PCRE2_SPTR entry = table + size_t(i) * entrySize;
    // Each PCRE2 name-table entry starts with the group number in two code units, high one first,
    // followed by the NUL-terminated name.
    const int group = (entry[0] << 8) | entry[1];
    const char* name = reinterpret_cast<const char*>(entry + 2);
    // A group that took no part gives the empty text.
    ASString value = vm.GetBuiltin(0);
    // A group at or past pairs lies after the last pair PCRE2 set.
    if (group < pairs && pair[2 * group] != PCRE2_UNSET) {
      value = vm.MakeString(text + pair[2 * group], pair[2 * group + 1] - pair[2 * group]);
    }
    if (!match.AddDynamicAttr(vm.MakeString(name), Value(value), 0)) return false;
  }
  return true;
}

bool RegExpInstance::AppendText(StringBuffer& out) const {
  const bool ok = out.AppendText("/") && out.AppendText(source_.ToCStr(), ptrdiff_t(source_.GetSize())) && out.AppendText("/");
  // The flags are added only when the slashes and source went in.
  if (ok) AppendFlags(out);
  return ok;
}

void RegExpInstance::AppendFlags(StringBuffer& out) const {
  if (global_) out.AppendText("g");
  if (flags_ & Flag_IgnoreCase) out.AppendText("i");
  if (flags_ & Flag_Multiline) out.AppendText("m");
  if (flags_ & Flag_DotAll) out.AppendText("s");
  if (flags_ & Flag_Extended) out.AppendText("x");
}

// The RegExp is built exactly as new would build it, and its text is returned instead of the
// instance; RegExp("a+", "gi") gives "/a+/gi".
void RegExpClass::Call(const Value&, Value& result, unsigned argc, Value* argv) {
  Value made;
  Construct(made, argc, argv);
  VM& vm = GetVM();
  RegExpInstance* re = AsRegExp(made);
  // A pending exception from Construct leaves the result untouched.
  if (vm.IsExceptionPending() || !re) return;
  StringBuffer text(vm.GetHeap());
  if (!re->AppendText(text)) {
    vm.RaiseMemoryError();
    return;
  }
  result.AssignString(vm.MakeString(text.ToCStr(), text.GetSize()));
}

void RegExpClass::InitPrototype(Object* prototype) {
  Class::InitPrototype(prototype);
  for (const MethodThunkEntry& entry : kRegExpPrototype) AddPrototypeFunction(*prototype, entry);
}

// The Dynamic flag lets scripts add properties to RegExp instances, and the record names Object as
// the base type.
const ClassTypeRecord kRegExpType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Dynamic,
                                     uint16_t(sizeof(RegExpInstance)),
                                     0,
                                     0,
                                     uint16_t(std::size(kRegExpMethods)),
                                     0,
                                     "RegExp",
                                     "",
                                     &kObjectType,
                                     kNoInterfaces};
// Links the type record, the factory that builds the class traits and the instance method table.
const ClassInfoRecord kRegExpClassInfo = {&kRegExpType, &RegExpFactory, nullptr, nullptr, kRegExpMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
