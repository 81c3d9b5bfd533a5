#pragma once
// Test support for String and RegExp: members called as a script calls them, RegExps made as a
// script makes them, and results printed in the form that the Python and node models print.

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/classes/toplevel/regexp_class.h"
#include "uikit/orl/as3/vm/dyn_attr_hash.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {

class PatternTest : public VMTest {
 protected:
  Multiname AS3(const char* name) { return Multiname(vm->GetAS3Namespace(), StrValue(name)); }

  // A member called as callproperty calls it (AS3 names reach the methods, public ones the
  // prototype); "error N" when it raised error N.
  Value Call(const Value& receiver, const Multiname& name, std::vector<Value> args, std::string* error = nullptr) {
    bool ok = false;
    Value result;
    vm->CallProperty(ok, name, receiver, result, unsigned(args.size()), args.data());
    if (vm->IsExceptionPending()) {
      const int32_t id = TakeErrorId();
      if (error) *error = "error " + std::to_string(id);
      return Value();
    }
    return result;
  }
  Value Get(const Value& receiver, const char* name) {
    bool ok = false;
    Value result;
    vm->GetPropertyOfValue(ok, receiver, Public(name), result);
    return result;
  }

  // new RegExp(pattern, flags); undefined when the construction failed.
  Value NewRegExp(const char* pattern, const char* flags) {
    std::vector<Value> args = {StrValue(pattern), StrValue(flags)};
    bool ok = false;
    GcPtr<Object> made;
    vm->ConstructBuiltinInstance(ok, made, Str("RegExp"), 2, args.data());
    return ok && made ? Value(made.Get()) : Value();
  }

  // Printable ASCII as itself except quote and backslash, every other byte \xHH, in quotes.
  static std::string Quote(const char* text, size_t size) {
    std::string out = "\"";
    for (size_t i = 0; i < size; ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
        out += char(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof(hex), "\\x%02X", c);
        out += hex;
      }
    }
    return out + "\"";
  }
  static std::string Quote(const ASString& s) { return Quote(s.ToCStr(), s.GetSize()); }

  // Texts quoted; numbers as integers or NaN; u, null, true, false; an Array as [ELEMENT,...],
  // followed for a match by @INDEX, input=TEXT and its named groups {name=TEXT,...} in order.
  std::string Print(const Value& v) {
    switch (v.GetKind()) {
      case Value::Kind_Undefined:
        return "u";
      case Value::Kind_Boolean:
        return v.AsBool() ? "true" : "false";
      case Value::Kind_Int:
      case Value::Kind_UInt:
      case Value::Kind_Number: {
        double d = 0;
        v.ToNumber(d);
        if (std::isnan(d)) return "NaN";
        char text[32];
        std::snprintf(text, sizeof(text), d == std::trunc(d) ? "%.0f" : "%.17g", d == 0 ? 0.0 : d);
        return text;
      }
      case Value::Kind_String:
        return Quote(v.AsString());
      default:
        break;
    }
    ArrayInstance* array = AsArray(v);
    if (!array) return v.IsNullObject() ? "null" : "?";
    std::string out = "[";
    for (uint32_t i = 0; i < array->GetLength(); ++i) out += (i ? "," : "") + Print(array->At(i));
    out += "]";
    if (const Value* index = array->FindDynamicAttr(Str("index").GetNode())) {
      out += "@" + Print(*index);
      if (const Value* input = array->FindDynamicAttr(Str("input").GetNode())) out += " input=" + Print(*input);
      std::vector<std::string> names;
      const DynAttrHash* attrs = array->GetDynamicAttrs();
      for (int64_t e = attrs ? attrs->NextUsed(-1) : -1; e >= 0; e = attrs->NextUsed(e)) {
        const std::string name(attrs->KeyAt(e).name->text);
        if (name != "index" && name != "input") names.push_back(name);
      }
      std::sort(names.begin(), names.end());
      for (size_t i = 0; i < names.size(); ++i) {
        out += (i ? "," : " {") + names[i] + "=" + Print(*array->FindDynamicAttr(Str(names[i].c_str()).GetNode()));
      }
      if (!names.empty()) out += "}";
    }
    return out;
  }
};

}  // namespace Calyxa::Orl::AS3::Testing
