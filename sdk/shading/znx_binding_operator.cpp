/*
 * Evaluates a binding operator by handing the call to a function object found by name in the
 * operator function registry; the object is created once and kept until Destruct. The function
 * pulls its arguments back through GetEntryValue or GetEntryProperty. These resolve each binding
 * entry to an object property, another operator of the same implementation or an implementation
 * constant. Because operators can read each other, every Evaluate and ReverseEvaluate counts
 * itself on a per-thread depth counter and fails at kMaxOperatorDepth, which ends cycles such as a
 * reading b reading a.
 */
#include "sdk/shading/znx_binding_operator.h"

#include <cstring>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/foundation/znx_type_values.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/shading/znx_binding_table_entry.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_operator_function.h"

ZNX_OBJECT_IMPLEMENT(ZnxBindingOperator)

namespace {

// Depth of operators evaluating each other on this thread: the evaluation runs on the thread
// that asked, and another manager's thread evaluates its own operators meanwhile.
thread_local int32_t sBindingOperatorDepth = 0;

// Raises the depth for one evaluation and lowers it on every exit path, including early returns.
struct BindingOperatorDepthGuard {
  BindingOperatorDepthGuard() { ++sBindingOperatorDepth; }
  ~BindingOperatorDepthGuard() { --sBindingOperatorDepth; }
  BindingOperatorDepthGuard(const BindingOperatorDepthGuard&) = delete;
  BindingOperatorDepthGuard& operator=(const BindingOperatorDepthGuard&) = delete;
};

// A property that can hand out a value.
bool BindingOperatorUsable(const ZnxProperty& property) {
  // Reference-typed properties hold no value to copy out, so they count as unusable.
  return property.IsValid() && property.GetPropertyDataType().GetType() != eZnxReference;
}

bool BindingOperatorReadProperty(const ZnxProperty& property, int32_t* outType, void** outValue) {
  if (!BindingOperatorUsable(property)) return false;
  const int32_t type = property.GetPropertyDataType().GetType();
  // Allocates a buffer of the property's own type. On success the caller owns it and frees it with
  // ZnxTypeFreeValue; on a failed read it is freed here.
  void* buffer = ZnxTypeAllocateValue(type);
  if (!buffer) return false;
  if (!property.Get(buffer, type)) {
    ZnxTypeFreeValue(type, buffer);
    return false;
  }
  *outType = type;
  *outValue = buffer;
  return true;
}

}  // namespace

void ZnxBindingOperator::Construct(const ZnxObject* source) {
  ZnxBindingTableBase::Construct(source);
  // The function is not carried over from a source object; it is created on first evaluation.
  mFunction = nullptr;
}

void ZnxBindingOperator::ConstructProperties(bool force) {
  ZnxBindingTableBase::ConstructProperties(force);
  const ZnxString empty;
  FunctionName = ZnxConstructProperty(this, ZnxWqStringDT, "FunctionName", {&empty, 18}, force);
  TargetName = ZnxConstructProperty(this, ZnxWqStringDT, "TargetName", {&empty, 18}, force);
}

void ZnxBindingOperator::Destruct(bool recursive) {
  // The operator owns the function and deletes it before the base tears down the table.
  if (mFunction) ZnxDelete(mFunction);
  mFunction = nullptr;
  ZnxBindingTableBase::Destruct(recursive);
}

ZnxOperatorFunction* ZnxBindingOperator::GetFunction() {
  if (mFunction) return mFunction;
  const ZnxString name = FunctionName.IsValid() ? FunctionName.Get<ZnxString>() : ZnxString();
  const uint32_t generation = ZnxOperatorFunctionRegistry::GetGeneration();
  // A name that missed before is not looked up again until the name or the registry generation
  // changes. For example, a miss on "Foo" at generation 3 returns null at once while both stay the
  // same.
  if (mMissed && generation == mMissedGeneration && mMissedName == name) return nullptr;
  ZnxOperatorFunctionCreator* creator = ZnxOperatorFunctionRegistry::Find(name.CStr());
  if (creator) mFunction = creator->CreateFunction();
  // A creator that returns null also counts as a miss. Once a function exists, later changes to
  // FunctionName are not followed.
  mMissed = mFunction == nullptr;
  mMissedName = name;
  mMissedGeneration = generation;
  return mFunction;
}

bool ZnxBindingOperator::Evaluate(ZnxObject* object, int32_t* outType, void** outValue) {
  if (!object || !outType || !outValue) return false;
  // The depth is checked before the guard raises it, so 64 nested calls run and the 65th fails.
  if (sBindingOperatorDepth >= kMaxOperatorDepth) return false;
  BindingOperatorDepthGuard guard;
  ZnxOperatorFunction* function = GetFunction();
  return function && function->Evaluate(this, object, outType, outValue);
}

bool ZnxBindingOperator::ReverseEvaluate(ZnxObject* object, int32_t inType, const void* inValue,
                                         void** outValue, int32_t* outType, bool setObject,
                                         int32_t index) {
  if (!object || !inValue || !outValue || !outType) return false;
  if (sBindingOperatorDepth >= kMaxOperatorDepth) return false;
  BindingOperatorDepthGuard guard;
  ZnxOperatorFunction* function = GetFunction();
  return function && function->ReverseEvaluate(this, object, inType, inValue, outValue, outType,
                                               setObject, index);
}

bool ZnxBindingOperator::GetEntryValue(ZnxObject* object, const char* destination,
                                       int32_t* outType, void** outValue) {
  if (!object || !outType || !outValue) return false;
  const ZnxBindingTableEntry* entry = GetEntryForDestination(destination);
  if (!entry) return false;
  // The entry type is read as text and matched against three kinds; any other kind fails.
  const char* kind = entry->GetEntryType(true);
  if (std::strcmp(kind, "ZnxPropertyEntry") == 0) {
    return BindingOperatorReadProperty(object->FindPropertyByPath(entry->GetSource(), true),
                                       outType, outValue);
  }
  // The implementation is this operator's destination object. Operator and constant entries need
  // it; property entries do not.
  ZnxImplementation* implementation = GetDestinationObject<ZnxImplementation>();
  if (std::strcmp(kind, "ZnxOperatorEntry") == 0) {
    ZnxBindingOperator* other =
        implementation ? implementation->GetOperatorByTargetName(entry->GetSource()) : nullptr;
    // This recursion is what the depth counter bounds.
    return other && other->Evaluate(object, outType, outValue);
  }
  if (std::strcmp(kind, "ZnxConstantEntry") == 0) {
    if (!implementation) return false;
    return BindingOperatorReadProperty(
        implementation->GetConstants().FindHierarchical(entry->GetSource(), true), outType,
        outValue);
  }
  return false;
}

bool ZnxBindingOperator::GetEntryProperty(ZnxObject* object, const char* destination,
                                          ZnxProperty* out) {
  if (!object || !out) return false;
  const ZnxBindingTableEntry* entry = GetEntryForDestination(destination);
  // Only property entries expose a property; operator and constant entries yield a value only.
  if (!entry || std::strcmp(entry->GetEntryType(true), "ZnxPropertyEntry") != 0) return false;
  const ZnxProperty property = object->FindPropertyByPath(entry->GetSource(), true);
  if (!BindingOperatorUsable(property)) return false;
  *out = property;
  return true;
}
