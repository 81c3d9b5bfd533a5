/*
 * Implements the Math class, a final top-level class with no instances. Its class object carries
 * eight read-only Number constants, and its static methods are native thunks. MathFactory builds
 * the class object as a MathClass sized for those members, and the MathClass constructor copies
 * the constant bit patterns into the member area at kConstantsOffset, where the member table's
 * slots read them. Every thunk writes its answer into result. The numeric thunks first set NaN, so
 * a pending exception leaves NaN behind. Calling or constructing Math itself throws a TypeError.
 */
#include "uikit/orl/as3/classes/toplevel/math_class.h"

#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/render/random_generator.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Calyxa::Orl::AS3 {

namespace {

// The constants in their declaration order, as bit patterns: each is the double nearest to the
// mathematical constant, whatever the compiler's own rounding of a decimal text would be.
constexpr uint64_t kConstantBits[MathClass::kConstantCount] = {
    0x40026BB1BBB55516,  // LN10
    0x4005BF0A8B145769,  // E
    0x3FE62E42FEFA39EF,  // LN2
    0x3FDBCB7B1526E50E,  // LOG10E
    0x3FF71547652B82FE,  // LOG2E
    0x400921FB54442D18,  // PI
    0x3FE6A09E667F3BCD,  // SQRT1_2
    0x3FF6A09E667F3BCD,  // SQRT2
};
// Position of PI in kConstantBits and in the member table, so its member sits at offset
// kConstantsOffset + 40.
constexpr unsigned kPiIndex = 5;

double* Constants(MathClass* math) {
  // The constants live at a fixed byte offset in the class object, 8 bytes apart in table order,
  // matching the member entries' offsets.
  return reinterpret_cast<double*>(reinterpret_cast<char*>(math) + MathClass::kConstantsOffset);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One- and two-argument methods: the thunk layer has made the arguments Numbers.
double Arg(unsigned argc, const Value* argv, unsigned i) { return i < argc ? argv[i].AsNumber() : kNaN; }

template <double (*F)(double)>
void Unary(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  // NaN is set before the exception check, so the result is never left stale.
  result.SetNumber(kNaN);
  if (vm.IsExceptionPending()) return;
  result.SetNumber(F(Arg(argc, argv, 0)));
}

double Abs(double x) { return std::fabs(x); }
double Acos(double x) { return std::acos(x); }
double Asin(double x) { return std::asin(x); }
double Atan(double x) { return std::atan(x); }
double Ceil(double x) { return std::ceil(x); }
double Cos(double x) { return std::cos(x); }
double Exp(double x) { return std::exp(x); }
double Floor(double x) { return std::floor(x); }
double Log(double x) { return std::log(x); }
double Sin(double x) { return std::sin(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Tan(double x) { return std::tan(x); }

// Halves round upwards (-2.5 gives -2); NaN and the infinities are returned as they are.
double Round(double x) { return std::isfinite(x) ? std::floor(x + 0.5) : x; }

void Atan2(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) {
  result.SetNumber(kNaN);
  if (vm.IsExceptionPending()) return;
  const double y = Arg(argc, argv, 0);
  const double x = Arg(argc, argv, 1);
  // Pi is read from the class object's own constant when this is a MathClass. Otherwise the C
  // constant is used.
  auto* math = thisValue.IsObject() ? dynamic_cast<MathClass*>(thisValue.GetObject()) : nullptr;
  const double pi = math ? math->GetPi() : M_PI;
  if (std::isinf(y)) {
    const double sign = y > 0 ? 1.0 : -1.0;
    // With an infinite y, the angle comes from x alone. For example, y = +Infinity with x =
    // -Infinity gives 3π/4, and any other x gives π/2.
    const double factor = x == kInfinity ? 0.25 : x == -kInfinity ? 0.75 : 0.5;
    result.SetNumber(sign * pi * factor);
    return;
  }
  result.SetNumber(std::atan2(y, x));
}

void Pow(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  result.SetNumber(kNaN);
  if (vm.IsExceptionPending()) return;
  const double x = Arg(argc, argv, 0);
  const double y = Arg(argc, argv, 1);
  // Any base to the power 0 gives 1, even NaN.
  if (y == 0) {
    result.SetNumber(1.0);
  } else if ((x == 1.0 || x == -1.0) && !std::isfinite(y)) {
    // The C library answers 1 for a base of 1; the language answers NaN.
    result.SetNumber(kNaN);
  } else {
    // Every other case follows the C library's pow.
    result.SetNumber(std::pow(x, y));
  }
}

// max and min compare the raw values as the relational operators do, so two Strings compare as
// text; a NaN ends the walk with NaN, and of equal values the later one wins.
template <bool Max>
void Extreme(const MethodThunkEntry&, VM& vm, const Value&, Value& result, unsigned argc, Value* argv) {
  if (argc == 0) {
    // With no arguments, max gives -Infinity and min gives +Infinity.
    result.SetNumber(Max ? -kInfinity : kInfinity);
    return;
  }
  Value best;
  best.Assign(argv[0]);
  for (unsigned i = 1; i < argc; ++i) {
    int compared = Value::Compare_Undefined;
    // For max, argv[i] not less than best means argv[i] wins. For min, the operands are swapped,
    // so best not less than argv[i] means argv[i] wins. Either way a tie takes the later value.
    const bool ok = Max ? Value::Compare(argv[i], best, compared) : Value::Compare(best, argv[i], compared);
    // A failed comparison or a pending exception returns with result untouched.
    if (!ok || vm.IsExceptionPending()) return;
    if (compared == Value::Compare_Undefined) {
      result.SetNumber(kNaN);
      return;
    }
    if (compared == Value::Compare_NotLess) best.Assign(argv[i]);
  }
  // The winning raw value is converted to a Number before it is returned. If the conversion fails,
  // result is left as it was.
  if (!best.ToNumberValue()) return;
  result.Swap(best);
}

// The kit's process-wide generator over 2^32: from 0 up to, never reaching, 1, as scripts that
// scale it to an index need.
void Random(const MethodThunkEntry&, VM&, const Value&, Value& result, unsigned, Value*) {
  result.SetNumber(Render::RandomGenerator::GlobalNextDouble());
}

// Three Number entries cover the most typed arguments any entry here takes.
const ClassTypeRecord* const kNumberArgs[3] = {&kNumberType, &kNumberType, &kNumberType};

constexpr uint32_t kOne = PackMethod(0, 0, 1);
constexpr uint32_t kTwo = PackMethod(0, 0, 2);
constexpr uint32_t kAny = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);

const MethodThunkEntry kMathMethods[] = {
    {&Unary<Abs>, kNumberArgs, "abs", nullptr, kOne, nullptr},
    {&Unary<Acos>, kNumberArgs, "acos", nullptr, kOne, nullptr},
    {&Unary<Asin>, kNumberArgs, "asin", nullptr, kOne, nullptr},
    {&Unary<Atan>, kNumberArgs, "atan", nullptr, kOne, nullptr},
    {&Unary<Ceil>, kNumberArgs, "ceil", nullptr, kOne, nullptr},
    {&Unary<Cos>, kNumberArgs, "cos", nullptr, kOne, nullptr},
    {&Unary<Exp>, kNumberArgs, "exp", nullptr, kOne, nullptr},
    {&Unary<Floor>, kNumberArgs, "floor", nullptr, kOne, nullptr},
    {&Unary<Log>, kNumberArgs, "log", nullptr, kOne, nullptr},
    {&Unary<Round>, kNumberArgs, "round", nullptr, kOne, nullptr},
    {&Unary<Sin>, kNumberArgs, "sin", nullptr, kOne, nullptr},
    {&Unary<Sqrt>, kNumberArgs, "sqrt", nullptr, kOne, nullptr},
    {&Unary<Tan>, kNumberArgs, "tan", nullptr, kOne, nullptr},
    {&Atan2, kNumberArgs, "atan2", nullptr, kTwo, nullptr},
    {&Pow, kNumberArgs, "pow", nullptr, kTwo, nullptr},
    {&Extreme<true>, kUntypedArgs, "max", nullptr, kAny, nullptr},
    {&Extreme<false>, kUntypedArgs, "min", nullptr, kAny, nullptr},
    {&Random, kNumberArgs, "random", nullptr, PackMethod(0, 0, 0), nullptr},
};
constexpr uint16_t kMathMethodCount = uint16_t(std::size(kMathMethods));

const MemberSlotEntry kMathMembers[] = {
    {"LN10", nullptr, PackMember(MathClass::kConstantsOffset + 0, Storage_Number, true)},
    {"E", nullptr, PackMember(MathClass::kConstantsOffset + 8, Storage_Number, true)},
    {"LN2", nullptr, PackMember(MathClass::kConstantsOffset + 16, Storage_Number, true)},
    {"LOG10E", nullptr, PackMember(MathClass::kConstantsOffset + 24, Storage_Number, true)},
    {"LOG2E", nullptr, PackMember(MathClass::kConstantsOffset + 32, Storage_Number, true)},
    {"PI", nullptr, PackMember(MathClass::kConstantsOffset + 40, Storage_Number, true)},
    {"SQRT1_2", nullptr, PackMember(MathClass::kConstantsOffset + 48, Storage_Number, true)},
    {"SQRT2", nullptr, PackMember(MathClass::kConstantsOffset + 56, Storage_Number, true)},
};

GcPtr<ClassTraits>& MathFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // Passing MathClass as the class object type makes BuildLibraryClass run the constructor that
  // fills in the constants, in memory of at least ClassMemberEnd bytes.
  return BuildLibraryClass<ObjectClassTraits, ObjectInstanceTraits, MathClass>(out, vm, kMathClassInfo, 0);
}

}  // namespace

MathClass::MathClass(ClassTraits* traits) : Class(traits) {
  // The constants are copied byte for byte, so each double holds exactly its table pattern.
  for (unsigned i = 0; i < kConstantCount; ++i) std::memcpy(&Constants(this)[i], &kConstantBits[i], sizeof(double));
}

void MathClass::Call(const Value&, Value&, unsigned, Value*) {
  VM& vm = GetVM();
  vm.ThrowTypeError(VM::Error(vm, 1075));
}

void MathClass::Construct(Value&, unsigned, Value*) {
  VM& vm = GetVM();
  vm.ThrowTypeError(VM::Error(vm, 1076));
}

// Reads the stored constant rather than a compiled-in value, so atan2 works from the same PI that
// scripts see.
double MathClass::GetPi() const { return Constants(const_cast<MathClass*>(this))[kPiIndex]; }

const ClassTypeRecord kMathType = {ClassTypeRecord::Flag_Present | ClassTypeRecord::Flag_Final,
                                   64,
                                   kMathMethodCount,
                                   uint16_t(std::size(kMathMembers)),
                                   0,
                                   0,
                                   "Math",
                                   "",
                                   &kObjectType,
                                   kNoInterfaces};
// Math is top level, with an empty package text, and has its methods and its members but neither
// of the last two tables.
const ClassInfoRecord kMathClassInfo = {&kMathType, &MathFactory, kMathMethods, kMathMembers, nullptr, nullptr};

}  // namespace Calyxa::Orl::AS3
