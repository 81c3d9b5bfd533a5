#pragma once
// The word code that translated method bodies run: one opcode word (the opcode in the low byte,
// a comparison's operand-type tag above it) followed by its operand words. Opcode numbers are the
// AVM2 ones, plus the typed forms the translator picks where the operand types are proven.

#include <cstdint>

namespace Calyxa::Orl::AS3::WordOp {

// Typed and internal forms (numbers free in the AVM2 set, or reused for word code only).
enum : uint32_t {
  IncLocalTi = 0x0A,
  DecLocalTi = 0x0B,
  NotB = 0x22,
  IfTrueB = 0x33,
  IfFalseB = 0x34,
  IncrementD = 0x35,
  DecrementD = 0x36,
  IncLocalD = 0x37,
  DecLocalD = 0x38,
  NegateTi = 0x3F,
  RecordType = 0x44,
  ConstructO = 0x50,
  IfIsType = 0x52,
  NegateD = 0x54,
  DupNrc = 0x69,
  PopNrc = 0x6B,
  AddTi = 0x79,
  SubtractTi = 0x7A,
  MultiplyTi = 0x7B,
  AddD = 0x7C,
  SubtractD = 0x7D,
  MultiplyD = 0x7E,
  DivideD = 0x7F,
  IncLocalTu = 0x81,
  DecLocalTu = 0x82,
  IncrementTi = 0x98,
  DecrementTi = 0x99,
  GetIndex = 0x9A,
  PushConstant = 0xB5,
  GetSlotKnown = 0xB6,
  SetPropertySlot = 0xB7,
  InitPropertySlot = 0xB8,
  CallSuperMethod = 0xB9,
  CallPropertyGetter = 0xBA,
  CallSuperGetter = 0xBB,
  CallUndefined = 0xCE,
};

// The operand-type tags of the comparison and branch forms.
enum : uint32_t { TagInt = 2, TagUInt = 3, TagNumber = 4, TagString = 10 };

// The opcode-information entry of a word-code opcode: byte 0 the operand-word count (15: never
// in word code), 0x10 may raise, 0x20 pops one, 0x40 pops two; byte 1 the pushes (0-2), 0x04 pops
// its argument count too, 0x08 pops its multiname's run-time parts.
uint16_t Info(uint32_t opcode);
inline unsigned OperandWords(uint32_t opcode) { return Info(opcode) & 0x0F; }
inline bool MayThrow(uint32_t opcode) { return (Info(opcode) & 0x10) != 0; }
inline unsigned Pops(uint32_t opcode) { return (Info(opcode) >> 5) & 3; }
inline unsigned Pushes(uint32_t opcode) { return (Info(opcode) >> 8) & 3; }
inline bool PopsArguments(uint32_t opcode) { return (Info(opcode) & 0x400) != 0; }
inline bool PopsRuntimeName(uint32_t opcode) { return (Info(opcode) & 0x800) != 0; }

}  // namespace Calyxa::Orl::AS3::WordOp
