/*
 * Writes the sections of selection nodes, selection sets, plain collections or documents, and 6.x
 * poses into the write context's field stream. Each writer method writes the object header through
 * the context, opens a block and writes a version value. It then lets the context write the
 * object's properties, adds its own data, and closes the block and the field the header opened. A
 * null object or a failed header returns false before any block is opened.
 */
#include "sdk/io/native/writer/znx_native_selection_writer.h"

#include <string>

#include "sdk/foundation/znx_matrix.h"
#include "sdk/io/native/writer/znx_native_write_context.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_selection_node.h"
#include "sdk/scene/znx_selection_set.h"
#include "sdk/shading/znx_pose.h"

namespace {

// An empty list writes no field at all; otherwise all values go in one field, e.g. {4, 7} gives a
// single VertexIndexArray field holding 4 and 7.
void SelectionWriterInts(ZnxFieldStream* s, const char* name, const ZnxArray<int32_t>& values) {
  if (values.GetCount() <= 0) return;
  s->BeginField(name);
  for (int32_t i = 0; i < values.GetCount(); ++i) s->WriteInt(values[i]);
  s->EndField();
}

// A null kind name is passed on as an empty string, so the header always receives a string.
const char* SelectionWriterKind(const ZnxObject* object) {
  const char* kind = object->GetKindName();
  return kind ? kind : "";
}

}  // namespace

bool ZnxNativeSelectionWriter::WriteSelectionNode(ZnxSelectionNode* node) {
  if (!node || !mContext.WriteObjectHeader(node, "SelectionNode", SelectionWriterKind(node))) return false;
  ZnxFieldStream* s = mContext.mStream;
  s->BeginBlock();
  // Here the version 100 is stored under the field name "SelectionNode", whereas sets, collections
  // and poses use "Version".
  s->WriteIntField("SelectionNode", 100);
  mContext.WriteObjectWithProgress(node);
  WriteSelectionNodeData(node);
  s->EndBlock();
  s->EndField();
  return true;
}

void ZnxNativeSelectionWriter::WriteSelectionNodeData(ZnxSelectionNode* node) {
  ZnxFieldStream* s = mContext.mStream;
  const ZnxObject* selected = node->GetSelectionObject();
  // The selected object's name is used when there is one, otherwise the node's own name. Both get
  // the "Model::" prefix, e.g. a node selecting Cube gives "Model::Cube".
  const std::string name = std::string("Model::") + (selected ? selected->GetName() : node->GetName());
  s->WriteStringField("Node", name.c_str());
  s->WriteIntField("IsTheNodeInSet", node->mIsTheNodeInSet ? 1 : 0);
  SelectionWriterInts(s, "VertexIndexArray", node->mVertexIndexArray);
  SelectionWriterInts(s, "EdgeIndexArray", node->mEdgeIndexArray);
  SelectionWriterInts(s, "PolygonIndexArray", node->mPolygonIndexArray);
}

bool ZnxNativeSelectionWriter::WriteSelectionSet(ZnxSelectionSet* set) {
  if (!set || !mContext.WriteObjectHeader(set, "Collection", SelectionWriterKind(set))) return false;
  ZnxFieldStream* s = mContext.mStream;
  s->BeginBlock();
  s->WriteIntField("Version", 100);
  mContext.WriteObjectWithProgress(set);
  WriteSelectionSetMembers(set);
  s->EndBlock();
  s->EndField();
  return true;
}

void ZnxNativeSelectionWriter::WriteSelectionSetMembers(ZnxSelectionSet* set) {
  ZnxFieldStream* s = mContext.mStream;
  const int32_t count = set->GetMemberCount();
  s->WriteIntField("NbMembers", count);
  // Selection nodes first, by the exact class; every other member is named as a model.
  for (bool nodes : {true, false}) {
    for (int32_t i = 0; i < count; ++i) {
      const ZnxObject* member = set->GetMember(i);
      if (!member || ZnxSelectionSet::IsSelectionNode(member) != nodes) continue;
      const std::string name = std::string(nodes ? "SelectionNode::" : "Model::") + member->GetName();
      s->WriteStringField("Member", name.c_str());
    }
  }
}

// The caller picks the type name ("Collection" or "Document"); no member list is written, only the
// version and the properties.
bool ZnxNativeSelectionWriter::WriteCollection(ZnxCollection* collection, const char* typeName) {
  if (!collection || !mContext.WriteObjectHeader(collection, typeName, SelectionWriterKind(collection))) return false;
  ZnxFieldStream* s = mContext.mStream;
  s->BeginBlock();
  s->WriteIntField("Version", 100);
  mContext.WriteObjectWithProgress(collection);
  s->EndBlock();
  s->EndField();
  return true;
}

bool ZnxNativeSelectionWriter::WriteSixPose(ZnxPose* pose) {
  if (!pose || !mContext.WriteObjectHeader(pose, "Pose")) return false;
  ZnxFieldStream* s = mContext.mStream;
  s->BeginBlock();
  // In a pose, Type comes before Version, and the header gets no kind name.
  s->WriteStringField("Type", pose->IsBindPose() ? "BindPose" : "RestPose");
  s->WriteIntField("Version", 100);
  mContext.WriteObjectWithProgress(pose);
  const int32_t count = pose->GetCount();
  s->WriteIntField("NbPoseNodes", count);
  for (int32_t i = 0; i < count; ++i) {
    s->BeginField("PoseNode");
    s->BeginBlock();
    const std::string node = std::string("Model::") + pose->GetNodeName(i).GetCurrentName();
    s->WriteStringField("Node", node.c_str());
    s->BeginField("Matrix");
    // The sixteen doubles are written in the order of the matrix's Data() array.
    for (int32_t k = 0; k < 16; ++k) s->WriteDouble(pose->GetMatrix(i).Data()[k]);
    s->EndField();
    // Only rest poses carry the Local flag, written as 1 or 0; bind poses omit the field.
    if (!pose->IsBindPose()) s->WriteIntField("Local", pose->IsLocalMatrix(i) ? 1 : 0);
    s->EndBlock();
    s->EndField();
  }
  s->EndBlock();
  s->EndField();
  return true;
}
