#include "uikit/orl/as3/classes/toplevel/toplevel_functions.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/orl/as3/vm/vm.h"

#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

void Trace(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned argc, Value* argv) {
  StringBuffer line(vm.GetHeap());
  for (unsigned i = 0; i < argc; ++i) {
    ASString text = vm.GetBuiltin(0);
    if (!argv[i].ToString(text)) return;  // nothing is written
    if (i > 0) line.AppendText(" ", 1);
    line.AppendText(text.ToCStr(), ptrdiff_t(text.GetSize()));
  }
  line.AppendText("\n", 1);
  VMOutput* output = vm.GetOutput();
  if (!output) return;
  // Pieces end before a UTF-8 continuation byte, so that no character is split between writes.
  const char* text = line.ToCStr();
  size_t left = line.GetSize();
  while (left > 0) {
    size_t piece = left < kTracePieceBytes ? left : kTracePieceBytes;
    if (piece < left) {
      while (piece > 0 && (static_cast<unsigned char>(text[piece]) & 0xC0) == 0x80) --piece;
      if (piece == 0) piece = kTracePieceBytes;
    }
    output->Output(VMOutput::Kind_Trace, std::string(text, piece).c_str());
    text += piece;
    left -= piece;
  }
}

}  // namespace

const MethodThunkEntry kTopLevelFunctions[] = {
    {&Trace, kUntypedArgs, "trace", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&Trace, kUntypedArgs, "print", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
};
const size_t kTopLevelFunctionCount = std::size(kTopLevelFunctions);

}  // namespace Calyxa::Orl::AS3
