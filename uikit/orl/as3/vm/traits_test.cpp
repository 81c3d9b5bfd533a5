/*
 * Builds a small hierarchy of native classes, registers it with a test VM, and checks the traits
 * the VM derives from it. The hierarchy is an interface I, a dynamic class A with one data member
 * of each binding kind, B extending A and implementing I, C extending B, D whose method reuses the
 * name of an ancestor's data slot, and J and E for an interface that extends another. Every test
 * starts from SetUp, which registers the whole list in one call, and then reaches classes through
 * ClassOf and instances through New. The tests cover slot numbering against native offsets,
 * method-table entries and overrides, stores through each slot kind, class objects, coercion,
 * supertype flags, instance recycling, default values, a 255-member table, and what a full
 * collection frees and in which order.
 */
#include "uikit/orl/as3/vm/traits.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_global.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/multiname.h"
#include "uikit/orl/as3/vm/vm_test_support.h"
#include "uikit/orl/as3/vm/vtable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// ---- a three-level class table written for the test: A, B extends A (implements I), C extends B ----

class AInstance : public ObjectInstance {
 public:
  explicit AInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  // The string slot keeps a raw, counted node here rather than a wrapper, so the destructor has to
  // drop that count itself.
  ~AInstance() override {
    if (s) s->Release();
  }
  // Each field must sit at the offset that its enum constant below gives, and the first test
  // compares every one of them.
  Value any;                    // kind 2
  GcPtr<Object> obj;            // kind 4
  uint8_t flag = 0;             // kind 5
  int32_t i = 0;                // kind 6
  uint32_t u = 0;               // kind 7
  double d = 0;                 // kind 8
  ASStringNode* s = nullptr;    // kind 9, counted
  const char* c = "constant";   // kind 10
};

// B's single field follows all of A's, so its offset (kExtra, 144) lies past A's last constant
// (kC, 136).
class BInstance : public AInstance {
 public:
  explicit BInstance(InstanceTraits* traits) : AInstance(traits) {}
  int32_t extra = 0;
};

// The layout the member tables give; the test checks that the C++ classes agree.
enum : unsigned { kAny = 64, kObj = 96, kFlag = 104, kI = 108, kU = 112, kD = 120, kS = 128, kC = 136, kExtra = 144 };

// The cast is unchecked; it holds because these natives are only bound into classes whose
// instances are AInstance or BInstance.
AInstance* ThisA(const Value& thisValue) { return static_cast<AInstance*>(thisValue.GetObject()); }

// NameA and NameB return fixed strings, which lets a test tell which override of "name" actually
// ran.
void NameA(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) { result.AssignString(vm.MakeString("A")); }
void NameB(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned, Value*) { result.AssignString(vm.MakeString("B")); }
// Reads the name from the traits of the receiver, not from a fixed class, so the one native
// answers "C" when it is called on a C instance.
void Describe(const MethodThunkEntry&, VM& vm, const Value& self, Value& result, unsigned, Value*) {
  result.AssignString(vm.MakeString(ThisA(self)->GetTraits()->GetName().ToCStr()));
}
// C and D also build BInstance objects (their records give sizeof(BInstance)), so this cast stays
// valid when the natives are reached through those classes.
void SizeGet(const MethodThunkEntry&, VM&, const Value& self, Value& result, unsigned, Value*) {
  result.SetSInt32(static_cast<BInstance*>(ThisA(self))->extra);
}
// Any argument count other than one leaves extra unchanged.
void SizeSet(const MethodThunkEntry&, VM&, const Value& self, Value&, unsigned argc, Value* argv) {
  if (argc == 1) static_cast<BInstance*>(ThisA(self))->extra = argv[0].AsInt();
}

// Declared first so that each record can name itself as the template argument of its own factory
// before it is defined.
extern const ClassInfoRecord kIInfo, kAInfo, kBInfo, kCInfo, kDInfo;

const ClassTypeRecord* const kNoTypes[3] = {nullptr, nullptr, nullptr};
// Entry 0 stays null, and the int type in entry 1 is what makes the setter's String argument
// "0x20" arrive as 32 in the test.
const ClassTypeRecord* const kIntArgument[2] = {nullptr, &kIntType};

const MethodThunkEntry kIMethods[] = {{&NotImplementedThunk, kNoTypes, "describe", nullptr, PackMethod(0, 0, 0), nullptr}};
// In this record and the ones below, the fifth and sixth numbers agree with the lengths of the
// method and member tables (here one and none).
const ClassTypeRecord kIType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Interface, 64, 0, 0, 1, 0, "I", "test.pkg", nullptr, kNoInterfaces};

const MemberSlotEntry kAMembers[] = {
    {"any", nullptr, PackMember(kAny, SlotInfo::Bind_Value)},
    {"obj", nullptr, PackMember(kObj, SlotInfo::Bind_Object)},
    {"flag", nullptr, PackMember(kFlag, SlotInfo::Bind_Boolean)},
    {"i", nullptr, PackMember(kI, SlotInfo::Bind_Int)},
    {"u", nullptr, PackMember(kU, SlotInfo::Bind_UInt)},
    {"d", nullptr, PackMember(kD, SlotInfo::Bind_Number)},
    {"s", nullptr, PackMember(kS, SlotInfo::Bind_String)},
    {"c", nullptr, PackMember(kC, SlotInfo::Bind_Const, true)},
};
const MethodThunkEntry kAMethods[] = {{&NameA, kNoTypes, "name", nullptr, PackMethod(0, 0, 0), nullptr}};
// Flag_Dynamic is set only on A and Recorded; B, C and D are sealed, which is why a missing name
// on a C instance is an error rather than a dynamic lookup.
const ClassTypeRecord kAType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Dynamic, sizeof(AInstance), 0, 0, 1, 8, "A", "test.pkg", &kObjectType, kNoInterfaces};

// Interface lists end with a null entry; kNoInterfaces plays that role for the classes that
// implement nothing.
const ClassTypeRecord* const kBInterfaces[] = {&kIType, nullptr};
const MemberSlotEntry kBMembers[] = {{"extra", nullptr, PackMember(kExtra, SlotInfo::Bind_Int)}};
// The first argument of PackMethod chooses a plain method (0), a getter (1) or a setter (2), as
// the kinds checked in the second test confirm. Here "size" gets both a getter and a setter, and
// "name" overrides A's method.
const MethodThunkEntry kBMethods[] = {
    {&Describe, kNoTypes, "describe", nullptr, PackMethod(0, 0, 0), nullptr},
    {&SizeGet, kNoTypes, "size", nullptr, PackMethod(1, 0, 0), nullptr},
    {&SizeSet, kIntArgument, "size", nullptr, PackMethod(2, 1, 1), nullptr},
    {&NameB, kNoTypes, "name", nullptr, PackMethod(0, 0, 0), nullptr},
};
const ClassTypeRecord kBType = {ClassTypeRecord::Flag_Present, sizeof(BInstance), 0, 0, 4, 1, "B", "test.pkg", &kAType, kBInterfaces};

// C puts the same natives behind one getter-only name and one setter-only name.
const MethodThunkEntry kCMethods[] = {
    {&SizeGet, kNoTypes, "readOnly", nullptr, PackMethod(1, 0, 0), nullptr},
    {&SizeSet, kIntArgument, "writeOnly", nullptr, PackMethod(2, 1, 1), nullptr},
};
const ClassTypeRecord kCType = {ClassTypeRecord::Flag_Present, sizeof(BInstance), 0, 0, 2, 0, "C", "test.pkg", &kBType, kNoInterfaces};

// A method over a data slot of its parent.
const MethodThunkEntry kDMethods[] = {{&NameA, kNoTypes, "flag", nullptr, PackMethod(0, 0, 0), nullptr}};
// D's method "flag" collides with A's Boolean slot of the same name; the VerifyError test relies
// on that collision.
const ClassTypeRecord kDType = {ClassTypeRecord::Flag_Present, sizeof(BInstance), 0, 0, 1, 0, "D", "test.pkg", &kBType, kNoInterfaces};

// Builds class traits whose instance traits allocate T, so instances have the C++ layout that the
// member tables describe.
template <const ClassInfoRecord& Info, typename T>
GcPtr<ClassTraits>& NativeFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<T>>(out, vm, Info, 0);
}

const ClassInfoRecord kIInfo = {&kIType, &CanonicalFactory<kIInfo>, nullptr, nullptr, kIMethods, nullptr};
const ClassInfoRecord kAInfo = {&kAType, &NativeFactory<kAInfo, AInstance>, nullptr, nullptr, kAMethods, kAMembers};
const ClassInfoRecord kBInfo = {&kBType, &NativeFactory<kBInfo, BInstance>, nullptr, nullptr, kBMethods, kBMembers};
const ClassInfoRecord kCInfo = {&kCType, &NativeFactory<kCInfo, BInstance>, nullptr, nullptr, kCMethods, nullptr};
const ClassInfoRecord kDInfo = {&kDType, &NativeFactory<kDInfo, BInstance>, nullptr, nullptr, kDMethods, nullptr};
// J extends I; E extends A and implements J.
extern const ClassInfoRecord kJInfo, kEInfo;
const ClassTypeRecord* const kJInterfaces[] = {&kIType, nullptr};
const ClassTypeRecord kJType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Interface, 64, 0, 0, 0, 0, "J", "test.pkg", nullptr, kJInterfaces};
const ClassTypeRecord* const kEInterfaces[] = {&kJType, nullptr};
const ClassTypeRecord kEType = {ClassTypeRecord::Flag_Present, sizeof(AInstance), 0, 0, 0, 0, "E", "test.pkg", &kAType, kEInterfaces};
const ClassInfoRecord kJInfo = {&kJType, &CanonicalFactory<kJInfo>, nullptr, nullptr, nullptr, nullptr};
const ClassInfoRecord kEInfo = {&kEType, &NativeFactory<kEInfo, AInstance>, nullptr, nullptr, nullptr, nullptr};

// SetUp registers every record in this list with a single call.
const ClassInfoRecord* const kTestClasses[] = {&kIInfo, &kAInfo, &kBInfo, &kCInfo, &kDInfo, &kJInfo, &kEInfo};

class TraitsTest : public Testing::VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    ASSERT_TRUE(vm->GetGlobalObject()->RegisterClassList(kTestClasses, std::size(kTestClasses)));
  }
  // Looked up by type record. The long-table test shows that repeated lookups return the same
  // traits without building anything new.
  ClassTraits* ClassOf(const ClassTypeRecord& type) { return vm->GetClassTraitsForType(type); }
  // Creates the instance through the class object's constructor, with no arguments.
  Value New(const ClassTypeRecord& type) {
    Value made;
    ClassOf(type)->GetInstanceTraits()->GetClass()->Construct(made, 0, nullptr);
    return made;
  }
  // Starts as all ones, so a failed lookup, which is already reported by the EXPECT, cannot match
  // any expected index.
  uint64_t SlotIndex(Traits* traits, const char* name) {
    uint64_t index = ~uint64_t(0);
    EXPECT_NE(traits->FindSlot(Public(name), &index), nullptr) << name;
    return index;
  }
};

TEST_F(TraitsTest, NativeMembersBecomeSlotsAtTheirTableOffsets) {
  ClassTraits* a = ClassOf(kAType);
  ASSERT_NE(a, nullptr);
  InstanceTraits* ai = a->GetInstanceTraits();
  ASSERT_NE(ai, nullptr);
  // A's own slot numbers begin right after the slots inherited from Object.
  EXPECT_EQ(ai->GetParent(), vm->GetObjectInstanceTraits());
  EXPECT_EQ(ai->GetSlots().GetFirstOwnIndex(), vm->GetObjectInstanceTraits()->GetSlotCount());
  EXPECT_EQ(ai->GetInstanceSize(), sizeof(AInstance));

  // The C++ class agrees with the table, and every field is aligned for its storage.
  AInstance probe(ai);
  // Offsets are measured from the start of a probe object that is built directly on A's traits,
  // without going through the VM.
  const char* base = reinterpret_cast<const char*>(&probe);
  struct Row {
    const char* name;
    SlotInfo::BindingKind kind;
    const void* field;
    bool readOnly;
  };
  const Row rows[] = {
      {"any", SlotInfo::Bind_Value, &probe.any, false},   {"obj", SlotInfo::Bind_Object, &probe.obj, false},
      {"flag", SlotInfo::Bind_Boolean, &probe.flag, false}, {"i", SlotInfo::Bind_Int, &probe.i, false},
      {"u", SlotInfo::Bind_UInt, &probe.u, false},         {"d", SlotInfo::Bind_Number, &probe.d, false},
      {"s", SlotInfo::Bind_String, &probe.s, false},       {"c", SlotInfo::Bind_Const, &probe.c, true},
  };
  // The members take consecutive indices in table order, beginning at A's first own index.
  uint64_t expectedIndex = ai->GetSlots().GetFirstOwnIndex();
  for (const Row& row : rows) {
    const uint64_t index = SlotIndex(ai, row.name);
    EXPECT_EQ(index, expectedIndex++) << row.name;
    const SlotInfo* slot = ai->GetSlotInfo(index);
    EXPECT_EQ(slot->GetKind(), row.kind) << row.name;
    EXPECT_EQ(slot->IsReadOnly(), row.readOnly) << row.name;
    EXPECT_TRUE(slot->IsNative()) << row.name;
    // The binding's position must equal the real byte offset of the C++ field.
    EXPECT_EQ(slot->GetValuePos(), static_cast<const char*>(row.field) - base) << row.name;
    const size_t size = SlotInfo::GetStorageSize(row.kind);
    // The alignment is the storage size capped at 8. For example, d sits at 120 with an 8-byte
    // size, and 120 % 8 is 0, while flag at 104 needs only a 1-byte alignment.
    EXPECT_EQ(slot->GetValuePos() % (size >= 8 ? 8 : size), 0) << row.name;
  }
  // Then the method, one method-table entry.
  const SlotInfo* name = ai->GetSlotInfo(SlotIndex(ai, "name"));
  // The method is numbered after all eight data members, so "name" is A's ninth own slot.
  EXPECT_EQ(name->GetKind(), SlotInfo::Bind_Method);

  // B continues the numbering where A stops and reaches A's slots through A's table.
  InstanceTraits* bi = ClassOf(kBType)->GetInstanceTraits();
  // B's first own index equals A's slot count, so the numbering of the two classes never overlaps.
  EXPECT_EQ(bi->GetSlots().GetFirstOwnIndex(), ai->GetSlotCount());
  EXPECT_EQ(SlotIndex(bi, "extra"), ai->GetSlotCount());
  EXPECT_EQ(SlotIndex(bi, "i"), SlotIndex(ai, "i"));
  BInstance bprobe(bi);
  // The table offset kExtra has to agree with where the compiler actually placed extra.
  EXPECT_EQ(bi->GetSlotInfo(SlotIndex(bi, "extra"))->GetValuePos(), reinterpret_cast<char*>(&bprobe.extra) - reinterpret_cast<char*>(&bprobe));
  InstanceTraits* ci = ClassOf(kCType)->GetInstanceTraits();
  // C adds no data of its own, yet A's "i" keeps the same index after passing through two parent
  // tables.
  EXPECT_EQ(SlotIndex(ci, "i"), SlotIndex(ai, "i"));  // through two parent tables
  EXPECT_EQ(ci->GetSlots().GetFirstOwnIndex(), bi->GetSlotCount());
}

TEST_F(TraitsTest, MethodsAccessorsAndOverrides) {
  InstanceTraits* ai = ClassOf(kAType)->GetInstanceTraits();
  InstanceTraits* bi = ClassOf(kBType)->GetInstanceTraits();
  InstanceTraits* ci = ClassOf(kCType)->GetInstanceTraits();
  // A getter and a setter of one name: one binding of both, two method-table entries.
  const SlotInfo* size = bi->GetSlotInfo(SlotIndex(bi, "size"));
  // The getter and the setter share one binding, and the binding's kind records that both are
  // present.
  EXPECT_EQ(size->GetKind(), SlotInfo::Bind_GetterSetter);
  VTable* table = bi->GetVTable();
  ASSERT_NE(table, nullptr);
  // For an accessor, the value position is a method-table index: the getter sits there and the
  // setter sits at the next entry.
  EXPECT_EQ(table->GetEntry(size_t(size->GetValuePos())).GetThunk(), &kBMethods[1]);
  EXPECT_EQ(table->GetEntry(size_t(size->GetValuePos()) + 1).GetThunk(), &kBMethods[2]);
  // The override replaces A's entry in B's table and adds no binding.
  EXPECT_EQ(SlotIndex(bi, "name"), SlotIndex(ai, "name"));
  // The override reuses A's slot index, so namePos addresses the same method-table entry in A's,
  // B's and C's tables.
  const size_t namePos = size_t(ai->GetSlotInfo(SlotIndex(ai, "name"))->GetValuePos());
  EXPECT_EQ(ai->GetVTable()->GetEntry(namePos).GetThunk(), &kAMethods[0]);
  EXPECT_EQ(table->GetEntry(namePos).GetThunk(), &kBMethods[3]);
  // C declares no "name" of its own and inherits B's entry, not A's.
  EXPECT_EQ(ci->GetVTable()->GetEntry(namePos).GetThunk(), &kBMethods[3]);
  // A name that has only a getter, or only a setter, gets a single-sided accessor kind.
  EXPECT_EQ(ci->GetSlotInfo(SlotIndex(ci, "readOnly"))->GetKind(), SlotInfo::Bind_Getter);
  EXPECT_EQ(ci->GetSlotInfo(SlotIndex(ci, "writeOnly"))->GetKind(), SlotInfo::Bind_Setter);
  // An unbound entry is handed out with one more reference; a bound one becomes a closure.
  Value method;
  // Looking up "name" in B's table without a receiver gives an unbound thunk function rather than
  // a closure.
  table->GetMethod(method, namePos);
  EXPECT_EQ(method.GetKind(), Value::Kind_ThunkFunction);

  // Calls through the object protocol reach the right natives.
  Value a = New(kAType), b = New(kBType), c = New(kCType);
  Value result;
  ASSERT_TRUE(a.GetObject()->CallProperty(Public("name"), result, 0, nullptr));
  EXPECT_STREQ(result.AsString().ToCStr(), "A");
  // Called on a C instance, "name" reaches NameB through the inherited override and answers "B".
  ASSERT_TRUE(c.GetObject()->CallProperty(Public("name"), result, 0, nullptr));
  EXPECT_STREQ(result.AsString().ToCStr(), "B");
  // Describe answers with the receiver's own class name, so on a C instance it gives "C" even
  // though B defines it.
  ASSERT_TRUE(c.GetObject()->CallProperty(Public("describe"), result, 0, nullptr));
  EXPECT_STREQ(result.AsString().ToCStr(), "C");
  ASSERT_TRUE(b.GetObject()->SetProperty(Public("size"), Value(int32_t(12))));
  ASSERT_TRUE(b.GetObject()->GetProperty(Public("size"), result));
  EXPECT_EQ(result.AsInt(), 12);
  // The setter's argument is declared int: a String arrives as its int.
  ASSERT_TRUE(b.GetObject()->SetProperty(Public("size"), StrValue("0x20")));
  ASSERT_TRUE(b.GetObject()->GetProperty(Public("size"), result));
  // The declared int argument type means the native sees an int, so the getter returns Kind_Int.
  EXPECT_EQ(result.GetKind(), Value::Kind_Int);
  EXPECT_EQ(result.AsInt(), 32);
  // Each refused access below leaves a ReferenceError behind, and each one carries a different id.
  EXPECT_FALSE(c.GetObject()->GetProperty(Public("writeOnly"), result));
  EXPECT_EQ(TakeErrorId(&kReferenceErrorType), 1077);
  EXPECT_FALSE(c.GetObject()->SetProperty(Public("readOnly"), Value(int32_t(1))));
  EXPECT_EQ(TakeErrorId(&kReferenceErrorType), 1074);
  EXPECT_FALSE(c.GetObject()->SetProperty(Public("name"), Value(int32_t(1))));
  EXPECT_EQ(TakeErrorId(&kReferenceErrorType), 1037);
  // A sealed object has no dynamic properties: calling a missing name is a ReferenceError.
  EXPECT_FALSE(c.GetObject()->CallProperty(Public("missing"), result, 0, nullptr));
  EXPECT_EQ(TakeErrorId(&kReferenceErrorType), 1069);
}

TEST_F(TraitsTest, AMethodOverADataSlotIsAVerifyError) {
  ClassTraits* d = ClassOf(kDType);
  // The error is raised while D is being built, but D is still built, and "flag" keeps A's Boolean
  // data binding instead of becoming a method.
  EXPECT_EQ(TakeErrorId(&kVerifyErrorType), 1053);
  ASSERT_NE(d, nullptr);
  InstanceTraits* di = d->GetInstanceTraits();
  EXPECT_EQ(di->GetSlotInfo(SlotIndex(di, "flag"))->GetKind(), SlotInfo::Bind_Boolean);
}

TEST_F(TraitsTest, DataSlotsStoreByTheirKind) {
  Value a = New(kAType);
  Object* o = a.GetObject();
  Value other = New(kAType);
  struct Row {
    const char* name;
    Value value;
  };
  // One row per writable slot kind. c is left out because its binding is read-only, and the test
  // checks it separately below.
  const Row rows[] = {{"any", StrValue("anything")}, {"obj", other},          {"flag", Value(true)},
                      {"i", Value(int32_t(-7))},    {"u", Value(uint32_t(7))}, {"d", Value(2.5)},
                      {"s", StrValue("text")}};
  for (const Row& row : rows) {
    ASSERT_TRUE(o->SetProperty(Public(row.name), row.value)) << row.name;
    Value out;
    ASSERT_TRUE(o->GetProperty(Public(row.name), out)) << row.name;
    EXPECT_EQ(out.GetKind(), row.value.GetKind()) << row.name;
    // Comparing hashes checks that the contents came back unchanged, not just the kind.
    EXPECT_EQ(Value::Hash(out), Value::Hash(row.value)) << row.name;
  }
  AInstance* native = static_cast<AInstance*>(o);
  EXPECT_EQ(native->i, -7);
  EXPECT_EQ(native->d, 2.5);
  // The count is three: the local other, the copy held by the rows array, and the obj slot inside
  // o.
  EXPECT_EQ(other.GetObject()->GetRefCount(), 3u);  // other, the row and the slot
  Value constant;
  ASSERT_TRUE(o->GetProperty(Public("c"), constant));
  EXPECT_STREQ(constant.AsString().ToCStr(), "constant");
  // Writing to the const binding fails with the same ReferenceError id as writing to a getter-only
  // accessor.
  EXPECT_FALSE(o->SetProperty(Public("c"), StrValue("no")));
  EXPECT_EQ(TakeErrorId(&kReferenceErrorType), 1074);
  // An int slot converts what it is given: the String "4" is stored as 4.
  EXPECT_TRUE(o->SetProperty(Public("i"), StrValue("4")));
  // The String "4" was converted to the number 4 before it was stored in the int field.
  EXPECT_EQ(native->i, 4);
  // A null string slot reads null.
  ASSERT_TRUE(o->SetProperty(Public("s"), Value::GetNull()));
  Value out;
  ASSERT_TRUE(o->GetProperty(Public("s"), out));
  // Storing null into the string slot and reading it back gives a null object value, not an empty
  // string.
  EXPECT_TRUE(out.IsNullObject());
  // Declared types of native bindings.
  InstanceTraits* ai = static_cast<InstanceTraits*>(o->GetTraits());
  EXPECT_EQ(ai->GetSlotInfo(SlotIndex(ai, "i"))->GetDataType(*vm), vm->GetIntClass());
  // The untyped Bind_Value slot reports ClassClass as its data type, while the Bind_Object slot
  // reports Object.
  EXPECT_EQ(ai->GetSlotInfo(SlotIndex(ai, "any"))->GetDataType(*vm), vm->GetClassClass());
  EXPECT_EQ(ai->GetSlotInfo(SlotIndex(ai, "obj"))->GetDataType(*vm), vm->GetObjectClass());
  // A method binding reports Function as its data type.
  EXPECT_EQ(ai->GetSlotInfo(SlotIndex(ai, "name"))->GetDataType(*vm), vm->GetFunctionClass());
}

TEST_F(TraitsTest, ClassObjectsAndPrototypes) {
  InstanceTraits* ai = ClassOf(kAType)->GetInstanceTraits();
  Class* first = ai->GetClass();
  ASSERT_NE(first, nullptr);
  // The class object is created once, and asking again returns the same pointer.
  EXPECT_EQ(ai->GetClass(), first);
  EXPECT_EQ(first->GetClassTraits(), ClassOf(kAType));
  EXPECT_EQ(first->GetParentClass(), vm->GetObjectInstanceTraits()->GetClass());

  // The root bindings: Object's class traits have six, and A's reach them through their parent.
  EXPECT_EQ(vm->GetObjectClass()->GetSlotCount(), 6u);
  // Object's class traits have six slots, so A's own class-side slots start at index 6.
  EXPECT_EQ(ClassOf(kAType)->GetSlots().GetFirstOwnIndex(), 6u);
  Value prototype;
  Value self(static_cast<Object*>(first));
  ASSERT_TRUE(first->GetProperty(Public("prototype"), prototype));
  ASSERT_TRUE(prototype.IsObject());
  // The "prototype" property and GetPrototype give the same object.
  EXPECT_EQ(prototype.GetObject(), first->GetPrototype());
  Value length, text;
  ASSERT_TRUE(first->GetProperty(Public("length"), length));
  EXPECT_EQ(length.AsInt(), 1);
  ASSERT_TRUE(first->CallProperty(Public("toString"), text, 0, nullptr));
  // The class object's toString formats the name as "[class A]".
  EXPECT_STREQ(text.AsString().ToCStr(), "[class A]");
  // The prototype holds the methods and, not enumerable, "constructor".
  Object* proto = first->GetPrototype();
  const Value* constructor = proto->FindDynamicAttr(Str("constructor").GetNode());
  ASSERT_NE(constructor, nullptr);
  EXPECT_EQ(constructor->GetObject(), first);
  EXPECT_NE(proto->FindDynamicAttr(Str("name").GetNode()), nullptr);
  // Enumeration starting from index 0 ends immediately, even though the prototype holds
  // "constructor" and "name".
  EXPECT_EQ(proto->GetNextIndex(0), 0u);
}

TEST_F(TraitsTest, CoerceAndCall) {
  ClassTraits* a = ClassOf(kAType);
  ClassTraits* c = ClassOf(kCType);
  ClassTraits* i = ClassOf(kIType);
  Value anA = New(kAType), aC = New(kCType);
  struct Row {
    ClassTraits* target;
    Value value;
    bool accepted;
  };
  const Row rows[] = {
      {a, Value(), true},               {a, aC, true},                      {c, anA, false},
      {a, StrValue("text"), false},     {i, aC, true},                      {i, anA, false},
      {vm->GetObjectClass(), Value(int32_t(3)), true}, {vm->GetIntClass(), Value(int32_t(3)), true},
      {vm->GetIntClass(), Value(3.0), false}, {a, Value::GetNull(), true},
  };
  for (const Row& row : rows) {
    // Out starts at -1, so a refused coercion can be shown to leave its output untouched.
    Value out(int32_t(-1));
    EXPECT_EQ(row.target->Coerce(row.value, out), row.accepted) << row.target->GetName().ToCStr();
    // Undefined coerced to a class type comes out as null, as the first row shows.
    if (row.accepted && row.value.IsUndefined()) {
      EXPECT_TRUE(out.IsNullObject());
    }
    if (!row.accepted) {
      EXPECT_EQ(out.AsInt(), -1);
    }
  }
  EXPECT_TRUE(i->IsParentTypeOf(c));
  EXPECT_TRUE(i->GetInstanceTraits()->IsParentTypeOf(c->GetInstanceTraits()));
  EXPECT_TRUE(a->IsParentTypeOf(c));
  EXPECT_FALSE(c->IsParentTypeOf(a));

  // Calling a class coerces its one argument.
  Class* aClass = a->GetInstanceTraits()->GetClass();
  Value result;
  Value argument(aC);
  // Calling a class with a single argument coerces that argument: a C instance passes through as
  // the same object.
  aClass->Call(Value(), result, 1, &argument);
  EXPECT_EQ(result.GetObject(), aC.GetObject());
  Value text = StrValue("x");
  // A String cannot be coerced to A, so the call raises a TypeError.
  aClass->Call(Value(), result, 1, &text);
  EXPECT_EQ(TakeErrorId(&kTypeErrorType), 1034);
  Value two[2] = {aC, aC};
  // Any argument count other than one raises a RangeError.
  aClass->Call(Value(), result, 2, two);
  EXPECT_EQ(TakeErrorId(&kRangeErrorType), 1112);
}

// Flagging a class's supertypes flags its parents and the interfaces it implements, those the
// interfaces extend too; clearing takes every flag away again.
TEST_F(TraitsTest, SupertypeFlagsReachParentsAndInterfaces) {
  InstanceTraits* e = ClassOf(kEType)->GetInstanceTraits();
  const Traits* flagged[] = {e, ClassOf(kAType)->GetInstanceTraits(), ClassOf(kJType)->GetInstanceTraits(),
                             ClassOf(kIType)->GetInstanceTraits()};
  const Traits* other = ClassOf(kBType)->GetInstanceTraits();
  e->FlagSupertypes(true);
  for (const Traits* t : flagged) EXPECT_TRUE(t->IsFlaggedSupertype()) << t->GetName().ToCStr();
  EXPECT_FALSE(other->IsFlaggedSupertype());
  e->FlagSupertypes(false);
  for (const Traits* t : flagged) EXPECT_FALSE(t->IsFlaggedSupertype()) << t->GetName().ToCStr();
}

TEST_F(TraitsTest, InstanceMemoryIsRecycledPerTraits) {
  Value a = New(kAType);
  Object* firstAddress = a.GetObject();
  // Dropping the only reference frees the instance at once, so the next New can hand back the same
  // block.
  a.SetUndefined();
  Value again = New(kAType);
  // A recycled block starts clean: i is back to 0.
  EXPECT_EQ(again.GetObject(), firstAddress);
  // A recycled block starts clean.
  EXPECT_EQ(static_cast<AInstance*>(again.GetObject())->i, 0);
  Value other = New(kAType);
  // A third instance made while the second is still alive gets a different block.
  EXPECT_NE(other.GetObject(), firstAddress);
}

TEST_F(TraitsTest, DefaultValuesOfTypes) {
  // v starts as an int, so each call below has to replace both the kind and the value.
  Value v(int32_t(99));
  vm->GetDefaultValue(v, vm->GetBooleanClass());
  EXPECT_EQ(v.GetKind(), Value::Kind_Boolean);
  EXPECT_FALSE(v.AsBool());
  vm->GetDefaultValue(v, vm->GetUIntClass());
  EXPECT_EQ(v.GetKind(), Value::Kind_UInt);
  vm->GetDefaultValue(v, vm->GetNumberClass());
  // The default for Number is NaN, not 0.
  EXPECT_TRUE(std::isnan(v.AsNumber()));
  vm->GetDefaultValue(v, vm->GetClassClass());
  EXPECT_TRUE(v.IsUndefined());
  vm->GetDefaultValue(v, ClassOf(kAType));
  // A class type defaults to null, while the ClassClass type above defaults to undefined.
  EXPECT_TRUE(v.IsNullObject());
}

// A class table of 255 members is read whole.
TEST_F(TraitsTest, ALongTableIsReadWhole) {
  // These are static because kLongInfo needs static storage to be the template argument of its own
  // factory, and the member table and the name strings it points to must stay alive after the test
  // body returns. Clearing them first avoids appending a second set if the test runs again.
  static std::vector<std::string> names;
  static std::vector<MemberSlotEntry> members;
  names.clear();
  members.clear();
  for (int k = 0; k < 255; ++k) names.push_back("m" + std::to_string(k));
  // Member k is an int at offset 64 + 4k, so m254 sits at 1080, the last 4 bytes of the 1084-byte
  // instance.
  for (int k = 0; k < 255; ++k) members.push_back({names[size_t(k)].c_str(), nullptr, PackMember(64 + 4 * unsigned(k), SlotInfo::Bind_Int)});
  static const ClassTypeRecord kLongType = {ClassTypeRecord::Flag_Present, 64 + 4 * 255, 0, 0, 0, 255, "Long", "test.pkg", &kObjectType, kNoInterfaces};
  static const ClassInfoRecord kLongInfo = {&kLongType, &CanonicalFactory<kLongInfo>, nullptr, nullptr, nullptr, members.data()};
  static const ClassInfoRecord* const list[] = {&kLongInfo};
  ASSERT_TRUE(vm->GetGlobalObject()->RegisterClassList(list, 1));
  InstanceTraits* traits = ClassOf(kLongType)->GetInstanceTraits();
  EXPECT_EQ(traits->GetSlots().GetOwnCount(), 255u);
  // The last member takes the last own index, so all 255 entries were read.
  EXPECT_EQ(SlotIndex(traits, "m254") - traits->GetSlots().GetFirstOwnIndex(), 254u);
  // Each class is built once however often it is named.
  const size_t built = vm->GetGlobalObject()->GetCreatedClassCount();
  // Naming the class again returns the same traits and leaves the created-class count unchanged.
  EXPECT_EQ(ClassOf(kLongType)->GetInstanceTraits(), traits);
  EXPECT_EQ(vm->GetGlobalObject()->GetCreatedClassCount(), built);
}

// Instances and the traits that describe them, garbage together: the traits go last.
std::vector<std::string>* gTeardown = nullptr;

// Each destructor appends to gTeardown, which records the order in which the collector frees these
// objects.
class RecordedInstance : public ObjectInstance {
 public:
  explicit RecordedInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  ~RecordedInstance() override { gTeardown->push_back("instance"); }
};

class RecordedTraits : public NativeInstanceTraits<RecordedInstance> {
 public:
  using NativeInstanceTraits::NativeInstanceTraits;
  ~RecordedTraits() override { gTeardown->push_back("traits"); }
};

const ClassTypeRecord kRecordedType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Dynamic, 64, 0, 0, 0, 0, "Recorded", "test.pkg", &kObjectType, kNoInterfaces};
// The record has no factory; the test creates RecordedTraits directly on the VM heap.
const ClassInfoRecord kRecordedInfo = {&kRecordedType, nullptr, nullptr, nullptr, nullptr, nullptr};

TEST_F(TraitsTest, TraitsAreFreedAfterTheirInstances) {
  std::vector<std::string> teardown;
  gTeardown = &teardown;
  auto* traits = NewOnVMHeap<RecordedTraits>(*vm, StatMV_VM_InstanceTraits_Mem, *vm, kRecordedInfo);
  ASSERT_NE(traits, nullptr);
  Value first, second;
  traits->MakeInstance(first);
  traits->MakeInstance(second);
  // Two instances that refer to each other; the traits are theirs alone.
  ASSERT_TRUE(first.GetObject()->AddDynamicAttr(Str("peer"), second, 0));
  ASSERT_TRUE(second.GetObject()->AddDynamicAttr(Str("peer"), first, 0));
  // After this release, only the two instances keep the traits alive, and the instances keep each
  // other alive through "peer".
  traits->Release();
  first.SetUndefined();
  second.SetUndefined();
  // Reference counting alone frees nothing here, because the instances form a cycle.
  EXPECT_TRUE(teardown.empty());
  collector->ForceCollect(nullptr, GcCollector::Force_Full);
  // A full collection frees the cycle: both instances first, then the traits that describe them.
  EXPECT_EQ(teardown, (std::vector<std::string>{"instance", "instance", "traits"}));
  // Reset because the recorded vector is local to this test and is about to go out of scope.
  gTeardown = nullptr;
}

TEST_F(TraitsTest, WeakValuesOfCollectedObjectsBecomeUndefined) {
  Value a = New(kAType), b = New(kAType);
  // Like the pair in the previous test, a and b keep each other alive, this time through the typed
  // slots obj and any.
  ASSERT_TRUE(a.GetObject()->SetProperty(Public("obj"), b));
  ASSERT_TRUE(b.GetObject()->SetProperty(Public("any"), a));
  Value weak(a);
  ASSERT_TRUE(weak.MakeWeak());
  a.SetUndefined();
  b.SetUndefined();
  // The weak reference reports a live object until the collector frees the cycle.
  EXPECT_TRUE(weak.IsWeakRefAlive());
  collector->ForceCollect(nullptr, GcCollector::Force_Full);
  EXPECT_FALSE(weak.IsWeakRefAlive());
  // MakeStrong still returns true for a dead reference, and it leaves the value undefined.
  ASSERT_TRUE(weak.MakeStrong());
  EXPECT_TRUE(weak.IsUndefined());
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
