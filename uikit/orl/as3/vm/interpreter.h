#pragma once
// The interpreter of translated method bodies.

namespace Calyxa::Orl::AS3 {

class VM;

class Interpreter {
 public:
  // Runs the call frames on top of the VM's call stack until the ownedFrames frames that the
  // caller pushed have ended; returns at once on an empty stack.
  static void Execute(VM& vm, unsigned ownedFrames);
};

}  // namespace Calyxa::Orl::AS3
