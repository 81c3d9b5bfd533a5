#pragma once
// The interpreter of translated method bodies.

#include <cstdint>

namespace Calyxa::Orl::AS3 {

class VM;

class Interpreter {
 public:
  // Runs the call frames on top of the VM's call stack until the ownedFrames frames that the
  // caller pushed have ended (the topmost first), together with every frame their calls push,
  // without nesting native calls between bytecode methods. Returns the owned count left (0), or
  // the count unchanged on an empty stack. An exception that leaves the last owned frame stays
  // pending for the caller.
  static unsigned Execute(VM& vm, unsigned ownedFrames);

  // A bound on the instructions one outermost run may execute (0: none, the default); past it
  // the run ends with Error 1502 pending. For fuzzing untrusted bodies.
  static void SetInstructionBudget(uint64_t budget);
};

}  // namespace Calyxa::Orl::AS3
