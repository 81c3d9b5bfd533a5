#include "uikit/orl/as3/vm/script_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace Calyxa::Orl::AS3::Testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint64_t>;

uint64_t Bits(double d) {
  uint64_t w;
  std::memcpy(&w, &d, 8);
  return w;
}

class TracerTest : public ScriptTest {};

TEST_F(TracerTest, ConstantOperandsFoldAndTheRestStaysAsNodes) {
  const uint32_t i5 = w.Int(5), i7 = w.Int(7), max = w.Int(0x7FFFFFFF), one = w.String("1");
  struct Row {
    const char* name;
    Bytes code;
    uint32_t params;
    Words words;  // empty: not checked
    std::string result;
  };
  const uint8_t max8 = uint8_t(max), i58 = uint8_t(i5), i78 = uint8_t(i7), one8 = uint8_t(one);
  std::vector<Row> rows = {
      {"notTrue", {0x26, 0x96, 0x48}, 0, {0x27, 0x48}, "Boolean false"},
      {"addI", {0x2D, i58, 0x2D, i78, 0xC5, 0x48}, 0, {0x2D, 12, 0x48}, "int 12"},
      {"concat", {0x2C, one8, 0x24, 2, 0xA0, 0x48}, 0, {}, "String 12"},
      {"urshift", {0x24, 1, 0x24, 0, 0xA7, 0x48}, 0, {0x2D, 1, 0x2D, 0, 0xA7, 0x48}, "uint 1"},
      // Past the int range an increment gives the Number the running code gives.
      {"increment", {0x2D, max8, 0x91, 0x48}, 0, {0x2F, Bits(2147483648.0), 0x48}, "Number 2147483648"},
      {"incrementI", {0x2D, max8, 0xC0, 0x48}, 0, {0x2D, 0x80000000u, 0x48}, "int -2147483648"},
      // pushfalse, iftrue: only the edge to the fall-through block, which follows.
      {"iftrueFalse", Bytes{0x27, 0x11} + S24(3) + Bytes{0x24, 1, 0x48, 0x24, 2, 0x48}, 0, {0x2D, 1, 0x48}, "int 1"},
      // 3 < 4 holds, so ifnlt falls through.
      {"ifnlt", Bytes{0x24, 3, 0x24, 4, 0x0C} + S24(3) + Bytes{0x24, 1, 0x48, 0x24, 2, 0x48}, 0, {0x2D, 1, 0x48}, "int 1"},
      // not, not on a Boolean local is the local; on an int local a conversion to Boolean.
      {"notNotBoolean", {0xD1, 0x76, 0xD6, 0xD2, 0x96, 0x96, 0x48}, 1, {0xD1, 0x76, 0, 0xD6, 0xD2, 0x48}, "Boolean true"},
      {"notNotInt", {0xD1, 0x73, 0xD6, 0xD2, 0x96, 0x96, 0x48}, 1, {0xD1, 0x73, 0, 0xD6, 0xD2, 0x76, 0, 0x48}, "Boolean true"},
      {"typeofFolds", {0x24, 1, 0x95, 0x48}, 0, {}, "String number"},
      {"divideByZero", {0x24, 1, 0x24, 0, 0xA3, 0x48}, 0, {0x2F, Bits(1.0 / 0.0), 0x48}, "Number Infinity"},
      {"moduloFmod", {0x24, uint8_t(-7), 0x24, 3, 0xA4, 0x48}, 0, {0x2F, Bits(-1.0), 0x48}, "Number -1"},
      {"shiftMasks", {0x24, 1, 0x24, 33, 0xA5, 0x48}, 0, {0x2D, 2, 0x48}, "int 2"},
  };
  std::vector<uint32_t> bodies;
  for (const Row& row : rows) {
    Function f;
    f.code = row.code;
    f.params = row.params;
    bodies.push_back(Add(row.name, f));
  }
  Load();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const Words words = WordsOf(bodies[i]);
    if (!row.words.empty()) {
      EXPECT_EQ(words, row.words) << row.name;
    }
    EXPECT_EQ(Run(row.name, {Value(int32_t(5))}), row.result) << row.name;
  }
  // The same bodies without folding or typed forms give the same results.
  Tracer::GetOptions().fold = false;
  Tracer::GetOptions().typedForms = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    file->GetMethodBodyCode(bodies[i])->retranslate = true;
    EXPECT_EQ(Run(rows[i].name, {Value(int32_t(5))}), rows[i].result) << rows[i].name << " unfolded";
    EXPECT_GE(WordsOf(bodies[i]).size(), rows[i].words.size()) << rows[i].name << " unfolded";
  }
}

TEST_F(TracerTest, TypedFormsFollowProvenTypes) {
  Function f;
  f.params = 2;
  // (int(a) + int(b)) as add_i; a Boolean compared with true; a Number loop step.
  f.code = {0xD1, 0x73, 0xD2, 0x73, 0xC5, 0x48};
  const uint32_t addI = Add("addI", f);
  // if (Boolean(a) == true) return 1 else 2
  f.code = Bytes{0xD1, 0x76, 0x26, 0x13} + S24(3) + Bytes{0x24, 2, 0x48, 0x24, 1, 0x48};
  const uint32_t boolEq = Add("boolEq", f);
  // if (int(a) == true): 2 == true is false, while iftrue on 2 would be taken.
  f.code = Bytes{0xD1, 0x73, 0x26, 0x13} + S24(3) + Bytes{0x24, 2, 0x48, 0x24, 1, 0x48};
  const uint32_t intEq = Add("intEq", f);
  // if (!(a is Error)) return 2 else return 1: istype and iffalse become one type-test branch.
  const uint32_t error = Type("Error");
  f.code = Bytes{0xD1, 0xB2, uint8_t(error), 0x12} + S24(3) + Bytes{0x24, 1, 0x48, 0x24, 2, 0x48};
  const uint32_t isType = Add("isType", f);
  // Number(a) < Number(b) as a branch with the Number tag.
  f.code = Bytes{0xD1, 0x75, 0xD2, 0x75, 0x15} + S24(3) + Bytes{0x24, 2, 0x48, 0x24, 1, 0x48};
  const uint32_t numLt = Add("numLt", f);
  Load();
  Words words = WordsOf(addI);
  EXPECT_EQ(words, (Words{0xD1, 0x73, 0, 0xD2, 0x73, 0, 0x79, 0x48}));
  EXPECT_EQ(Run("addI", {Value(int32_t(0x7FFFFFFF)), Value(int32_t(1))}), "int -2147483648");
  words = WordsOf(boolEq);
  ASSERT_GE(words.size(), 4u);
  EXPECT_EQ(words[3], uint64_t(WordOp::IfTrueB)) << "a test of the Boolean itself";
  EXPECT_EQ(Run("boolEq", {Value(int32_t(3))}), "int 1");
  EXPECT_EQ(Run("boolEq", {Value(int32_t(0))}), "int 2");
  words = WordsOf(intEq);
  EXPECT_NE(std::find(words.begin(), words.end(), uint64_t(0x13)), words.end()) << "stays a compare";
  EXPECT_EQ(Run("intEq", {Value(int32_t(2))}), "int 2");
  EXPECT_EQ(Run("intEq", {Value(int32_t(1))}), "int 1");
  words = WordsOf(isType);
  EXPECT_NE(std::find(words.begin(), words.end(), uint64_t(WordOp::IfIsType)), words.end());
  EXPECT_EQ(std::find(words.begin(), words.end(), uint64_t(0xB2)), words.end()) << "no Boolean in between";
  Value made;
  vm->ThrowError(VM::Error(*vm, 1234));
  made = vm->GetException();
  vm->ClearException();
  EXPECT_EQ(Run("isType", {made}), "int 1");
  EXPECT_EQ(Run("isType", {Value(int32_t(3))}), "int 2");
  words = WordsOf(numLt);
  EXPECT_EQ(words[6], uint64_t(0x15 | (WordOp::TagNumber << 8))) << "iflt with the Number tag";
  const double nan = std::nan("");
  EXPECT_EQ(Run("numLt", {Value(1.0), Value(2.0)}), "int 1");
  EXPECT_EQ(Run("numLt", {Value(1.0), Value(nan)}), "int 2");
  EXPECT_EQ(Run("numLt", {Value(nan), Value(1.0)}), "int 2");
}

TEST_F(TracerTest, JoinsWidenUntilEveryPathAgrees) {
  Function f;
  f.params = 1;
  // var i = 0; while (i < a) i = i + 1.5 (an int meets a Number at the loop head); return i
  f.code = Bytes{0x24, 0, 0xD6, 0x10} + S24(5) +                      // 0: i = 0; jump test
           Bytes{0xD2, 0x2F, uint8_t(w.Double(1.5)), 0xA0, 0xD6} +  // 7: i = i + 1.5
           Bytes{0xD2, 0xD1, 0x15} + S24(-11) +                      // 12: if (i < a) loop
           Bytes{0xD2, 0x48};
  const uint32_t loop = Add("loop", f);
  // x = 2; if (a) goto L; x = 1.5; L: return x + 0.5 (the int arrives over the taken edge).
  const uint8_t half = uint8_t(w.Double(0.5)), oneHalf = uint8_t(w.Double(1.5));
  f.code = Bytes{0x24, 2, 0xD6, 0xD1, 0x11} + S24(3) + Bytes{0x2F, oneHalf, 0xD6, 0xD2, 0x2F, half, 0xA0, 0x48};
  const uint32_t taken = Add("taken", f);
  // Two paths push a pushscope and a pushwith entry into the same scope slot.
  f.code = Bytes{0xD1, 0x11} + S24(7) + Bytes{0x55, 0, 0x30, 0x10} + S24(3) + Bytes{0x55, 0, 0x1C, 0x47};
  Add("withMerge", f);
  Load();
  EXPECT_EQ(Run("loop", {Value(int32_t(3))}), "Number 3");
  // The int that meets a Number at the loop head is converted on its edge.
  EXPECT_EQ(Run("loop", {Value(int32_t(0))}), "Number 0");
  EXPECT_EQ(Run("taken", {Value(true)}), "Number 2.5");
  EXPECT_EQ(Run("taken", {Value(false)}), "Number 2");
  // Where int and Number meet the joined type is Number, so the additions after the joins take
  // their Number form, and the edges that bring an int convert it.
  for (uint32_t body : {loop, taken}) {
    const Words words = WordsOf(body);
    EXPECT_NE(std::find(words.begin(), words.end(), uint64_t(WordOp::AddD)), words.end()) << body;
    EXPECT_NE(std::find(words.begin(), words.end(), uint64_t(0x75)), words.end()) << body;
  }
  EXPECT_EQ(Run("withMerge", {Value(true)}), "error 1068");
  EXPECT_EQ(Run("withMerge", {Value(true)}), "error 1068") << "refused again on every call";
}

// Each damaged body is refused when first called, and again on every later call.
TEST_F(TracerTest, DamagedBodiesAreRefusedWithTheirVerifyError) {
  struct Row {
    const char* name;
    Bytes code;
    int32_t error;
    std::vector<std::array<uint32_t, 5>> exceptions = {};
    uint32_t maxStack = 2;
    uint32_t maxScope = 1;
  };
  const std::vector<Row> rows = {
      {"branchPastEnd", Bytes{0x10} + S24(100) + Bytes{0x47}, 1021},
      {"branchBeforeStart", Bytes{0x10} + S24(-5) + Bytes{0x47}, 1021},
      {"branchIntoInstruction", Bytes{0x10} + S24(1) + Bytes{0x24, 1, 0x47}, 1021},
      {"operandPastEnd", {0x24}, 1020},
      {"fallsOffTheEnd", {0x24, 1}, 1020},
      {"stackUnderflow", {0x29, 0x47}, 1024},
      {"stackOverflow", {0x24, 1, 0x24, 1, 0x24, 1, 0x47}, 1023},
      {"registerOutOfRange", {0x62, 9, 0x48}, 1025},
      {"scopeOverflow", {0xD0, 0x30, 0xD0, 0x30, 0x47}, 1017},
      {"popscopeEmpty", {0x1D, 0x47}, 1018},
      {"getscopeobjectOutOfRange", {0x65, 0, 0x48}, 1019},
      {"unknownOpcode", {0xFF, 0x47}, 1001},
      {"alchemyOpcode", {0x24, 0, 0x35, 0x48}, 1001},
      // Without the XML classes behind the VM the default XML namespace cannot be set.
      {"dxnsWithoutXml", {0x06, 1, 0x47}, 1001},
      {"stringPoolIndex", {0x2C, 120, 0x48}, 1032},
      {"multinamePoolIndex", {0x5D, 120, 0x48}, 1032},
      {"depthsDiffer", Bytes{0xD1, 0x11} + S24(2) + Bytes{0x24, 1, 0x24, 2, 0x48}, 1030},
      {"reversedRange", {0x47, 0x47}, 1054, {{1, 0, 0, 0, 0}}},
      {"handlerInsideInstruction", {0x24, 1, 0x48}, 1054, {{0, 2, 1, 0, 0}}},
      {"switchCountPastCode", Bytes{0x24, 0, 0x1B} + S24(0) + Bytes{0xFF, 0xFF, 0x03}, 1020},
      {"switchTargetOutside", Bytes{0x24, 0, 0x1B} + S24(0) + Bytes{0} + S24(50) + Bytes{0x47}, 1021},
  };
  std::vector<uint32_t> bodies;
  for (const Row& row : rows) {
    Function f;
    f.params = 1;
    f.code = row.code;
    f.locals = 3;
    f.maxStack = row.maxStack;
    f.maxScope = row.maxScope;
    f.exceptions = row.exceptions;
    bodies.push_back(Add(row.name, f));
  }
  Load();
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string expected = "error " + std::to_string(rows[i].error);
    EXPECT_EQ(Run(rows[i].name, {Value(true)}), expected) << rows[i].name;
    EXPECT_EQ(Run(rows[i].name, {Value(true)}), expected) << rows[i].name << " again";
    EXPECT_EQ(Code(bodies[i]), nullptr) << rows[i].name;
    TakeErrorId();
  }
}

// Compilers leave a jump to the code's end after a return; nothing reaches it, so it is skipped
// rather than refused, wherever it points.
TEST_F(TracerTest, UnreachableBranchesToTheEndAreSkipped) {
  Function f;
  f.params = 1;
  // 0: pushbyte 5  2: returnvalue  3: jump +0 (to 7, the end)
  f.code = Bytes{0x24, 5, 0x48, 0x10} + S24(0);
  Add("jumpToEnd", f);
  // 0: pushbyte 6  2: returnvalue  3: iftrue +40 (past the end)  7: returnvoid
  f.code = Bytes{0x24, 6, 0x48, 0x11} + S24(40) + Bytes{0x47};
  Add("branchPastEnd", f);
  // 0: pushbyte 7  2: returnvalue  3: lookupswitch default 9 (the end), one case 60
  f.code = Bytes{0x24, 7, 0x48, 0x1B} + S24(9) + Bytes{0} + S24(60);
  Add("switchPastEnd", f);
  Load();
  EXPECT_EQ(Run("jumpToEnd", {Value(true)}), "int 5");
  EXPECT_EQ(Run("branchPastEnd", {Value(true)}), "int 6");
  EXPECT_EQ(Run("switchPastEnd", {Value(true)}), "int 7");
}

TEST_F(TracerTest, ExceptionTableMergesRangesAndDropsUnreachableHandlers) {
  const uint32_t error = Type("Error");
  Function f;
  f.params = 1;
  // Two records with one handler over adjacent ranges [0,3) and [3,6): one entry.
  // 0: pushbyte 1  2: pop  3: pushbyte 2  5: throw  6: (handler) returnvalue
  f.code = {0x24, 1, 0x29, 0x24, 2, 0x03, 0x48};
  f.exceptions = {{0, 3, 6, 0, 0}, {3, 6, 6, 0, 0}};
  const uint32_t adjacent = Add("adjacent", f);
  // Nested ranges with two handlers: the throw carries both; the inner typed one is first.
  // 0: getlocal1  1: throw  2: (inner) returnvalue  3: (outer) pop, pushbyte 7, returnvalue
  f.code = {0xD1, 0x03, 0x48, 0x29, 0x24, 7, 0x48};
  f.exceptions = {{0, 2, 2, error, 0}, {0, 2, 3, 0, 0}};
  const uint32_t nested = Add("nested", f);
  // A handler whose range holds nothing that may throw is never reached.
  f.code = {0x24, 1, 0x48, 0x48};
  f.exceptions = {{0, 2, 3, 0, 0}};
  const uint32_t unreached = Add("unreached", f);
  // An empty range guards nothing; compilers leave one behind when a try body folds away.
  // 0: pushbyte 3  2: returnvalue  3: (handler) pop, pushbyte 9, returnvalue
  f.code = {0x24, 3, 0x48, 0x29, 0x24, 9, 0x48};
  f.exceptions = {{2, 2, 3, 0, 0}};
  const uint32_t empty = Add("emptyRange", f);
  Load();
  const WordCode* code = Code(adjacent);
  ASSERT_NE(code, nullptr);
  ASSERT_EQ(code->handlers.size(), 1u);
  EXPECT_EQ(code->handlers[0].from, 0u);
  EXPECT_EQ(Run("adjacent", {Value(true)}), "int 2");
  code = Code(nested);
  ASSERT_NE(code, nullptr);
  ASSERT_EQ(code->handlers.size(), 2u);
  EXPECT_EQ(code->handlers[0].typeIndex, error);
  EXPECT_EQ(code->handlers[1].typeIndex, 0u);
  // An int is no Error: the outer catch-all takes it; an Error object the inner one.
  EXPECT_EQ(Run("nested", {Value(int32_t(4))}), "int 7");
  code = Code(unreached);
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(code->handlers.empty());
  EXPECT_EQ(WordsOf(unreached), (Words{0x2D, 1, 0x48}));
  code = Code(empty);
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(code->handlers.empty());
  EXPECT_EQ(Run("emptyRange", {Value(true)}), "int 3");
}

// A handler sees every type a register takes anywhere in its range: here an int at the first
// instruction that may throw and a String at the last, so the handler's add_i stays generic (with
// the int alone it would fold to 6).
TEST_F(TracerTest, HandlersSeeEveryTypeARegisterTakesInTheirRange) {
  Function f;
  f.params = 2;
  // 0: pushbyte 5; setlocal1  3: getlocal1; getlocal2; add; pop
  // 7: getlocal2; convert_s; setlocal1  10: getlocal2; throw
  // 12: (handler) pop; getlocal1; pushbyte 1; add_i; returnvalue
  f.code = {0x24, 5, 0xD5, 0xD1, 0xD2, 0xA0, 0x29, 0xD2, 0x70, 0xD5, 0xD2, 0x03, 0x29, 0xD1, 0x24, 1, 0xC5, 0x48};
  f.exceptions = {{0, 12, 12, 0, 0}};
  const uint32_t body = Add("handler", f);
  Load();
  EXPECT_EQ(Run("handler", {Value(int32_t(0)), Value(int32_t(9))}), "int 10");
  const Words words = WordsOf(body);
  EXPECT_EQ(std::count(words.begin(), words.end(), uint64_t(WordOp::AddTi)), 0);
  EXPECT_EQ(std::count(words.begin(), words.end(), uint64_t(0xC5)), 1);
}

// A frame reserves the operand depth the code reaches, and the one spare slot, whatever larger
// maximum the header announces.
TEST_F(TracerTest, FramesReserveTheDepthTheCodeReaches) {
  Function f;
  f.params = 1;
  f.maxStack = 40;
  f.code = {0xD1, 0xD1, 0xA0, 0x48};  // getlocal1; getlocal1; add; returnvalue
  const uint32_t body = Add("twice", f);
  Load();
  EXPECT_EQ(Run("twice", {Value(int32_t(4))}), "Number 8");
  const MethodBodyCode* code = file->GetMethodBodyCode(body);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->maxDepth, 2u);
  EXPECT_EQ(code->operandCount, 3u);
}

TEST_F(TracerTest, AnUnreadRestOrArgumentsArrayIsNotBuilt) {
  Function f;
  f.flags = 0x04;  // rest
  f.code = {0x24, 1, 0x48};
  const uint32_t unread = Add("unread", f);
  f.code = {0xD1, 0x48};
  const uint32_t read = Add("read", f);
  f.flags = 0x01;  // arguments
  f.code = {0xD1, 0x08, 1, 0x20, 0x48};  // read, then killed
  const uint32_t arguments = Add("arguments", f);
  Load();
  EXPECT_EQ(Run("unread", {Value(int32_t(1)), Value(int32_t(2))}), "int 1");
  EXPECT_EQ(file->GetMethodBodyCode(unread)->flags, 0u);
  EXPECT_EQ(Run("read", {Value(int32_t(1))}), "Object");
  EXPECT_EQ(file->GetMethodBodyCode(read)->flags, MethodBodyCode::kNeedRest);
  EXPECT_EQ(Run("arguments"), "null");
  EXPECT_EQ(file->GetMethodBodyCode(arguments)->flags, MethodBodyCode::kNeedArguments);
}

TEST_F(TracerTest, LongChainsOfBlocksTranslateWithoutNativeRecursion) {
  // 100,000 blocks, each a jump to the next.
  Function f;
  for (int i = 0; i < 100000; ++i) f.code.insert(f.code.end(), {0x10, 0, 0, 0});
  f.code.push_back(0x47);
  Add("chain", f);
  Load();
  EXPECT_EQ(Run("chain"), "undefined");
}

TEST_F(TracerTest, WideFramesOverManyBlocksAreRefused) {
  // 20,000 blocks, each keeping a frame of 65,535 registers: refused, not given gigabytes.
  Function f;
  for (int i = 0; i < 20000; ++i) f.code.insert(f.code.end(), {0x10, 0, 0, 0});
  f.code.push_back(0x47);
  f.locals = 0xFFFF;
  Add("wide", f);
  Load();
  EXPECT_EQ(Run("wide"), "error 1001");
  TakeErrorId();
}

// Random bodies of whole instructions (branches to random instruction starts, handlers over
// random ranges, small register, scope and pool indexes): each is refused or runs under the
// instruction budget, and leaves nothing behind on the call stack, while the sanitizers watch
// every access of the frames.
TEST_F(TracerTest, RandomBodiesAreRefusedOrRunInsideTheirFrames) {
  const uint8_t x = uint8_t(Name("x")), rtName = uint8_t(w.Multiname(0x1B, {w.NamespaceSet({pub})}));
  const uint8_t error = uint8_t(Type("Error")), i3 = uint8_t(w.Int(3)), half = uint8_t(w.Double(0.5));
  const uint8_t text = uint8_t(w.String("7"));
  const std::vector<Bytes> plain = {
      {0xD0}, {0xD1}, {0xD2}, {0xD3}, {0xD5}, {0xD6}, {0x24, 5}, {0x2D, i3}, {0x2F, half}, {0x2C, text}, {0x20}, {0x21},
      {0x26}, {0x27}, {0x28}, {0x29}, {0x2A}, {0x2B}, {0x90}, {0x91}, {0x93}, {0x95}, {0x96}, {0x97}, {0xC0}, {0xC4},
      {0xA0}, {0xA1}, {0xA2}, {0xA3}, {0xA4}, {0xA5}, {0xA7}, {0xA9}, {0xAB}, {0xAC}, {0xAD}, {0xB0}, {0xC5}, {0xC7},
      {0x70}, {0x73}, {0x74}, {0x75}, {0x76}, {0x82}, {0x85}, {0x77}, {0x92, 2}, {0xC2, 2}, {0xC3, 1}, {0x08, 2},
      {0x30}, {0x1C}, {0x1D}, {0x65, 0}, {0x64}, {0x66, x}, {0x66, rtName}, {0x61, x}, {0x5D, x}, {0x5E, x}, {0x60, x},
      {0x46, x, 0}, {0x46, x, 1}, {0x4F, x, 0}, {0x55, 1}, {0x56, 2}, {0x41, 0}, {0x42, 0}, {0x32, 1, 2}, {0x1E},
      {0x1F}, {0x23}, {0xB2, error}, {0x86, error}, {0x80, error}, {0x87}, {0xB3}, {0x03}, {0x47}, {0x48}};
  std::mt19937 random(getenv("A6T_SEED") ? unsigned(atoi(getenv("A6T_SEED"))) : 93u);
  const int kBodies = 500;
  for (int i = 0; i < kBodies; ++i) {
    Function f;
    f.params = 2;
    f.maxStack = 2 + random() % 5;
    f.locals = 3 + random() % 3;
    f.maxScope = random() % 3;
    const size_t count = 1 + random() % 16;
    std::vector<Bytes> instructions;
    std::vector<int> branchTo(count, -1);
    for (size_t k = 0; k < count; ++k) {
      const unsigned pick = random() % 10;
      if (pick == 0) {
        // A branch, its target fixed once the instruction offsets are known.
        static const uint8_t kBranches[] = {0x10, 0x11, 0x12, 0x0C, 0x13, 0x15, 0x19};
        instructions.push_back({kBranches[random() % sizeof(kBranches)], 0, 0, 0});
        branchTo[k] = int(random() % (count + 1));
      } else {
        instructions.push_back(plain[random() % plain.size()]);
      }
    }
    instructions.push_back(random() % 2 ? Bytes{0x48} : Bytes{0x47});
    std::vector<uint32_t> offsets;
    uint32_t at = 0;
    for (const Bytes& b : instructions) {
      offsets.push_back(at);
      at += uint32_t(b.size());
    }
    for (size_t k = 0; k < count; ++k) {
      if (branchTo[k] < 0) continue;
      const int32_t offset = int32_t(offsets[size_t(branchTo[k])]) - int32_t(offsets[k] + 4);
      instructions[k][1] = uint8_t(offset);
      instructions[k][2] = uint8_t(offset >> 8);
      instructions[k][3] = uint8_t(offset >> 16);
    }
    for (const Bytes& b : instructions) f.code.insert(f.code.end(), b.begin(), b.end());
    if (random() % 3 == 0) {
      const size_t from = random() % instructions.size();
      const size_t to = from + 1 + random() % (instructions.size() - from);
      const uint32_t end = to < offsets.size() ? offsets[to] : at;
      f.exceptions.push_back({offsets[from], end, offsets[random() % offsets.size()], random() % 2 ? 0u : error, 0});
    }
    Add(("r" + std::to_string(i)).c_str(), f);
  }
  Load();
  Interpreter::SetInstructionBudget(5000);
  int ran = 0;
  for (int i = 0; i < kBodies; ++i) {
    Value result;
    if (Call(("r" + std::to_string(i)).c_str(), {Value(int32_t(1)), StrValue("s")}, result)) ++ran;
    vm->ClearException();
    ASSERT_EQ(vm->GetCallDepth(), 0u) << i;
  }
  EXPECT_GT(ran, 0);
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
