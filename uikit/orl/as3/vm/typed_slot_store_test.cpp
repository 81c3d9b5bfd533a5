// Stores into typed variables of a script's global object convert the value to the declared type,
// whichever instruction stores: setproperty and initproperty by name, setslot by number. A
// variable typed by a class takes null or an instance and refuses anything else (TypeError 1034).
// The stores take their value from an untyped parameter, so no coercion of the compiler's
// precedes them.

#include "uikit/orl/as3/vm/script_test_support.h"

#include <list>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

class TypedSlotStoreTest : public ScriptTest {
 protected:
  struct Var {
    const char* name;
    const char* type;
  };
  // var v_int:int, v_uint:uint, v_Number:Number, v_Boolean:Boolean, v_String:String, v_Date:Date
  // at script level, slots 1 to 6, and for each of them three functions that store their argument
  // and read the variable back: "set v" (setproperty), "init v" (initproperty), "slot v" (setslot
  // on the global scope, read back with getslot).
  static constexpr Var kVars[] = {{"v_int", "int"},         {"v_uint", "uint"},     {"v_Number", "Number"},
                                  {"v_Boolean", "Boolean"}, {"v_String", "String"}, {"v_Date", "Date"}};

  void SetUp() override {
    ScriptTest::SetUp();
    uint8_t id = 1;
    for (const Var& var : kVars) {
      const uint32_t name = Name(var.name);
      ASSERT_LT(name, 128u);
      AbcWriter::Trait slot = SlotTrait(name, id);
      slot.index = Type(var.type);
      traits.push_back(slot);
      names.push_back("set " + std::string(var.name));
      Function set;
      set.params = 1;
      // findpropstrict v, getlocal1, setproperty v, getlex v, returnvalue
      set.code = {0x5D, uint8_t(name), 0xD1, 0x61, uint8_t(name), 0x60, uint8_t(name), 0x48};
      Add(names.back().c_str(), set);
      names.push_back("init " + std::string(var.name));
      Function init = set;
      init.code[3] = 0x68;
      Add(names.back().c_str(), init);
      names.push_back("slot " + std::string(var.name));
      Function bySlot;
      bySlot.params = 1;
      // getglobalscope, getlocal1, setslot id, getglobalscope, getslot id, returnvalue
      bySlot.code = {0x64, 0xD1, 0x6D, id, 0x64, 0x6C, id, 0x48};
      Add(names.back().c_str(), bySlot);
      ++id;
    }
    Function array;  // return []
    array.code = {0x56, 0, 0x48};
    Add("array", array);
    Load();
  }

  std::list<std::string> names;
};

TEST_F(TypedSlotStoreTest, StoresConvertToTheDeclaredType) {
  Value array;
  ASSERT_TRUE(Call("array", {}, array));
  struct Case {
    const char* var;
    Value value;
    const char* expected;
  } cases[] = {
      {"v_int", Value(3.7), "int 3"},
      {"v_int", Value(-3.7), "int -3"},
      {"v_int", Value(4294967297.0), "int 1"},  // modulo 2^32
      {"v_int", StrValue("12abc"), "int 0"},    // NaN
      {"v_int", StrValue(" 0x10 "), "int 16"},
      {"v_uint", Value(int32_t(-1)), "uint 4294967295"},
      {"v_uint", Value(2.9), "uint 2"},
      {"v_Number", StrValue("2.5"), "Number 2.5"},
      {"v_Number", Value(true), "Number 1"},
      {"v_Number", Value(), "Number NaN"},
      {"v_Boolean", StrValue("x"), "Boolean true"},
      {"v_Boolean", StrValue(""), "Boolean false"},
      {"v_Boolean", Value(0.0), "Boolean false"},
      {"v_String", Value(int32_t(5)), "String 5"},
      {"v_String", Value(false), "String false"},
      {"v_String", Value(), "null"},  // undefined becomes null in a String variable
      {"v_Date", Value(), "null"},
      {"v_Date", array, "error 1034"},
      {"v_Date", Value(int32_t(1)), "error 1034"},
  };
  for (const char* how : {"set ", "init ", "slot "}) {
    for (const Case& c : cases) {
      const std::string function = how + std::string(c.var);
      EXPECT_EQ(Run(function.c_str(), {c.value}), c.expected) << function << " of case " << (&c - cases);
    }
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
