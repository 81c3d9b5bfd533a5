#pragma once
// The translator of ABC method bodies into word code, and the verifier of those bodies: a body
// is cut into basic blocks, each block's instructions become typed nodes (constants folded where
// both operands are known), the states of paths that meet are joined until nothing changes, and
// the nodes are written out as word code with its exception table. A body that would read past
// its code, branch into an instruction, use a register, scope or stack slot it did not declare,
// or meet itself with different stack depths is refused with a VerifyError: nothing of it runs.

#include "uikit/orl/as3/vm/gc_object.h"
#include "uikit/orl/as3/vm/tracer_value.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace Calyxa::Orl::AS3 {

class InstanceTraits;
class Object;
class VM;
class VMAbcFile;
class Value;
struct MethodBodyCode;
struct TracerNode;
struct WordCode;

// One result of a node.
struct NodeOutput {
  TracerNode* node = nullptr;  // null for a block's entry values
  const TracerValue* value = nullptr;
  uint32_t uses = 0;
};

// One instruction of a block. Kinds as the node table numbers them (2 constant, 5 two-operand
// branch, 6 lookupswitch, 7 one-operand branch, 12 statement, 15 unary, 16 local, 17 two-operand,
// 19 conversion, 23 jump edge, ...); op is the generic word-code opcode, which the emitter
// replaces by a typed form where the inputs' types allow.
struct TracerNode {
  uint8_t kind = 0;
  uint8_t sub = 0;
  bool removed = false;
  bool pure = false;  // pushes without touching anything: may be dropped when its output is unused
  uint32_t op = 0;
  uint32_t operandCount = 0;
  uint64_t operands[8] = {};
  NodeOutput* in[2] = {};                 // the inputs the typed forms look at
  std::vector<NodeOutput*> inputs;        // every input, counted as a use
  NodeOutput out[2];
  uint32_t outCount = 0;
  std::vector<uint32_t> targets;          // control nodes: blocks (taken first, then fall-through)
};

struct TracerBlock {
  static constexpr uint32_t kTryStart = 0x02;
  static constexpr uint32_t kHandler = 0x04;

  uint32_t start = 0;
  uint32_t end = 0;  // one past the last instruction's opcode byte
  uint32_t flags = 0;
  // For a handler entry: what the exception it starts with can be (the join of the types its
  // records catch; the any type for a catch-all or a type that names no class).
  const TracerValue* caught = nullptr;
  std::vector<uint32_t> successors;         // taken first, then fall-through
  std::vector<uint32_t> handlers;           // covering exception records, in record order
  bool reachable = false;
  uint32_t postorder = 0;
  uint32_t idom = 0;
  // The entry state, joined from every edge seen so far.
  bool entered = false;
  std::vector<const TracerValue*> locals;
  std::vector<const TracerValue*> stack;
  std::vector<const TracerValue*> scopes;
  // The last translation.
  std::vector<TracerNode*> nodes;
  bool translated = false;
  bool passed = false;  // its turn in this pass has come
  // The frame its edges carry (every edge of a block leaves with the same frame).
  std::vector<const TracerValue*> exitLocals;
  std::vector<const TracerValue*> exitStack;
  uint32_t codeStart = 0;
  uint32_t codeEnd = 0;
};

struct TracerHandler {
  uint32_t from, to, target, typeIndex, nameIndex;
  uint32_t block = 0;  // the handler's block
};

// Options of a translation. Tests turn folding and the typed forms off to compare outputs.
struct TracerOptions {
  bool fold = true;
  bool typedForms = true;
};

class Tracer {
 public:
  // The method is the one the body's header names.
  Tracer(VMAbcFile& file, uint32_t bodyIndex, MethodBodyCode& body);
  ~Tracer();
  Tracer(const Tracer&) = delete;
  Tracer& operator=(const Tracer&) = delete;

  // Translates once; false with an exception pending (the body stays untranslated).
  bool Translate();

  static TracerOptions& GetOptions();

  // ---- the block translator's operations ----
  VM& GetVM() const { return vm_; }
  VMAbcFile& GetFile() const { return file_; }
  TracerValueTable& Values() { return values_; }
  uint32_t GetLocalCount() const { return localCount_; }
  uint32_t GetScopeLimit() const { return scopeLimit_; }
  // The multiname index of the method's declared return type (0: any).
  uint32_t GetReturnType() const { return returnType_; }
  // The method's flags byte (0x40: it sets the default XML namespace).
  uint32_t GetMethodFlags() const { return methodFlags_; }
  size_t GetHandlerCount() const { return handlers_.size(); }
  // A class the word code names by pointer lives as long as the file (false when memory is
  // short, with MemoryError 1000 pending).
  bool KeepType(const ClassTraits* type);

  // Raises VerifyError id and stops the translation.
  bool Fail(int32_t id);
  NodeOutput* Pop();
  NodeOutput* Peek(uint32_t depth = 0);
  bool Push(NodeOutput* out);
  bool Require(uint32_t n);
  // Room for one more operand, and the end of the block being translated: a sequence read ahead
  // as one instruction must not run into the next block.
  bool HasStackRoom() const { return stack_.size() < maxStack_; }
  // One operand more than the header declares (the frame's spare slot becomes one of its own).
  void AllowSpareSlot() { ++maxStack_; }
  const uint8_t* GetBlockEnd() const { return blockEnd_; }
  const uint8_t* GetCodeEnd() const { return code_ + codeLength_; }
  NodeOutput* Local(uint32_t reg);
  bool SetLocal(uint32_t reg, NodeOutput* out);
  NodeOutput* NewOutput(const TracerValue* v);
  TracerNode* NewNode(uint8_t kind, uint8_t sub, uint32_t op);
  // Links the node at the block's tail; its inputs gain a use each.
  TracerNode* Append(TracerNode* node);
  void Use(TracerNode* node, NodeOutput* input);
  // A node that consumes the listed inputs and makes nOut outputs of the given value.
  TracerNode* Emit(uint32_t op, std::initializer_list<NodeOutput*> inputs, const TracerValue* result,
                   std::initializer_list<uint64_t> operands = {}, uint8_t kind = 12, uint8_t sub = 0);
  // Exception edges for a node that may raise: the locals flow into every covering handler.
  bool MakeExceptionEdges();
  bool PushSpecial(unsigned index);
  bool PushConstant(const TracerValue* c);
  // Pushes an object the word code names by pointer (a class, a global object, a prepared
  // error); the code keeps it alive as long as it lives.
  bool PushObjectConstant(Object* object, const ClassTraits* type);
  // Makes a pushed object constant that nothing uses yet, held once on the stack, push another
  // object instead. False (nothing changed) when the output is no such constant.
  bool ReplaceObjectConstant(NodeOutput* out, Object* object, const ClassTraits* type);
  // ---- names resolved while translating (tracer_names.cpp) ----
  // The object that a search of the scopes and the script globals finds holding the fixed name,
  // when no scope entry and no global searched before it can come to show that name; null when
  // that is not proven (the error, if any, dropped).
  Object* ResolveGlobal(uint32_t multiname);
  // A value known while translating, pushed as a constant: a class object or a global object.
  // False for any other value (nothing pushed) or on failure (the error pending).
  bool PushKnownValue(const Value& value);
  // The class whose method the body is (see VMAbcFile::GetMethodClass): this holds an instance
  // of it, and super names its parent.
  ClassTraits* GetOwnClass();
  // The operand slots left under the header's maximum.
  uint32_t GetStackRoom() const { return maxStack_ > stack_.size() ? uint32_t(maxStack_ - stack_.size()) : 0; }
  bool PushValueConstant(const Value& v);
  // Drops the producer of a value consumed by folding, or appends a pop for it.
  void RemoveNode(NodeOutput* out);
  bool FoldUnary(uint32_t abcOpcode);
  // A not, negate_i or bitnot of the node that produced x, when that node is the same operator and
  // the block's last: both go, leaving the inner operand (converted to the result type where it
  // is not of it). 1 when cancelled, 0 when not, -1 on failure.
  int CancelUnaryPair(uint32_t abcOpcode, NodeOutput* x);
  bool FoldBinary(uint32_t abcOpcode);
  bool FoldBranch(uint32_t abcOpcode, uint32_t taken, uint32_t fall);
  // An edge to a block with the whole frame; false when the states do not join.
  bool MakeEdge(uint32_t target);
  // Ends the block at an unconditional jump or fall-through.
  bool EndWithJump(uint32_t target);
  bool EndWithSwitch(NodeOutput* index, const std::vector<uint32_t>& targets);
  bool EndWithReturn(bool value);
  bool EndWithThrow();
  // The block that starts at an offset (it exists for every branch target).
  uint32_t BlockAt(uint32_t offset) const;
  bool ScopeIndexOk(uint32_t index) const { return index < scopeDepth_; }
  NodeOutput* ScopeAt(uint32_t index) { return scopes_[index]; }
  bool PushScope(NodeOutput* out);
  bool PopScope();
  uint32_t GetScopeDepth() const { return scopeDepth_; }
  // Adds run-time multiname parts to the stack count check: the number popped for multiname index.
  bool RuntimeParts(uint32_t multiname, uint32_t& parts);
  // The opcode of the instruction that takes the value pushed just before the code offset, found
  // by walking the code from there (jumps followed); 2 when none is found within a short walk.
  uint32_t ScanConsumer(uint32_t offset) const;
  const uint8_t* GetCode() const { return code_; }

 private:
  friend class WordCodeEmitter;
  bool Prepare();
  bool FindBlocks();
  // Lists the blocks reachable from the first, each after every block reachable from it (covering
  // handlers walked before successors), and keeps the reverse of that order.
  bool OrderTraceBlocks();
  void Dominators();
  bool TranslateBlocks(bool& changed);
  bool TranslateBlock(uint32_t b);
  bool JoinInto(TracerBlock& target, const std::vector<const TracerValue*>& locals,
                const std::vector<const TracerValue*>& stack, const std::vector<const TracerValue*>& scopes, bool handler,
                bool& changed);
  bool Emit();
  // Types each handler's exception by the classes its records catch.
  bool TypeCaughtExceptions();
  // The value a parameter of that declared type holds when the body starts.
  const TracerValue* ParameterValue(uint32_t typeIndex);
  // Clears the body's arguments or rest flag when no instruction reads that register.
  void DropUnreadArguments();
  // The word code keeps the object alive as long as it lives.
  void KeepObject(Object* object);

  VM& vm_;
  VMAbcFile& file_;
  uint32_t methodIndex_;
  uint32_t bodyIndex_;
  MethodBodyCode& body_;
  TracerValueTable values_;
  const uint8_t* code_ = nullptr;
  uint32_t codeLength_ = 0;
  uint32_t maxStack_ = 0;
  // The deepest operand stack any translated block reaches: what a frame reserves, whatever
  // larger maximum the header announces.
  uint32_t deepest_ = 0;
  const uint8_t* blockEnd_ = nullptr;
  uint32_t localCount_ = 0;
  uint32_t scopeLimit_ = 0;
  uint32_t methodFlags_ = 0;
  uint32_t paramCount_ = 0;
  uint32_t returnType_ = 0;
  bool done_ = false;
  std::vector<TracerHandler> handlers_;
  std::vector<TracerBlock> blocks_;
  std::vector<uint8_t> instructionStart_;  // 1 at every offset an instruction starts
  std::vector<uint32_t> rpo_;
  std::vector<const TracerValue*> entryLocals_;
  // The frame of the block being translated.
  uint32_t current_ = 0;
  bool ended_ = false;
  bool iterationChanged_ = false;
  std::vector<NodeOutput*> locals_;
  // The registers written since the block's last exception edge: a later edge joins only those
  // into the handlers (the others were joined already, and a join of the same value again
  // changes nothing), so a long try block costs one join per write, not one per instruction.
  bool edgeMade_ = false;
  std::vector<uint8_t> written_;
  std::vector<uint32_t> writtenList_;
  std::vector<NodeOutput*> stack_;
  std::vector<NodeOutput*> scopes_;
  uint32_t scopeDepth_ = 0;
  std::vector<const ClassTraits*> keptTypes_;
  std::vector<GcPtrBase> keptObjects_;  // counted: a prepared error has no other holder
  std::deque<TracerNode> nodes_;
  std::deque<NodeOutput> outputs_;
};

// Translates the body unless it is translated (and no probe asked for another translation while
// it does not run). False with an exception pending.
bool EnsureTranslated(VMAbcFile& file, uint32_t bodyIndex, MethodBodyCode& body);

// The per-opcode rule: reads one instruction's operands at pc (advanced past them) and builds
// its node on the tracer's frame. False with the error pending.
bool TraceOpcode(Tracer& tracer, uint32_t opcode, uint32_t offset, const uint8_t*& pc, const uint8_t* end);

}  // namespace Calyxa::Orl::AS3
