#pragma once
// The error classes that the VM raises: Error and its subclasses share one native instance with a
// message, a name and a numeric id. The VM's throw operations construct them with the message
// "Error #<id>" and the id.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

#include <cstdint>

namespace Calyxa {
struct ASStringNode;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class ErrorInstance : public Instance {
 public:
  // The byte offsets of the native fields, as the member table declares them.
  static constexpr unsigned kMessageOffset = 64;
  static constexpr unsigned kNameOffset = 72;
  static constexpr unsigned kErrorIdOffset = 80;

  // Empty message, the class's name, id 0.
  explicit ErrorInstance(InstanceTraits* traits);
  ~ErrorInstance() override;
  // (message, id): a null first argument makes the message the null string; otherwise its string
  // form. The second becomes the id.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  int32_t GetErrorID() const { return errorId_; }
  ASStringNode* GetMessage() const { return message_; }
  ASStringNode* GetName() const { return name_; }
  // The class name as the instance traits report it, then ": " and the message when there is
  // one ("TypeError: Error #1009").
  ASString ToText() const;

 private:
  ASStringNode* message_;  // counted
  ASStringNode* name_;     // counted
  int32_t errorId_ = 0;
};

// The class object of Error: its prototype's toString prints every error class.
class ErrorClass : public Class {
 public:
  explicit ErrorClass(ClassTraits* traits) : Class(traits) {}
  void InitPrototype(Object* prototype) override;
};

extern const ClassTypeRecord kErrorType;
extern const ClassTypeRecord kArgumentErrorType;
extern const ClassTypeRecord kDefinitionErrorType;
extern const ClassTypeRecord kEvalErrorType;
extern const ClassTypeRecord kRangeErrorType;
extern const ClassTypeRecord kReferenceErrorType;
extern const ClassTypeRecord kSecurityErrorType;
extern const ClassTypeRecord kSyntaxErrorType;
extern const ClassTypeRecord kTypeErrorType;
extern const ClassTypeRecord kURIErrorType;
extern const ClassTypeRecord kUninitializedErrorType;
extern const ClassTypeRecord kVerifyErrorType;
extern const ClassTypeRecord kIllegalOperationErrorType;
extern const ClassTypeRecord kInvalidSWFErrorType;
extern const ClassTypeRecord kIOErrorType;
extern const ClassTypeRecord kEOFErrorType;
extern const ClassTypeRecord kMemoryErrorType;
extern const ClassTypeRecord kScriptTimeoutErrorType;
extern const ClassTypeRecord kStackOverflowErrorType;

extern const ClassInfoRecord kErrorClassInfo;
extern const ClassInfoRecord kArgumentErrorClassInfo;
extern const ClassInfoRecord kDefinitionErrorClassInfo;
extern const ClassInfoRecord kEvalErrorClassInfo;
extern const ClassInfoRecord kRangeErrorClassInfo;
extern const ClassInfoRecord kReferenceErrorClassInfo;
extern const ClassInfoRecord kSecurityErrorClassInfo;
extern const ClassInfoRecord kSyntaxErrorClassInfo;
extern const ClassInfoRecord kTypeErrorClassInfo;
extern const ClassInfoRecord kURIErrorClassInfo;
extern const ClassInfoRecord kUninitializedErrorClassInfo;
extern const ClassInfoRecord kVerifyErrorClassInfo;
extern const ClassInfoRecord kIllegalOperationErrorClassInfo;
extern const ClassInfoRecord kInvalidSWFErrorClassInfo;
extern const ClassInfoRecord kIOErrorClassInfo;
extern const ClassInfoRecord kEOFErrorClassInfo;
extern const ClassInfoRecord kMemoryErrorClassInfo;
extern const ClassInfoRecord kScriptTimeoutErrorClassInfo;
extern const ClassInfoRecord kStackOverflowErrorClassInfo;

}  // namespace Calyxa::Orl::AS3
