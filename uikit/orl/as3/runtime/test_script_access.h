#pragma once
// Test support of the class library's natives: a movie root with its machine, and the ways a
// test reaches script objects as scripts do (construction by class name, property reads and
// writes and calls through the members' thunks), holding what it made until the test ends.

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/recording_log.h"
#include "uikit/kernel/test_support.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {

class ScriptAccess {
 public:
  void SetMachine(VM* machine) { vm_ = machine; }
  void Forget() { held_.clear(); }

  // A new object of a class by qualified name; undefined when construction failed.
  Value New(const char* className, std::vector<Value> args = {}) {
    bool ok = false;
    GcPtr<Object> object;
    vm_->ConstructBuiltinInstance(ok, object, vm_->MakeString(className), unsigned(args.size()), args.data());
    Value made;
    if (ok) made.AssignObject(object.Get());
    held_.push_back(made);
    return made;
  }
  void Hold(const Value& value) { held_.push_back(value); }
  Multiname Name(const char* name) const { return Multiname(vm_->GetPublicNamespace(), Value(vm_->MakeString(name))); }
  Value Get(const Value& object, const char* name) {
    Value out;
    object.GetObject()->GetProperty(Name(name), out);
    return out;
  }
  void Set(const Value& object, const char* name, const Value& value) { object.GetObject()->SetProperty(Name(name), value); }
  Value Call(const Value& object, const char* name, std::vector<Value> args) {
    Value out;
    object.GetObject()->CallProperty(Name(name), out, unsigned(args.size()), args.data());
    return out;
  }
  double Number(const Value& value) {
    double number = 0;
    EXPECT_TRUE(value.ToNumber(number));
    return number;
  }
  // The value's text; "null" for null.
  std::string Text(const Value& value) {
    if (value.IsNullObject() || value.IsNullString()) return "null";
    ASString text = vm_->MakeString("");
    EXPECT_TRUE(value.ToString(text));
    return text.ToCStr();
  }
  // The error id of the pending exception (-1 when none); the exception is cleared.
  int32_t TakeErrorId() {
    if (!vm_->IsExceptionPending()) return -1;
    const Value exception = vm_->GetException();
    vm_->ClearException();
    auto* error = exception.IsObject() ? dynamic_cast<ErrorInstance*>(exception.GetObject()) : nullptr;
    return error ? error->GetErrorID() : -1;
  }

 private:
  VM* vm_ = nullptr;
  std::vector<Value> held_;
};

// A movie root with its machine, without a movie.
class ScriptRootTest : public Calyxa::Testing::KitTest, public ScriptAccess {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    strings = new ASStringManager(GlobalHeap);
    collector = new GcCollector;
    log = new Calyxa::Testing::RecordingLog;
    root = new MovieRoot(GlobalHeap, strings, collector, log);
    ASSERT_TRUE(root->CreateVM());
    vm = root->GetVM();
    SetMachine(vm);
  }
  void TearDown() override {
    Forget();
    vm->ClearException();
    root->Release();
    collector->ForceCollect(nullptr, GcCollector::Force_Full);
    log->Release();
    collector->Release();
    strings->Release();
    KitTest::TearDown();
  }
  std::string Messages() const {
    std::string all;
    for (const auto& m : log->messages) all += m.text;
    return all;
  }

  ASStringManager* strings = nullptr;
  GcCollector* collector = nullptr;
  Calyxa::Testing::RecordingLog* log = nullptr;
  MovieRoot* root = nullptr;
  MovieVM* vm = nullptr;
};

}  // namespace Calyxa::Orl::AS3::Testing
