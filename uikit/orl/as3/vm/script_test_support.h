#pragma once
// Test fixture of translated code: functions of one hand-assembled ABC file, bound as methods of
// its script, called by name, with their word code at hand.

#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/vm/interpreter.h"
#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/tracer.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vm_test_support.h"
#include "uikit/orl/as3/vm/word_code.h"

#include <algorithm>
#include <array>
#include <list>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {

class ScriptTest : public VMTest {
 protected:
  struct Function {
    std::vector<uint8_t> code;
    uint32_t params = 0;
    uint32_t maxStack = 8;
    uint32_t locals = 0;  // 0: params + 4
    uint32_t maxScope = 4;
    std::vector<std::array<uint32_t, 5>> exceptions;
    std::vector<uint32_t> paramTypes;  // multiname indexes; untyped when empty
    uint8_t flags = 0;
    uint32_t returnType = 0;  // a multiname index; 0 for the any type
  };

  void SetUp() override {
    VMTest::SetUp();
    pub = w.Namespace(0x16, w.String(""));
  }
  void TearDown() override {
    Tracer::GetOptions() = TracerOptions();
    Interpreter::SetInstructionBudget(0);
    file.Reset();
    for (AbcFile* abc : abcs) abc->Release();
    VMTest::TearDown();
  }

  uint32_t Name(const char* name) { return w.QName(pub, w.String(name)); }
  // Adds a function of the script under that name; its body index.
  uint32_t Add(const char* name, const Function& f) {
    AbcWriter::Method m;
    m.params = f.paramTypes.empty() ? std::vector<uint32_t>(f.params, 0) : f.paramTypes;
    m.flags = f.flags;
    m.returnType = f.returnType;
    const uint32_t method = w.AddMethod(m);
    AbcWriter::Body body;
    body.method = method;
    body.maxStack = f.maxStack;
    body.locals = f.locals ? f.locals : uint32_t(m.params.size()) + 4;
    body.maxScope = f.maxScope;
    body.code = f.code;
    body.exceptions = f.exceptions;
    const uint32_t index = w.AddBody(body);
    AbcWriter::Trait trait;
    trait.name = Name(name);
    trait.kind = 0x01;
    trait.index = method;
    traits.push_back(trait);
    return index;
  }
  // Reads and binds the file; its script's initialiser runs.
  void Load() {
    AbcWriter::Script script;
    script.init = w.AddEmptyMethod();
    script.traits = traits;
    LoadScript(script);
  }
  // The same with a script of the caller's.
  void LoadScript(const AbcWriter::Script& script) {
    w.AddScript(script);
    bytes.push_back(w.Build());
    auto* abc = new AbcFile(bytes.back().data(), uint32_t(bytes.back().size()), "script.swf");
    abcs.push_back(abc);
    AbcReader reader;
    ASSERT_TRUE(reader.ReadFile(*abc));
    file = vm->LoadAbcFile(abc, nullptr, true);
    ASSERT_TRUE(file);
    ASSERT_FALSE(vm->IsExceptionPending());
  }
  // Calls the function; false with the exception pending when it raised.
  bool Call(const char* name, std::vector<Value> args, Value& result) {
    const Value global(file->GetScriptObject(file->GetScriptObjectCount() - 1));
    bool ok = false;
    vm->CallProperty(ok, Public(name), global, result, unsigned(args.size()), args.data());
    return ok && !vm->IsExceptionPending();
  }
  // The function's result as text ("int 3", "Number 2.5", "String ab", "Boolean true", "error
  // <id>"), the exception cleared.
  std::string Run(const char* name, std::vector<Value> args = {}) {
    Value result;
    if (!Call(name, std::move(args), result)) return "error " + std::to_string(TakeErrorId());
    return Describe(result);
  }
  std::string Describe(const Value& v) {
    switch (v.GetKind()) {
      case Value::Kind_Undefined:
        return "undefined";
      case Value::Kind_Boolean:
        return v.AsBool() ? "Boolean true" : "Boolean false";
      case Value::Kind_Int:
        return "int " + std::to_string(v.AsInt());
      case Value::Kind_UInt:
        return "uint " + std::to_string(v.AsUInt());
      case Value::Kind_Number: {
        char text[40];
        NumberToString(text, sizeof(text), v.AsNumber());
        return std::string("Number ") + text;
      }
      case Value::Kind_String:
        return std::string("String ") + v.AsString().ToCStr();
      case Value::Kind_Object:
        return v.GetObject() ? "Object" : "null";
      default:
        return "kind " + std::to_string(v.GetKind());
    }
  }
  // The translated words of a body (translating it first); empty with the error taken when the
  // body is refused, whose id goes to error.
  std::vector<uint64_t> WordsOf(uint32_t body, int32_t* error = nullptr) {
    MethodBodyCode* code = file->GetMethodBodyCode(body);
    const int32_t id = TakeErrorId();
    if (error) *error = id;
    if (!code || !code->wordCode) return {};
    return code->wordCode->words;
  }
  // The opcodes of a translation, in order, with each instruction's operand words.
  std::vector<std::vector<uint64_t>> InstructionsOf(uint32_t body) {
    std::vector<std::vector<uint64_t>> out;
    const std::vector<uint64_t> words = WordsOf(body);
    for (size_t i = 0; i < words.size();) {
      const unsigned n = WordOp::OperandWords(uint32_t(words[i] & 0xFF));
      if (n == 15 || i + 1 + n > words.size()) break;
      out.emplace_back(words.begin() + long(i), words.begin() + long(i + 1 + n));
      out.back()[0] &= 0xFF;
      i += 1 + n;
    }
    return out;
  }
  static bool HasOp(const std::vector<std::vector<uint64_t>>& code, uint64_t op) {
    return std::any_of(code.begin(), code.end(), [op](const std::vector<uint64_t>& in) { return in[0] == op; });
  }
  const WordCode* Code(uint32_t body) {
    MethodBodyCode* code = file->GetMethodBodyCode(body);
    return code ? code->wordCode : nullptr;
  }
  // The multiname index of a public class name, for typed parameters and coercions.
  uint32_t Type(const char* name) { return Name(name); }

  AbcWriter w;
  uint32_t pub = 0;
  std::vector<AbcWriter::Trait> traits;
  std::list<std::vector<uint8_t>> bytes;
  std::vector<AbcFile*> abcs;
  GcPtr<VMAbcFile> file;
};

// Little-endian signed 24-bit offset bytes.
inline std::vector<uint8_t> S24(int32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)}; }
inline std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace Calyxa::Orl::AS3::Testing
