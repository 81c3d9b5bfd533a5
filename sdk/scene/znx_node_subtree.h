#pragma once
// Walks over node trees that the scene passes share.

#include "sdk/foundation/znx_array.h"

class ZnxNode;

// The node and everything below it, each parent before its children and each node once.
// Trees come from files: the walk keeps its own stack and a set of the nodes seen, so that a
// loop in the parent links can neither overflow the stack nor run forever.
ZnxArray<ZnxNode*> ZnxNodeSubtree(ZnxNode* node);
// Whether the node's default attribute is a skeleton.
bool ZnxIsSkeletonNode(const ZnxNode* node);
