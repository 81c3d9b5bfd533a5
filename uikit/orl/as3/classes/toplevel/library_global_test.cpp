/*
 * Exercises the library's global object against a registration list of two classes. A counting
 * factory shows when a listed class is built, and property reads, calls and direct FindClassTraits
 * lookups show which names and namespaces reach it. Every test starts from SetUp, which resets the
 * counter and registers kTestList on the machine's global. The tests then check the lazily made
 * global slot, namespace filtering, the machine's own classes as properties, reference counts
 * across collections, the read-only constants, and package function binding.
 */
#include "uikit/orl/as3/classes/toplevel/library_global.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/classes/toplevel/namespace.h"
#include "uikit/orl/as3/vm/class.h"
#include "uikit/orl/as3/vm/gc_collector.h"
#include "uikit/orl/as3/vm/vm_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace Calyxa::Orl::AS3 {
namespace {

// A package of the test's own: the library's flash.geom answers before a listed class of that name.
int gPointFactoryRuns = 0;

// Declared ahead because kPointInfo names this factory and the factory's body names kPointInfo.
GcPtr<ClassTraits>& CountingPointFactory(GcPtr<ClassTraits>& out, VM& vm);

const ClassTypeRecord kPointType = {ClassTypeRecord::Flag_Present, 64, 0, 0, 0, 0, "Point", "calyxa.testgeom", &kObjectType, kNoInterfaces};
// Point uses CountingPointFactory rather than the canonical one, so gPointFactoryRuns counts every
// build of this class.
const ClassInfoRecord kPointInfo = {&kPointType, &CountingPointFactory, nullptr, nullptr, nullptr, nullptr};
const ClassTypeRecord kSpriteType = {ClassTypeRecord::Flag_Present, 64, 0, 0, 0, 0, "Sprite", "flash.display", &kObjectType, kNoInterfaces};
// The canonical factory takes the record itself as a template argument, so a record can name its
// own factory while it is being defined.
const ClassInfoRecord kSpriteInfo = {&kSpriteType, &CanonicalFactory<kSpriteInfo>, nullptr, nullptr, nullptr, nullptr};
// Two entries: Point in the test's own package and Sprite in flash.display, used to check that the
// package must match.
const ClassInfoRecord* const kTestList[] = {&kPointInfo, &kSpriteInfo};

// Counts the run, then builds with the plain library traits and no type code, as CanonicalFactory
// would.
GcPtr<ClassTraits>& CountingPointFactory(GcPtr<ClassTraits>& out, VM& vm) {
  ++gPointFactoryRuns;
  return BuildLibraryClass<>(out, vm, kPointInfo, 0);
}

void Answer(const MethodThunkEntry& entry, VM&, const Value&, Value& result, unsigned, Value*) {
  // The answer is the length of the bound entry's name, so the result shows which entry was
  // called: "getTimer" gives 8 and "isNaN" gives 5.
  result.SetSInt32(int32_t(std::strlen(entry.name)));
}
// Each table holds a single zero-argument entry, bound later into a named package and into the top
// level.
const MethodThunkEntry kUtils[] = {{&Answer, kUntypedArgs, "getTimer", nullptr, PackMethod(0, 0, 0), nullptr}};
const MethodThunkEntry kTopLevel[] = {{&Answer, kUntypedArgs, "isNaN", nullptr, PackMethod(0, 0, 0), nullptr}};

class LibraryGlobalTest : public Testing::VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    // Reset here because a test asserts exact factory counts.
    gPointFactoryRuns = 0;
    global = vm->GetGlobalObject();
    ASSERT_TRUE(global->RegisterClassList(kTestList, std::size(kTestList)));
  }
  // Builds a multiname in an interned namespace of any kind and URI, for lookups outside the
  // public top level.
  Multiname In(unsigned kind, const char* uri, const char* name) {
    return Multiname(vm->MakeInternedNamespace(kind, uri).Get(), StrValue(name));
  }

  LibraryGlobal* global = nullptr;
};

TEST_F(LibraryGlobalTest, AListedClassBecomesAGlobalSlotTheFirstTimeItIsNamed) {
  const uint64_t slots = global->GetTraits()->GetSlotCount();
  const size_t created = global->GetCreatedClassCount();
  Value first, second;
  // The first read goes through the missing-property hook, which builds the class and appends
  // exactly one slot and one created class.
  ASSERT_TRUE(global->GetProperty(In(NS_Public, "calyxa.testgeom", "Point"), first));
  EXPECT_EQ(global->GetTraits()->GetSlotCount(), slots + 1);
  EXPECT_EQ(global->GetCreatedClassCount(), created + 1);
  ASSERT_TRUE(first.IsObject() && first.GetObject());
  EXPECT_STREQ(first.GetObject()->GetTraitsName().ToCStr(), "Point");
  // The second reference reads the slot: nothing is built or added again.
  ASSERT_TRUE(global->GetProperty(In(NS_Public, "calyxa.testgeom", "Point"), second));
  // The same class object comes back, read from the new slot.
  EXPECT_EQ(second.GetObject(), first.GetObject());
  EXPECT_EQ(global->GetTraits()->GetSlotCount(), slots + 1);
  EXPECT_EQ(gPointFactoryRuns, 1);
  // However often and however it is asked for, the class is built once per machine.
  EXPECT_NE(vm->GetClassTraitsForType(kPointType), nullptr);
  EXPECT_NE(global->FindClassTraits(Str("Point"), *vm->MakeInternedNamespace(NS_Public, "calyxa.testgeom")), nullptr);
  EXPECT_EQ(gPointFactoryRuns, 1);
}

TEST_F(LibraryGlobalTest, OnlyTheClassesOwnPublicPackageFindsIt) {
  const size_t created = global->GetCreatedClassCount();
  Value v;
  // Sprite lives in flash.display, not flash.text; a protected or private namespace never asks.
  EXPECT_EQ(global->FindClassTraits(Str("Sprite"), *vm->MakeInternedNamespace(NS_Public, "flash.text")), nullptr);
  EXPECT_FALSE(global->GetProperty(In(NS_Public, "flash.text", "Sprite"), v));
  // Protected, package-internal and explicit namespaces with the right URI still fail, and no
  // class is built.
  for (unsigned kind : {unsigned(NS_Protected), unsigned(NS_PackageInternal), unsigned(NS_Explicit)}) {
    EXPECT_FALSE(global->GetProperty(In(kind, "calyxa.testgeom", "Point"), v)) << kind;
    EXPECT_EQ(global->FindClassTraits(Str("Point"), *vm->MakeInternedNamespace(kind, "calyxa.testgeom")), nullptr) << kind;
  }
  EXPECT_EQ(gPointFactoryRuns, 0);
  EXPECT_EQ(global->GetCreatedClassCount(), created);
  // A failed lookup is a plain miss and leaves no exception behind.
  EXPECT_FALSE(vm->IsExceptionPending());
}

TEST_F(LibraryGlobalTest, TheMachinesOwnClassesAreGlobalProperties) {
  struct Row {
    const char* name;
    ClassTraits* traits;
  };
  // Eleven classes the machine builds for itself. Each must be readable in the public top-level
  // namespace as the class object of its traits.
  const Row rows[] = {{"Object", vm->GetObjectClass()}, {"Class", vm->GetClassClass()}, {"Namespace", vm->GetNamespaceClass()},
                      {"Function", vm->GetFunctionClass()}, {"Boolean", vm->GetBooleanClass()}, {"Number", vm->GetNumberClass()},
                      {"int", vm->GetIntClass()}, {"uint", vm->GetUIntClass()}, {"String", vm->GetStringClass()},
                      {"Array", vm->GetArrayClass()}, {"QName", vm->GetQNameClass()}};
  for (const Row& row : rows) {
    Value v;
    ASSERT_TRUE(global->GetProperty(Public(row.name), v)) << row.name;
    EXPECT_EQ(v.GetObject(), row.traits->GetInstanceTraits()->GetClass()) << row.name;
  }
}

// A collection that examines the global takes each class value's reference into account once:
// the class objects' counts are what they were (counted twice, Boolean's class went from 2 to 3
// and outlived its machine).
TEST_F(LibraryGlobalTest, ACollectionLeavesTheClassesCountsAsTheyWere) {
  std::vector<std::pair<Class*, uint32_t>> before;
  // Records each class object's count before the collections, so the comparison below can spot any
  // extra count.
  for (ClassTraits* traits : {vm->GetBooleanClass(), vm->GetStringClass(), vm->GetArrayClass(), vm->GetObjectClass()}) {
    Class* made = traits->GetInstanceTraits()->GetClass();
    ASSERT_NE(made, nullptr);
    before.emplace_back(made, made->GetRefCount());
  }
  // A reference dropped to a count above zero makes the global a possible root of the next pass.
  global->AddRef();
  global->Release();
  // Two full passes: the first may examine the global as a root, and the second runs after
  // anything the first released.
  collector->ForceCollect(nullptr, GcCollector::Force_Full);
  collector->ForceCollect(nullptr, GcCollector::Force_Full);
  for (const auto& [made, count] : before) EXPECT_EQ(made->GetRefCount(), count) << made->GetTraitsName().ToCStr();
}

TEST_F(LibraryGlobalTest, ConstantsAreReadOnlyAndExact) {
  // IEEE 754 binary64 patterns: exponent all ones with a zero fraction for the infinities (sign
  // bit set for the negative one); NaN has a non-zero fraction.
  struct Row {
    const char* name;
    uint64_t bits;
  };
  const Row rows[] = {{"Infinity", 0x7FF0000000000000ull}, {"-Infinity", 0xFFF0000000000000ull}};
  for (const Row& row : rows) {
    Value v;
    ASSERT_TRUE(global->GetProperty(Public(row.name), v));
    double d = v.AsNumber();
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    EXPECT_EQ(bits, row.bits) << row.name;
    // Each constant refuses a write. The test expects ReferenceError id 1074 for each of them.
    EXPECT_FALSE(global->SetProperty(Public(row.name), Value(1.0)));
    EXPECT_EQ(TakeErrorId(&kReferenceErrorType), 1074);
  }
  Value nan;
  ASSERT_TRUE(global->GetProperty(Public("NaN"), nan));
  double d = nan.AsNumber();
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  // Only the NaN class is checked, exponent all ones and fraction non-zero, because the exact NaN
  // payload may vary.
  EXPECT_EQ(bits & 0x7FF0000000000000ull, 0x7FF0000000000000ull);
  EXPECT_NE(bits & 0x000FFFFFFFFFFFFFull, 0u);
  EXPECT_FALSE(global->SetProperty(Public("NaN"), Value(1.0)));
  EXPECT_EQ(TakeErrorId(&kReferenceErrorType), 1074);
  const struct {
    const char* name;
    uint32_t value;
  } flags[] = {{"HIDE_NSURI_METHODS", 1}, {"INCLUDE_BASES", 2},    {"INCLUDE_INTERFACES", 4},   {"INCLUDE_VARIABLES", 8},
               {"INCLUDE_ACCESSORS", 16}, {"INCLUDE_METHODS", 32}, {"INCLUDE_METADATA", 64},    {"INCLUDE_CONSTRUCTOR", 128},
               {"INCLUDE_TRAITS", 256},   {"USE_ITRAITS", 512},    {"HIDE_OBJECT", 1024},       {"FLASH10_FLAGS", 1535}};
  for (const auto& flag : flags) {
    Value v;
    ASSERT_TRUE(global->GetProperty(Public(flag.name), v)) << flag.name;
    // The flags must come back as uint values, not as Numbers with the same value.
    EXPECT_EQ(v.GetKind(), Value::Kind_UInt) << flag.name;
    EXPECT_EQ(v.AsUInt(), flag.value) << flag.name;
  }
  // Starts as an int so that a passing check proves GetProperty overwrote it with undefined.
  Value undefined(int32_t(1));
  ASSERT_TRUE(global->GetProperty(Public("undefined"), undefined));
  EXPECT_TRUE(undefined.IsUndefined());
}

TEST_F(LibraryGlobalTest, PackageFunctionsLandInTheirPackagesNamespace) {
  ASSERT_TRUE(global->BindPackageFunctions("flash.utils", kUtils, std::size(kUtils)));
  // The empty package text binds into the top-level public namespace, so isNaN is found below
  // through Public.
  ASSERT_TRUE(global->BindPackageFunctions("", kTopLevel, std::size(kTopLevel)));
  Value result;
  ASSERT_TRUE(global->CallProperty(In(NS_Public, "flash.utils", "getTimer"), result, 0, nullptr));
  EXPECT_EQ(result.AsInt(), 8);
  ASSERT_TRUE(global->CallProperty(Public("isNaN"), result, 0, nullptr));
  EXPECT_EQ(result.AsInt(), 5);
  uint64_t index = 0;
  // getTimer was bound only in flash.utils, so the top-level public namespace has no slot for it.
  EXPECT_EQ(global->GetTraits()->FindSlot(Public("getTimer"), &index), nullptr);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3
