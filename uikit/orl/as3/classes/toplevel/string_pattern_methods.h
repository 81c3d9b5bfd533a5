#pragma once
// The String methods that take a pattern: split, match, search and replace. A RegExp pattern is
// driven through its exec step, whose positions are byte offsets; pieces and replacements are
// cut from the receiver's UTF-8 bytes, and search turns its byte offset into a character index.

namespace Calyxa::Orl::AS3 {

class Value;
class VM;
struct MethodThunkEntry;

void StringMatch(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv);
void StringReplace(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv);
void StringSearch(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv);
void StringSplit(const MethodThunkEntry& entry, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv);

}  // namespace Calyxa::Orl::AS3
