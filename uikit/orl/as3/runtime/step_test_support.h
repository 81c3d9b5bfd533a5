#pragma once
// Test fixture of the interpreter steps: a VM, an ABC file of the test's own writing bound to it,
// an operand stack and a running frame, and a sealed native class with data, constant, getter,
// setter and method traits.

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/toplevel/function_class.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/runtime/abc_reader.h"
#include "uikit/orl/as3/runtime/interpreter_steps.h"
#include "uikit/orl/as3/runtime/test_abc_writer.h"
#include "uikit/orl/as3/vm/call_frame.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {

class SealedInstance : public Instance {
 public:
  explicit SealedInstance(InstanceTraits* traits) : Instance(traits) {}
  int32_t i = 0;      // offset 64
  int32_t c = 0;      // offset 68, read-only
  double d = 0;       // offset 72
  int32_t set = -1;   // what the setter of "gs" received last
};


inline void SealedSetter(const MethodThunkEntry&, VM&, const Value& self, Value&, unsigned, Value* argv) {
  if (self.IsObject() && self.GetObject()) static_cast<SealedInstance*>(self.GetObject())->set = argv[0].AsInt();
}
inline void SealedGetter(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) { result.SetSInt32(11); }
inline void SealedEcho(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned argc, Value* argv) {
  result.SetSInt32(argc == 2 ? argv[0].AsInt() + argv[1].AsInt() : int32_t(argc));
}
inline const ClassTypeRecord* const kSealedIntArgs[3] = {nullptr, &kIntType, &kIntType};
inline const MethodThunkEntry kSealedMethods[] = {
    {&SealedEcho, kSealedIntArgs, "echo", nullptr, PackMethod(0, 0, 2), nullptr},
    {&SealedGetter, kUntypedArgs, "g", nullptr, PackMethod(1, 0, 0), nullptr},
    {&SealedGetter, kUntypedArgs, "gs", nullptr, PackMethod(1, 0, 0), nullptr},
    {&SealedSetter, kSealedIntArgs, "gs", nullptr, PackMethod(2, 1, 1), nullptr},
};
inline const MemberSlotEntry kSealedMembers[] = {
    {"i", nullptr, PackMember(64, 6)},
    {"c", nullptr, PackMember(68, 6, true)},
    {"d", nullptr, PackMember(72, 8)},
};
inline const ClassTypeRecord kSealedType = {ClassTypeRecord::Flag_Present, sizeof(SealedInstance), 0, 0, 4, 3, "Sealed", "test",
                                            &kObjectType, kNoInterfaces};
inline GcPtr<ClassTraits>& SealedFactory(GcPtr<ClassTraits>& out, VM& vm);
inline const ClassInfoRecord kSealedInfo = {&kSealedType, &SealedFactory, nullptr, nullptr, kSealedMethods, kSealedMembers};
inline GcPtr<ClassTraits>& SealedFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<SealedInstance>>(out, vm, kSealedInfo, 0);
}

class StepTest : public VMTest {
 protected:
  static constexpr size_t kStackSize = 16;

  void SetUp() override {
    VMTest::SetUp();
    kSealedInfo.factory(sealed, *vm);
    ASSERT_TRUE(sealed);
    pub = writer.Namespace(0x16, writer.String(""));
  }
  void TearDown() override {
    for (Value& v : stack) v.SetUndefined();
    frame.func.SetUndefined();
    frame.savedDefaultNs.Reset();
    while (vm->GetCallDepth()) vm->GetCallStack().Pop(*vm);
    methodTraits.clear();
    file.Reset();
    if (abc) abc->Release();
    sealed.Reset();
    VMTest::TearDown();
  }

  // Reads what the writer holds into the file (once the test has filled the writer).
  void Load() {
    bytes = writer.Build();
    abc = new AbcFile(bytes.data(), uint32_t(bytes.size()), "steps");
    AbcReader reader;
    ASSERT_TRUE(reader.ReadFile(*abc));
    file = GcPtr<VMAbcFile>::AdoptFrom(new (vm->GetHeap()) VMAbcFile(*vm, abc, vm->GetFrontDomain()));
    frame.abcFile = file.Get();
  }
  uint32_t Name(const char* name) { return writer.QName(pub, writer.String(name)); }
  // A method of the given parameter types (0: untyped) and flags, with a body of enough registers.
  // The body returns at once unless code is given.
  uint32_t AddMethod(std::vector<uint32_t> params, uint8_t flags = 0, std::vector<std::pair<uint32_t, uint8_t>> options = {},
                     std::vector<uint8_t> code = {0x47}) {
    AbcWriter::Method method;
    method.params = params;
    method.flags = uint8_t(flags | (options.empty() ? 0 : 0x08));
    method.options = std::move(options);
    const uint32_t m = writer.AddMethod(method);
    AbcWriter::Body body;
    body.method = m;
    body.locals = uint32_t(params.size() + 2);
    body.maxStack = 4;
    body.code = std::move(code);
    writer.AddBody(body);
    return m;
  }
  // A fresh context on the empty operand stack, running in frame.
  StepContext Context() {
    StepContext cx{*vm, stack, stack + kStackSize, stack};
    cx.frame = &frame;
    return cx;
  }
  void Push(StepContext& cx, const Value& v) { ASSERT_TRUE(PushOperand(cx, v)); }
  // Releases what is left on the stack; no call frame may be left.
  void Drain(StepContext& cx) {
    while (cx.sp > cx.base) (--cx.sp)->SetUndefined();
    EXPECT_EQ(vm->GetCallDepth(), 0u);
    while (vm->GetCallDepth()) vm->GetCallStack().Pop(*vm);
  }
  Value NewSealed() {
    Value v;
    sealed->GetInstanceTraits()->MakeInstance(v);
    return v;
  }
  Value VectorClassValue() { return Value(static_cast<Object*>(vm->GetVectorClass()->GetInstanceTraits()->GetClass())); }
  // The function value of method m of the file: a method index whose traits reach the file.
  Value MethodFunction(uint32_t m) {
    auto* traits = NewOnVMHeap<FunctionInstanceTraits>(*vm, StatMV_VM_InstanceTraits_Mem, *vm, file.Get(), m);
    methodTraits.push_back(GcPtr<InstanceTraits>::AdoptFrom(traits));
    Value v;
    v.SetMethodInd(m, traits);
    return v;
  }
  // The pending exception is an error of that class and id with the message "Error #<id>", and
  // its toString says "<class>: Error #<id>"; it is cleared.
  void ExpectError(const ClassTypeRecord& type, int32_t id, const std::string& label) {
    ASSERT_TRUE(vm->IsExceptionPending()) << label;
    const Value exception = vm->GetException();
    vm->ClearException();
    auto* error = exception.IsObject() ? dynamic_cast<ErrorInstance*>(exception.GetObject()) : nullptr;
    ASSERT_NE(error, nullptr) << label;
    const std::string message = "Error #" + std::to_string(id);
    EXPECT_STREQ(error->GetTraits()->GetName().ToCStr(), type.name) << label;
    EXPECT_EQ(error->GetErrorID(), id) << label;
    EXPECT_EQ(ASString(error->GetMessage()).ToCStr(), message) << label;
    bool ok = false;
    Value text;
    vm->CallProperty(ok, Public("toString"), exception, text, 0, nullptr);
    ASSERT_TRUE(ok) << label;
    EXPECT_EQ(std::string(text.AsString().ToCStr()), std::string(type.name) + ": " + message) << label;
  }

  AbcWriter writer;
  uint32_t pub = 0;  // the public namespace of the file
  std::vector<uint8_t> bytes;
  AbcFile* abc = nullptr;
  GcPtr<VMAbcFile> file;
  GcPtr<ClassTraits> sealed;
  std::vector<GcPtr<InstanceTraits>> methodTraits;
  CallFrame frame;
  Value stack[kStackSize];
};

}  // namespace Calyxa::Orl::AS3::Testing
