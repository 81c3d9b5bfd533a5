#pragma once
// The constant tables that describe every native ActionScript class: a type record per class, a
// class info with its traits factory and its method and member tables, and the packed words that
// say how each entry binds. The VM builds a class's traits, method table and class object from
// these tables the first time a script needs the class.

#include "uikit/orl/as3/vm/gc_object.h"

#include <cstdint>

namespace Calyxa {
class ASString;
}

namespace Calyxa::Orl::AS3 {

class ClassTraits;
class Value;
class VM;
struct MethodThunkEntry;

// The uniform call of a native method: the entry being called, the machine, this, the result,
// the argument count and the arguments. Failures are raised as pending exceptions.
using NativeThunk = void (*)(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result,
                             unsigned argc, Value* argv);
// Builds a class's class traits, instance traits and class object; stores the class traits (with
// one reference) in out and returns out.
using TraitsFactory = GcPtr<ClassTraits>& (*)(GcPtr<ClassTraits>& out, VM& vm);

struct ClassTypeRecord {
  enum Flags : uint32_t {
    Flag_Present = 0x01,
    Flag_Dynamic = 0x02,
    Flag_FunctionRecord = 0x04,
    Flag_Final = 0x08,
    Flag_Interface = 0x10,
    Flag_DesktopProfile = 0x20,
  };
  uint32_t flags;
  uint16_t instanceSize;
  uint16_t classMethodCount;
  uint16_t classMemberCount;
  uint16_t instanceMethodCount;
  uint16_t instanceMemberCount;
  const char* name;
  const char* package;
  const ClassTypeRecord* parent;
  const ClassTypeRecord* const* interfaces;  // null-terminated
};

struct DefaultValueRef {
  enum Kind : uint16_t { Kind_String = 1, Kind_Int = 3, Kind_UInt = 4, Kind_Number = 6, Kind_False = 10, Kind_True = 11, Kind_Null = 12 };
  uint16_t kind;
  uint16_t index;
};

struct MethodThunkEntry {
  // Packed word.
  static constexpr uint32_t kNamespaceKindMask = 0xF;
  static constexpr uint32_t kCodeKindShift = 4;
  static constexpr uint32_t kMinArgsShift = 6;
  static constexpr uint32_t kMaxArgsShift = 9;
  static constexpr uint32_t kMaxArgsAny = 0xFFF;
  static constexpr uint32_t kFreeArgs = 1u << 21;
  static constexpr uint32_t kDefaultCountShift = 22;
  enum CodeKind : uint32_t { Code_Method = 0, Code_Getter = 1, Code_Setter = 2 };

  NativeThunk thunk;
  const ClassTypeRecord* const* argTypes;  // [0] result, [1..n] parameters; null = untyped
  const char* name;
  const char* ns;
  uint32_t packed;
  const DefaultValueRef* defaults;

  unsigned GetNamespaceKind() const { return packed & kNamespaceKindMask; }
  CodeKind GetCodeKind() const { return CodeKind((packed >> kCodeKindShift) & 3); }
  unsigned GetMinArgs() const { return (packed >> kMinArgsShift) & 7; }
  unsigned GetMaxArgs() const { return (packed >> kMaxArgsShift) & 0xFFF; }
  bool HasFreeArgs() const { return (packed & kFreeArgs) != 0; }
  unsigned GetDefaultCount() const { return packed >> kDefaultCountShift; }
  // The printed name: "AS3::name()" (dotted: "AS3.name()") in the builtin namespace,
  // "flash_proxy::name()" in the proxy namespace, the namespace text itself before other names,
  // and only "name()" without a namespace or in the vector package's.
  ASString GetDisplayName(VM& vm, bool dotted) const;
};

// Packs a method entry's word.
constexpr uint32_t PackMethod(unsigned codeKind, unsigned minArgs, unsigned maxArgs, bool freeArgs = false,
                              unsigned defaults = 0, unsigned nsKind = 0) {
  return (nsKind & 0xF) | ((codeKind & 3) << 4) | ((minArgs & 7) << 6) | ((maxArgs & 0xFFF) << 9) |
         (freeArgs ? MethodThunkEntry::kFreeArgs : 0) | (defaults << 22);
}

struct MemberSlotEntry {
  static constexpr uint32_t kOffsetMask = 0xFFFF;
  static constexpr uint32_t kNamespaceKindShift = 16;
  static constexpr uint32_t kStorageShift = 20;
  static constexpr uint32_t kReadOnly = 1u << 25;

  const char* name;
  const char* ns;
  uint32_t packed;

  unsigned GetOffset() const { return packed & kOffsetMask; }
  unsigned GetNamespaceKind() const { return (packed >> kNamespaceKindShift) & 0xF; }
  unsigned GetStorage() const { return (packed >> kStorageShift) & 0x1F; }
  bool IsReadOnly() const { return (packed & kReadOnly) != 0; }
};

// The storage kinds of member entries (slot binding kinds).
enum MemberStorage : uint32_t {
  Storage_Any = 2,
  Storage_Object = 4,
  Storage_Boolean = 5,
  Storage_Int = 6,
  Storage_UInt = 7,
  Storage_Number = 8,
  Storage_String = 9,
  Storage_Const = 10,
};

// Packs a member entry's word: storage is a slot binding kind (2 any, 4 object, 5 Boolean, 6 int,
// 7 uint, 8 Number, 9 String, 10 string constant).
constexpr uint32_t PackMember(unsigned offset, unsigned storage, bool readOnly = false, unsigned nsKind = 0) {
  return (offset & 0xFFFF) | ((nsKind & 0xF) << 16) | ((storage & 0x1F) << 20) | (readOnly ? MemberSlotEntry::kReadOnly : 0);
}

struct ClassInfoRecord {
  const ClassTypeRecord* type;
  TraitsFactory factory;
  const MethodThunkEntry* classMethods;
  const MemberSlotEntry* classMembers;
  const MethodThunkEntry* instanceMethods;
  const MemberSlotEntry* instanceMembers;
};

// The shared list for classes without interfaces.
extern const ClassTypeRecord* const kNoInterfaces[1];
// The type list of methods whose result and up to seven arguments are untyped.
extern const ClassTypeRecord* const kUntypedArgs[8];

}  // namespace Calyxa::Orl::AS3
