#pragma once
// Test support for Array's methods: arrays made and held for a test, methods called through the
// VM's native call, and a text form of results that shows holes ("_"), undefined ("u"), nested
// arrays and objects by their "id" property.

#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/array_methods.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {

class ArrayTest : public VMTest {
 protected:
  void TearDown() override {
    held.clear();
    VMTest::TearDown();
  }

  ArrayInstance* Make(const std::vector<Value>& elements) {
    GcPtr<Object> made;
    vm->MakeArray(made);
    Value value(made.Get());
    held.push_back(value);
    ArrayInstance* array = AsArray(value);
    EXPECT_TRUE(array && array->GetStorage().AppendValues(elements.size(), elements.data()));
    return array;
  }
  Value MakeValue(const std::vector<Value>& elements) { return Value(Make(elements)); }

  // An Object whose "id" names it in Show, with further properties.
  Value Obj(const char* id, const std::vector<std::pair<const char*, Value>>& properties) {
    Value object = NewObject();
    held.push_back(object);
    EXPECT_TRUE(object.GetObject()->SetProperty(Public("id"), StrValue(id)));
    for (const auto& [name, v] : properties) EXPECT_TRUE(object.GetObject()->SetProperty(Public(name), v));
    return object;
  }

  // The AS3-namespace method of that name, called as compiled code calls it.
  Value Call(const char* name, const Value& receiver, std::vector<Value> args) {
    for (const MethodThunkEntry& entry : kArrayMethods) {
      if (std::strcmp(entry.name, name) == 0 && entry.ns) {
        Value result;
        vm->ExecuteValue(Method(entry), receiver, result, unsigned(args.size()), args.data());
        return result;
      }
    }
    ADD_FAILURE() << "no method " << name;
    return Value();
  }

  std::string Show(const Value& v) {
    if (ArrayInstance* array = AsArray(v)) {
      std::string text = "[";
      SparseArray& storage = array->GetStorage();
      for (uint64_t i = 0; i < storage.GetLength(); ++i) {
        if (i) text += ",";
        const Value* element = storage.Find(i);
        text += !element ? "_" : element->IsUndefined() ? "u" : Show(*element);
      }
      return text + "]";
    }
    if (v.IsObject() && v.GetObject()) {
      Value id;
      v.GetObject()->GetProperty(Public("id"), id);
      return id.IsUndefined() ? "object" : Show(id);
    }
    return vm->ValueToString(v).ToCStr();
  }

  std::vector<Value> held;  // keeps every array and object a test made
};

inline Value I(int32_t i) { return Value(i); }

}  // namespace Calyxa::Orl::AS3::Testing
