#pragma once
// A binding table whose entries are the named arguments of a built-in function: "FunctionName"
// names the function, "TargetName" is how binding tables refer to the operator. The function
// computes a value from the properties of a bound object, from the implementation's constants
// or from other operators, and some run backwards to write a value into those properties.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_property.h"
#include "sdk/shading/znx_binding_table.h"

class ZnxOperatorFunction;

class ZnxBindingOperator : public ZnxBindingTableBase {
  ZNX_OBJECT_DECLARE(ZnxBindingOperator);

 public:
  // Operators that feed each other are followed this deep; a deeper (or looping) chain fails.
  static constexpr int32_t kMaxOperatorDepth = 64;

  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;

  // The function's value for the object; on true *outValue is a new buffer of *outType that
  // the caller releases with ZnxTypeFreeValue. False when the function is not registered.
  bool Evaluate(ZnxObject* object, int32_t* outType, void** outValue);
  // The function run backwards from a value of inType (see each function for the types it
  // reads); with setObject it also writes the result into the object's properties.
  bool ReverseEvaluate(ZnxObject* object, int32_t inType, const void* inValue, void** outValue,
                       int32_t* outType, bool setObject, int32_t index);
  // The value of the argument whose destination is the name: an object property, another
  // operator's value or an implementation constant.
  bool GetEntryValue(ZnxObject* object, const char* destination, int32_t* outType,
                     void** outValue);
  // The object property behind the argument (property entries only).
  bool GetEntryProperty(ZnxObject* object, const char* destination, ZnxProperty* out);

  // The eighteen built-in functions, registered with the class and removed with it.
  static void RegisterBuiltInFunctions();
  static void UnregisterBuiltInFunctions();

  // Whether an evaluation has created the function yet.
  bool HasFunctionInstance() const { return mFunction != nullptr; }

  ZnxProperty FunctionName;
  ZnxProperty TargetName;

 protected:
  ZnxBindingOperator(ZnxManager* manager, const char* name) : ZnxBindingTableBase(manager, name) {}

 private:
  // The function, created on first use; a name the registry does not know is looked up again
  // only when the name or the registry changes.
  ZnxOperatorFunction* GetFunction();

  ZnxOperatorFunction* mFunction = nullptr;
  ZnxString mMissedName;
  uint32_t mMissedGeneration = 0;
  bool mMissed = false;
};
