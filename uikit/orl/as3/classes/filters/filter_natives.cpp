/*
 * Implements the shared property natives and the shared constructor and clone steps for filter
 * objects. Constructors convert every given argument first and then write them all through their
 * fields, so a failed conversion leaves the object unchanged. Clones make a fresh instance from
 * the source's traits and copy each field by reading it from the source and writing it to the
 * copy.
 */
#include "uikit/orl/as3/classes/filters/filter_natives.h"

#include "uikit/kernel/as_string.h"

#include <cstring>

namespace Calyxa::Orl::AS3::FilterNatives {

namespace {

// The most parameters a constructor of ConstructFields has (the bevel's).
constexpr size_t kMaxParams = 12;

// Compares the length first and then the bytes, so the match is exact and case-sensitive: "Inner"
// and "inne" both fail against "inner".
bool TextIs(const ASString& text, const char* word) {
  return text.GetSize() == std::strlen(word) && std::memcmp(text.ToCStr(), word, text.GetSize()) == 0;
}

}  // namespace

void GetType(VM& vm, BitmapFilterInstance& o, Value& v) {
  const uint32_t mode = o.GetFilter()->Mode;
  // OnTop is tested before Inner, so a mode with both bits set reads as "full".
  const char* text = (mode & Render::Filter::Mode_OnTop) ? "full" : (mode & Render::Filter::Mode_Inner) ? "inner" : "outer";
  v = Value(vm.MakeConstString(text));
}

void SetType(VM&, BitmapFilterInstance& o, const Value& v) {
  Render::Filter& f = *o.GetFilter();
  // Both bits are cleared first so that each branch below sets at most one of them; an "outer"
  // value leaves both clear.
  f.Mode &= ~uint32_t(Render::Filter::Mode_Inner | Render::Filter::Mode_OnTop);
  // A null text is neither word.
  const bool text = v.IsString() && !v.IsNullString();
  if (text && TextIs(v.AsString(), "inner")) {
    f.Mode |= Render::Filter::Mode_Inner;
  } else if (!text || !TextIs(v.AsString(), "outer")) {
    f.Mode |= Render::Filter::Mode_OnTop;
  }
}

bool ConvertArgument(VM& vm, const Value& argument, ArgType type, Value& out) {
  switch (type) {
    case Arg_Number: {
      double number = 0;
      if (!argument.ToNumber(number)) return false;
      out.SetNumber(number);
      return true;
    }
    case Arg_UInt: {
      uint32_t number = 0;
      if (!argument.ToUInt32(number)) return false;
      out.SetUInt32(number);
      return true;
    }
    case Arg_Int: {
      int32_t number = 0;
      if (!argument.ToInt32(number)) return false;
      out.SetSInt32(number);
      return true;
    }
    case Arg_Boolean:
      out.SetBool(argument.ToBoolean());
      return true;
    case Arg_String: {
      ASString text = vm.MakeConstString("");
      if (!argument.ToString(text)) return false;
      out = Value(text);
      return true;
    }
  }
  // An ArgType outside the switch fails like a conversion would, but with no exception set by this
  // function.
  return false;
}

void DefaultArgument(VM& vm, const Param& param, Value& out) {
  switch (param.type) {
    case Arg_Number:
      out.SetNumber(param.number);
      break;
    case Arg_UInt:
      // Defaults are held as doubles and truncated here, so a colour default such as 0xFF0000 must
      // be written as an exact integer.
      out.SetUInt32(uint32_t(param.number));
      break;
    case Arg_Int:
      out.SetSInt32(int32_t(param.number));
      break;
    case Arg_Boolean:
      out.SetBool(param.number != 0);
      break;
    case Arg_String:
      out = Value(vm.MakeConstString(param.text));
      break;
  }
}

void ConstructFields(BitmapFilterInstance& self, unsigned argc, const Value* argv, const Param* params, size_t count) {
  VM& vm = self.GetVM();
  // The check runs before any conversion, so a call with too many arguments stores nothing.
  if (argc > count) {
    vm.ThrowArgumentError(VM::Error(vm, 1063));
    return;
  }
  // Sized for the longest parameter list; the loops stop at kMaxParams even if count is larger.
  Value values[kMaxParams];
  for (size_t i = 0; i < count && i < kMaxParams; ++i) {
    const Param& p = params[i];
    if (i >= argc) {
      DefaultArgument(vm, p, values[i]);
    } else if (!ConvertArgument(vm, argv[i], p.type, values[i])) {
      return;
    }
  }
  // Without a render filter the field setters have nothing to write into, so the converted values
  // are dropped.
  if (!self.GetFilter()) return;
  // Setters run in parameter order, and each one sees the fields written before it. For example,
  // the angle setter uses the distance that was already stored when it recomputes the offsets.
  for (size_t i = 0; i < count && i < kMaxParams; ++i) params[i].field->set(vm, self, values[i]);
}

void CloneThrough(VM& vm, const Value& thisValue, Value& result, const Field* const* fields, size_t count) {
  BitmapFilterInstance* source = FilterObjectOf(vm, thisValue);
  if (!source) return;
  Value made;
  // The new instance starts with the class's default render filter; the fields copied below
  // overwrite only what they cover.
  static_cast<InstanceTraits*>(source->GetTraits())->MakeInstance(made);
  BitmapFilterInstance* copy = AsBitmapFilter(made);
  // A copy that is not a filter object, or that has no render filter, is reported as a memory
  // error, and result is left untouched.
  if (!copy || !copy->GetFilter()) {
    vm.RaiseMemoryError();
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    Value value;
    fields[i]->get(vm, *source, value);
    fields[i]->set(vm, *copy, value);
  }
  // The result is filled only after every field has been copied, so an early return leaves it as
  // it was.
  result.Swap(made);
}

}  // namespace Calyxa::Orl::AS3::FilterNatives
