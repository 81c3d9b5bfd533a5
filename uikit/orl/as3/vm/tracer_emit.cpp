// Emission: the translated blocks in reverse postorder become word code, each node one
// instruction in its typed form where the types of its inputs allow; then the branch offsets and
// the exception table, whose ranges over blocks that follow each other are merged.

#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/object.h"
#include "uikit/orl/as3/vm/tracer.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/word_code.h"

#include <algorithm>

namespace Calyxa::Orl::AS3 {

class WordCodeEmitter {
 public:
  WordCodeEmitter(Tracer& t, WordCode& code) : t_(t), values_(t.values_), words_(code.words) {}

  void Run(std::vector<uint32_t>& order);
  void Node(const TracerNode& node, uint32_t next);

 private:
  void Word(uint64_t w) { words_.push_back(w); }
  // One offset word to a block: adjust is added to (target start - position of the word).
  void EmitTarget(uint32_t block, int64_t adjust) {
    fixups_.push_back({uint32_t(words_.size()), block, adjust});
    Word(0);
  }
  bool Typed() const { return Tracer::GetOptions().typedForms; }
  uint32_t Tag(const TracerValue* a, const TracerValue* b, bool strings) const;
  // The block exits, each given its node and the block laid out next: a jump, return or throw
  // edge; a two-operand or one-operand conditional branch; a lookupswitch; a type-keyed branch.
  void EmitExitEdge(const TracerNode& node, uint32_t next);
  void EmitConditionalBranch(const TracerNode& node, uint32_t next);
  void EmitSwitch(const TracerNode& node);
  void EmitKeyedBranch(const TracerNode& node, uint32_t next);
  // A branch's two edges: the taken one (through its conversion stub) and the fall-through,
  // converted in place and jumped to unless it is the block laid out next.
  void EmitBranchTargets(uint32_t taken, uint32_t fall, uint32_t next);
  // The conversions an edge from the current block needs: its int and uint values that arrive
  // where the target's joined type is Number.
  bool HasConversions(uint32_t target) const;
  void Conversions(uint32_t target);
  // An edge target: the block itself, or a stub that converts and then jumps to it.
  uint32_t Via(uint32_t target);

  struct Fixup {
    uint32_t position;
    uint32_t block;
    int64_t adjust;
  };
  Tracer& t_;
  TracerValueTable& values_;
  std::vector<uint64_t>& words_;
  std::vector<Fixup> fixups_;
  uint32_t block_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> stubs_;  // (from block, to block)
  std::vector<uint32_t> stubStart_;
};

bool WordCodeEmitter::HasConversions(uint32_t target) const {
  const TracerBlock& from = t_.blocks_[block_];
  const TracerBlock& to = t_.blocks_[target];
  auto converts = [&](const TracerValue* have, const TracerValue* want) {
    return (values_.IsInt(have) || values_.IsUInt(have)) && values_.IsNumber(want);
  };
  for (size_t i = 0; i < from.exitLocals.size() && i < to.locals.size(); ++i) {
    if (converts(from.exitLocals[i], to.locals[i])) return true;
  }
  for (size_t i = 0; i < from.exitStack.size() && i < to.stack.size(); ++i) {
    if (converts(from.exitStack[i], to.stack[i])) return true;
  }
  return false;
}

void WordCodeEmitter::Conversions(uint32_t target) {
  const TracerBlock& from = t_.blocks_[block_];
  const TracerBlock& to = t_.blocks_[target];
  auto converts = [&](const TracerValue* have, const TracerValue* want) {
    return (values_.IsInt(have) || values_.IsUInt(have)) && values_.IsNumber(want);
  };
  const size_t depth = from.exitStack.size();
  for (size_t i = 0; i < depth && i < to.stack.size(); ++i) {
    if (!converts(from.exitStack[i], to.stack[i])) continue;
    Word(0x75);
    Word(depth - 1 - i);
  }
  for (size_t r = 0; r < from.exitLocals.size() && r < to.locals.size(); ++r) {
    if (!converts(from.exitLocals[r], to.locals[r])) continue;
    // Through the one operand slot the frame keeps spare.
    Word(0x62);
    Word(r);
    Word(0x75);
    Word(0);
    Word(0x63);
    Word(r);
  }
}

uint32_t WordCodeEmitter::Via(uint32_t target) {
  if (!HasConversions(target)) return target;
  stubs_.emplace_back(block_, target);
  return uint32_t(t_.blocks_.size() + stubs_.size() - 1);
}

uint32_t WordCodeEmitter::Tag(const TracerValue* a, const TracerValue* b, bool strings) const {
  if (!Typed()) return 0;
  if (values_.IsInt(a) && values_.IsInt(b)) return WordOp::TagInt;
  if (values_.IsUInt(a) && values_.IsUInt(b)) return WordOp::TagUInt;
  if (values_.IsNumber(a) && values_.IsNumber(b)) return WordOp::TagNumber;
  if (strings && values_.IsString(a) && values_.IsString(b)) return WordOp::TagString;
  return 0;
}

// Branch offsets count from the word after the instruction; the offset word is its last.
void WordCodeEmitter::EmitExitEdge(const TracerNode& node, uint32_t next) {
  if (node.op != 0x10) {
    // return, returnvalue, throw: the opcode alone.
    Word(node.op);
    return;
  }
  Conversions(node.targets[0]);
  // An edge to the block emitted next needs no jump.
  if (node.targets[0] != next) {
    Word(0x10);
    EmitTarget(node.targets[0], -1);
  }
}

void WordCodeEmitter::EmitSwitch(const TracerNode& node) {
  // Offsets from the opcode word itself.
  const uint32_t at = uint32_t(words_.size());
  Word(0x1B);
  EmitTarget(Via(node.targets[0]), int64_t(words_.size()) - at);
  Word(node.targets.size() - 2);
  for (size_t i = 1; i < node.targets.size(); ++i) EmitTarget(Via(node.targets[i]), int64_t(words_.size()) - at);
}

void WordCodeEmitter::EmitBranchTargets(uint32_t taken, uint32_t fall, uint32_t next) {
  EmitTarget(Via(taken), -1);
  Conversions(fall);
  if (fall != next) {
    Word(0x10);
    EmitTarget(fall, -1);
  }
}

void WordCodeEmitter::EmitKeyedBranch(const TracerNode& node, uint32_t next) {
  // No negated form: it branches on success.
  const uint32_t taken = node.targets[0];
  const uint32_t fall = node.targets[1];
  Word(node.op);
  Word(node.operands[0]);
  EmitBranchTargets(taken, fall, next);
}

void WordCodeEmitter::EmitConditionalBranch(const TracerNode& node, uint32_t next) {
  uint32_t op = node.op;
  uint32_t taken = node.targets[0];
  uint32_t fall = node.targets[1];
  if (taken == next && fall != next) {
    // Negated, the branch goes where the fall-through went and falls into the next block.
    static const uint8_t kNegation[][2] = {{0x11, 0x12}, {0x0C, 0x15}, {0x0D, 0x16}, {0x0E, 0x17},
                                           {0x0F, 0x18}, {0x13, 0x14}, {0x19, 0x1A}};
    for (const auto& pair : kNegation) {
      if (op == pair[0] || op == pair[1]) {
        op = op == pair[0] ? pair[1] : pair[0];
        std::swap(taken, fall);
        break;
      }
    }
  }
  uint64_t word = op;
  if (op == 0x11 || op == 0x12) {
    if (Typed() && values_.IsBoolean(node.in[0]->value)) word = op == 0x11 ? WordOp::IfTrueB : WordOp::IfFalseB;
  } else {
    word |= uint64_t(Tag(node.in[0]->value, node.in[1]->value, op == 0x19 || op == 0x1A || op == 0x13 || op == 0x14)) << 8;
  }
  Word(word);
  EmitBranchTargets(taken, fall, next);
}

void WordCodeEmitter::Node(const TracerNode& node, uint32_t next) {
  switch (node.kind) {
    case 23:
      EmitExitEdge(node, next);
      return;
    case 6:
      EmitSwitch(node);
      return;
    case 5:
      EmitConditionalBranch(node, next);
      return;
    case 7:
      if (node.op == WordOp::IfIsType) {
        EmitKeyedBranch(node, next);
      } else {
        EmitConditionalBranch(node, next);
      }
      return;
    default:
      break;
  }
  const TracerValue* a = node.in[0] ? node.in[0]->value : nullptr;
  const TracerValue* b = node.in[1] ? node.in[1]->value : nullptr;
  uint32_t op = node.op;
  const bool typed = Typed();
  auto both = [&](bool (TracerValueTable::*test)(const TracerValue*) const) {
    return typed && a && b && (values_.*test)(a) && (values_.*test)(b);
  };
  auto one = [&](bool (TracerValueTable::*test)(const TracerValue*) const) { return typed && a && (values_.*test)(a); };
  switch (op) {
    case 0x62: {
      const uint64_t reg = node.operands[0];
      if (reg < 4) {
        Word(0xD0 + reg);
      } else {
        Word(0x62);
        Word(reg);
      }
      return;
    }
    case 0x63: {
      const uint64_t reg = node.operands[0];
      if (reg >= 1 && reg <= 3) {
        Word(0xD4 + reg);
      } else {
        Word(0x63);
        Word(reg);
      }
      return;
    }
    case 0x92:
      if (one(&TracerValueTable::IsNumber)) op = WordOp::IncLocalD;
      break;
    case 0x94:
      if (one(&TracerValueTable::IsNumber)) op = WordOp::DecLocalD;
      break;
    case 0xC2:
      if (one(&TracerValueTable::IsInt)) op = WordOp::IncLocalTi;
      break;
    case 0x88:
      if (one(&TracerValueTable::IsUInt)) op = WordOp::IncLocalTu;
      break;
    case 0x89:
      if (one(&TracerValueTable::IsUInt)) op = WordOp::DecLocalTu;
      break;
    case 0xC3:
      if (one(&TracerValueTable::IsInt)) op = WordOp::DecLocalTi;
      break;
    case 0x96:
      if (one(&TracerValueTable::IsBoolean)) op = WordOp::NotB;
      break;
    case 0x90:
      if (one(&TracerValueTable::IsNumber)) op = WordOp::NegateD;
      break;
    case 0xC4:
      if (one(&TracerValueTable::IsInt)) op = WordOp::NegateTi;
      break;
    case 0x91:
      if (one(&TracerValueTable::IsNumber)) op = WordOp::IncrementD;
      break;
    case 0xC0:
      if (one(&TracerValueTable::IsInt)) op = WordOp::IncrementTi;
      break;
    case 0x93:
      if (one(&TracerValueTable::IsNumber)) op = WordOp::DecrementD;
      break;
    case 0xC1:
      if (one(&TracerValueTable::IsInt)) op = WordOp::DecrementTi;
      break;
    case 0x2A:
      if (typed && values_.HoldsNoReference(a)) op = WordOp::DupNrc;
      break;
    case 0x29:
      if (typed && values_.HoldsNoReference(a)) op = WordOp::PopNrc;
      break;
    case 0xA0:
      if (both(&TracerValueTable::IsNumber)) op = WordOp::AddD;
      break;
    case 0xC5:
      if (both(&TracerValueTable::IsInt)) op = WordOp::AddTi;
      break;
    case 0xA1:
      if (both(&TracerValueTable::IsNumber)) op = WordOp::SubtractD;
      break;
    case 0xC6:
      if (both(&TracerValueTable::IsInt)) op = WordOp::SubtractTi;
      break;
    case 0xA2:
      if (both(&TracerValueTable::IsNumber)) op = WordOp::MultiplyD;
      break;
    case 0xC7:
      if (both(&TracerValueTable::IsInt)) op = WordOp::MultiplyTi;
      break;
    case 0xA3:
      if (both(&TracerValueTable::IsNumber)) op = WordOp::DivideD;
      break;
    case 0xAB:
    case 0xAD:
    case 0xAE:
    case 0xAF:
    case 0xB0:
    case 0xAC:
      Word(uint64_t(op) | (uint64_t(Tag(a, b, op == 0xAB || op == 0xAC)) << 8));
      return;
    default:
      break;
  }
  Word(op);
  for (uint32_t i = 0; i < node.operandCount; ++i) Word(node.operands[i]);
}

void WordCodeEmitter::Run(std::vector<uint32_t>& order) {
  for (size_t k = 0; k < order.size(); ++k) {
    TracerBlock& block = t_.blocks_[order[k]];
    block_ = order[k];
    const uint32_t next = k + 1 < order.size() ? order[k + 1] : uint32_t(-1);
    block.codeStart = uint32_t(words_.size());
    for (const TracerNode* node : block.nodes) {
      if (!node->removed) Node(*node, next);
    }
    block.codeEnd = uint32_t(words_.size());
  }
  // The stubs of the edges that convert, after every block.
  for (size_t i = 0; i < stubs_.size(); ++i) {
    stubStart_.push_back(uint32_t(words_.size()));
    block_ = stubs_[i].first;
    Conversions(stubs_[i].second);
    Word(0x10);
    EmitTarget(stubs_[i].second, -1);
  }
  const size_t blocks = t_.blocks_.size();
  for (const Fixup& f : fixups_) {
    const uint32_t start = f.block < blocks ? t_.blocks_[f.block].codeStart : stubStart_[f.block - blocks];
    const int64_t offset = int64_t(start) - int64_t(f.position) + f.adjust;
    words_[f.position] = uint64_t(uint32_t(int32_t(offset)));
  }
}

bool Tracer::Emit() {
  auto code = std::make_unique<WordCode>();
  code->words.reserve(codeLength_);
  std::vector<uint32_t> order;
  for (uint32_t b : rpo_) {
    if (blocks_[b].translated) order.push_back(b);
  }
  WordCodeEmitter emitter(*this, *code);
  emitter.Run(order);
  // Each handler's ranges: the blocks it covers, in emission order, merged where they touch.
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> ranges(handlers_.size());
  for (uint32_t b : order) {
    const TracerBlock& block = blocks_[b];
    if (block.codeStart == block.codeEnd) continue;
    for (uint32_t r : block.handlers) {
      auto& list = ranges[r];
      std::pair<uint32_t, uint32_t> range(block.codeStart, block.codeEnd);
      for (size_t i = 0; i < list.size();) {
        if (list[i].first <= range.second && range.first <= list[i].second) {
          range.first = std::min(range.first, list[i].first);
          range.second = std::max(range.second, list[i].second);
          list.erase(list.begin() + long(i));
        } else {
          ++i;
        }
      }
      list.push_back(range);
    }
  }
  for (size_t r = 0; r < handlers_.size(); ++r) {
    const TracerBlock& handler = blocks_[handlers_[r].block];
    if (!handler.translated) continue;
    std::sort(ranges[r].begin(), ranges[r].end());
    for (const auto& [from, to] : ranges[r]) {
      code->handlers.push_back({from, to, handler.codeStart, handlers_[r].typeIndex, handlers_[r].nameIndex});
    }
  }
  code->strings = values_.TakeStrings();
  code->constants = std::move(keptObjects_);
  body_.Discard();
  body_.wordCode = code.release();
  body_.code = body_.wordCode->words.data();
  body_.maxDepth = deepest_;
  // A frame reserves the depth the code reaches (a header may announce more), and one operand
  // slot past it: a local converted on an edge passes through it, and setglobalslot holds the
  // global object there for a moment.
  body_.operandCount = deepest_ + 1;
  return true;
}

}  // namespace Calyxa::Orl::AS3
