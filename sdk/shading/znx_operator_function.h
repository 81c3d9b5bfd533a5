#pragma once
// The built-in functions of binding operators, and the process-wide registry that finds them
// by name. Values pass between functions as a type code and a buffer of that type made with
// ZnxTypeAllocateValue; the receiver releases it with ZnxTypeFreeValue.

#include <cstdint>

class ZnxBindingOperator;
class ZnxObject;

class ZnxOperatorFunction {
 public:
  virtual ~ZnxOperatorFunction() = default;
  // The function's value for the object; on true *outValue is a new buffer of *outType.
  virtual bool Evaluate(ZnxBindingOperator* op, ZnxObject* object, int32_t* outType,
                        void** outValue) = 0;
  // Runs the function backwards from a value of inType; with setObject the result is also
  // written into the object's properties. False for functions that cannot run backwards and
  // for an in value of a type the function does not read.
  virtual bool ReverseEvaluate(ZnxBindingOperator* op, ZnxObject* object, int32_t inType,
                               const void* inValue, void** outValue, int32_t* outType,
                               bool setObject, int32_t index);
};

class ZnxOperatorFunctionCreator {
 public:
  virtual ~ZnxOperatorFunctionCreator() = default;
  virtual const char* GetFunctionName() const = 0;
  // A new function on the SDK allocator (ZnxDelete frees it).
  virtual ZnxOperatorFunction* CreateFunction() const = 0;
};

// Unsynchronised, as the class registry that fills it.
class ZnxOperatorFunctionRegistry {
 public:
  // The first creator registered under a name wins; false for a later one or a null creator.
  static bool Register(ZnxOperatorFunctionCreator* creator);
  static void Unregister(const char* name);
  static ZnxOperatorFunctionCreator* Find(const char* name);
  // Rises with every change, so that a remembered miss knows when to look again.
  static uint32_t GetGeneration();
};
