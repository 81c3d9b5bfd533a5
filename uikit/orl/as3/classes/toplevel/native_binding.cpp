/*
 * Supplies the native side of method binding: the shared constant pools that default arguments
 * index, the zero values for missing typed arguments, the call entry that hands everything to
 * VM::ExecuteThunk, prototype registration, and the warnings of unimplemented methods.
 * GetDefaultArgument and GetZeroArgument provide the values the call protocol uses when arguments
 * are left out.
 */
#include "uikit/orl/as3/classes/toplevel/native_binding.h"

#include "uikit/kernel/string_buffer.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/vm.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Calyxa::Orl::AS3 {

const char* const DefaultConstantPool::Strings[12] = {
    "", ",", "originalPreferred", "informational", "null", "pad", "rgb", "evenOdd", "normal", "eulerAngles", "Filedata", "default"};
const int32_t DefaultConstantPool::Ints[5] = {0, 2147483647, 16777215, 2000, -1};
const uint32_t DefaultConstantPool::UInts[8] = {0, 10, 1, 255, 7, 4294967295u, 16776960, 11};
const double DefaultConstantPool::Numbers[9] = {0,
                                                10,
                                                2147483647,
                                                1,
                                                std::numeric_limits<double>::quiet_NaN(),
                                                -std::numeric_limits<double>::infinity(),
                                                std::numeric_limits<double>::infinity(),
                                                1,
                                                3};

// Each index is checked against its own pool's size; an index past the end, or an unhandled kind,
// falls through to undefined. Example: Number index 5 gives negative infinity, while Int index 40
// gives undefined.
void GetDefaultArgument(VM& vm, const DefaultValueRef& ref, Value& out) {
  const unsigned i = ref.index;
  switch (ref.kind) {
    case DefaultValueRef::Kind_String:
      if (i < std::size(DefaultConstantPool::Strings)) {
        out.AssignString(vm.MakeConstString(DefaultConstantPool::Strings[i]));
        return;
      }
      break;
    case DefaultValueRef::Kind_Int:
      if (i < std::size(DefaultConstantPool::Ints)) {
        out.SetSInt32(DefaultConstantPool::Ints[i]);
        return;
      }
      break;
    case DefaultValueRef::Kind_UInt:
      if (i < std::size(DefaultConstantPool::UInts)) {
        out.SetUInt32(DefaultConstantPool::UInts[i]);
        return;
      }
      break;
    case DefaultValueRef::Kind_Number:
      if (i < std::size(DefaultConstantPool::Numbers)) {
        out.SetNumber(DefaultConstantPool::Numbers[i]);
        return;
      }
      break;
    // The boolean and null kinds ignore the index.
    case DefaultValueRef::Kind_False:
      out.SetBool(false);
      return;
    case DefaultValueRef::Kind_True:
      out.SetBool(true);
      return;
    case DefaultValueRef::Kind_Null:
      out.SetNull();
      return;
    default:
      break;
  }
  out.SetUndefined();
}

void GetZeroArgument(VM& vm, const ClassTypeRecord* type, Value& out) {
  if (!type) {
    out.SetUndefined();
    return;
  }
  // A pointer comparison answers the int case before any string comparison.
  if (type == &kIntType) {
    out.SetSInt32(0);
    return;
  }
  // Chosen by the top-level class name, without building any class.
  const char* name = (!type->package || !*type->package) && type->name ? type->name : "";
  if (std::strcmp(name, "Boolean") == 0) {
    out.SetBool(false);
  } else if (std::strcmp(name, "int") == 0) {
    out.SetSInt32(0);
  } else if (std::strcmp(name, "uint") == 0) {
    out.SetUInt32(0);
  } else if (std::strcmp(name, "Number") == 0) {
    // The zero of Number is NaN, not 0.
    out.SetNumber(std::numeric_limits<double>::quiet_NaN());
  } else if (std::strcmp(name, "String") == 0) {
    out.AssignString(vm.GetBuiltin(0));
  } else {
    out.SetNull();
  }
}

void CallNative(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc,
                Value* argv) {
  // Count checks, coercion and completion of missing arguments all happen inside ExecuteThunk;
  // nothing is added here.
  vm.ExecuteThunk(entry, thisValue, result, argc, argv);
}

bool AddPrototypeFunction(Object& prototype, const MethodThunkEntry& entry) {
  Value function;
  function.SetThunk(&entry);
  // The DontEnum flag keeps the method out of enumeration of the prototype's properties.
  return prototype.AddDynamicAttr(prototype.GetVM().MakeConstString(entry.name), function, Object::kSetDontEnum);
}

void NotImplementedThunk(const MethodThunkEntry& entry, VM& vm, const Value&, Value&, unsigned, Value*) {
  StringBuffer text(vm.GetHeap());
  text.AppendText("The method ");
  // Example: namespace flash.filesystem and name browse give "The method
  // flash.filesystem::browse() is not implemented" and a newline; without a namespace the prefix
  // and "::" are left out.
  if (entry.ns) {
    text.AppendText(entry.ns);
    text.AppendText("::");
  }
  if (entry.name) {
    text.AppendText(entry.name);
    text.AppendText("()");
  }
  text.AppendText(" is not implemented\n");
  // With no VM output nothing is written; the result and the exception state are never touched.
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, text.ToCStr());
}

void LogClassStub(VM& vm, const MethodThunkEntry& entry, const char* side, const char* className) {
  StringBuffer text(vm.GetHeap());
  text.AppendText("The method ");
  text.AppendText(side);
  text.AppendText("::");
  text.AppendText(className);
  text.AppendText("::");
  text.AppendText(entry.name ? entry.name : "");
  // Accessors get a suffix by code kind: a class-side getter x of class C reads "The method
  // class_::C::xGet() is not implemented".
  if (entry.GetCodeKind() == MethodThunkEntry::Code_Getter) text.AppendText("Get");
  if (entry.GetCodeKind() == MethodThunkEntry::Code_Setter) text.AppendText("Set");
  text.AppendText("() is not implemented\n");
  if (VMOutput* output = vm.GetOutput()) output->Output(VMOutput::Kind_Warning, text.ToCStr());
}

}  // namespace Calyxa::Orl::AS3
