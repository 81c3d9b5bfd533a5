#pragma once
// The translated code of one method body: the word code the interpreter runs, its exception
// table, and the slot counts a call frame reserves for it. The counts are read from the body's
// header on the method's first call; the translator fills the code (until it does, code is null).

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/vm/gc_object.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace Calyxa::Orl::AS3 {

// One entry of a translated body's exception table; positions are word indexes.
struct WordCodeHandler {
  uint32_t from;
  uint32_t to;
  uint32_t target;
  uint32_t typeIndex;  // a multiname index of the body's file; 0 catches everything
  uint32_t nameIndex;
};

class ClassTraits;
class Traits;

// One record of a type probe: how often the probed register held values of these traits.
struct TypeProbeRecord {
  uint32_t count = 0;  // 0xFFFFFFFF stops counting
  Traits* traits = nullptr;
  TypeProbeRecord* next = nullptr;
};

// What a translation leaves behind: the words, the handlers, and the strings and traits the words
// point at (kept counted as long as the code lives).
struct WordCode {
  std::vector<uint64_t> words;
  std::vector<WordCodeHandler> handlers;
  std::vector<ASString> strings;
  std::deque<TypeProbeRecord> probes;  // records the probes add as they meet new traits
  std::vector<GcPtrBase> cachedTraits;  // the traits the getproperty cache entries name
  std::deque<std::vector<uint64_t>> chainShapes;  // the function scope chains holder entries match
  std::vector<GcPtrBase> constants;     // the objects the words push by pointer
};

struct MethodBodyCode {
  // The method flags the interpreter reads: an arguments array (0x01) or a rest array (0x04).
  static constexpr uint8_t kNeedArguments = 0x01;
  static constexpr uint8_t kNeedRest = 0x04;

  const uint64_t* code = nullptr;  // the first instruction
  WordCode* wordCode = nullptr;    // owned; null until translated
  uint32_t registerCount = 0;
  uint32_t operandCount = 0;
  uint32_t scopeCount = 0;
  uint32_t activeCalls = 0;  // frames running the body now
  uint32_t maxDepth = 0;     // the deepest operand stack the word code reaches
  uint8_t flags = 0;
  // What binding a call's arguments needs, read from the method's header on its first call: the
  // method it was read for, its parameter count and, when no parameter is optional, their declared
  // types (null: any); plainParams when every one is untyped (the arguments then move into the
  // registers as they are).
  static constexpr uint32_t kNoMethod = 0xFFFFFFFFu;
  uint32_t boundMethod = kNoMethod;
  uint32_t boundParams = 0;
  bool plainParams = false;
  bool typedParams = false;
  std::vector<ClassTraits*> boundTypes;
  bool prepared = false;     // the counts are read
  bool retranslate = false;  // a type probe asks for a new translation

  MethodBodyCode() = default;
  MethodBodyCode(const MethodBodyCode&) = delete;
  MethodBodyCode& operator=(const MethodBodyCode&) = delete;
  ~MethodBodyCode() { Discard(); }
  bool IsTranslated() const { return code != nullptr; }
  // Drops the word code (a failed or superseded translation).
  void Discard() {
    delete wordCode;
    wordCode = nullptr;
    code = nullptr;
  }
};

}  // namespace Calyxa::Orl::AS3
