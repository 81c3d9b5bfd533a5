/*
 * Publishes calyxa.orl.GamePad as a final class whose button codes are uint constants stored in
 * the class object itself, along with one static method. The class object's constructor copies
 * kGamePadCodes into storage past its Class part. The member table points each name in
 * kGamePadCodeNames at the matching 4-byte slot there, so the two arrays must stay in the same
 * order. GamePadFactory builds the traits from kGamePadClassInfo, which ties the type record,
 * method table and member entries together.
 */
#include "uikit/orl/as3/classes/orl/game_pad.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

const char* const kGamePadCodeNames[kGamePadCodeCount] = {
    "PAD_NONE", "PAD_BACK",  "PAD_START", "PAD_A",     "PAD_B",     "PAD_X",     "PAD_Y",     "PAD_R1",
    "PAD_L1",   "PAD_R2",    "PAD_L2",    "PAD_UP",    "PAD_DOWN",  "PAD_RIGHT", "PAD_LEFT",  "PAD_PLUS",
    "PAD_MINUS", "PAD_1",    "PAD_2",     "PAD_H",     "PAD_C",     "PAD_Z",     "PAD_O",     "PAD_T",
    "PAD_S",    "PAD_SELECT", "PAD_HOME", "PAD_RT",    "PAD_LT",
};

// PAD_START takes 0xFF01, the one code of the range that no other button holds, so that every
// button has a code a script can compare.
const uint32_t kGamePadCodes[kGamePadCodeCount] = {
    0,      0xFF00, 0xFF01, 0xFF02, 0xFF03, 0xFF04, 0xFF05, 0xFF06, 0xFF07, 0xFF08,
    0xFF09, 0xFF0A, 0xFF0B, 0xFF0C, 0xFF0D, 0xFF0E, 0xFF0F, 0xFF10, 0xFF11, 0xFF12,
    0xFF13, 0xFF14, 0xFF15, 0xFF16, 0xFF17, 0xFF18, 0xFF19, 0xFF1A, 0xFF1B,
};

namespace {

// Start of the code storage: sizeof(Class) rounded up to a multiple of 8, so a 60-byte Class puts
// the codes at 64 and a 64-byte one keeps them at 64.
constexpr unsigned kPadOffset = (sizeof(Class) + 7) & ~7u;

class GamePadClass : public Class {
 public:
  explicit GamePadClass(ClassTraits* traits) : Class(traits) {
    // Fills the slots that the member entries read, one uint32_t per code in table order.
    std::memcpy(reinterpret_cast<char*>(this) + kPadOffset, kGamePadCodes, sizeof(kGamePadCodes));
  }
};

struct GamePadMembers {
  MemberSlotEntry entries[kGamePadCodeCount];
  GamePadMembers() {
    for (unsigned i = 0; i < kGamePadCodeCount; ++i) {
      // Entry i names kGamePadCodeNames[i] and reads a uint at kPadOffset + 4 * i; PAD_LT, i = 28,
      // is read at kPadOffset + 112, where the constructor put 0xFF1B.
      entries[i] = MemberSlotEntry{kGamePadCodeNames[i], nullptr, PackMember(kPadOffset + i * 4, Storage_UInt, true)};
    }
  }
};
// Built during static initialisation; kGamePadClassInfo stores only the address of its entries.
const GamePadMembers kGamePadMembers;

// Takes no arguments and always answers true.
void SupportsAnalogEvents(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) { result.SetBool(true); }

const ClassTypeRecord* const kPadBoolean[1] = {&kBooleanType};
const MethodThunkEntry kGamePadClassMethods[] = {
    {&SupportsAnalogEvents, kPadBoolean, "supportsAnalogEvents", nullptr, PackMethod(0, 0, 0), nullptr},
};

GcPtr<ClassTraits>& GamePadFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, GamePadClass>(out, vm, kGamePadClassInfo, 0);
}

// Member offsets are packed into 16 bits, so the last code slot has to end below 0xFFFF.
static_assert(kPadOffset + sizeof(kGamePadCodes) < 0xFFFF, "the constants fit the class object's member offsets");

const ClassTypeRecord kGamePadType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                      64,
                                      uint16_t(std::size(kGamePadClassMethods)),
                                      kGamePadCodeCount,
                                      0,
                                      0,
                                      "GamePad",
                                      "calyxa.orl",
                                      &kObjectType,
                                      kNoInterfaces};

}  // namespace

const ClassInfoRecord kGamePadClassInfo = {&kGamePadType, &GamePadFactory, kGamePadClassMethods, kGamePadMembers.entries, nullptr,
                                           nullptr};

}  // namespace Calyxa::Orl::AS3
