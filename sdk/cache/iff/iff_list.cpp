/*
 * Implements an intrusive doubly linked list whose header serves as two sentinel nodes, plus a
 * block allocator. The allocator puts an IffNode before each block, holding the block's size in
 * value, so blocks can be chained on a list and freed together. A list is empty when head points
 * at the tail sentinel, whose successor is always null. Forward walks stop at a node with no
 * successor and backward walks at one with no predecessor, which are the two sentinels. Block
 * functions hand out the address one IffNode past the header, and BlockHeader steps back to it.
 */
#include "sdk/cache/iff/iff_list.h"

#include <cstring>

#include "sdk/cache/iff/iff_error.h"
#include "sdk/foundation/znx_alloc.h"

namespace {

// The header as the node its first node's predecessor points at, and its tail field as the
// node the last node's successor points at: a header is laid out as the two link fields of a
// node, shifted by one pointer for the tail end.
IffNode* HeadSide(IffList* list) { return reinterpret_cast<IffNode*>(list); }
// The tail field serves as the tail sentinel's successor and must stay null; tailPredecessor
// serves as its predecessor.
IffNode* TailSide(IffList* list) { return reinterpret_cast<IffNode*>(&list->tail); }

// When empty, head is the tail sentinel, whose successor is the null tail field.
bool IsEmpty(const IffList* list) { return list->head->successor == nullptr; }

// Valid only for pointers returned by the IffMem allocation functions.
IffNode* BlockHeader(const void* data) {
  return reinterpret_cast<IffNode*>(const_cast<char*>(static_cast<const char*>(data)) - sizeof(IffNode));
}
void* BlockData(IffNode* header) { return reinterpret_cast<char*>(header) + sizeof(IffNode); }

char* CopyName(const char* name) { return name ? ZnxStrDup(name) : nullptr; }

// Returns 0 so IffListFind visits every node; the walk saves the successor before calling the
// test, so freeing the node is allowed.
int FreeEach(IffNode* node, void*) {
  IffNodeFree(node);
  return 0;
}

int SameValue(IffNode* node, void* value) { return node->value == *static_cast<uint32_t*>(value); }

}  // namespace

IffList* IffListNew() {
  IffList* list = static_cast<IffList*>(ZnxMalloc(sizeof(IffList)));
  IffListInit(list);
  return list;
}

// Only resets the links and frees nothing; nodes still on the list are simply dropped from it.
void IffListInit(IffList* list) {
  list->head = TailSide(list);
  list->tail = nullptr;
  list->tailPredecessor = HeadSide(list);
}

// Each IffNodeFree unlinks its node and relinks the neighbours, sentinels included, so the list
// ends empty and reusable. The return value is always null.
IffList* IffListClear(IffList* list) {
  if (list && list->head) IffListFind(list, FreeEach, nullptr);
  return nullptr;
}

void IffListDelete(IffList* list) {
  if (!list) return;
  IffListClear(list);
  ZnxFree(list);
}

// Splices the source's nodes in front of the destination's tail sentinel without walking them,
// then reinitialises the source. A destination with a null head is initialised first.
void IffListAppendList(IffList* destination, IffList* source) {
  if (!destination || !source || destination == source) return;
  if (!destination->head) IffListInit(destination);
  if (!source->head || IsEmpty(source)) {
    IffListInit(source);
    return;
  }
  IffNode* first = source->head;
  IffNode* last = source->tailPredecessor;
  last->successor = TailSide(destination);
  destination->tailPredecessor->successor = first;
  first->predecessor = destination->tailPredecessor;
  destination->tailPredecessor = last;
  IffListInit(source);
}

IffNode* IffListFirst(IffList* list) {
  if (!list || !list->head || IsEmpty(list)) return nullptr;
  return list->head;
}

IffNode* IffListLast(IffList* list) {
  if (!list || !list->tailPredecessor || IsEmpty(list)) return nullptr;
  return list->tailPredecessor;
}

IffNode* IffListFind(IffList* list, IffNodeTest test, void* argument) {
  if (!list || !test || !list->head) return nullptr;
  // The successor is read before the test runs, so the test may free or move the node it is given.
  for (IffNode* node = list->head; node->successor;) {
    IffNode* next = node->successor;
    if (test(node, argument)) return node;
    node = next;
  }
  return nullptr;
}

IffNode* IffListFindBackward(IffList* list, IffNodeTest test, void* argument) {
  if (!list || !test || !list->tailPredecessor) return nullptr;
  for (IffNode* node = list->tailPredecessor; node->predecessor;) {
    IffNode* previous = node->predecessor;
    if (test(node, argument)) return node;
    node = previous;
  }
  return nullptr;
}

// Scans the whole list and keeps the last match; here the successor is read after the test, so
// this test must not free the node.
IffNode* IffListFindLast(IffList* list, IffNodeTest test, void* argument) {
  if (!list || !test || !list->head) return nullptr;
  IffNode* hit = nullptr;
  for (IffNode* node = list->head; node->successor; node = node->successor)
    if (test(node, argument)) hit = node;
  return hit;
}

// Walks from the tail, so the match kept is the one nearest the head.
IffNode* IffListFindLastBackward(IffList* list, IffNodeTest test, void* argument) {
  if (!list || !test || !list->tailPredecessor) return nullptr;
  IffNode* hit = nullptr;
  for (IffNode* node = list->tailPredecessor; node->predecessor; node = node->predecessor)
    if (test(node, argument)) hit = node;
  return hit;
}

IffNode* IffListFindValue(IffList* list, uint32_t value) { return IffListFind(list, SameValue, &value); }

IffNode* IffListFindValueBackward(IffList* list, uint32_t value) {
  return IffListFindBackward(list, SameValue, &value);
}

// A node already at the head returns early; any other node is first unlinked from wherever it is,
// then placed after the head sentinel.
void IffListAddHead(IffList* list, IffNode* node) {
  if (!list || !node || list->head == node) return;
  IffNodeRemove(node);
  IffNodeInsertAfter(HeadSide(list), node);
}

void IffListAddTail(IffList* list, IffNode* node) {
  if (!list || !node || list->tailPredecessor == node) return;
  IffNodeRemove(node);
  IffNodeInsertAfter(list->tailPredecessor, node);
}

// At least sizeof(IffNode) is allocated, so a caller can make IffNode the start of a larger
// record; the name is copied.
IffNode* IffNodeNew(const char* name, uint32_t value, size_t size) {
  IffNode* node = static_cast<IffNode*>(ZnxMalloc(size < sizeof(IffNode) ? sizeof(IffNode) : size));
  IffNodeInit(node, name, value);
  return node;
}

IffNode* IffNodeNewZeroed(const char* name, uint32_t value, size_t size) {
  IffNode* node = static_cast<IffNode*>(ZnxCalloc(1, size < sizeof(IffNode) ? sizeof(IffNode) : size));
  IffNodeInit(node, name, value);
  return node;
}

void IffNodeInit(IffNode* node, const char* name, uint32_t value) {
  node->successor = nullptr;
  node->predecessor = nullptr;
  node->value = value;
  node->name = CopyName(name);
}

void IffNodeRemove(IffNode* node) {
  if (!node) return;
  if (node->predecessor) node->predecessor->successor = node->successor;
  if (node->successor) node->successor->predecessor = node->predecessor;
  node->successor = nullptr;
  node->predecessor = nullptr;
}

// The header's head field and a node's successor field are both the first word, so inserting
// after the header (taken as a node) inserts at the head.
void IffNodeInsertAfter(IffNode* previous, IffNode* node) {
  if (!previous || !node) return;
  IffNodeRemove(node);
  node->successor = previous->successor;
  node->predecessor = previous;
  if (previous->successor) previous->successor->predecessor = node;
  previous->successor = node;
}

void IffNodeSetName(IffNode* node, const char* name) {
  if (!node) return;
  // The copy is taken before the old name is freed, so passing node->name itself works.
  char* copy = CopyName(name);
  ZnxFree(node->name);
  node->name = copy;
}

// Keeps the node's memory; only its links, name and value are cleared.
void IffNodeReset(IffNode* node) {
  if (!node) return;
  IffNodeRemove(node);
  ZnxFree(node->name);
  node->name = nullptr;
  node->value = 0;
}

int IffNodeFree(IffNode* node) {
  if (!node) return 0;
  IffNodeRemove(node);
  ZnxFree(node->name);
  ZnxFree(node);
  return 0;
}

// Size 0 returns null without setting IffError, and a failed allocation sets 33. For example,
// IffMemAlloc(100, list) takes sizeof(IffNode) + 100 bytes, records 100 in value, puts the header
// at the front of the list and returns the byte after the header.
void* IffMemAlloc(uint32_t size, IffList* list) {
  if (size == 0) return nullptr;
  IffNode* header = static_cast<IffNode*>(ZnxMalloc(sizeof(IffNode) + size));
  if (!header) {
    IffError = 33;
    return nullptr;
  }
  IffNodeInit(header, nullptr, size);
  if (list) IffListAddHead(list, header);
  return BlockData(header);
}

void* IffMemAllocZeroed(uint32_t size, IffList* list) {
  void* data = IffMemAlloc(size, list);
  if (data) std::memset(data, 0, size);
  return data;
}

// Size 0 frees the block, and a null pointer allocates a new one. The header is unlinked before
// ZnxRealloc because the block may move, and the old links are cleared afterwards because the copy
// still holds them. On failure the old block and its name are freed and 33 is set.
void* IffMemRealloc(void* data, uint32_t size, IffList* list) {
  if (size == 0) return IffMemFree(data), nullptr;
  if (!data) return IffMemAlloc(size, list);
  IffNode* header = BlockHeader(data);
  IffNodeRemove(header);
  IffNode* grown = static_cast<IffNode*>(ZnxRealloc(header, sizeof(IffNode) + size));
  if (!grown) {
    ZnxFree(header->name);
    ZnxFree(header);
    IffError = 33;
    return nullptr;
  }
  grown->value = size;
  grown->successor = nullptr;
  grown->predecessor = nullptr;
  if (list) IffListAddHead(list, grown);
  return BlockData(grown);
}

// Contents are not kept: a 64-byte block asked for 32 comes back unchanged, but asked for 128 it
// is freed and a fresh uninitialised block is returned. IffMemGrow keeps contents through
// IffMemRealloc instead.
void* IffMemEnsure(void* data, uint32_t size, IffList* list) {
  if (data && BlockHeader(data)->value >= size) return data;
  IffMemFree(data);
  return IffMemAlloc(size, list);
}

void* IffMemGrow(void* data, uint32_t size, IffList* list) {
  if (data && BlockHeader(data)->value >= size) return data;
  return IffMemRealloc(data, size, list);
}

int IffMemFree(void* data) {
  if (data) IffNodeFree(BlockHeader(data));
  return 0;
}

void IffMemFreeAll(IffList* list) { IffListClear(list); }

// The zeroed block is at least one IffNode long, and an IffNode is initialised at its data start.
// The entry is therefore a node of its own, separate from its block header, which goes on the
// given list.
void* IffMemAllocEntry(const char* name, uint32_t value, uint32_t size, IffList* list) {
  void* data = IffMemAllocZeroed(size < sizeof(IffNode) ? uint32_t(sizeof(IffNode)) : size, list);
  if (data) IffNodeInit(static_cast<IffNode*>(data), name, value);
  return data;
}

// The block is unlinked even when list is null.
void IffMemMoveToTail(void* data, IffList* list) {
  if (!data) return;
  IffNode* header = BlockHeader(data);
  IffNodeRemove(header);
  if (list) IffListAddTail(list, header);
}

uint32_t IffMemSize(const void* data) { return data ? BlockHeader(data)->value : 0; }

// Sets IffError and returns the same code, 10.
int IffNotSupported() {
  IffError = 10;
  return 10;
}
