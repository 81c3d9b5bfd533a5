// The entry of the interpreter. Word code does not run yet: no method body is translated (the
// ABC file refuses every body), so no frame with code reaches here. A frame that does is ended
// as if its body had returned at once, so that the call stack stays balanced.

#include "uikit/orl/as3/vm/interpreter.h"

#include "uikit/orl/as3/vm/vm.h"

namespace Calyxa::Orl::AS3 {

void Interpreter::Execute(VM& vm, unsigned ownedFrames) {
  CallStack& frames = vm.GetCallStack();
  for (; ownedFrames && frames.GetDepth(); --ownedFrames) frames.Pop(vm);
}

}  // namespace Calyxa::Orl::AS3
