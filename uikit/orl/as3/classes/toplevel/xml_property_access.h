#pragma once
// The helpers that property access and the XML methods share: index names, the target-carrying
// lists that reads by name return.

#include "uikit/orl/as3/classes/toplevel/xml_node.h"

#include <cstdint>

namespace Calyxa::Orl::AS3 {

// A non-attribute name that reads as an array index.
bool IsIndexName(const Multiname& name, uint32_t& index);
// The list a read of name from owner (an element or a list) fills: its target is the owner.
XMLList* MakeNameList(VM& vm, Object* owner, const Multiname& name);
// An empty list with the list's target.
XMLList* MakeSameTargetList(VM& vm, XMLList& list);
// An attribute without parent (count owned by the caller).
XMLAttributeNode* NewAttributeNode(VM& vm, const ASString& name, Namespace* ns);

}  // namespace Calyxa::Orl::AS3
