/*
 * Writes the Connections section, one entry per object-to-object, object-to-property,
 * property-to-object and property-to-property link of each document member. The entries differ by
 * layout, chosen by mSeven. The 7.x layout writes "C" fields that name objects by 64-bit id, with
 * readable comment lines in text files. The 6.x layout writes "Connect" fields that name objects
 * by namespaced name, points links into merged attributes at their first node, and calls the root
 * node "Scene" while the section is written. WriteConnectionsSection fixes the order of members,
 * putting control-set plugs and constraints around the others as each option and layout requires.
 * WriteObjectConnections then emits every link that arrives at one object.
 */
#include <algorithm>
#include <string_view>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/writer/znx_native_property_writer.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Matches on the exact runtime type name rather than on a class id, so only objects reporting
// "Constraint" count.
bool ConnectionsIsConstraint(const ZnxObject* object) {
  return object && std::string_view(ZnxRuntimeTypeName(object)) == "Constraint";
}

bool ConnectionsIsControlSetPlug(const ZnxObject* object) {
  return object && std::string_view(ZnxRuntimeTypeName(object)) == "ControlSetPlug";
}

// Gives -1 when the object is null or has no ConstraintType property. -1 matches no type compared
// below.
int32_t ConnectionsConstraintType(const ZnxObject* object) {
  const ZnxProperty type = object ? object->FindProperty("ConstraintType") : ZnxProperty();
  int32_t value = -1;
  if (type.IsValid()) type.Get(&value, 10);
  return value;
}

// Used on both ends of a property link: a missing property or one flagged not savable produces no
// entry.
bool ConnectionsPropertyHidden(const ZnxProperty& property) {
  return !property.IsValid() || property.HasFlag(ZnxPropertyFlags::eNotSavable);
}

// The node standing for an attribute that the 6.x layout writes inside its first node.
ZnxObject* ConnectionsSixStandIn(ZnxObject* object) {
  // An object that is not a node attribute, or not of a merged kind, is returned unchanged. So is
  // a merged attribute with no node 0.
  ZnxNodeAttribute* attribute = ZnxObjectCast<ZnxNodeAttribute>(object);
  if (!attribute || !ZnxIsMergedAttributeKind(attribute)) return object;
  ZnxNode* node = attribute->GetNode(0);
  return node ? node : object;
}

}  // namespace

// The 7.x layout identifies objects by the context's id and the 6.x layout by namespaced name.
// Every entry writer below goes through this.
void ZnxNativeWriteContext::WriteNameOrId(const ZnxObject* object) {
  if (mSeven)
    mStream->WriteInt64(GetObjectId(object));
  else
    mStream->WriteZnxString(object->GetNameWithNameSpacePrefix());
}

// Binary streams get no comments. A text stream gets an empty comment line, then "first, second",
// with a null written as empty.
void ZnxNativeWriteContext::WriteConnectionComment(const char* first, const char* second) {
  if (!mStream || mStream->IsBinary()) return;
  ZnxString line = first ? first : "";
  line += ", ";
  line += second ? second : "";
  mStream->WriteComment("");
  mStream->WriteComment(line.CStr());
}

// Null ends and self-links give no entry. Only attribute-to-node links are filtered: they need the
// Model option, which is on by default. In 6.x they are also dropped when the attribute is of a
// merged kind, since the node already writes it.
bool ZnxNativeWriteContext::WritesObjectEntry(const ZnxObject* source, const ZnxObject* destination) const {
  if (!source || !destination || source == destination) return false;
  const bool attributeToNode = source->GetClassId().Is(ZnxNodeAttribute::ClassId) &&
                               destination->GetClassId().Is(ZnxNode::ClassId);
  if (!attributeToNode) return true;
  if (mSeven) return Option("Model", true);
  return Option("Model", true) && !ZnxIsMergedAttributeKind(source);
}

void ZnxNativeWriteContext::WriteConnectionOO(ZnxObject* source, ZnxObject* destination) {
  if (!mStream || !source || !destination) return;
  if (!mSeven) destination = ConnectionsSixStandIn(destination);
  if (!WritesObjectEntry(source, destination)) return;
  if (mSeven) WriteConnectionComment(source->GetNameWithNameSpacePrefix().CStr(),
                                     destination->GetNameWithNameSpacePrefix().CStr());
  mStream->BeginField(mSeven ? "C" : "Connect");
  mStream->WriteString("OO");
  WriteNameOrId(source);
  WriteNameOrId(destination);
  mStream->EndField();
}

// When the source is the document the entry is tagged "EP". In 7.x the document's id is then left
// out, leaving owner and property path; 6.x still writes the document's name.
void ZnxNativeWriteContext::WriteConnectionOP(ZnxDocument* document, ZnxObject* source, const ZnxProperty& destination) {
  ZnxObject* owner = destination.IsValid() ? destination.GetOwner() : nullptr;
  if (!mStream || !source || !owner) return;
  const bool fromDocument = source == document;
  const ZnxString ownerName = owner->GetNameWithNameSpacePrefix();
  if (mSeven) WriteConnectionComment(fromDocument ? "" : source->GetNameWithNameSpacePrefix().CStr(), ownerName.CStr());
  mStream->BeginField(mSeven ? "C" : "Connect");
  mStream->WriteString(fromDocument ? "EP" : "OP");
  if (!(mSeven && fromDocument)) WriteNameOrId(source);
  WriteNameOrId(owner);
  mStream->WriteZnxString(destination.GetHierarchicalName());
  mStream->EndField();
}

// Unlike the OO entry, 6.x redirects every node-attribute destination to node 0, merged kind or
// not, and drops the entry when there is none. No Model option is checked.
void ZnxNativeWriteContext::WriteConnectionPO(const ZnxProperty& source, ZnxObject* destination) {
  ZnxObject* owner = source.IsValid() ? source.GetOwner() : nullptr;
  if (!mStream || !owner || !destination) return;
  if (!mSeven) {
    if (ZnxObjectCast<ZnxNodeAttribute>(destination)) {
      destination = ZnxObjectCast<ZnxNodeAttribute>(destination)->GetNode(0);
      if (!destination) return;
    }
  }
  if (mSeven) WriteConnectionComment(owner->GetNameWithNameSpacePrefix().CStr(),
                                     destination->GetNameWithNameSpacePrefix().CStr());
  mStream->BeginField(mSeven ? "C" : "Connect");
  mStream->WriteString("PO");
  WriteNameOrId(owner);
  mStream->WriteZnxString(source.GetHierarchicalName());
  WriteNameOrId(destination);
  mStream->EndField();
}

// Writes both owners, each followed by its property's hierarchical path.
void ZnxNativeWriteContext::WriteConnectionPP(const ZnxProperty& source, const ZnxProperty& destination) {
  ZnxObject* from = source.IsValid() ? source.GetOwner() : nullptr;
  ZnxObject* to = destination.IsValid() ? destination.GetOwner() : nullptr;
  if (!mStream || !from || !to) return;
  if (mSeven) WriteConnectionComment(from->GetNameWithNameSpacePrefix().CStr(), to->GetNameWithNameSpacePrefix().CStr());
  mStream->BeginField(mSeven ? "C" : "Connect");
  mStream->WriteString("PP");
  WriteNameOrId(from);
  mStream->WriteZnxString(source.GetHierarchicalName());
  WriteNameOrId(to);
  mStream->WriteZnxString(destination.GetHierarchicalName());
  mStream->EndField();
}

// Always in the 7.x form, child document first and parent second; WriteObjectConnections calls it
// only when mSeven is set.
void ZnxNativeWriteContext::WriteDocumentConnection(ZnxDocument* document, ZnxDocument* subDocument) {
  if (!mStream || !document || !subDocument || document == subDocument) return;
  WriteConnectionComment(subDocument->GetNameWithNameSpacePrefix().CStr(),
                         document->GetNameWithNameSpacePrefix().CStr());
  mStream->BeginField("C");
  mStream->WriteString("OO");
  mStream->WriteInt64(GetObjectId(subDocument));
  mStream->WriteInt64(GetObjectId(document));
  mStream->EndField();
}

// Order per object: its object sources (or, for a 7.x sub-document, the document link), then PP
// and OP entries per property, then PO entries from the root property.
void ZnxNativeWriteContext::WriteObjectConnections(ZnxDocument* document, ZnxObject* object) {
  if (!ZnxIsSavableObject(object)) return;
  ZnxDocument* subDocument = ZnxObjectCast<ZnxDocument>(object);
  // A 7.x sub-document gets the document link instead of OO entries from its root sources. Its
  // properties are still walked.
  if (mSeven && subDocument) {
    WriteDocumentConnection(document, subDocument);
  } else {
    const ZnxProperty& root = object->GetRootProperty();
    const int32_t count = root.CountSources();
    for (int32_t i = 0; i < count; ++i) {
      ZnxObject* source = root.GetSource(i);
      // Object sources from another document are skipped here only. The property loops below do
      // not check the source's document.
      if (ZnxIsSavableObject(source) && source->GetDocument() == document) WriteConnectionOO(source, object);
    }
  }
  // A hidden destination property is skipped together with all its sources.
  for (ZnxProperty p = object->GetFirstProperty(); p.IsValid(); p = object->GetNextProperty(p)) {
    if (ConnectionsPropertyHidden(p)) continue;
    const int32_t properties = p.CountSourceProperties();
    for (int32_t i = 0; i < properties; ++i) {
      const ZnxProperty q = p.GetSourceProperty(i);
      if (!ConnectionsPropertyHidden(q) && ZnxIsSavableObject(q.GetOwner())) WriteConnectionPP(q, p);
    }
    const int32_t sources = p.CountSources();
    for (int32_t i = 0; i < sources; ++i) {
      ZnxObject* source = p.GetSource(i);
      if (ZnxIsSavableObject(source)) WriteConnectionOP(document, source, p);
    }
  }
  // Properties linked to the object as a whole become PO entries, with the object as destination.
  const ZnxProperty& root = object->GetRootProperty();
  const int32_t rootProperties = root.CountSourceProperties();
  for (int32_t i = 0; i < rootProperties; ++i) {
    const ZnxProperty q = root.GetSourceProperty(i);
    if (!ConnectionsPropertyHidden(q)) WriteConnectionPO(q, object);
  }
}

// Answers false for a missing stream or document. Otherwise it reports whether the stream has
// failed once the section is closed.
bool ZnxNativeWriteContext::WriteConnectionsSection(ZnxDocument* document) {
  if (!mStream || !document) return false;
  ZnxWriteNativeSectionComment(mStream, " Object connections");
  mStream->BeginField("Connections");
  mStream->BeginBlock();
  // Both options default to on when unset.
  const bool characters = Option("Character", true);
  const bool constraints = Option("Constraint", true);
  if (!mSeven) {
    // The 6.x layout names the root node "Scene" in its entries; the name is given back at once.
    ZnxNode* root = mScene ? mScene->GetRootNode() : nullptr;
    const ZnxString rootName = root ? root->GetNameAsString() : ZnxString();
    if (root) root->SetName("Scene");
    // Constraints are held back so that they follow every other member and the plugs.
    std::vector<ZnxObject*> laterConstraints;
    const int32_t count = document->GetMemberCount();
    for (int32_t i = 0; i < count; ++i) {
      ZnxObject* member = document->GetMember(i);
      if (ConnectionsIsControlSetPlug(member)) continue;
      if (ConnectionsIsConstraint(member)) {
        laterConstraints.push_back(member);
        continue;
      }
      WriteObjectConnections(document, member);
    }
    // Plugs are written only for a scene with the Character option on.
    if (mScene && characters) {
      for (int32_t i = 0; i < count; ++i) {
        if (ConnectionsIsControlSetPlug(document->GetMember(i))) WriteObjectConnections(document, document->GetMember(i));
      }
    }
    if (mScene && (constraints || characters)) {
      for (ZnxObject* constraint : laterConstraints) {
        // Type 7 counts as a character constraint and follows the Character option; every other
        // type follows the Constraint option. With Constraint off and Character on, only type-7
        // constraints are written.
        const bool character = ConnectionsConstraintType(constraint) == 7;
        if (character ? characters : constraints) WriteObjectConnections(document, constraint);
      }
    }
    if (root) root->SetName(rootName.CStr());
    // Lifted objects come last, after the root has its own name back.
    for (const LiftedObject& lifted : mLifted) WriteConnectionOD(document, lifted.mObject, lifted.mSubDocument);
  } else {
    // Each document of the tree is written with itself as the document, so OO sources are matched
    // against their own document.
    std::vector<ZnxDocument*> documents;
    ZnxCollectDocumentTree(document, documents);
    for (ZnxDocument* at : documents) {
      const int32_t count = at->GetMemberCount();
      // Only scenes, and only with the Character option on, put plugs and type-7 constraints
      // before the other members.
      const bool characterFirst = ZnxObjectCast<ZnxScene>(at) && characters;
      if (characterFirst) {
        for (int32_t i = 0; i < count; ++i)
          if (ConnectionsIsControlSetPlug(at->GetMember(i))) WriteObjectConnections(at, at->GetMember(i));
        for (int32_t i = 0; i < count; ++i) {
          ZnxObject* member = at->GetMember(i);
          if (ConnectionsIsConstraint(member) && ConnectionsConstraintType(member) == 7) WriteObjectConnections(at, member);
        }
      }
      for (int32_t i = 0; i < count; ++i) {
        ZnxObject* member = at->GetMember(i);
        // Skips what the first two loops wrote. When characterFirst is false nothing is skipped,
        // and plugs and constraints come in member order.
        if (characterFirst && (ConnectionsIsControlSetPlug(member) ||
                               (ConnectionsIsConstraint(member) && ConnectionsConstraintType(member) == 7)))
          continue;
        WriteObjectConnections(at, member);
      }
    }
  }
  mStream->EndBlock();
  mStream->EndField();
  return !StreamFailed();
}
