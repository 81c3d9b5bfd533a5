#include "uikit/orl/as3/runtime/bind_arguments.h"

#include "uikit/orl/as3/classes/toplevel/array_instance.h"
#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/as3/vm/call_frame.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"

#include <algorithm>
#include <vector>

namespace Calyxa::Orl::AS3 {

namespace {

constexpr uint32_t kNeedArguments = 0x01;
constexpr uint32_t kNeedRest = 0x04;

bool CorruptMethod(VM& vm) {
  vm.ThrowVerifyError(VM::Error(vm, 1107));
  return false;
}

// The declared type at the read position (which advances): null for the any type. False with
// ReferenceError 1014 pending for a name that resolves to no class.
bool ReadParameterType(VM& vm, VMAbcFile& file, const uint8_t*& at, ClassTraits*& type) {
  type = nullptr;
  uint32_t index = 0;
  if (!ReadVarint(at, file.GetAbcFile().GetDataEnd(), index)) return CorruptMethod(vm);
  if (index == 0) return true;
  const MultinameRecord* record = file.GetMultinameRecord(index);
  if (!record) return false;
  type = vm.GetClassTraitsForAbcName(file, *record);
  if (vm.IsExceptionPending()) return false;
  if (!type) {
    vm.ThrowReferenceError(VM::Error(vm, 1014));
    return false;
  }
  if (type == vm.GetClassClass()) type = nullptr;
  return true;
}

// A new empty Array in out; false with MemoryError 1000 pending when memory is short.
bool MakeArrayValue(VM& vm, Value& out, ArrayInstance*& array) {
  GcPtr<Object> made;
  vm.MakeArray(made);
  array = made ? dynamic_cast<ArrayInstance*>(made.Get()) : nullptr;
  if (!array) {
    if (!vm.IsExceptionPending()) vm.ThrowMemoryError(VM::Error(vm, 1000));
    return false;
  }
  out.AssignObject(array);
  return true;
}

bool AppendOrFail(VM& vm, ArrayInstance& array, Value& v, bool move) {
  if (move ? array.AppendMoved(v) : array.Append(v)) return true;
  vm.ThrowMemoryError(VM::Error(vm, 1000));
  return false;
}

}  // namespace

bool BindArguments(VM& vm, CallFrame& frame, const Value& thisValue, uint32_t argc, uint32_t argumentsCount, Value* argv,
                   bool coerced, VMAbcFile& file, uint32_t methodIndex) {
  const AbcFile& abc = file.GetAbcFile();
  const uint32_t registerCount = frame.code ? frame.code->registerCount : 0;
  MethodBodyCode* body = frame.code;
  if (body && body->boundMethod == methodIndex && body->code && !(body->flags & (kNeedRest | kNeedArguments)) &&
      (body->plainParams || (body->typedParams && !coerced))) {
    // Parameters without defaults whose types were read before for this method (and checked
    // against the registers then): untyped ones move in as they are, typed ones converted; a
    // missing typed one is an ArgumentError, a missing untyped one stays undefined.
    Value* registers = frame.registers;
    if ((thisValue.IsUndefined() || thisValue.IsNullObject() || thisValue.IsNullString()) && frame.global) {
      registers[0].AssignObject(frame.global);
    } else {
      registers[0].Assign(thisValue);
    }
    const uint32_t n = body->boundParams;
    if (body->plainParams) {
      for (uint32_t i = 0; i < std::min(n, argc); ++i) registers[i + 1].Swap(argv[i]);
    } else {
      for (uint32_t i = 0; i < n; ++i) {
        ClassTraits* type = body->boundTypes[i];
        if (i < argc) {
          if (!vm.CoerceToType(type, argv[i])) return false;
          registers[i + 1].Swap(argv[i]);
        } else if (type) {
          vm.ThrowArgumentError(VM::Error(vm, 1063));
          return false;
        }
      }
    }
    for (uint32_t i = 0; i < argc; ++i) argv[i].SetUndefined();
    return true;
  }
  if (methodIndex >= abc.GetMethodCount() || registerCount == 0) return CorruptMethod(vm);
  const uint8_t* cursor = abc.GetMethodInfos()[methodIndex];
  AbcMethodInfo info;
  if (!DecodeMethodInfo(cursor, abc.GetDataEnd(), info)) return CorruptMethod(vm);
  const uint32_t n = info.paramCount;
  const bool extra = (info.flags & (kNeedRest | kNeedArguments)) != 0;
  // Every register written lies inside the frame's reservation, whatever the file announces.
  if (uint64_t(n) + 1 + (extra ? 1 : 0) > registerCount) return CorruptMethod(vm);
  Value* registers = frame.registers;
  if (body && body->code && body->boundMethod != methodIndex && info.optionCount == 0) {
    // The declared types, resolved once; a type that does not resolve leaves the binding to the
    // full way below, which raises its error in its turn.
    std::vector<ClassTraits*> resolved;
    bool typed = false;
    const uint8_t* types = info.paramTypes;
    bool ok = true;
    for (uint32_t i = 0; i < n && ok; ++i) {
      ClassTraits* type = nullptr;
      ok = ReadParameterType(vm, file, types, type);
      resolved.push_back(type);
      typed = typed || type;
    }
    if (ok) {
      body->boundMethod = methodIndex;
      body->boundParams = n;
      body->plainParams = !typed;
      body->typedParams = typed;
      body->boundTypes = std::move(resolved);
    } else {
      vm.ClearException();
    }
  }

  // 1. this.
  if ((thisValue.IsUndefined() || thisValue.IsNullObject() || thisValue.IsNullString()) && frame.global) {
    registers[0].AssignObject(frame.global);
  } else {
    registers[0].Assign(thisValue);
  }

  // 2. The declared parameters.
  if (coerced) {
    // Checked when the call was made: moved as they are. A caller that passes fewer leaves the
    // rest undefined rather than have values read from past its array.
    for (uint32_t i = 0; i < std::min(n, argc); ++i) registers[i + 1].Swap(argv[i]);
  } else {
    const uint32_t required = n - std::min(n, info.optionCount);
    const uint8_t* types = info.paramTypes;
    const uint8_t* options = info.options;
    for (uint32_t i = 0; i < n; ++i) {
      ClassTraits* type = nullptr;
      if (!ReadParameterType(vm, file, types, type)) return false;
      Value& reg = registers[i + 1];
      if (i < argc) {
        if (!vm.CoerceToType(type, argv[i])) return false;
        reg.Swap(argv[i]);
      } else if (i >= required) {
        AbcOptionDetail option;
        // Options belong to the last parameters: the first one is that of parameter `required`.
        for (uint32_t k = required; k <= i; ++k) {
          if (!options || !DecodeOptionDetail(options, abc.GetDataEnd(), option)) return CorruptMethod(vm);
        }
        options = info.options;
        Value value;
        if (!file.GetConstant(value, option.index, option.kind)) return false;
        if (!vm.CoerceToType(type, value)) return false;
        reg.Swap(value);
      } else if (type) {
        vm.ThrowArgumentError(VM::Error(vm, 1063));
        return false;
      }
    }
  }

  // 3. The rest array, or the arguments array with its callee; none when the translated body
  // never reads it (the translator cleared the flag).
  const uint32_t extraFlags = frame.code && frame.code->code ? uint32_t(frame.code->flags) : info.flags;
  Value& extraRegister = registers[std::min<uint64_t>(uint64_t(n) + 1, registerCount - 1)];
  if (extraFlags & kNeedRest) {
    ArrayInstance* rest = nullptr;
    if (!MakeArrayValue(vm, extraRegister, rest)) return false;
    for (uint32_t i = n; i < argc; ++i) {
      if (!AppendOrFail(vm, *rest, argv[i], true)) return false;
    }
  } else if (extraFlags & kNeedArguments) {
    ArrayInstance* arguments = nullptr;
    if (!MakeArrayValue(vm, extraRegister, arguments)) return false;
    // The count comes with the word code; it never reaches past what was passed or declared.
    const uint32_t count = std::min(argumentsCount, std::max(argc, n));
    for (uint32_t i = 0; i < count; ++i) {
      Value undefined;
      const bool ok = i < n ? AppendOrFail(vm, *arguments, registers[i + 1], false)
                            : AppendOrFail(vm, *arguments, i < argc ? argv[i] : undefined, true);
      if (!ok) return false;
    }
    Value callee;
    if (frame.func.GetKind() == Value::Kind_VTableInd && registers[0].IsObject() && registers[0].GetObject()) {
      callee.SetVTableIndClosure(frame.func.GetIndex(), registers[0].GetObject(), false);
    } else {
      callee.Assign(frame.func);
    }
    if (!arguments->AddDynamicAttr(vm.MakeConstString("callee"), callee, 0)) {
      vm.ThrowMemoryError(VM::Error(vm, 1000));
      return false;
    }
  }

  // 4. What was not bound goes.
  for (uint32_t i = 0; i < argc; ++i) argv[i].SetUndefined();
  return true;
}

}  // namespace Calyxa::Orl::AS3
