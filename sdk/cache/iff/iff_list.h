#pragma once
// The file library's one collection type: a doubly linked list whose header doubles as the
// ends of the chain, so no operation needs a case for the empty list; and tracked heap blocks,
// data behind a node header, so that a whole list of blocks can be released at once.
//
// A node's successor in the last node points at the header's tail field (always null); a
// node's predecessor in the first node points at the header itself. A walk forward stops at
// the node whose successor is null, a walk backward at the one whose predecessor is null.

#include <cstddef>
#include <cstdint>

// A header is also reached through IffNode pointers (its first two words as a node's links),
// so node accesses may alias a header.
struct __attribute__((may_alias)) IffNode {
  IffNode* successor;
  IffNode* predecessor;
  uint32_t value;  // a tracked block's size, a stream's serial number, or the owner's choice
  char* name;      // owned (ZnxStrDup), or null
};

struct IffList {
  IffNode* head;
  IffNode* tail;  // always null
  IffNode* tailPredecessor;
};

// Test of a search: nonzero for a hit. A forward walk takes the successor before the test, so
// the test may free the node it is given.
using IffNodeTest = int (*)(IffNode* node, void* argument);

IffList* IffListNew();
void IffListInit(IffList* list);
// Frees every node and its name; returns null.
IffList* IffListClear(IffList* list);
// Clears and frees the header; null is ignored.
void IffListDelete(IffList* list);
// Moves every node of source, in order, to the end of destination.
void IffListAppendList(IffList* destination, IffList* source);
IffNode* IffListFirst(IffList* list);
IffNode* IffListLast(IffList* list);
IffNode* IffListFind(IffList* list, IffNodeTest test, void* argument);
IffNode* IffListFindBackward(IffList* list, IffNodeTest test, void* argument);
IffNode* IffListFindLast(IffList* list, IffNodeTest test, void* argument);
IffNode* IffListFindLastBackward(IffList* list, IffNodeTest test, void* argument);
IffNode* IffListFindValue(IffList* list, uint32_t value);
IffNode* IffListFindValueBackward(IffList* list, uint32_t value);
void IffListAddHead(IffList* list, IffNode* node);
void IffListAddTail(IffList* list, IffNode* node);

// A node block of size bytes (at least the header) with null links, the value and a copy of
// the name.
IffNode* IffNodeNew(const char* name, uint32_t value, size_t size);
IffNode* IffNodeNewZeroed(const char* name, uint32_t value, size_t size);
void IffNodeInit(IffNode* node, const char* name, uint32_t value);
void IffNodeRemove(IffNode* node);
void IffNodeInsertAfter(IffNode* previous, IffNode* node);
void IffNodeSetName(IffNode* node, const char* name);
void IffNodeReset(IffNode* node);
// Unlinks and frees the node with its name; returns 0.
int IffNodeFree(IffNode* node);

// Tracked blocks: data behind a node header whose value is the data size, put at the head of
// list (which may be null). A size of 0 gives null. IffError 33 when memory runs out.
void* IffMemAlloc(uint32_t size, IffList* list);
void* IffMemAllocZeroed(uint32_t size, IffList* list);
// Contents kept; size 0 frees the block; null data allocates.
void* IffMemRealloc(void* data, uint32_t size, IffList* list);
// The same block when it holds size bytes, else a new one whose contents are not kept.
void* IffMemEnsure(void* data, uint32_t size, IffList* list);
// The same block when it holds size bytes, else the block grown with its contents.
void* IffMemGrow(void* data, uint32_t size, IffList* list);
// Unlinks and frees the block; null is ignored; returns 0.
int IffMemFree(void* data);
void IffMemFreeAll(IffList* list);
// A zero-filled tracked block whose data begins with a node header of its own (value and a
// copy of the name), so the data can itself be linked into a list.
void* IffMemAllocEntry(const char* name, uint32_t value, uint32_t size, IffList* list);
void IffMemMoveToTail(void* data, IffList* list);
// The size a tracked block holds.
uint32_t IffMemSize(const void* data);

// IffError := 10; returns 10.
int IffNotSupported();
