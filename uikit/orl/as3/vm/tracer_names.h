#pragma once
// Names, constructions and calls of classes resolved while translating: a fixed name that no scope
// entry and no global searched before its holder can come to show is found now and its holder
// pushed as a constant; a known class object is constructed with construct_o, and called as a
// function (a conversion) with call_undefined.

#include <cstdint>
#include <initializer_list>

namespace Calyxa::Orl::AS3 {

class ClassTraits;
class Tracer;
class VMAbcFile;
struct TracerValue;

// findpropstrict, findproperty or getlex (op) of a fixed name. 1 when written, 0 when the generic
// form applies, -1 on failure.
int TraceProvenLookup(Tracer& t, uint32_t op, uint32_t multiname);
// construct of argc arguments on a known class object.
int TraceKnownConstruct(Tracer& t, uint32_t argc);
// constructprop, or callproperty, callproplex or callpropvoid (op), of a fixed name that a known
// object binds to a class for good.
int TraceKnownClassProperty(Tracer& t, uint32_t op, uint32_t multiname, uint32_t argc);

// The per-opcode rule's helpers these forms share (tracer_opcodes.cpp).
bool TraceConsume(Tracer& t, uint32_t op, uint32_t n, const TracerValue* result, std::initializer_list<uint64_t> operands,
                  uint8_t kind, uint8_t sub);

}  // namespace Calyxa::Orl::AS3
