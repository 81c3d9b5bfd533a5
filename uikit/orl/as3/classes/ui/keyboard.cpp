/*
 * Builds the flash.ui Keyboard and KeyLocation classes, whose members live only on the class
 * object. Keyboard's numbers and its name and character strings come from two tables: a constexpr
 * pass turns each table row into a member entry that points at a fixed offset in the class object,
 * and the KeyboardClass constructor writes the matching value at that offset, so both must use the
 * same offset constants. The capsLock and numLock getters read the lock bits of the first keyboard
 * of the script's movie, and isAccessible always answers false. KeyLocation reuses the first
 * offset for its four numbers, and both classes are listed in kUIClassList.
 */
#include "uikit/orl/as3/classes/ui/keyboard.h"

#include "uikit/kernel/keyboard_state.h"
#include "uikit/orl/as3/classes/orl/movie_access.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/movie/movie_impl.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace Calyxa::Orl::AS3 {

namespace {


// Key-code constants as name and number. The row order fixes both the slot each number is written
// to and the member entry that reads it, so reordering moves the two together. The keyboard tests
// compare these values with the virtual-key list and with the viewer's SDL mapping.
constexpr KeyCodeConstant kKeyCodes[] = {
    {"A", 65},
    {"B", 66},
    {"C", 67},
    {"D", 68},
    {"E", 69},
    {"F", 70},
    {"G", 71},
    {"H", 72},
    {"I", 73},
    {"J", 74},
    {"K", 75},
    {"L", 76},
    {"M", 77},
    {"N", 78},
    {"O", 79},
    {"P", 80},
    {"Q", 81},
    {"R", 82},
    {"S", 83},
    {"T", 84},
    {"U", 85},
    {"V", 86},
    {"W", 87},
    {"X", 88},
    {"Y", 89},
    {"Z", 90},
    {"NUMBER_0", 48},
    {"NUMBER_1", 49},
    {"NUMBER_2", 50},
    {"NUMBER_3", 51},
    {"NUMBER_4", 52},
    {"NUMBER_5", 53},
    {"NUMBER_6", 54},
    {"NUMBER_7", 55},
    {"NUMBER_8", 56},
    {"NUMBER_9", 57},
    {"NUMPAD_0", 96},
    {"NUMPAD_1", 97},
    {"NUMPAD_2", 98},
    {"NUMPAD_3", 99},
    {"NUMPAD_4", 100},
    {"NUMPAD_5", 101},
    {"NUMPAD_6", 102},
    {"NUMPAD_7", 103},
    {"NUMPAD_8", 104},
    {"NUMPAD_9", 105},
    {"F1", 112},
    {"F2", 113},
    {"F3", 114},
    {"F4", 115},
    {"F5", 116},
    {"F6", 117},
    {"F7", 118},
    {"F8", 119},
    {"F9", 120},
    {"F10", 121},
    {"F11", 122},
    {"F12", 123},
    {"F13", 124},
    {"F14", 125},
    {"F15", 126},
    {"BACKSPACE", 8},
    {"TAB", 9},
    {"ENTER", 13},
    {"COMMAND", 15},
    {"SHIFT", 16},
    {"CONTROL", 17},
    {"ALTERNATE", 18},
    {"CAPS_LOCK", 20},
    {"NUMPAD", 21},
    {"ESCAPE", 27},
    {"SPACE", 32},
    {"PAGE_UP", 33},
    {"PAGE_DOWN", 34},
    {"END", 35},
    {"HOME", 36},
    {"LEFT", 37},
    {"UP", 38},
    {"RIGHT", 39},
    {"DOWN", 40},
    {"BACKQUOTE", 192},
    {"BACKSLASH", 220},
    {"COMMA", 188},
    {"EQUAL", 187},
    {"LEFTBRACKET", 219},
    {"MINUS", 189},
    {"PERIOD", 190},
    {"QUOTE", 222},
    {"RIGHTBRACKET", 221},
    {"SEMICOLON", 186},
    {"SLASH", 191},
    {"NUMPAD_MULTIPLY", 106},
    {"NUMPAD_ADD", 107},
    {"NUMPAD_ENTER", 108},
    {"NUMPAD_SUBTRACT", 109},
    {"NUMPAD_DECIMAL", 110},
    {"NUMPAD_DIVIDE", 111},
    {"DELETE", 46},
    {"INSERT", 45},
};
// KEYNAME_ rows hold short display names, and STRING_ rows each hold a single three-byte UTF-8
// character. Each row becomes a Storage_Const member whose slot holds the address of the row's
// text, so the strings must outlive the class object, which string literals do.
constexpr KeyTextConstant kKeyTexts[] = {
    {"KEYNAME_BEGIN", "Begin"},
    {"KEYNAME_BREAK", "Break"},
    {"KEYNAME_CLEARDISPLAY", "ClrDsp"},
    {"KEYNAME_CLEARLINE", "ClrLn"},
    {"KEYNAME_DELETE", "Delete"},
    {"KEYNAME_DELETECHAR", "DelChr"},
    {"KEYNAME_DELETELINE", "DelLn"},
    {"KEYNAME_DOWNARROW", "Down"},
    {"KEYNAME_END", "End"},
    {"KEYNAME_EXECUTE", "Exec"},
    {"KEYNAME_F1", "F1"},
    {"KEYNAME_F10", "F10"},
    {"KEYNAME_F11", "F11"},
    {"KEYNAME_F12", "F12"},
    {"KEYNAME_F13", "F13"},
    {"KEYNAME_F14", "F14"},
    {"KEYNAME_F15", "F15"},
    {"KEYNAME_F16", "F16"},
    {"KEYNAME_F17", "F17"},
    {"KEYNAME_F18", "F18"},
    {"KEYNAME_F19", "F19"},
    {"KEYNAME_F2", "F2"},
    {"KEYNAME_F20", "F20"},
    {"KEYNAME_F21", "F21"},
    {"KEYNAME_F22", "F22"},
    {"KEYNAME_F23", "F23"},
    {"KEYNAME_F24", "F24"},
    {"KEYNAME_F25", "F25"},
    {"KEYNAME_F26", "F26"},
    {"KEYNAME_F27", "F27"},
    {"KEYNAME_F28", "F28"},
    {"KEYNAME_F29", "F29"},
    {"KEYNAME_F3", "F3"},
    {"KEYNAME_F30", "F30"},
    {"KEYNAME_F31", "F31"},
    {"KEYNAME_F32", "F32"},
    {"KEYNAME_F33", "F33"},
    {"KEYNAME_F34", "F34"},
    {"KEYNAME_F35", "F35"},
    {"KEYNAME_F4", "F4"},
    {"KEYNAME_F5", "F5"},
    {"KEYNAME_F6", "F6"},
    {"KEYNAME_F7", "F7"},
    {"KEYNAME_F8", "F8"},
    {"KEYNAME_F9", "F9"},
    {"KEYNAME_FIND", "Find"},
    {"KEYNAME_HELP", "Help"},
    {"KEYNAME_HOME", "Home"},
    {"KEYNAME_INSERT", "Insert"},
    {"KEYNAME_INSERTCHAR", "InsChr"},
    {"KEYNAME_INSERTLINE", "InsLn"},
    {"KEYNAME_LEFTARROW", "Left"},
    {"KEYNAME_MENU", "Menu"},
    {"KEYNAME_MODESWITCH", "ModeSw"},
    {"KEYNAME_NEXT", "Next"},
    {"KEYNAME_PAGEDOWN", "PgDn"},
    {"KEYNAME_PAGEUP", "PgUp"},
    {"KEYNAME_PAUSE", "Pause"},
    {"KEYNAME_PREV", "Prev"},
    {"KEYNAME_PRINT", "Print"},
    {"KEYNAME_PRINTSCREEN", "PrntScrn"},
    {"KEYNAME_REDO", "Redo"},
    {"KEYNAME_RESET", "Reset"},
    {"KEYNAME_RIGHTARROW", "Right"},
    {"KEYNAME_SCROLLLOCK", "ScrlLck"},
    {"KEYNAME_SELECT", "Select"},
    {"KEYNAME_STOP", "Stop"},
    {"KEYNAME_SYSREQ", "SysReq"},
    {"KEYNAME_SYSTEM", "Sys"},
    {"KEYNAME_UNDO", "Undo"},
    {"KEYNAME_UPARROW", "Up"},
    {"KEYNAME_USER", "User"},
    {"STRING_UPARROW", "\xEF\x9C\x80"},  // U+F700
    {"STRING_DOWNARROW", "\xEF\x9C\x81"},  // U+F701
    {"STRING_LEFTARROW", "\xEF\x9C\x82"},  // U+F702
    {"STRING_RIGHTARROW", "\xEF\x9C\x83"},  // U+F703
    {"STRING_F1", "\xEF\x9C\x84"},  // U+F704
    {"STRING_F2", "\xEF\x9C\x85"},  // U+F705
    {"STRING_F3", "\xEF\x9C\x86"},  // U+F706
    {"STRING_F4", "\xEF\x9C\x87"},  // U+F707
    {"STRING_F5", "\xEF\x9C\x88"},  // U+F708
    {"STRING_F6", "\xEF\x9C\x89"},  // U+F709
    {"STRING_F7", "\xEF\x9C\x8A"},  // U+F70A
    {"STRING_F8", "\xEF\x9C\x8B"},  // U+F70B
    {"STRING_F9", "\xEF\x9C\x8C"},  // U+F70C
    {"STRING_F10", "\xEF\x9C\x8D"},  // U+F70D
    {"STRING_F11", "\xEF\x9C\x8E"},  // U+F70E
    {"STRING_F12", "\xEF\x9C\x8F"},  // U+F70F
    {"STRING_F13", "\xEF\x9C\x90"},  // U+F710
    {"STRING_F14", "\xEF\x9C\x91"},  // U+F711
    {"STRING_F15", "\xEF\x9C\x92"},  // U+F712
    {"STRING_F16", "\xEF\x9C\x93"},  // U+F713
    {"STRING_F17", "\xEF\x9C\x94"},  // U+F714
    {"STRING_F18", "\xEF\x9C\x95"},  // U+F715
    {"STRING_F19", "\xEF\x9C\x96"},  // U+F716
    {"STRING_F20", "\xEF\x9C\x97"},  // U+F717
    {"STRING_F21", "\xEF\x9C\x98"},  // U+F718
    {"STRING_F22", "\xEF\x9C\x99"},  // U+F719
    {"STRING_F23", "\xEF\x9C\x9A"},  // U+F71A
    {"STRING_F24", "\xEF\x9C\x9B"},  // U+F71B
    {"STRING_F25", "\xEF\x9C\x9C"},  // U+F71C
    {"STRING_F26", "\xEF\x9C\x9D"},  // U+F71D
    {"STRING_F27", "\xEF\x9C\x9E"},  // U+F71E
    {"STRING_F28", "\xEF\x9C\x9F"},  // U+F71F
    {"STRING_F29", "\xEF\x9C\xA0"},  // U+F720
    {"STRING_F30", "\xEF\x9C\xA1"},  // U+F721
    {"STRING_F31", "\xEF\x9C\xA2"},  // U+F722
    {"STRING_F32", "\xEF\x9C\xA3"},  // U+F723
    {"STRING_F33", "\xEF\x9C\xA4"},  // U+F724
    {"STRING_F34", "\xEF\x9C\xA5"},  // U+F725
    {"STRING_F35", "\xEF\x9C\xA6"},  // U+F726
    {"STRING_INSERT", "\xEF\x9C\xA7"},  // U+F727
    {"STRING_DELETE", "\xEF\x9C\xA8"},  // U+F728
    {"STRING_HOME", "\xEF\x9C\xA9"},  // U+F729
    {"STRING_BEGIN", "\xEF\x9C\xAA"},  // U+F72A
    {"STRING_END", "\xEF\x9C\xAB"},  // U+F72B
    {"STRING_PAGEUP", "\xEF\x9C\xAC"},  // U+F72C
    {"STRING_PAGEDOWN", "\xEF\x9C\xAD"},  // U+F72D
    {"STRING_PRINTSCREEN", "\xEF\x9C\xAE"},  // U+F72E
    {"STRING_SCROLLLOCK", "\xEF\x9C\xAF"},  // U+F72F
    {"STRING_PAUSE", "\xEF\x9C\xB0"},  // U+F730
    {"STRING_SYSREQ", "\xEF\x9C\xB1"},  // U+F731
    {"STRING_BREAK", "\xEF\x9C\xB2"},  // U+F732
    {"STRING_RESET", "\xEF\x9C\xB3"},  // U+F733
    {"STRING_STOP", "\xEF\x9C\xB4"},  // U+F734
    {"STRING_MENU", "\xEF\x9C\xB5"},  // U+F735
    {"STRING_USER", "\xEF\x9C\xB6"},  // U+F736
    {"STRING_SYSTEM", "\xEF\x9C\xB7"},  // U+F737
    {"STRING_PRINT", "\xEF\x9C\xB8"},  // U+F738
    {"STRING_CLEARLINE", "\xEF\x9C\xB9"},  // U+F739
    {"STRING_CLEARDISPLAY", "\xEF\x9C\xBA"},  // U+F73A
    {"STRING_INSERTLINE", "\xEF\x9C\xBB"},  // U+F73B
    {"STRING_DELETELINE", "\xEF\x9C\xBC"},  // U+F73C
    {"STRING_INSERTCHAR", "\xEF\x9C\xBD"},  // U+F73D
    {"STRING_DELETECHAR", "\xEF\x9C\xBE"},  // U+F73E
    {"STRING_PREV", "\xEF\x9C\xBF"},  // U+F73F
    {"STRING_NEXT", "\xEF\x9D\x80"},  // U+F740
    {"STRING_SELECT", "\xEF\x9D\x81"},  // U+F741
    {"STRING_EXECUTE", "\xEF\x9D\x82"},  // U+F742
    {"STRING_UNDO", "\xEF\x9D\x83"},  // U+F743
    {"STRING_REDO", "\xEF\x9D\x84"},  // U+F744
    {"STRING_FIND", "\xEF\x9D\x85"},  // U+F745
    {"STRING_HELP", "\xEF\x9D\x86"},  // U+F746
    {"STRING_MODESWITCH", "\xEF\x9D\x87"},  // U+F747
};

// The assertion ties the table lengths to the member array's size and to the counts the tests
// expect; adding a row means updating it, and the offsets below follow automatically.
constexpr size_t kCodeCount = std::size(kKeyCodes);
constexpr size_t kTextCount = std::size(kKeyTexts);
static_assert(kCodeCount == 99 && kTextCount == 144, "the key tables' sizes");

// The class object: the codes as uints after the Class fields, then the texts' addresses, then
// CharCodeStrings (null).
constexpr unsigned kCodesOffset = (sizeof(Class) + 7) & ~7u;
// Both offsets round up to a multiple of 8. With a hypothetical sizeof(Class) of 52, kCodesOffset
// is 56, the 99 four-byte codes end at 452, kTextsOffset rounds to 456, and the 144 eight-byte
// text slots put CharCodeStrings at 1608.
constexpr unsigned kTextsOffset = (kCodesOffset + unsigned(kCodeCount) * 4 + 7) & ~7u;
// The class object must reach at least kCharCodeStringsOffset + 8 bytes for the constructor's
// writes to land inside it.
constexpr unsigned kCharCodeStringsOffset = kTextsOffset + unsigned(kTextCount) * 8;

// The class object adds no declared fields; its constructor fills the raw slots past Class's own
// fields that the member entries describe.
class KeyboardClass : public Class {
 public:
  explicit KeyboardClass(ClassTraits* traits) : Class(traits) {
    char* base = reinterpret_cast<char*>(this);
    for (size_t i = 0; i < kCodeCount; ++i) {
      const uint32_t code = kKeyCodes[i].code;
      // memcpy is used because the offsets are computed byte positions with no uint32_t field
      // declared there; each code is first converted to 32 bits so exactly 4 bytes are written.
      std::memcpy(base + kCodesOffset + i * 4, &code, 4);
    }
    // Copies the pointer value of each text, not its characters, into an 8-byte slot, in table
    // order.
    for (size_t i = 0; i < kTextCount; ++i) std::memcpy(base + kTextsOffset + i * 8, &kKeyTexts[i].text, 8);
    // Zeroing the slot gives CharCodeStrings its starting value.
    std::memset(base + kCharCodeStringsOffset, 0, 8);
  }
};

// Built at compile time: entries 0–98 point at the code slots, 99–242 at the text slots and entry
// 243 at CharCodeStrings, each carrying its row's name. For example, "B" (row 1) points at
// kCodesOffset + 4. Entry order matches the constructor's write order, which keeps names and
// values paired.
constexpr std::array<MemberSlotEntry, kCodeCount + kTextCount + 1> MakeKeyboardMembers() {
  std::array<MemberSlotEntry, kCodeCount + kTextCount + 1> members{};
  for (size_t i = 0; i < kCodeCount; ++i) {
    members[i] = {kKeyCodes[i].name, nullptr, PackMember(unsigned(kCodesOffset + i * 4), Storage_UInt, true)};
  }
  for (size_t i = 0; i < kTextCount; ++i) {
    members[kCodeCount + i] = {kKeyTexts[i].name, nullptr, PackMember(unsigned(kTextsOffset + i * 8), Storage_Const, true)};
  }
  members[kCodeCount + kTextCount] = {"CharCodeStrings", nullptr, PackMember(kCharCodeStringsOffset, Storage_Object, true)};
  return members;
}
constexpr auto kKeyboardMembers = MakeKeyboardMembers();

// A lock bit of the first keyboard of the calling script's movie: off before the host reported it.
bool LockKeyOn(VM& vm, uint8_t bit) {
  MovieImpl* movie = MovieImplOf(vm);
  KeyboardState* keys = movie ? movie->GetKeyboardState(0) : nullptr;
  return keys && (keys->GetModifiers() & bit) != 0;
}

// These getters ignore the receiver and the arguments; their answer depends only on the movie the
// VM reaches.
void CapsLockGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  result.SetBool(LockKeyOn(vm, KeyboardState::Mod_CapsLock));
}

void NumLockGet(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) {
  result.SetBool(LockKeyOn(vm, KeyboardState::Mod_NumLock));
}

// Constant answer; no movie is consulted.
void IsAccessible(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) { result.SetBool(false); }

// One-entry type list naming Boolean, shared as the result type of all three thunks.
const ClassTypeRecord* const kBooleanResult[1] = {&kBooleanType};
// Class-side thunks: two getters and one zero-argument method. kKeyboardType takes its method
// count from this array's size.
const MethodThunkEntry kKeyboardMethods[] = {
    {&CapsLockGet, kBooleanResult, "capsLock", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
    {&IsAccessible, kBooleanResult, "isAccessible", nullptr, PackMethod(MethodThunkEntry::Code_Method, 0, 0), nullptr},
    {&NumLockGet, kBooleanResult, "numLock", nullptr, PackMethod(MethodThunkEntry::Code_Getter, 0, 0), nullptr},
};

// Uses KeyboardClass as the class object, so its constructor fills the slots when the class is
// built.
GcPtr<ClassTraits>& KeyboardFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, KeyboardClass>(out, vm, kKeyboardClassInfo, 0);
}

// Same pattern as KeyboardClass: four 32-bit values starting at kCodesOffset, which the entries
// below must read 4 bytes apart.
class KeyLocationClass : public Class {
 public:
  explicit KeyLocationClass(ClassTraits* traits) : Class(traits) {
    const uint32_t values[4] = {0, 1, 2, 3};
    std::memcpy(reinterpret_cast<char*>(this) + kCodesOffset, values, sizeof(values));
  }
};
// STANDARD, LEFT, RIGHT and NUM_PAD read the values 0, 1, 2 and 3 written by the constructor, in
// that order.
const MemberSlotEntry kKeyLocationMembers[] = {
    {"STANDARD", nullptr, PackMember(kCodesOffset, Storage_UInt, true)},
    {"LEFT", nullptr, PackMember(kCodesOffset + 4, Storage_UInt, true)},
    {"RIGHT", nullptr, PackMember(kCodesOffset + 8, Storage_UInt, true)},
    {"NUM_PAD", nullptr, PackMember(kCodesOffset + 12, Storage_UInt, true)},
};

GcPtr<ClassTraits>& KeyLocationFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, KeyLocationClass>(out, vm, kKeyLocationClassInfo, 0);
}

constexpr uint32_t kFinal = ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final;

}  // namespace

// count must point to writable storage. It is set before the table is returned, and the table is
// static, so the pointer stays valid.
const KeyCodeConstant* GetKeyboardCodes(size_t* count) {
  *count = kCodeCount;
  return kKeyCodes;
}

const KeyTextConstant* GetKeyboardTexts(size_t* count) {
  *count = kTextCount;
  return kKeyTexts;
}

// The class-side counts (3 methods, 244 members) are taken from the arrays themselves so they
// cannot drift from the tables. The info record pairs them with the class-side method and member
// arrays in its third and fourth slots.
const ClassTypeRecord kKeyboardType = {kFinal, 64, uint16_t(std::size(kKeyboardMethods)), uint16_t(kKeyboardMembers.size()),
                                       0, 0, "Keyboard", "flash.ui", &kObjectType, kNoInterfaces};
const ClassInfoRecord kKeyboardClassInfo = {&kKeyboardType, &KeyboardFactory, kKeyboardMethods, kKeyboardMembers.data(),
                                            nullptr, nullptr};
const ClassTypeRecord kKeyLocationType = {kFinal, 64, 0, uint16_t(std::size(kKeyLocationMembers)), 0, 0,
                                          "KeyLocation", "flash.ui", &kObjectType, kNoInterfaces};
// KeyLocation has no methods, so its method slot is null and its method count is 0.
const ClassInfoRecord kKeyLocationClassInfo = {&kKeyLocationType, &KeyLocationFactory, nullptr, kKeyLocationMembers,
                                               nullptr, nullptr};

// Registration list of this file's two classes; kUIClassCount holds its length.
const ClassInfoRecord* const kUIClassList[] = {&kKeyboardClassInfo, &kKeyLocationClassInfo};
const size_t kUIClassCount = std::size(kUIClassList);

}  // namespace Calyxa::Orl::AS3
