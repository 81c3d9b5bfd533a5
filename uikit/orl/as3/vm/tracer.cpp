// The translation pipeline: the body's header and exception records, the basic blocks, their
// order, the joins of the states where paths meet (repeated until no state changes, so that every
// type a typed form relies on holds on every path), the dominators, and the emission.

#include "uikit/orl/as3/vm/tracer.h"

#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/vm/abc_read.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/method_body_code.h"
#include "uikit/orl/as3/vm/vm.h"
#include "uikit/orl/as3/vm/vm_abc_file.h"
#include "uikit/orl/as3/vm/word_code.h"

#include <algorithm>

namespace Calyxa::Orl::AS3 {

namespace {

// Joins repeat while a state widens; a type widens only a few times, so this bound is met only by
// code no compiler writes (then the method is refused rather than translated for ever).
constexpr int kMaxPasses = 64;

// Every block keeps a frame as wide as the header declares (locals, stack and scopes) and a list
// of the records covering it; a body whose blocks times that width passes this is refused rather
// than given gigabytes.
constexpr uint64_t kMaxBlockCells = uint64_t(1) << 23;

// The successor of a branch to the code's end or beyond: no block starts there.
constexpr uint32_t kPastEnd = uint32_t(-2);

// The operand layout of an ABC instruction: 0 none, 1 one varint, 2 two varints, 3 a byte,
// 4 a signed 24-bit offset, 5 lookupswitch, 6 debug; 7 an opcode that does not exist.
uint8_t AbcLayout(uint32_t op) {
  switch (op) {
    case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10: case 0x11: case 0x12: case 0x13: case 0x14:
    case 0x15: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A:
      return 4;
    case 0x1B:
      return 5;
    case 0x24:
      return 3;
    case 0xEF:
      return 6;
    case 0x32: case 0x43: case 0x44: case 0x45: case 0x46: case 0x4A: case 0x4C: case 0x4E: case 0x4F:
      return 2;
    case 0x04: case 0x05: case 0x06: case 0x08: case 0x25: case 0x2C: case 0x2D: case 0x2E: case 0x2F:
    case 0x31: case 0x40: case 0x41: case 0x42: case 0x49: case 0x53: case 0x55: case 0x56: case 0x58:
    case 0x59: case 0x5A: case 0x5D: case 0x5E: case 0x5F: case 0x60: case 0x61: case 0x62: case 0x63:
    case 0x65: case 0x66: case 0x67: case 0x68: case 0x6A: case 0x6C: case 0x6D: case 0x6E: case 0x6F:
    case 0x80: case 0x86: case 0x92: case 0x94: case 0xB2: case 0xC2: case 0xC3: case 0xF0: case 0xF1:
    case 0xF2:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

TracerOptions& Tracer::GetOptions() {
  static TracerOptions options;
  return options;
}

Tracer::Tracer(VMAbcFile& file, uint32_t bodyIndex, MethodBodyCode& body)
    : vm_(file.GetVM()), file_(file), methodIndex_(0), bodyIndex_(bodyIndex), body_(body), values_(file.GetVM()) {}

Tracer::~Tracer() = default;

bool Tracer::Fail(int32_t id) {
  if (!vm_.IsExceptionPending()) vm_.ThrowVerifyError(VM::Error(vm_, id));
  return false;
}

bool Tracer::Prepare() {
  const AbcFile& abc = file_.GetAbcFile();
  const AbcFile::PositionTable& bodies = abc.GetMethodBodies();
  if (bodyIndex_ >= bodies.GetSize()) return Fail(1001);
  const uint8_t* cursor = bodies[bodyIndex_];
  const uint8_t* end = abc.GetDataEnd();
  AbcFiveVarints header;
  uint32_t length = 0;
  if (!DecodeFiveVarints(cursor, end, header) || !ReadVarint(cursor, end, length) || length > uint64_t(end - cursor)) {
    return Fail(1107);
  }
  methodIndex_ = header.values[0];
  maxStack_ = header.values[1];
  localCount_ = header.values[2];
  scopeLimit_ = header.values[4];
  code_ = cursor;
  codeLength_ = length;
  cursor += length;
  uint32_t count = 0;
  if (!ReadVarint(cursor, end, count) || count > uint64_t(end - cursor) / 5) return Fail(1107);
  for (uint32_t i = 0; i < count; ++i) {
    AbcFiveVarints record;
    if (!DecodeFiveVarints(cursor, end, record)) return Fail(1107);
    TracerHandler h{record.values[0], record.values[1], record.values[2], record.values[3], record.values[4], 0};
    handlers_.push_back(h);
  }
  if (methodIndex_ >= abc.GetMethodCount()) return Fail(1001);
  const uint8_t* info = abc.GetMethodInfos()[methodIndex_];
  AbcMethodInfo method;
  if (!DecodeMethodInfo(info, end, method)) return Fail(1107);
  methodFlags_ = method.flags;
  paramCount_ = method.paramCount;
  returnType_ = method.returnType;
  body_.flags = uint8_t(method.flags & (MethodBodyCode::kNeedArguments | MethodBodyCode::kNeedRest));
  if (localCount_ == 0 || uint64_t(method.paramCount) + 1 + (body_.flags ? 1 : 0) > localCount_) return Fail(1107);
  // this is an instance of the method's own class (any value for a function or a class-side
  // method); every call binds the parameters converted to their declared types (or fails first),
  // so a parameter holds a value of its type.
  entryLocals_.assign(localCount_, values_.Undefined());
  entryLocals_[0] = values_.Any();
  if (GetOptions().typedForms) {
    ClassTraits* own = GetOwnClass();
    if (own && own->GetInstanceTraits() && !own->GetInstanceTraits()->IsInterface()) {
      if (!KeepType(own)) return false;
      entryLocals_[0] = values_.OfType(own, TracerValue::NeverNull);
    }
  }
  const uint8_t* types = method.paramTypes;
  for (uint32_t i = 1; i <= method.paramCount; ++i) {
    uint32_t type = 0;
    if (!ReadVarint(types, end, type)) return Fail(1107);
    entryLocals_[i] = ParameterValue(type);
    if (vm_.IsExceptionPending()) return false;
  }
  if (body_.flags) entryLocals_[method.paramCount + 1] = values_.OfType(vm_.GetArrayClass(), TracerValue::NeverNull);
  return true;
}

const TracerValue* Tracer::ParameterValue(uint32_t typeIndex) {
  if (typeIndex == 0 || !file_.GetMultinameRecord(typeIndex)) {
    vm_.ClearException();
    return values_.Any();
  }
  const ClassTraits* type = vm_.GetClassTraitsForAbcType(file_, typeIndex);
  // A type that names no class fails the call when it binds; nothing runs then.
  if (vm_.IsExceptionPending() || !type || type == vm_.GetClassClass() || !KeepType(type)) {
    vm_.ClearException();
    return values_.Any();
  }
  const bool valueType = type == vm_.GetIntClass() || type == vm_.GetUIntClass() || type == vm_.GetNumberClass() ||
                         type == vm_.GetBooleanClass();
  return values_.OfType(type, valueType ? TracerValue::NeverNull : TracerValue::MayBeNull);
}

bool Tracer::FindBlocks() {
  instructionStart_.assign(size_t(codeLength_) + 1, 0);
  std::vector<uint8_t> leader(size_t(codeLength_) + 1, 0);
  leader[0] = 1;
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> ends;  // block-ending offset -> targets
  const uint8_t* const base = code_;
  const uint8_t* const end = code_ + codeLength_;
  const uint8_t* pc = base;
  if (codeLength_ == 0) return Fail(1020);
  while (pc < end) {
    const uint32_t offset = uint32_t(pc - base);
    instructionStart_[offset] = 1;
    const uint32_t op = *pc++;
    uint32_t value = 0;
    int32_t s24 = 0;
    bool ok = true;
    switch (AbcLayout(op)) {
      case 1:
        ok = ReadVarint(pc, end, value);
        break;
      case 2:
        ok = ReadVarint(pc, end, value) && ReadVarint(pc, end, value);
        break;
      case 3:
        ok = ReadU8(pc, end, value);
        break;
      case 4: {
        ok = ReadS24(pc, end, s24);
        if (!ok) break;
        const int64_t target = int64_t(pc - base) + s24;
        if (target < 0) return Fail(1021);
        std::vector<uint32_t> targets{target >= codeLength_ ? kPastEnd : uint32_t(target)};
        if (op != 0x10) targets.push_back(uint32_t(pc - base));
        ends.emplace_back(offset, std::move(targets));
        break;
      }
      case 5: {
        uint32_t cases = 0;
        ok = ReadS24(pc, end, s24) && ReadVarint(pc, end, cases);
        if (!ok) break;
        // Each case offset takes three bytes: a count beyond what is left cannot be real.
        if (uint64_t(cases) + 1 > uint64_t(end - pc) / 3) return Fail(1020);
        std::vector<uint32_t> targets;
        for (uint64_t i = 0; i <= uint64_t(cases) + 1 && ok; ++i) {
          if (i) ok = ReadS24(pc, end, s24);
          const int64_t target = int64_t(offset) + s24;
          if (target < 0) return Fail(1021);
          targets.push_back(target >= codeLength_ ? kPastEnd : uint32_t(target));
        }
        ends.emplace_back(offset, std::move(targets));
        break;
      }
      case 6:
        ok = ReadU8(pc, end, value) && ReadVarint(pc, end, value) && ReadU8(pc, end, value) && ReadVarint(pc, end, value);
        break;
      default:
        break;
    }
    if (!ok) return Fail(1020);
    if (op == 0x09) leader[offset] = 1;
    if (op == 0x03 || op == 0x47 || op == 0x48) ends.emplace_back(offset, std::vector<uint32_t>());
  }
  // Branch targets and handler offsets must each start an instruction.
  for (const auto& [at, targets] : ends) {
    for (uint32_t t : targets) {
      if (t == kPastEnd) continue;
      if (!instructionStart_[t]) return Fail(1021);
      leader[t] = 1;
    }
    (void)at;
  }
  // An empty range (from == to) is valid and guards nothing: compilers leave one behind when the
  // body of a try folds away.
  for (TracerHandler& h : handlers_) {
    if (h.from > h.to || h.to > codeLength_ || h.target >= codeLength_ || !instructionStart_[h.from] ||
        (!instructionStart_[h.to] && h.to != codeLength_) || !instructionStart_[h.target]) {
      return Fail(1054);
    }
    leader[h.from] = 1;
    if (h.to < codeLength_) leader[h.to] = 1;
    leader[h.target] = 1;
  }
  // Every instruction after a block end starts a block.
  for (const auto& [at, targets] : ends) {
    const uint8_t* p = base + at;
    (void)targets;
    uint32_t next = at + 1;
    while (next < codeLength_ && !instructionStart_[next]) ++next;
    (void)p;
    if (next < codeLength_) leader[next] = 1;
  }
  std::vector<uint32_t> blockOf(size_t(codeLength_) + 1, 0);
  for (uint32_t o = 0; o < codeLength_; ++o) {
    if (!leader[o]) continue;
    TracerBlock b;
    b.start = o;
    blocks_.push_back(std::move(b));
  }
  const uint64_t width = uint64_t(localCount_) + maxStack_ + scopeLimit_ + handlers_.size();
  if (blocks_.size() * width > kMaxBlockCells) return Fail(1001);
  for (size_t i = 0; i < blocks_.size(); ++i) {
    blocks_[i].end = i + 1 < blocks_.size() ? blocks_[i + 1].start : codeLength_;
    for (uint32_t o = blocks_[i].start; o < blocks_[i].end; ++o) blockOf[o] = uint32_t(i);
  }
  for (const auto& [at, targets] : ends) {
    TracerBlock& b = blocks_[blockOf[at]];
    for (uint32_t t : targets) {
      const uint32_t tb = t == kPastEnd ? kPastEnd : blockOf[t];
      if (std::find(b.successors.begin(), b.successors.end(), tb) == b.successors.end() || targets.size() <= 2) {
        b.successors.push_back(tb);
      }
    }
    b.flags |= 0x100;  // ends explicitly
  }
  for (size_t i = 0; i < blocks_.size(); ++i) {
    TracerBlock& b = blocks_[i];
    if (!(b.flags & 0x100)) {
      if (i + 1 >= blocks_.size()) {
        // Code that runs off its end.
        b.successors.push_back(uint32_t(-1));
      } else {
        b.successors.push_back(uint32_t(i + 1));
      }
    }
  }
  for (size_t r = 0; r < handlers_.size(); ++r) {
    TracerHandler& h = handlers_[r];
    h.block = blockOf[h.target];
    blocks_[h.block].flags |= TracerBlock::kHandler;
    if (h.from < h.to) blocks_[blockOf[h.from]].flags |= TracerBlock::kTryStart;
    for (TracerBlock& b : blocks_) {
      if (b.start >= h.from && b.start < h.to) b.handlers.push_back(uint32_t(r));
    }
  }
  return true;
}

uint32_t Tracer::ScanConsumer(uint32_t offset) const {
  // Walks forward with the stack effects of the instructions, following jumps, until the value
  // pushed just before offset is taken. The walk is bounded: a cycle of jumps that never takes
  // it, or a consumer too far away to matter, answers "none" (2), as the end of the code does.
  constexpr uint32_t kNone = 0x02;
  constexpr int kMaxSteps = 256;
  const uint8_t* const base = code_;
  const uint8_t* const end = code_ + codeLength_;
  const uint8_t* pc = base + std::min(offset, codeLength_);
  if (pc >= end) return kNone;
  int64_t depth = 1;
  uint32_t op = kNone;
  for (int step = 0; step < kMaxSteps && pc < end; ++step) {
    op = *pc++;
    uint32_t first = 0;
    uint32_t second = 0;
    int32_t s24 = 0;
    bool ok = true;
    switch (AbcLayout(op)) {
      case 1:
        ok = ReadVarint(pc, end, first);
        break;
      case 2:
        ok = ReadVarint(pc, end, first) && ReadVarint(pc, end, second);
        break;
      case 3:
        ok = ReadU8(pc, end, first);
        break;
      case 4:
        ok = ReadS24(pc, end, s24);
        break;
      case 5: {
        uint32_t cases = 0;
        ok = ReadS24(pc, end, s24) && ReadVarint(pc, end, cases) && uint64_t(cases) + 1 <= uint64_t(end - pc) / 3;
        if (ok) pc += (size_t(cases) + 1) * 3;
        break;
      }
      case 6:
        ok = ReadU8(pc, end, first) && ReadVarint(pc, end, first) && ReadU8(pc, end, first) &&
             ReadVarint(pc, end, first);
        break;
      default:
        break;
    }
    if (!ok) return op;
    int64_t pops = WordOp::Pops(op);
    if (WordOp::PopsArguments(op)) {
      const uint32_t count = AbcLayout(op) == 2 ? second : first;
      pops += op == 0x55 ? 2 * int64_t(count) : int64_t(count);
    }
    if (WordOp::PopsRuntimeName(op) && op != 0x43) {
      const MultinameRecord* record = file_.GetMultinameRecord(first);
      if (record && !(record->kind & MultinameRecord::Kind_TypeName)) {
        pops += (record->kind & MultinameRecord::Kind_RuntimeNs) ? 1 : 0;
        pops += (record->kind & MultinameRecord::Kind_RuntimeName) ? 1 : 0;
      }
    }
    depth -= pops;
    if (depth <= 0) return op;
    depth += WordOp::Pushes(op);
    if (op == 0x10) {
      const int64_t target = int64_t(pc - base) + s24;
      if (target < 0 || target >= codeLength_) return op;
      pc = base + target;
    }
  }
  return pc >= end ? op : kNone;
}

uint32_t Tracer::BlockAt(uint32_t offset) const {
  size_t lo = 0;
  size_t hi = blocks_.size();
  while (lo + 1 < hi) {
    const size_t mid = (lo + hi) / 2;
    if (blocks_[mid].start <= offset) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return uint32_t(lo);
}

bool Tracer::OrderTraceBlocks() {
  // Depth first from the first block, covering handlers before successors; iterative, so that
  // long chains of blocks need no native stack.
  std::vector<uint32_t> post;
  std::vector<std::pair<uint32_t, size_t>> stack;
  auto next = [&](const TracerBlock& b, size_t i, uint32_t& out) {
    if (i < b.handlers.size()) {
      out = handlers_[b.handlers[i]].block;
      return true;
    }
    i -= b.handlers.size();
    if (i < b.successors.size()) {
      out = b.successors[i];
      return true;
    }
    return false;
  };
  blocks_[0].reachable = true;
  stack.emplace_back(0, 0);
  while (!stack.empty()) {
    auto& [b, i] = stack.back();
    uint32_t s = 0;
    if (next(blocks_[b], i, s)) {
      ++i;
      if (s == uint32_t(-1)) return Fail(1020);
      // A branch to the code's end (or past it) is fine where nothing reaches it: compilers
      // leave one after a return.
      if (s == kPastEnd) return Fail(1021);
      if (!blocks_[s].reachable) {
        blocks_[s].reachable = true;
        stack.emplace_back(s, 0);
      }
      continue;
    }
    blocks_[b].postorder = uint32_t(post.size());
    post.push_back(b);
    stack.pop_back();
  }
  rpo_.assign(post.rbegin(), post.rend());
  return true;
}

void Tracer::Dominators() {
  // The iterative intersection method over reverse postorder.
  const uint32_t none = uint32_t(-1);
  std::vector<std::vector<uint32_t>> preds(blocks_.size());
  for (uint32_t b : rpo_) {
    for (uint32_t r : blocks_[b].handlers) preds[handlers_[r].block].push_back(b);
    for (uint32_t s : blocks_[b].successors) preds[s].push_back(b);
  }
  for (TracerBlock& b : blocks_) b.idom = none;
  blocks_[0].idom = 0;
  bool changed = true;
  while (changed) {
    changed = false;
    for (uint32_t b : rpo_) {
      if (b == 0) continue;
      uint32_t idom = none;
      for (uint32_t p : preds[b]) {
        if (blocks_[p].idom == none) continue;
        if (idom == none) {
          idom = p;
          continue;
        }
        uint32_t x = p;
        uint32_t y = idom;
        while (x != y) {
          while (blocks_[x].postorder < blocks_[y].postorder) x = blocks_[x].idom;
          while (blocks_[y].postorder < blocks_[x].postorder) y = blocks_[y].idom;
        }
        idom = x;
      }
      if (idom != blocks_[b].idom) {
        blocks_[b].idom = idom;
        changed = true;
      }
    }
  }
}

bool Tracer::TypeCaughtExceptions() {
  for (const TracerHandler& h : handlers_) {
    TracerBlock& block = blocks_[h.block];
    const TracerValue* caught = values_.Any();
    if (h.typeIndex != 0 && file_.GetMultinameRecord(h.typeIndex)) {
      // A typed record catches instances of its class (never undefined or null); a class that
      // does not resolve catches nothing. The value types and String stay untyped.
      const ClassTraits* type = vm_.GetClassTraitsForAbcType(file_, h.typeIndex);
      vm_.ClearException();
      const bool plain = type && type != vm_.GetClassClass() && type != vm_.GetIntClass() &&
                         type != vm_.GetUIntClass() && type != vm_.GetNumberClass() &&
                         type != vm_.GetBooleanClass() && type != vm_.GetStringClass() && type != vm_.GetVoidClass();
      if (plain) {
        if (!KeepType(type)) return false;
        caught = values_.OfType(type, TracerValue::MayBeNull);
      }
    }
    if (!block.caught) {
      block.caught = caught;
    } else if (!values_.JoinValues(block.caught, caught, block.caught, true)) {
      return Fail(1068);
    }
  }
  return true;
}

bool Tracer::JoinInto(TracerBlock& target, const std::vector<const TracerValue*>& locals,
                      const std::vector<const TracerValue*>& stack, const std::vector<const TracerValue*>& scopes,
                      bool handler, bool& changed) {
  // A handler's block starts with the exception alone on the stack and no scopes, however it is
  // reached: an ordinary edge into it must bring exactly that.
  const bool handlerBlock = (target.flags & TracerBlock::kHandler) != 0;
  if (handlerBlock && !handler) {
    if (stack.size() != 1) return Fail(1030);
    if (!scopes.empty()) return Fail(1031);
  }
  if (!target.entered) {
    target.entered = true;
    target.locals = locals;
    target.stack = stack;
    target.scopes = scopes;
    if (handlerBlock) {
      target.stack.assign(1, target.caught ? target.caught : values_.Any());
      target.scopes.clear();
      if (!handler && !values_.JoinValues(target.stack[0], stack[0], target.stack[0], true)) return Fail(1068);
    }
    changed = true;
    return true;
  }
  if (target.locals.size() != locals.size()) return Fail(1030);
  if (!handlerBlock && target.stack.size() != stack.size()) return Fail(1030);
  if (!handlerBlock && target.scopes.size() != scopes.size()) return Fail(1031);
  auto joinAll = [&](std::vector<const TracerValue*>& into, const std::vector<const TracerValue*>& from) {
    for (size_t i = 0; i < into.size(); ++i) {
      const TracerValue* joined = into[i];
      // An int meeting a Number joins as a Number: the edges convert on the way (the emitter
      // writes the conversions). Into a handler nothing can convert, so there they stay apart.
      if (!values_.JoinValues(into[i], from[i], joined, handlerBlock || handler)) return false;
      if (joined != into[i]) {
        into[i] = joined;
        changed = true;
      }
    }
    return true;
  };
  if (!joinAll(target.locals, locals)) return Fail(1068);
  if (handlerBlock) {
    // An ordinary edge into a handler brings its one value beside the exception.
    if (handler) return true;
    const TracerValue* joined = nullptr;
    if (!values_.JoinValues(target.stack[0], stack[0], joined, true)) return Fail(1068);
    if (joined != target.stack[0]) {
      target.stack[0] = joined;
      changed = true;
    }
    return true;
  }
  if (!joinAll(target.stack, stack) || !joinAll(target.scopes, scopes)) return Fail(1068);
  return true;
}

bool Tracer::TranslateBlock(uint32_t index) {
  TracerBlock& block = blocks_[index];
  current_ = index;
  ended_ = false;
  edgeMade_ = false;
  writtenList_.clear();
  block.nodes.clear();
  locals_.assign(block.locals.size(), nullptr);
  for (size_t i = 0; i < block.locals.size(); ++i) locals_[i] = NewOutput(block.locals[i]);
  stack_.clear();
  for (const TracerValue* v : block.stack) stack_.push_back(NewOutput(v));
  if (stack_.size() > deepest_) deepest_ = uint32_t(stack_.size());
  scopes_.clear();
  for (const TracerValue* v : block.scopes) scopes_.push_back(NewOutput(v));
  scopeDepth_ = uint32_t(scopes_.size());
  const uint8_t* pc = code_ + block.start;
  const uint8_t* const end = code_ + block.end;
  blockEnd_ = end;
  while (pc < end && !ended_) {
    const uint32_t offset = uint32_t(pc - code_);
    const uint32_t op = *pc++;
    if (!TraceOpcode(*this, op, offset, pc, code_ + codeLength_)) return false;
  }
  if (!ended_) {
    // Falls through into the next block.
    if (block.successors.empty() || block.successors[0] == uint32_t(-1)) return Fail(1020);
    if (!EndWithJump(block.successors.back())) return false;
  }
  block.translated = true;
  return true;
}

bool Tracer::TranslateBlocks(bool& changed) {
  changed = false;
  nodes_.clear();
  outputs_.clear();
  for (TracerBlock& b : blocks_) b.translated = b.passed = false;
  if (!blocks_[0].entered) {
    bool ignored = false;
    if (!JoinInto(blocks_[0], entryLocals_, {}, {}, false, ignored)) return false;
  }
  for (uint32_t b : rpo_) {
    TracerBlock& block = blocks_[b];
    // A handler no exception edge has reached stays empty (unless an edge arrives later in
    // the pass, which makes another pass).
    block.passed = true;
    if (!block.entered) continue;
    iterationChanged_ = false;
    if (!TranslateBlock(b)) return false;
    if (iterationChanged_) changed = true;
  }
  return true;
}

bool Tracer::MakeEdge(uint32_t target) {
  if (target >= blocks_.size()) return Fail(1020);
  TracerBlock& to = blocks_[target];
  if (locals_.size() != localCount_) return Fail(1030);
  std::vector<const TracerValue*> locals(locals_.size());
  for (size_t i = 0; i < locals_.size(); ++i) locals[i] = locals_[i]->value;
  std::vector<const TracerValue*> stack(stack_.size());
  for (size_t i = 0; i < stack_.size(); ++i) stack[i] = stack_[i]->value;
  std::vector<const TracerValue*> scopes(scopeDepth_);
  for (size_t i = 0; i < scopeDepth_; ++i) scopes[i] = scopes_[i]->value;
  bool changed = false;
  const bool wasTranslated = to.passed;
  blocks_[current_].exitLocals = locals;
  blocks_[current_].exitStack = stack;
  if (!JoinInto(to, locals, stack, scopes, false, changed)) return false;
  // A state that widens under a block already translated in this pass makes another pass.
  if (changed && (wasTranslated || target == current_)) iterationChanged_ = true;
  // The stack values stay on the stack across the edge: they are used.
  for (NodeOutput* out : stack_) ++out->uses;
  for (size_t i = 0; i < scopeDepth_; ++i) ++scopes_[i]->uses;
  return true;
}

bool Tracer::MakeExceptionEdges() {
  const TracerBlock& block = blocks_[current_];
  if (block.handlers.empty()) return true;
  if (!edgeMade_) {
    std::vector<const TracerValue*> locals(locals_.size());
    for (size_t i = 0; i < locals_.size(); ++i) locals[i] = locals_[i]->value;
    for (uint32_t r : block.handlers) {
      TracerBlock& to = blocks_[handlers_[r].block];
      bool changed = false;
      const bool wasTranslated = to.passed;
      if (!JoinInto(to, locals, {}, {}, true, changed)) return false;
      if (changed && wasTranslated) iterationChanged_ = true;
    }
    edgeMade_ = true;
    written_.assign(locals_.size(), 0);
    return true;
  }
  // Every handler has been entered by the first edge, with this block's register count.
  for (uint32_t r : block.handlers) {
    TracerBlock& to = blocks_[handlers_[r].block];
    bool changed = false;
    for (uint32_t reg : writtenList_) {
      const TracerValue* joined = nullptr;
      if (!values_.JoinValues(to.locals[reg], locals_[reg]->value, joined, true)) return Fail(1068);
      if (joined != to.locals[reg]) {
        to.locals[reg] = joined;
        changed = true;
      }
    }
    if (changed && to.passed) iterationChanged_ = true;
  }
  for (uint32_t reg : writtenList_) written_[reg] = 0;
  writtenList_.clear();
  return true;
}

bool Tracer::Translate() {
  if (done_) return true;
  done_ = true;
  if (!Prepare() || !FindBlocks() || !TypeCaughtExceptions() || !OrderTraceBlocks()) return false;
  bool changed = true;
  for (int pass = 0; changed; ++pass) {
    if (pass == kMaxPasses) return Fail(1001);
    if (!TranslateBlocks(changed)) return false;
  }
  Dominators();
  if (vm_.IsExceptionPending()) return false;
  DropUnreadArguments();
  return Emit();
}

bool Tracer::KeepType(const ClassTraits* type) {
  if (!type || std::find(keptTypes_.begin(), keptTypes_.end(), type) != keptTypes_.end()) return true;
  if (!file_.KeepClass(const_cast<ClassTraits*>(type))) {
    vm_.ThrowMemoryError(VM::Error(vm_, 1000));
    return false;
  }
  keptTypes_.push_back(type);
  return true;
}

ClassTraits* Tracer::GetOwnClass() { return file_.GetMethodClass(methodIndex_); }

void Tracer::DropUnreadArguments() {
  if (!body_.flags) return;
  const uint64_t reg = paramCount_ + 1;
  for (const TracerBlock& block : blocks_) {
    if (!block.translated) continue;
    for (const TracerNode* node : block.nodes) {
      if (node->removed) continue;
      switch (node->op) {
        case 0x62:
        case 0x92:
        case 0x94:
        case 0xC2:
        case 0xC3:
        case 0x88:
        case 0x89:
          if (node->operands[0] == reg) return;
          break;
        case 0x32:
          if (node->operands[0] == reg || node->operands[1] == reg) return;
          break;
        default:
          break;
      }
    }
  }
  body_.flags = 0;
}

bool EnsureTranslated(VMAbcFile& file, uint32_t bodyIndex, MethodBodyCode& body) {
  if (body.IsTranslated() && (!body.retranslate || body.activeCalls)) return true;
  VM& vm = file.GetVM();
  if (vm.IsExceptionPending()) return false;
  Tracer tracer(file, bodyIndex, body);
  const bool ok = tracer.Translate();
  body.retranslate = false;
  if (!ok && !vm.IsExceptionPending()) vm.ThrowVerifyError(VM::Error(vm, 1001));
  return ok;
}

}  // namespace Calyxa::Orl::AS3
