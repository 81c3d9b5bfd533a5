// The block translator's operations: the abstract frame, constants, folding of operators and
// branches whose operands are known, and the ends of blocks.

#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/tracer.h"
#include "uikit/orl/as3/vm/value.h"
#include "uikit/orl/as3/vm/value_arithmetic.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/word_code.h"

#include <algorithm>

namespace Calyxa::Orl::AS3 {

namespace {

// Keeps the low 32 bits of a 64-bit result, so arithmetic done in int64_t wraps like 32-bit
// integers. For example, 2147483648 becomes 0x80000000, which the callers cast back to
// -2147483648.
uint32_t Wrap(int64_t v) { return uint32_t(uint64_t(v)); }

}  // namespace

// Creates a standalone output that carries value v and is not one of a node's out slots. Its other
// fields keep the values outputs_ default-constructs them with.
NodeOutput* Tracer::NewOutput(const TracerValue* v) {
  outputs_.emplace_back();
  NodeOutput* out = &outputs_.back();
  out->value = v;
  return out;
}

// Builds a node but places it in no block. Append does that, which lets PushConstant push the
// output first and append the node only once the push has succeeded.
TracerNode* Tracer::NewNode(uint8_t kind, uint8_t sub, uint32_t op) {
  nodes_.emplace_back();
  TracerNode* node = &nodes_.back();
  node->kind = kind;
  node->sub = sub;
  node->op = op;
  return node;
}

// Records input as an operand of node and counts the use. RemoveNode and the folding checks rely
// on a use count of zero to know that nothing consumes an output.
void Tracer::Use(TracerNode* node, NodeOutput* input) {
  node->inputs.push_back(input);
  ++input->uses;
}

// Nodes go into the block being translated (current_), in the order they are appended.
TracerNode* Tracer::Append(TracerNode* node) {
  blocks_[current_].nodes.push_back(node);
  return node;
}

// Builds, wires and appends a node in one step. Every input is counted through Use, and the first
// two are also kept in in[] for the emitter's type checks. The operands are copied in order, and a
// non-null result gives the node one output. Branch and end nodes pass a null result, so their
// outCount stays as NewNode left it.
TracerNode* Tracer::Emit(uint32_t op, std::initializer_list<NodeOutput*> inputs, const TracerValue* result,
                         std::initializer_list<uint64_t> operands, uint8_t kind, uint8_t sub) {
  TracerNode* node = NewNode(kind, sub, op);
  unsigned k = 0;
  for (NodeOutput* in : inputs) {
    Use(node, in);
    if (k < 2) node->in[k++] = in;
  }
  for (uint64_t w : operands) node->operands[node->operandCount++] = w;
  if (result) {
    node->out[0].node = node;
    node->out[0].value = result;
    node->outCount = 1;
  }
  return Append(node);
}

bool Tracer::Require(uint32_t n) {
  if (stack_.size() < n) return Fail(1024);
  return true;
}

// On an empty stack it records the failure and returns nullptr, so every caller checks the result
// before using it.
NodeOutput* Tracer::Pop() {
  if (stack_.empty()) {
    Fail(1024);
    return nullptr;
  }
  NodeOutput* out = stack_.back();
  stack_.pop_back();
  return out;
}

// Looks depth entries below the top, where 0 is the top, without failing. A depth past the bottom
// gives nullptr.
NodeOutput* Tracer::Peek(uint32_t depth) { return depth < stack_.size() ? stack_[stack_.size() - 1 - depth] : nullptr; }

// Refuses to grow past maxStack_. It tracks the highest depth reached in deepest_, which Emit
// later uses to size the frame.
bool Tracer::Push(NodeOutput* out) {
  if (stack_.size() >= maxStack_) return Fail(1023);
  stack_.push_back(out);
  if (stack_.size() > deepest_) deepest_ = uint32_t(stack_.size());
  return true;
}

NodeOutput* Tracer::Local(uint32_t reg) {
  if (reg >= locals_.size()) {
    Fail(1025);
    return nullptr;
  }
  return locals_[reg];
}

// Once an edge has been made (edgeMade_), the first write to each register is listed once in
// writtenList_. The written_ flag keeps a register from being listed twice.
bool Tracer::SetLocal(uint32_t reg, NodeOutput* out) {
  if (reg >= locals_.size()) return Fail(1025);
  locals_[reg] = out;
  if (edgeMade_ && !written_[reg]) {
    written_[reg] = 1;
    writtenList_.push_back(reg);
  }
  return true;
}

// scopes_ grows only when the depth reaches its size. Entries above scopeDepth_ may therefore
// still hold outputs from earlier pushes, because PopScope only lowers the depth.
bool Tracer::PushScope(NodeOutput* out) {
  if (scopeDepth_ >= scopeLimit_) return Fail(1017);
  if (scopes_.size() <= scopeDepth_) scopes_.resize(scopeDepth_ + 1);
  scopes_[scopeDepth_++] = out;
  return true;
}

bool Tracer::PopScope() {
  if (scopeDepth_ == 0) return Fail(1018);
  --scopeDepth_;
  return true;
}

// Counts the name parts a multiname takes from the stack at run time. A type-name record gives 0;
// otherwise there is one part for a runtime namespace and one for a runtime name, so a record with
// both gives 2. Index 0 and an unknown record fail.
bool Tracer::RuntimeParts(uint32_t multiname, uint32_t& parts) {
  const MultinameRecord* record = file_.GetMultinameRecord(multiname);
  if (!record || multiname == 0) return Fail(1032);
  parts = 0;
  if (record->kind & MultinameRecord::Kind_TypeName) return true;
  if (record->kind & MultinameRecord::Kind_RuntimeNs) ++parts;
  if (record->kind & MultinameRecord::Kind_RuntimeName) ++parts;
  return true;
}

// Materialises a constant as a pure node whose single output carries c, with the push opcode
// picked by kind. Numbers store their raw bits, ints and uints their payload, and strings the node
// pointer. Any other kind is pushed with the 0x20 opcode.
bool Tracer::PushConstant(const TracerValue* c) {
  TracerNode* node = NewNode(2, 0, 0);
  node->pure = true;
  switch (c->GetKind()) {
    case TracerValue::Kind_Undefined:
      node->op = 0x21;
      break;
    case TracerValue::Kind_Boolean:
      node->op = c->payload.b ? 0x26 : 0x27;
      break;
    case TracerValue::Kind_Number:
      node->op = 0x2F;
      node->operands[node->operandCount++] = c->payload.bits;
      break;
    case TracerValue::Kind_Int:
      node->op = 0x2D;
      node->operands[node->operandCount++] = c->payload.u;
      break;
    case TracerValue::Kind_UInt:
      node->op = 0x2E;
      node->operands[node->operandCount++] = c->payload.u;
      break;
    case TracerValue::Kind_String:
      node->op = 0x2C;
      node->operands[node->operandCount++] = reinterpret_cast<uintptr_t>(c->payload.s);
      break;
    default:
      node->op = 0x20;  // null
      break;
  }
  node->out[0].node = node;
  node->out[0].value = c;
  node->outCount = 1;
  if (!Push(&node->out[0])) return false;
  Append(node);
  return true;
}

// Adds object to keptObjects_ only once, found by a linear search. Emit hands this list to the
// finished code as its constants.
void Tracer::KeepObject(Object* object) {
  const bool kept = std::any_of(keptObjects_.begin(), keptObjects_.end(), [object](const GcPtrBase& p) { return p.GetRaw() == object; });
  if (!kept) {
    keptObjects_.emplace_back();
    keptObjects_.back().SetRaw(object);
  }
}

// Like PushConstant, but the operand is the object pointer and the value records the object with
// its class type. The object is kept first, so any pointer stored in a node is also among the
// code's constants.
bool Tracer::PushObjectConstant(Object* object, const ClassTraits* type) {
  KeepObject(object);
  TracerNode* node = NewNode(2, 9, WordOp::PushConstant);
  node->pure = true;
  node->operands[node->operandCount++] = reinterpret_cast<uintptr_t>(object);
  node->out[0].node = node;
  node->out[0].value = values_.OfObject(object, type);
  node->outCount = 1;
  if (!Push(&node->out[0])) return false;
  Append(node);
  return true;
}

bool Tracer::ReplaceObjectConstant(NodeOutput* out, Object* object, const ClassTraits* type) {
  TracerNode* node = out ? out->node : nullptr;
  // Replacement happens only on a live object-constant node whose output nothing has consumed and
  // which sits exactly once on the stack. Otherwise it returns false and changes nothing.
  if (!node || node->removed || node->op != WordOp::PushConstant || out->uses != 0) return false;
  if (std::count(stack_.begin(), stack_.end(), out) != 1) return false;
  KeepObject(object);
  node->operands[0] = reinterpret_cast<uintptr_t>(object);
  out->value = values_.OfObject(object, type);
  return true;
}

bool Tracer::PushSpecial(unsigned index) { return PushConstant(values_.Special(index)); }

// A value the table cannot represent as a constant fails the translation.
bool Tracer::PushValueConstant(const Value& v) {
  const TracerValue* c = values_.OfValue(v);
  if (!c) return Fail(1001);
  return PushConstant(c);
}

// Drops a value. If its producer is pure, live and none of its outputs is used, the node is marked
// removed and its inputs get their use counts back. Otherwise an appended pop node consumes the
// output, so the value is still computed and then discarded.
void Tracer::RemoveNode(NodeOutput* out) {
  TracerNode* node = out->node;
  bool unused = node && node->pure && !node->removed;
  for (uint32_t i = 0; unused && i < node->outCount; ++i) unused = node->out[i].uses == 0;
  if (unused) {
    node->removed = true;
    for (NodeOutput* in : node->inputs) --in->uses;
    return;
  }
  TracerNode* pop = NewNode(12, 2, 0x29);
  Use(pop, out);
  pop->in[0] = out;
  Append(pop);
}

// Returns 1 when op applied to the output of the same op cancels. The inner node must be the
// current block's last, unused elsewhere, with one input; it is removed and either its operand or
// a conversion of it is pushed. Returns -1 when that push fails, and 0, changing nothing, when no
// cancelling applies.
int Tracer::CancelUnaryPair(uint32_t op, NodeOutput* x) {
  // not of a not, negate_i of a negate_i, bitnot of a bitnot: the inner operand, converted where
  // needed. (negate of a negate is a Number conversion, left to the nodes.)
  if (!GetOptions().fold || (op != 0x96 && op != 0xC4 && op != 0x97) || !x->node || x->node->removed ||
      x->node->kind != 15 || x->node->op != op || x->uses != 0 || x->node->inputs.size() != 1 ||
      x->node != blocks_[current_].nodes.back()) {
    return 0;
  }
  TracerValueTable& t = values_;
  TracerNode* inner = x->node;
  NodeOutput* operand = inner->inputs[0];
  inner->removed = true;
  --operand->uses;
  const bool boolean = op == 0x96;
  // The operand is reused as it is only when it already has the result's type: Boolean for 0x96,
  // int for the other two.
  if (boolean ? t.IsBoolean(operand->value) : t.IsInt(operand->value)) return Push(operand) ? 1 : -1;
  const uint32_t convert = boolean ? 0x76 : 0x73;
  TracerNode* node = Emit(convert, {operand}, boolean ? t.BooleanType() : t.IntType(), {0}, 19, 2);
  return Push(&node->out[0]) ? 1 : -1;
}

// Pops one operand, then folds a constant, cancels a pair, or emits a typed node. Folding converts
// the constant to a Value and computes the result from it; a failed conversion returns false.
bool Tracer::FoldUnary(uint32_t op) {
  NodeOutput* x = Pop();
  if (!x) return false;
  const TracerValue* v = x->value;
  TracerValueTable& t = values_;
  const bool foldable = op == 0x96 || op == 0x90 || op == 0xC4 || op == 0x91 || op == 0xC0 || op == 0x93 ||
                        op == 0xC1 || op == 0x70 || op == 0x95 || op == 0x97;
  // An operand already known to be a String is pushed back under 0x70, and no node is emitted.
  if (op == 0x70 && t.IsString(v)) return Push(x);
  if (GetOptions().fold && foldable && v->IsConstant()) {
    Value a;
    TracerValueTable::ToValue(*v, vm_, a);
    const TracerValue* result = nullptr;
    double d = 0;
    int32_t i = 0;
    switch (op) {
      case 0x96:
        result = t.OfBool(!a.ToBoolean());
        break;
      case 0x90:
        if (!a.ToNumber(d)) return false;
        result = t.OfNumber(-d);
        break;
      case 0x91:
      case 0x93:
        // The running code gives a Number, whatever the operand: so does the folding.
        if (!a.ToNumber(d)) return false;
        result = t.OfNumber(op == 0x91 ? d + 1 : d - 1);
        break;
      case 0xC4:
        if (!a.ToInt32(i)) return false;
        // Negation goes through int64 so that the most negative int does not overflow:
        // -(-2147483648) is 2147483648, which Wrap turns back into -2147483648.
        result = t.OfInt(int32_t(Wrap(-int64_t(i))));
        break;
      case 0xC0:
      case 0xC1:
        if (!a.ToInt32(i)) return false;
        // For example, 2147483647 + 1 computed in int64 is 2147483648, which wraps to -2147483648.
        result = t.OfInt(int32_t(Wrap(int64_t(i) + (op == 0xC0 ? 1 : -1))));
        break;
      case 0x97:
        if (!a.ToInt32(i)) return false;
        result = t.OfInt(~i);
        break;
      case 0x70: {
        if (!a.ToStringValue(*vm_.GetStringManager())) return false;
        result = t.OfString(a.GetStringNode());
        break;
      }
      default: {  // typeof
        ASString text = TypeOfValue(vm_, a);
        result = t.OfString(text.GetNode());
        break;
      }
    }
    // The operand's producer is removed if it is pure and unused, and popped at run time
    // otherwise. The result is then pushed as a new constant node.
    RemoveNode(x);
    return PushConstant(result);
  }
  const int cancelled = CancelUnaryPair(op, x);
  if (cancelled) return cancelled > 0;
  // An op that may throw first connects the block to its exception handlers; a failure there ends
  // the translation.
  if (WordOp::MayThrow(op) && !MakeExceptionEdges()) return false;
  const TracerValue* result = t.Any();
  uint8_t sub = 0;
  switch (op) {
    case 0x96:
      result = t.BooleanType();
      sub = 0;
      break;
    case 0x90:
    case 0x91:
    case 0x93:
      // Past the int range an int operand gives a Number: the result is a Number always.
      result = t.NumberType();
      sub = op == 0x90 ? 1 : op == 0x91 ? 3 : 5;
      break;
    case 0xC4:
    case 0xC0:
    case 0xC1:
    case 0x97:
      result = t.IntType();
      sub = op == 0xC4 ? 2 : op == 0xC0 ? 4 : op == 0xC1 ? 6 : 10;
      break;
    case 0x77:
      result = t.OfType(vm_.GetObjectClass(), TracerValue::NeverNull);
      sub = 7;
      break;
    case 0x70:
      result = t.OfType(vm_.GetStringClass(), TracerValue::NeverNull);
      sub = 8;
      break;
    case 0x95:
      result = t.OfType(vm_.GetStringClass(), TracerValue::NeverNull);
      sub = 9;
      break;
    case 0x71:
    case 0x72:
      result = t.OfType(vm_.GetStringClass(), TracerValue::NeverNull);
      sub = op == 0x71 ? 16 : 15;
      break;
    // 0x78 passes the operand's own tracked value through as its result.
    case 0x78:
      result = x->value;
      sub = 14;
      break;
    default:
      result = t.Any();
      break;
  }
  TracerNode* node = Emit(op, {x}, result, {}, 15, sub);
  return Push(&node->out[0]);
}

// Pops the right operand and then the left one beneath it; a missing operand fails. When both are
// constants and the op is foldable, the result is computed, both producers are dropped and the
// result is pushed as a constant.
bool Tracer::FoldBinary(uint32_t op) {
  NodeOutput* r = Pop();
  NodeOutput* l = r ? Pop() : nullptr;
  if (!l) return false;
  TracerValueTable& t = values_;
  const bool foldable = (op >= 0xA0 && op <= 0xA6) || (op >= 0xA8 && op <= 0xAA) || (op >= 0xAB && op <= 0xB0) ||
                        (op >= 0xC5 && op <= 0xC7);
  if (GetOptions().fold && foldable && l->value->IsConstant() && r->value->IsConstant()) {
    Value a;
    Value b;
    TracerValueTable::ToValue(*l->value, vm_, a);
    TracerValueTable::ToValue(*r->value, vm_, b);
    const TracerValue* result = nullptr;
    double x = 0;
    double y = 0;
    int32_t i = 0;
    int32_t j = 0;
    uint32_t u = 0;
    bool holds = false;
    switch (op) {
      case 0xA0:
        if (!AddValues(vm_, a, b)) return false;
        result = t.OfValue(a);
        break;
      case 0xA1:
      case 0xA2:
      case 0xA3:
      case 0xA4:
        if (!a.ToNumber(x) || !b.ToNumber(y)) return false;
        // Both operands are converted to Number. With 7 and 2, ops 0xA1, 0xA2 and 0xA3 give 5, 14
        // and 3.5; 0xA4 goes through ModuloNumbers.
        result = t.OfNumber(op == 0xA1 ? x - y : op == 0xA2 ? x * y : op == 0xA3 ? x / y : ModuloNumbers(x, y));
        break;
      case 0xC5:
      case 0xC6:
      case 0xC7:
      case 0xA8:
      case 0xA9:
      case 0xAA:
        if (!a.ToInt32(i) || !b.ToInt32(j)) return false;
        switch (op) {
          case 0xC5:
            result = t.OfInt(int32_t(Wrap(int64_t(i) + j)));
            break;
          case 0xC6:
            result = t.OfInt(int32_t(Wrap(int64_t(i) - j)));
            break;
          case 0xC7:
            // Multiplying as uint32_t keeps the wraparound defined: 65536 times 65536 gives 0.
            result = t.OfInt(int32_t(uint32_t(i) * uint32_t(j)));
            break;
          case 0xA8:
            result = t.OfInt(i & j);
            break;
          case 0xA9:
            result = t.OfInt(i | j);
            break;
          default:
            result = t.OfInt(i ^ j);
            break;
        }
        break;
      case 0xA5:
      case 0xA6:
        if (!a.ToInt32(i) || !b.ToUInt32(u)) return false;
        // Only the low five bits of the shift count are used, so a count of 33 shifts by 1. The
        // left shift goes through uint32_t so that shifting into the sign bit is defined.
        result = t.OfInt(op == 0xA5 ? int32_t(uint32_t(i) << (u & 31)) : (i >> (u & 31)));
        break;
      case 0xAB:
        if (!EqualValues(vm_, a, b, holds)) return false;
        result = t.OfBool(holds);
        break;
      case 0xAC:
        result = t.OfBool(Value::StrictEqual(a, b));
        break;
      default:
        // The ops from 0xAD upward map to RelateValues's relation index by subtraction: 0xAD is 0
        // and 0xB0 is 3.
        if (!RelateValues(a, b, op - 0xAD, holds)) return false;
        result = t.OfBool(holds);
        break;
    }
    // A result the value table could not represent fails the translation.
    if (!result) return Fail(1001);
    RemoveNode(r);
    RemoveNode(l);
    return PushConstant(result);
  }
  if (WordOp::MayThrow(op) && !MakeExceptionEdges()) return false;
  const TracerValue* lv = l->value;
  const TracerValue* rv = r->value;
  const TracerValue* result = t.Any();
  const TracerValue* string = t.OfType(vm_.GetStringClass(), TracerValue::NeverNull);
  auto primitive = [&](const TracerValue* v) {
    return t.IsNumeric(v) || t.IsBoolean(v) || v->GetKind() == TracerValue::Kind_Undefined;
  };
  switch (op) {
    case 0xA0:
      // For 0xA0, a String on either side makes the result a non-null String. Numeric, Boolean or
      // undefined on both sides makes it a Number, and anything else stays Any.
      if (t.IsString(lv) || t.IsString(rv)) {
        result = string;
      } else if (primitive(lv) && primitive(rv)) {
        result = t.NumberType();
      }
      break;
    case 0xA1:
    case 0xA2:
    case 0xA3:
    case 0xA4:
      result = t.NumberType();
      break;
    case 0xC5:
    case 0xC6:
    case 0xC7:
    case 0xA5:
    case 0xA6:
    case 0xA8:
    case 0xA9:
    case 0xAA:
      result = t.IntType();
      break;
    case 0xA7:
      result = t.UIntType();
      break;
    case 0x1F:
      result = t.IntType();
      break;
    case 0xAB:
    case 0xAC:
    case 0xAD:
    case 0xAE:
    case 0xAF:
    case 0xB0:
    case 0xB1:
    case 0xB3:
    case 0xB4:
      result = t.BooleanType();
      break;
    default:
      result = t.Any();
      break;
  }
  TracerNode* node = Emit(op, {l, r}, result, {}, 17, 0);
  return Push(&node->out[0]);
}

// Ends the current block with a branch to taken or fall. One-operand tests (0x11 and 0x12) and
// two-operand comparisons are folded separately, and an outcome known at translation time becomes
// a plain jump.
bool Tracer::FoldBranch(uint32_t op, uint32_t taken, uint32_t fall) {
  TracerValueTable& t = values_;
  const bool fold = GetOptions().fold;
  if (op == 0x11 || op == 0x12) {
    NodeOutput* c = Pop();
    if (!c) return false;
    if (fold && c->value->IsConstant()) {
      Value v;
      TracerValueTable::ToValue(*c->value, vm_, v);
      // 0x11 jumps when the value converts to true and 0x12 when it converts to false. For
      // example, a constant 0 under 0x12 goes to taken.
      const bool jump = v.ToBoolean() == (op == 0x11);
      RemoveNode(c);
      return EndWithJump(jump ? taken : fall);
    }
    TracerNode* producer = c->node;
    // A test of a 0x96 result that was just produced and is used nowhere else drops that node. The
    // branch then tests the node's operand with the opposite opcode, and the recursive call may
    // fold again.
    if (fold && producer && !producer->removed && producer->kind == 15 && producer->op == 0x96 && c->uses == 0 &&
        producer == blocks_[current_].nodes.back()) {
      producer->removed = true;
      NodeOutput* operand = producer->inputs[0];
      --operand->uses;
      if (!Push(operand)) return false;
      return FoldBranch(op == 0x11 ? 0x12 : 0x11, taken, fall);
    }
    if (fold && producer && !producer->removed && producer->kind == 19 && producer->op == 0xB2 && c->uses == 0 &&
        producer == blocks_[current_].nodes.back()) {
      // A type test that only decides a branch: one node that tests and branches, with no
      // Boolean in between; it goes to the block reached on success and falls to the other.
      producer->removed = true;
      NodeOutput* operand = producer->inputs[0];
      --operand->uses;
      // 0x11 reaches taken on success and 0x12 the opposite way, so the pair is reordered into
      // success and then failure.
      const uint32_t success = op == 0x11 ? taken : fall;
      const uint32_t failure = op == 0x11 ? fall : taken;
      TracerNode* node = Emit(0x52, {operand}, nullptr, {producer->operands[0]}, 7, 2);
      node->targets = {success, failure};
      ended_ = true;
      return MakeEdge(success) && MakeEdge(failure);
    }
    // A general one-operand branch: the node consumes c, its targets are taken and then fall, and
    // both get edges.
    TracerNode* node = Emit(op, {c}, nullptr, {}, 7, op == 0x11 ? 0 : 1);
    node->targets = {taken, fall};
    ended_ = true;
    return MakeEdge(taken) && MakeEdge(fall);
  }
  NodeOutput* r = Pop();
  NodeOutput* l = r ? Pop() : nullptr;
  if (!l) return false;
  if (fold && l->value->IsConstant() && r->value->IsConstant()) {
    Value a;
    Value b;
    TracerValueTable::ToValue(*l->value, vm_, a);
    TracerValueTable::ToValue(*r->value, vm_, b);
    bool holds = false;
    switch (op) {
      case 0x13:
      case 0x14:
        if (!EqualValues(vm_, a, b, holds)) return false;
        if (op == 0x14) holds = !holds;
        break;
      case 0x19:
      case 0x1A:
        // 0x19 holds on strict equality and 0x1A when the operands are not strictly equal.
        holds = Value::StrictEqual(a, b) == (op == 0x19);
        break;
      case 0x0C:
      case 0x0D:
      case 0x0E:
      case 0x0F:
        if (!RelateValues(a, b, op - 0x0C, holds)) return false;
        // These four ops jump when the relation does not hold, hence the inversion. For example,
        // 0x0C whose RelateValues index 0 gives false goes to taken.
        holds = !holds;
        break;
      default:  // 0x15-0x18
        if (!RelateValues(a, b, op - 0x15, holds)) return false;
        break;
    }
    RemoveNode(r);
    RemoveNode(l);
    return EndWithJump(holds ? taken : fall);
  }
  // Only a non-constant Boolean on the left qualifies. With true on the right, 0x13 becomes a 0x11
  // test and 0x14 a 0x12; with false, the two swap.
  if (fold && (op == 0x13 || op == 0x14)) {
    // A comparison of a Boolean with a Boolean constant on top is a test of the Boolean.
    if (r->value->GetKind() == TracerValue::Kind_Boolean && t.IsBoolean(l->value) &&
        l->value->GetKind() != TracerValue::Kind_Boolean) {
      const bool isTrue = r->value->payload.b != 0;
      RemoveNode(r);
      if (!Push(l)) return false;
      return FoldBranch((op == 0x13) == isTrue ? 0x11 : 0x12, taken, fall);
    }
  }
  if (WordOp::MayThrow(op) && !MakeExceptionEdges()) return false;
  // An unfolded comparison: a node with both operands and no output. Its targets are taken and
  // then fall, both get edges, and the block is marked ended.
  TracerNode* node = Emit(op, {l, r}, nullptr, {}, 5, 0);
  node->targets = {taken, fall};
  ended_ = true;
  return MakeEdge(taken) && MakeEdge(fall);
}

// An unconditional end: a jump node with no inputs, one target and the edge to it.
bool Tracer::EndWithJump(uint32_t target) {
  TracerNode* node = Emit(0x10, {}, nullptr, {}, 23, 1);
  node->targets = {target};
  ended_ = true;
  return MakeEdge(target);
}

// The index is consumed by the node. Every target gets an edge, and the first failing edge stops
// the rest.
bool Tracer::EndWithSwitch(NodeOutput* index, const std::vector<uint32_t>& targets) {
  TracerNode* node = Emit(0x1B, {index}, nullptr, {}, 6, 0);
  node->targets = targets;
  ended_ = true;
  for (uint32_t target : targets) {
    if (!MakeEdge(target)) return false;
  }
  return true;
}

// With value set, the returned value is popped first. A return makes no edges because control
// leaves the method.
bool Tracer::EndWithReturn(bool value) {
  if (value) {
    NodeOutput* v = Pop();
    if (!v) return false;
    Emit(0x48, {v}, nullptr, {}, 23, 2);
  } else {
    Emit(0x47, {}, nullptr, {}, 23, 2);
  }
  ended_ = true;
  return true;
}

// Pops the thrown value and connects the block to its exception handlers before appending the
// throw node; a throw makes no other edges here.
bool Tracer::EndWithThrow() {
  NodeOutput* v = Pop();
  if (!v) return false;
  if (!MakeExceptionEdges()) return false;
  Emit(0x03, {v}, nullptr, {}, 23, 3);
  ended_ = true;
  return true;
}

}  // namespace Calyxa::Orl::AS3
