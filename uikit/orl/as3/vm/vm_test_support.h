#pragma once
// Test fixtures of the ActionScript 3 machine: the kit on a counting allocator, a string manager,
// a collector and a VM, torn down in the order a movie tears them down, so that leak detection
// sees everything the machine left.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {

// Keeps what the machine prints.
class RecordingOutput : public VMOutput {
 public:
  void Output(int kind, const char* text) override { lines.push_back({kind, text}); }
  struct Line {
    int kind;
    std::string text;
  };
  std::vector<Line> lines;
};

// The kit with a collector and a string manager, for tests that need no VM.
class CollectorTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    collector = new GcCollector;
  }
  void TearDown() override {
    collector->Release();
    KitTest::TearDown();
  }

  GcCollector* collector = nullptr;
};

class VMTest : public Calyxa::Testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    strings = new ASStringManager(GlobalHeap);
    builtins.emplace(strings);
    collector = new GcCollector;
    vm = new VM(&output, &*builtins, collector);
  }
  void TearDown() override {
    delete vm;
    collector->Release();
    builtins.reset();
    strings->Release();
    KitTest::TearDown();
  }

  ASString Str(const char* text) { return ASString(strings->CreateString(text)); }
  Value StrValue(const char* text) { return Value(Str(text)); }
  // A new plain Object; the value holds its only reference.
  Value NewObject() {
    Value v;
    vm->GetObjectInstanceTraits()->MakeInstance(v);
    return v;
  }
  // The native-function value of a method entry.
  static Value Method(const MethodThunkEntry& entry) {
    Value v;
    v.SetThunk(&entry);
    return v;
  }
  Multiname Public(const char* name) { return Multiname(vm->GetPublicNamespace(), StrValue(name)); }
  // The error id of the pending exception (-1 when none or when it is not an error object), and
  // whether its class is the given one; the exception is cleared.
  int32_t TakeErrorId(const ClassTypeRecord* expectedClass = nullptr) {
    if (!vm->IsExceptionPending()) return -1;
    const Value exception = vm->GetException();
    vm->ClearException();
    if (!exception.IsObject() || !exception.GetObject()) return -1;
    Object* error = exception.GetObject();
    if (expectedClass) {
      const ASString name = error->GetTraits()->GetName();
      EXPECT_STREQ(name.ToCStr(), expectedClass->name);
    }
    return static_cast<ErrorInstance*>(error)->GetErrorID();
  }

  RecordingOutput output;
  ASStringManager* strings = nullptr;
  std::optional<BuiltinStrings> builtins;
  GcCollector* collector = nullptr;
  VM* vm = nullptr;
};

}  // namespace Calyxa::Orl::AS3::Testing
