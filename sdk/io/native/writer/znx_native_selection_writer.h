#pragma once
// The sections of objects that group or pose others, in the layout of the write context:
// selection nodes, selection sets, plain collections, 6.x bind and rest poses and 6.x
// document objects.

class ZnxCollection;
class ZnxDocument;
class ZnxNativeWriteContext;
class ZnxPose;
class ZnxSelectionNode;
class ZnxSelectionSet;

class ZnxNativeSelectionWriter {
 public:
  explicit ZnxNativeSelectionWriter(ZnxNativeWriteContext& context) : mContext(context) {}

  bool WriteSelectionNode(ZnxSelectionNode* node);
  // "Node" by name, "IsTheNodeInSet", then the index lists that are not empty.
  void WriteSelectionNodeData(ZnxSelectionNode* node);
  bool WriteSelectionSet(ZnxSelectionSet* set);
  // "NbMembers", the selection-node members, then every other member.
  void WriteSelectionSetMembers(ZnxSelectionSet* set);
  // Header, version and properties: plain collections and (6.x) documents.
  bool WriteCollection(ZnxCollection* collection, const char* typeName);
  // The 6.x form: nodes by "Model::" name, matrices as single values.
  bool WriteSixPose(ZnxPose* pose);

 private:
  ZnxNativeWriteContext& mContext;
};
