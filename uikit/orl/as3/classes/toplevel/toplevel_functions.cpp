#include "uikit/orl/as3/classes/toplevel/toplevel_functions.h"

#include "uikit/kernel/as_string.h"
#include "uikit/kernel/number_util.h"
#include "uikit/kernel/string_buffer.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cmath>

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

void IsNaN(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned argc, Value* argv) {
  result.SetBool(argc == 0 || std::isnan(argv[0].AsNumber()));
}

void IsFinite(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned argc, Value* argv) {
  result.SetBool(argc != 0 && std::isfinite(argv[0].AsNumber()));
}

void ParseInt(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(BuiltinStrings::Str_NaN);
  if (argc > 0 && !argv[0].ToString(text)) return;
  int32_t radix = 0;
  if (argc > 1 && !argv[1].ToInt32(radix)) return;
  if (text.GetSize() == 0) {
    result.SetNumber(NumberUtil::NaN());
    return;
  }
  result.SetNumber(NumberUtil::StringToInteger(text.ToCStr(), text.GetSize(), radix, nullptr));
}

void ParseFloat(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  ASString text = vm.GetBuiltin(0);
  if (argc > 0 && !argv[0].ToString(text)) return;
  const char* start = SkipLeadingSpaces(text.ToCStr(), text.GetSize());
  const char* end = text.ToCStr() + text.GetSize();
  if (end - start >= 2 && start[0] == '0' && (start[1] == 'x' || start[1] == 'X')) {
    result.SetNumber(0);
    return;
  }
  result.SetNumber(NumberUtil::StringToNumber(start, size_t(end - start), nullptr));
}

const ClassTypeRecord* const kNumberToBoolean[2] = {&kBooleanType, &kNumberType};
const ClassTypeRecord* const kStringToNumber[2] = {&kNumberType, &kStringType};

}  // namespace

const MethodThunkEntry kTopLevelFunctions[] = {
    {&Trace, kUntypedArgs, "trace", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&Trace, kUntypedArgs, "print", nullptr, PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true), nullptr},
    {&IsNaN, kNumberToBoolean, "isNaN", nullptr, PackMethod(0, 0, 1), nullptr},
    {&IsFinite, kNumberToBoolean, "isFinite", nullptr, PackMethod(0, 0, 1), nullptr},
    {&ParseInt, kUntypedArgs, "parseInt", nullptr, PackMethod(0, 0, 2, true), nullptr},
    {&ParseFloat, kStringToNumber, "parseFloat", nullptr, PackMethod(0, 0, 1), nullptr},
};
const size_t kTopLevelFunctionCount = std::size(kTopLevelFunctions);

}  // namespace Calyxa::Orl::AS3
