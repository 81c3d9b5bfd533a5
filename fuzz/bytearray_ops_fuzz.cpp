// libFuzzer target of ByteArray: the input's first byte says how many operation bytes follow;
// the rest is loaded into a fresh byte array, and each operation byte picks a member (typed,
// UTF and multi-byte reads, toString, position, length, endian, writes, compress and uncompress
// of the loaded tail) with the next byte as its argument. No operation may read or write outside
// the held bytes, and uncompress must stop at its cap.

#include "fuzz/as3_fuzz_machine.h"
#include "fuzz/type_check_cache.h"
#include "uikit/kernel/as_string.h"
#include "uikit/kernel/system.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

using namespace Calyxa;
using namespace Calyxa::Orl::AS3;

namespace {

using Fuzz::QuietOutput;
using Fuzz::SharedStrings;

SharedStrings* gStrings = nullptr;

Value Text(const char* text) { return Value(ASString(gStrings->manager->CreateString(text))); }

void Call(VM& vm, Object& bytes, const char* name, unsigned argc, Value* argv) {
  Value result;
  bytes.CallProperty(Multiname(vm.GetPublicNamespace(), Text(name)), result, argc, argv);
  vm.ClearException();
}

void Set(VM& vm, Object& bytes, const char* name, const Value& value) {
  bytes.SetProperty(Multiname(vm.GetPublicNamespace(), Text(name)), value);
  vm.ClearException();
}

const char* const kReads[] = {"readBoolean", "readByte",   "readUnsignedByte", "readShort", "readUnsignedShort",
                              "readInt",     "readUnsignedInt", "readFloat",   "readDouble", "readUTF",
                              "toString",    "clear"};
const char* const kCharSets[] = {"utf-8", "unicode", "us-ascii", "UTF-8"};

void Run(VM& vm, const uint8_t* ops, size_t opCount, const uint8_t* content, size_t contentSize) {
  GcPtr<Object> made;
  vm.MakeByteArray(made);
  auto* bytes = made ? dynamic_cast<ByteArrayInstance*>(made.Get()) : nullptr;
  if (!bytes || !bytes->AssignBytes(content, contentSize)) return;
  for (size_t i = 0; i + 1 < opCount; i += 2) {
    const uint8_t op = ops[i];
    const uint8_t arg = ops[i + 1];
    switch (op % 12) {
      case 0:
        Call(vm, *made.Get(), kReads[arg % std::size(kReads)], 0, nullptr);
        break;
      case 1: {
        Value args[2] = {Value(uint32_t(arg)), Text(kCharSets[(op >> 4) % std::size(kCharSets)])};
        Call(vm, *made.Get(), "readMultiByte", 2, args);
        break;
      }
      case 2: {
        Value n{uint32_t(arg)};
        Call(vm, *made.Get(), "readUTFBytes", 1, &n);
        break;
      }
      case 3:
        // Near 2^32 too: the high bit of the operation picks a far position.
        Set(vm, *made.Get(), "position", Value(op & 0x80 ? uint32_t(0xFFFFFF00u + arg) : uint32_t(arg)));
        break;
      case 4:
        Set(vm, *made.Get(), "length", Value(op & 0x80 ? uint32_t(0xFFFFFFF0u + (arg & 15)) : uint32_t(arg)));
        break;
      case 5:
        Set(vm, *made.Get(), "endian", Text(arg & 1 ? "littleEndian" : "bigEndian"));
        break;
      case 6: {
        Value v(int32_t(uint32_t(arg) * 0x01010101u));
        Call(vm, *made.Get(), arg & 2 ? "writeInt" : "writeShort", 1, &v);
        break;
      }
      case 7: {
        Value args[2] = {Text("a\xC3\xA9\xF0\x9F\x98\x80"), Text(kCharSets[arg % std::size(kCharSets)])};
        Call(vm, *made.Get(), "writeMultiByte", 2, args);
        break;
      }
      case 8:
        Call(vm, *made.Get(), "compress", 0, nullptr);
        break;
      case 9: {
        // The loaded tail from arg on as a zlib stream.
        const size_t from = arg < contentSize ? arg : contentSize;
        bytes->AssignBytes(content + from, contentSize - from);
        bytes->Uncompress(1u << 20);
        vm.ClearException();
        break;
      }
      case 10: {
        Value args[3] = {made.Get() ? Value(made.Get()) : Value(), Value(uint32_t(arg & 15)), Value(uint32_t(arg >> 4))};
        Call(vm, *made.Get(), op & 0x80 ? "readBytes" : "writeBytes", 3, args);
        break;
      }
      default: {
        Value out;
        made.Get()->GetProperty(Multiname(vm.GetPublicNamespace(), Value(uint32_t(arg))), out);
        vm.ClearException();
        break;
      }
    }
    if (bytes->GetLength() > bytes->GetHeldSize()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static System system;
  static SharedStrings strings;
  gStrings = &strings;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 8192) return 0;
  Fuzz::ForgetCheckedTypes();
  const size_t opCount = data[0] < size - 1 ? data[0] : size - 1;
  QuietOutput output;
  GcCollector* collector = new GcCollector;
  VM* vm = new VM(&output, &gStrings->builtins, collector);
  if (vm->IsInitialised()) Run(*vm, data + 1, opCount, data + 1 + opCount, size - 1 - opCount);
  delete vm;
  collector->Release();
  return 0;
}
