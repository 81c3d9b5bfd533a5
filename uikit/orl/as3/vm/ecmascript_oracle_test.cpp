// Random expression trees against node's ECMAScript: each tree is written as two methods, one
// with its leaves as constants (folded by the translator) and one with its leaves as arguments
// (run by the interpreter), and as a JavaScript expression; all three must give the same value.
// Skipped where node is not installed.

#include "uikit/orl/as3/vm/script_test_support.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Each kind gets its own constant form in Code, its own JavaScript text in LeafJs and its own
// Value in LeafValue.
enum class LeafKind { Int, Number, String, True, False, Null, Undefined };
// Only the field that matches kind is read.
struct Leaf {
  LeafKind kind;
  int32_t i = 0;
  double d = 0;
  std::string s;
};

// Js places js between or before the operands, and Code emits code after the operands.
struct Op {
  const char* js;  // infix, or a template with a and b
  uint8_t code;
  bool unary;
  bool wrapInt;  // the _i forms: ((a|0) op (b|0))|0
  bool negate;   // != and !==: the comparison and a not
};

// The same byte serves == and !=, and === and !==, with negate as the only difference. The wrapInt
// rows reuse "+", "-" and "*" with their own codes.
const Op kOps[] = {
    {"+", 0xA0, false, false, false},   {"-", 0xA1, false, false, false},   {"*", 0xA2, false, false, false},
    {"/", 0xA3, false, false, false},   {"%", 0xA4, false, false, false},   {"&", 0xA8, false, false, false},
    {"|", 0xA9, false, false, false},   {"^", 0xAA, false, false, false},   {"<<", 0xA5, false, false, false},
    {">>", 0xA6, false, false, false},  {">>>", 0xA7, false, false, false}, {"<", 0xAD, false, false, false},
    {"<=", 0xAE, false, false, false},  {">", 0xAF, false, false, false},   {">=", 0xB0, false, false, false},
    {"==", 0xAB, false, false, false},  {"===", 0xAC, false, false, false}, {"!=", 0xAB, false, false, true},
    {"!==", 0xAC, false, false, true},  {"+", 0xC5, false, true, false},    {"-", 0xC6, false, true, false},
    {"*", 0xC7, false, true, false},    {"!", 0x96, true, false, false},    {"typeof ", 0x95, true, false, false},
    {"-", 0x90, true, false, false},    {"~", 0x97, true, false, false},
};

// The root owns the tree. leaf indexes the tree's leaf vector.
struct Node {
  const Op* op = nullptr;  // null for a leaf
  int leaf = -1;
  std::unique_ptr<Node> a, b;
};

class EcmaScriptOracleTest : public ScriptTest {
 protected:
  // A leaf is made at depth 0 or on one draw in four, so trees are often shallower than depth.
  // Leaves are appended depth-first with a before b, which is also the order in which Code pushes
  // them and the order of the arguments.
  std::unique_ptr<Node> Tree(std::mt19937& random, int depth, std::vector<Leaf>& leaves) {
    auto node = std::make_unique<Node>();
    if (depth == 0 || random() % 4 == 0) {
      Leaf leaf;
      // The tables hold edge values such as both ends of int32, negative zero, NaN-producing
      // strings and numbers beyond 2^32.
      static const int32_t kInts[] = {0, 1, -1, 2, 7, -13, 255, 2147483647, -2147483647 - 1, 65536};
      static const double kNumbers[] = {0.5, -0.0, 1.5, -2.25, 1e21, 1e-7, 123.456, 4294967296.0};
      static const char* kStrings[] = {"", "1", "a", " 12 ", "0x1A", "-3.5", "abc", "Infinity"};
      switch (random() % 7) {
        case 0:
        case 1:
          leaf.kind = LeafKind::Int;
          leaf.i = kInts[random() % 10];
          break;
        case 2:
          leaf.kind = LeafKind::Number;
          // One Number leaf in five is NaN instead of a table entry.
          leaf.d = random() % 5 == 0 ? std::nan("") : kNumbers[random() % 8];
          break;
        case 3:
          leaf.kind = LeafKind::String;
          leaf.s = kStrings[random() % 8];
          break;
        case 4:
          leaf.kind = random() % 2 ? LeafKind::True : LeafKind::False;
          break;
        default:
          leaf.kind = random() % 2 ? LeafKind::Null : LeafKind::Undefined;
          break;
      }
      node->leaf = int(leaves.size());
      leaves.push_back(leaf);
      return node;
    }
    node->op = &kOps[random() % (sizeof(kOps) / sizeof(kOps[0]))];
    node->a = Tree(random, depth - 1, leaves);
    if (!node->op->unary) node->b = Tree(random, depth - 1, leaves);
    return node;
  }
  // Every number is parenthesized so that a negative value next to an operator, as in "-" applied
  // to "-1", stays one term. %.17g prints enough digits for the double to read back unchanged.
  // Strings are quoted without escaping, so kStrings must contain no quotes or backslashes.
  std::string LeafJs(const Leaf& leaf) {
    char text[64];
    switch (leaf.kind) {
      case LeafKind::Int:
        return "(" + std::to_string(leaf.i) + ")";
      case LeafKind::Number:
        if (std::isnan(leaf.d)) return "NaN";
        if (leaf.d == 0 && std::signbit(leaf.d)) return "(-0)";
        std::snprintf(text, sizeof(text), "(%.17g)", leaf.d);
        return text;
      case LeafKind::String:
        return "\"" + leaf.s + "\"";
      case LeafKind::True:
        return "true";
      case LeafKind::False:
        return "false";
      case LeafKind::Null:
        return "null";
      default:
        return "undefined";
    }
  }
  // Every node is fully parenthesized, so the JavaScript grouping follows the tree rather than
  // operator precedence.
  std::string Js(const Node& n, const std::vector<Leaf>& leaves) {
    if (!n.op) return LeafJs(leaves[size_t(n.leaf)]);
    const std::string a = Js(*n.a, leaves);
    if (n.op->unary) return std::string("(") + n.op->js + a + ")";
    const std::string b = Js(*n.b, leaves);
    if (n.op->wrapInt) {
      // The int multiply uses Math.imul because a double product of two int32 values, such as
      // 2147483647 * 2147483647, exceeds 2^53 and loses its low bits before |0 could wrap it.
      if (n.op->code == 0xC7) return "Math.imul(" + a + "|0, " + b + "|0)";
      return "(((" + a + "|0) " + n.op->js + " (" + b + "|0))|0)";
    }
    return "(" + a + " " + n.op->js + " " + b + ")";
  }
  // Postfix code; with arguments, leaf k is register k + 1.
  void Code(const Node& n, const std::vector<Leaf>& leaves, bool arguments, Bytes& out) {
    if (!n.op) {
      if (arguments) {
        // An argument leaf loads register leaf+1 with one two-byte instruction. A constant leaf
        // emits a code followed by the varint index that w returns for the constant.
        out.insert(out.end(), {0x62, uint8_t(n.leaf + 1)});
        return;
      }
      const Leaf& leaf = leaves[size_t(n.leaf)];
      switch (leaf.kind) {
        case LeafKind::Int:
          out.insert(out.end(), {0x2D});
          AbcWriter::Varint(out, w.Int(leaf.i));
          break;
        case LeafKind::Number:
          out.insert(out.end(), {0x2F});
          AbcWriter::Varint(out, w.Double(leaf.d));
          break;
        case LeafKind::String:
          out.insert(out.end(), {0x2C});
          AbcWriter::Varint(out, w.String(leaf.s));
          break;
        case LeafKind::True:
          out.push_back(0x26);
          break;
        case LeafKind::False:
          out.push_back(0x27);
          break;
        case LeafKind::Null:
          out.push_back(0x20);
          break;
        default:
          out.push_back(0x21);
          break;
      }
      return;
    }
    Code(*n.a, leaves, arguments, out);
    if (!n.op->unary) Code(*n.b, leaves, arguments, out);
    out.push_back(n.op->code);
    // 0x96 is the code kOps gives to "!", so != is computed as the not of ==.
    if (n.op->negate) out.push_back(0x96);
  }
  // The arguments carry the same values as the constant forms, so both methods see equal leaves.
  Value LeafValue(const Leaf& leaf) {
    switch (leaf.kind) {
      case LeafKind::Int:
        return Value(leaf.i);
      case LeafKind::Number:
        return Value(leaf.d);
      case LeafKind::String:
        return StrValue(leaf.s.c_str());
      case LeafKind::True:
        return Value(true);
      case LeafKind::False:
        return Value(false);
      case LeafKind::Null:
        return Value::GetNull();
      default:
        return Value::GetUndefined();
    }
  }
  // The value in the form node prints it: n<bits> (NaN as nNaN), s<text>, b<truth>, u, o.
  std::string Print(const Value& v) {
    double d = 0;
    switch (v.GetKind()) {
      case Value::Kind_Int:
      case Value::Kind_UInt:
      case Value::Kind_Number: {
        // Int and UInt are converted to double so that 1 and 1.0 print the same bits, as node's
        // single number type does. NaN is collapsed because its bit patterns vary, while 0 and -0
        // still print apart.
        v.ToNumber(d);
        if (std::isnan(d)) return "nNaN";
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        char text[24];
        std::snprintf(text, sizeof(text), "n%016llx", static_cast<unsigned long long>(bits));
        return text;
      }
      case Value::Kind_String:
        return std::string("s") + v.AsString().ToCStr();
      case Value::Kind_Boolean:
        return v.AsBool() ? "btrue" : "bfalse";
      case Value::Kind_Undefined:
        return "u";
      default:
        // Null prints "o" and any other object "?", matching p() in the script.
        return v.IsNullObject() ? "o" : "?";
    }
  }
};

TEST_F(EcmaScriptOracleTest, RandomExpressionsAgreeWithNode) {
  // The test runs only where /usr/bin/node is executable.
  if (access("/usr/bin/node", X_OK) != 0) GTEST_SKIP() << "node is not installed";
  constexpr int kTrees = 2000;
  // The fixed seed produces the same 2000 trees on every run, so any failure can be repeated.
  std::mt19937 random(1993);
  std::vector<std::vector<Leaf>> leafSets(kTrees);
  std::vector<std::string> js(kTrees);
  for (int i = 0; i < kTrees; ++i) {
    // Each tree has a depth of 1 to 3.
    std::unique_ptr<Node> tree = Tree(random, 1 + int(random() % 3), leafSets[size_t(i)]);
    js[size_t(i)] = Js(*tree, leafSets[size_t(i)]);
    Function folded;
    Code(*tree, leafSets[size_t(i)], false, folded.code);
    folded.code.push_back(0x48);
    folded.maxStack = 16;
    // c<i> has no parameters and holds the leaves as constants, while a<i> takes one parameter per
    // leaf.
    Add(("c" + std::to_string(i)).c_str(), folded);
    Function interpreted;
    interpreted.params = uint32_t(leafSets[size_t(i)].size());
    Code(*tree, leafSets[size_t(i)], true, interpreted.code);
    interpreted.code.push_back(0x48);
    interpreted.maxStack = 16;
    Add(("a" + std::to_string(i)).c_str(), interpreted);
  }
  // Load runs once, after every method has been added.
  Load();
  // node prints one line per expression.
  char path[] = "/tmp/vistrel_ecma_XXXXXX";
  // mkstemp replaces the X's with a unique name and creates the file. The file is closed here and
  // reopened by ofstream for the script text.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  {
    std::ofstream script(path);
    // p mirrors Print. setFloat64 and getBigUint64 both default to big-endian, so the hex of the
    // 64-bit integer equals the hex of the bits Print copies out, padded to 16 digits like
    // %016llx.
    script << "const d = new DataView(new ArrayBuffer(8));\n"
              "function p(v) {\n"
              "  switch (typeof v) {\n"
              "    case 'number': if (v !== v) return 'nNaN'; d.setFloat64(0, v);\n"
              "      return 'n' + d.getBigUint64(0).toString(16).padStart(16, '0');\n"
              "    case 'string': return 's' + v;\n"
              "    case 'boolean': return 'b' + v;\n"
              "    case 'undefined': return 'u';\n"
              "    default: return v === null ? 'o' : '?';\n"
              "  }\n"
              "}\n"
              "const out = [];\n";
    // The expressions are pushed in tree order, so line i of the output belongs to tree i.
    for (const std::string& e : js) script << "out.push(p(" << e << "));\n";
    script << "process.stdout.write(out.join('\\n') + '\\n');\n";
  }
  const std::string command = std::string("/usr/bin/node ") + path;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  unlink(path);
  std::istringstream lines(output);
  std::vector<std::string> expected;
  for (std::string line; std::getline(lines, line);) expected.push_back(line);
  // A node error or a short output stops the test here, before any line can be paired with the
  // wrong tree.
  ASSERT_EQ(expected.size(), size_t(kTrees));
  // Once as translated, once again without folding and typed forms.
  for (const bool plain : {false, true}) {
    // The second pass turns folding and typed forms off and marks the bodies so they are
    // translated again under these options.
    Tracer::GetOptions().fold = !plain;
    Tracer::GetOptions().typedForms = !plain;
    // Each tree adds two bodies, hence 2 * kTrees indices. Indices without code are skipped.
    for (uint32_t body = 0; plain && body < uint32_t(2 * kTrees); ++body) {
      if (MethodBodyCode* code = file->GetMethodBodyCode(body)) code->retranslate = true;
    }
    int mismatches = 0;
    // Each pass reports at most 10 mismatches.
    for (int i = 0; i < kTrees && mismatches < 10; ++i) {
      Value folded;
      Value interpreted;
      std::vector<Value> args;
      for (const Leaf& leaf : leafSets[size_t(i)]) args.push_back(LeafValue(leaf));
      // A failed call aborts the whole test and reports the expression and the error id.
      ASSERT_TRUE(Call(("c" + std::to_string(i)).c_str(), {}, folded)) << js[size_t(i)] << " error " << TakeErrorId();
      ASSERT_TRUE(Call(("a" + std::to_string(i)).c_str(), args, interpreted)) << js[size_t(i)] << " error " << TakeErrorId();
      const std::string f = Print(folded);
      const std::string a = Print(interpreted);
      // Both the folded and the interpreted result must equal node's line.
      if (f != expected[size_t(i)] || a != expected[size_t(i)]) {
        ++mismatches;
        ADD_FAILURE() << js[size_t(i)] << ": node " << expected[size_t(i)] << ", constants " << f << ", arguments " << a
                      << (plain ? " (plain)" : "");
      }
    }
  }
}

}  // namespace
}  // namespace Calyxa::Orl::AS3::Testing
