// Channel trees as nested "Channel" fields of the native field stream, the form in which the
// older native layouts keep take animation.

#include "sdk/io/native/anim_curve_core_storage.h"
#include "sdk/io/native/curve_channel_storage.h"

#include <cstring>
#include <strings.h>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_data_type.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/filters/znx_filter_settings.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/native/znx_field_stream.h"

// Writes a channel tree as nested "Channel" fields and reads such fields back, either into a new
// tree or onto an existing one. Store emits a node's name or T/R/S short name, then its user name,
// time warp, curve, children, layer id and type, and finally its next layer as "LayerChannel". On
// reading, ReadChannel matches each field to a child, and RetrieveContents fills it in a fixed
// order: user name, curve, layer fields, children, layer channel, time warp, then FixLayerType.
// Nesting is capped at kMaxDepth, and damage is reported as code 1 on the stream's status.
void CurveChannelStorage::Report(ZnxFieldStream* stream, const char* message) {
  if (ZnxStatus* status = stream->GetStatus()) status->SetCodeFormatted(1, "%s", message);
}

namespace {

// Gives the one-letter name that Store writes for the three local transform types. Any other type,
// or none, gives nullptr, and the full node name is written instead.
const char* ChannelStorageShortName(const char* typeName) {
  if (!typeName) return nullptr;
  if (!strcmp(typeName, "Lcl Translation")) return "T";
  if (!strcmp(typeName, "Lcl Rotation")) return "R";
  if (!strcmp(typeName, "Lcl Scaling")) return "S";
  return nullptr;
}

// Inverse of ChannelStorageShortName, used by MatchChild to turn a short name back into a type;
// name must not be null.
const char* ChannelStorageTypeOfShortName(const char* name) {
  if (!strcmp(name, "T")) return "Lcl Translation";
  if (!strcmp(name, "R")) return "Lcl Rotation";
  if (!strcmp(name, "S")) return "Lcl Scaling";
  return nullptr;
}

}  // namespace

bool CurveChannelStorage::Store(const CurveChannelNode& node, ZnxFieldStream* stream, bool defaultsOnly,
                                bool shortNames, bool noUserName, const char* fieldName, bool withColor,
                                int32_t keyVersion) {
  if (!stream) return false;
  const char* shortName = shortNames ? ChannelStorageShortName(node.GetDataTypeName()) : nullptr;
  stream->BeginField(fieldName ? fieldName : "Channel");
  stream->WriteString(shortName ? shortName : node.GetName());
  stream->BeginBlock();
  // Written only when it differs from the name, since reading starts the user name at the name and
  // keeps it when this field is absent.
  if (!noUserName && strcmp(node.GetUserName(), node.GetName()) != 0) {
    stream->WriteStringField("UserName", node.GetUserName());
  }
  int32_t warpId = 0;
  // Only a warp that GetTimeWarpId resolves is written; ReadTimeWarp takes an id of 0 as no warp.
  if (node.mTimeWarp && GetTimeWarpId(warpId, node.mTimeWarp)) stream->WriteIntField("TimeWarpID", warpId);
  if (node.mCurve) AnimCurveCoreStorage::Store(*node.mCurve, stream, defaultsOnly, withColor, keyVersion);
  for (const CurveChannelNode* child : node.mChildren) {
    Store(*child, stream, defaultsOnly, shortNames, noUserName, "Channel", withColor, keyVersion);
  }
  if (node.mLayerId != 0) stream->WriteIntField("LayerID", node.mLayerId);
  if (node.mLayerType != 0) stream->WriteIntField("LayerType", node.mLayerType);
  // Defaults-only output leaves out the whole layer chain. Each next layer is stored in full and
  // without color, nested inside this block.
  if (node.mNextLayer && !defaultsOnly) {
    Store(*node.mNextLayer, stream, false, shortNames, noUserName, "LayerChannel", false, keyVersion);
  }
  stream->EndBlock();
  stream->EndField();
  return true;
}

// Tries three ways in turn. A T, R or S name matches the first child of that data type, whatever
// its name; then an exact Find; then, for "X (copy)", the part before the bracket, "X". Returns
// nullptr when none match.
CurveChannelNode* CurveChannelStorage::MatchChild(CurveChannelNode* parent, const char* name) {
  if (const char* typeName = ChannelStorageTypeOfShortName(name)) {
    const CurveChannelDataType* type = CurveChannelDataType::FindDataType(typeName);
    if (type) {
      for (int32_t i = 0; i < parent->GetCount(); ++i) {
        if (parent->Get(i)->GetDataType() == type) return parent->Get(i);
      }
    }
  }
  int32_t index = parent->Find(name);
  if (index >= 0) return parent->Get(index);
  if (const char* open = strchr(name, '(')) {
    // "name (suffix)": the name before the bracket, without up to two spaces before it.
    size_t length = static_cast<size_t>(open - name);
    // For "X  (copy)" length starts at 3 and drops to 1.
    for (int i = 0; i < 2 && length > 0 && name[length - 1] == ' '; ++i) --length;
    ZnxString shortened(name, static_cast<uint64_t>(length));
    index = parent->Find(shortened.CStr());
    if (index >= 0) return parent->Get(index);
  }
  return nullptr;
}

// Reads the next "Channel" field of the current block and returns its node, or nullptr once none
// is left, so callers loop until nullptr. An unmatched field is skipped when parent already has a
// curve, when create is false, or at kMaxDepth. Otherwise a node is created and added to parent,
// or, with no parent, returned for the caller to own.
CurveChannelNode* CurveChannelStorage::ReadChannel(ZnxFieldStream* stream,
                                                   CurveChannelNode* parent, bool defaultsOnly,
                                                   bool create, bool withColor, int32_t depth) {
  // Fields that match nothing are skipped in a loop: a block may hold any number of them.
  while (stream->OpenField("Channel")) {
    const char* read = stream->ReadString();
    const ZnxString name(read ? read : "");
    if (name.IsEmpty()) Report(stream, "Incomplete Animation data.");
    CurveChannelNode* node = parent ? MatchChild(parent, name.CStr()) : nullptr;
    if (!node) {
      if ((parent && parent->GetCurve()) || !create || depth >= kMaxDepth) {
        if (depth >= kMaxDepth) Report(stream, "Incomplete Animation data.");
        stream->CloseField();
        // Fields read after a skipped one in this call are read without color.
        withColor = false;
        continue;
      }
      node = CurveChannelNode::Create(name.CStr(), nullptr);
      node->SetUserName(name.CStr());
      if (parent) parent->Add(node);
    } else if (depth >= kMaxDepth) {
      Report(stream, "Incomplete Animation data.");
      stream->CloseField();
      continue;
    }
    RetrieveContents(node, stream, defaultsOnly, create, withColor, depth + 1);
    stream->CloseField();
    // For a node with layer id 1 or more: if the parent's owner holds a different node of this
    // name, that node becomes this node's owner and shares its info.
    if (node->GetLayerId() >= 1 && parent && parent->GetOwner()) {
      CurveChannelNode* owner = parent->GetOwner();
      const int32_t index = owner->Find(node->GetName());
      if (index >= 0 && owner->Get(index) != node) {
        CurveChannelNode* base = owner->Get(index);
        node->SetOwner(base);
        node->SetInfo(base->GetInfo());
      }
    }
    return node;
  }
  return nullptr;
}

void CurveChannelStorage::ReadLayerInfo(CurveChannelNode* node, ZnxFieldStream* stream) {
  node->mLayerId = stream->ReadIntField("LayerID", 0);
  node->SetLayerType(stream->ReadIntField("LayerType", 0), nullptr);
}

// A warp on an axis child X, Y or Z with layer id 0 goes to its parent, so the whole vector shares
// it. An id of 0, or one that cannot be resolved, changes nothing.
void CurveChannelStorage::ReadTimeWarp(CurveChannelNode* node, ZnxFieldStream* stream) {
  const int32_t id = stream->ReadIntField("TimeWarpID", 0);
  if (id == 0) return;
  CurveChannelNode* warp = GetTimeWarpById(id);
  if (!warp) return;
  const char* name = node->GetName();
  const bool axis = !strcmp(name, "X") || !strcmp(name, "Y") || !strcmp(name, "Z");
  if (node->GetLayerId() == 0 && axis && node->GetParent()) {
    node->GetParent()->SetTimeWarp(warp);
  } else {
    node->SetTimeWarp(warp);
  }
}

// Overrides the read layer type from the node's type or name. Rotation becomes Euler with exactly
// three children and leaves Euler otherwise; translation becomes additive and scaling multiply.
// Later checks win.
void CurveChannelStorage::FixLayerType(CurveChannelNode* node, ZnxFieldStream* stream) {
  const char* name = node->GetName();
  const char* type = node->GetDataTypeName();
  if (!type) type = "";
  if (!strcmp(type, "Lcl Rotation") || !strcmp(name, "R")) {
    if (node->GetCount() == 3) {
      node->mLayerType = CurveChannelNode::kLayerEuler;
    } else if (node->mLayerType == CurveChannelNode::kLayerEuler) {
      node->mLayerType = CurveChannelNode::kLayerPlain;
    }
  }
  if (!strcmp(type, "Lcl Translation") || !strcmp(name, "T") || strstr(name, "Translation")) {
    node->mLayerType = CurveChannelNode::kLayerAdditive;
  }
  if (!strcmp(type, "Lcl Scaling") || !strcmp(name, "S") || strstr(name, "Scaling")) {
    node->mLayerType = CurveChannelNode::kLayerMultiply;
  }
  // Files of version 4000 marked channels below the transform nodes with their parent's type.
  if (stream->GetCurrentSectionVersion() == 4000 && node->mLayerType != 0) {
    // A node named "Lcl Rotation" of that type holds an 'R' and is not "R", so it is reset to
    // plain.
    const bool wrongR = strchr(name, 'R') && strcmp(name, "R") && !strcmp(type, "Lcl Rotation");
    const bool wrongT = strchr(name, 'T') && strcmp(name, "T") && !strcmp(type, "Lcl Translation");
    const bool wrongS = strchr(name, 'S') && strcmp(name, "S") && !strcmp(type, "Lcl Scaling");
    if (wrongR || wrongT || wrongS) node->mLayerType = CurveChannelNode::kLayerPlain;
  }
}

// Fills node from the block of the field the caller has opened and whose name it has read; the
// caller closes that field. Returns false when no block follows.
bool CurveChannelStorage::RetrieveContents(CurveChannelNode* node, ZnxFieldStream* stream,
                                           bool defaultsOnly, bool create, bool withColor,
                                           int32_t depth) {
  if (!stream->EnterBlock()) return false;
  RetrieveUserName(node, stream);
  if (AnimCurveCore* curve = node->GetCurve()) {
    // An existing curve is replaced only when a "Default" is present; otherwise its keys stay.
    if (stream->GetFieldCount("Default") > 0) {
      curve->KeyClear();
      AnimCurveCoreStorage::RetrieveCurveCore(stream, curve, defaultsOnly, withColor);
    }
  } else if (AnimCurveCore* read = AnimCurveCoreStorage::RetrieveNewCurveCore(stream, defaultsOnly, withColor)) {
    // An inner node holds no curve of its own.
    if (node->GetCount() > 0) {
      DestroyCurveCore(read);
    } else {
      node->SetCurve(read, true);
    }
  }
  ReadLayerInfo(node, stream);
  while (ReadChannel(stream, node, defaultsOnly, create, withColor, depth)) {
  }
  ReadLayerChannel(node, stream, defaultsOnly, depth);
  ReadTimeWarp(node, stream);
  stream->LeaveBlock();
  // Comes last so the Euler test counts the children just read.
  FixLayerType(node, stream);
  return true;
}

// Reads an optional "LayerChannel" into a copy of node, which becomes node's next layer; it takes
// node's owner and is read with create set and no color. Returns nullptr when the field is absent
// or at kMaxDepth.
CurveChannelNode* CurveChannelStorage::ReadLayerChannel(CurveChannelNode* node,
                                                        ZnxFieldStream* stream,
                                                        bool defaultsOnly, int32_t depth) {
  if (depth >= kMaxDepth || !stream->OpenField("LayerChannel")) return nullptr;
  CurveChannelNode* layer = CurveChannelNode::CreateLayerCopy(*node);
  // The layer read replaces the chain after this node; the old one would otherwise leak.
  node->SetNextLayer(layer, true);
  layer->SetOwner(node->GetOwner());
  RetrieveContents(layer, stream, defaultsOnly, true, false, depth + 1);
  stream->CloseField();
  return layer;
}

// Every node read is created. Returns a root that belongs to the caller, or nullptr for a null
// stream or when there is no such field.
CurveChannelNode* CurveChannelStorage::RetrieveTree(ZnxFieldStream* stream, bool defaultsOnly, bool withColor) {
  if (!stream || !stream->OpenField("Channel")) return nullptr;
  const char* read = stream->ReadString();
  const ZnxString name(read ? read : "");
  CurveChannelNode* root = CurveChannelNode::Create(name.CStr(), nullptr);
  root->SetUserName(name.CStr());
  RetrieveContents(root, stream, defaultsOnly, true, withColor, 0);
  stream->CloseField();
  return root;
}

// Sets name and user name to the read name before the block's UserName may replace the latter.
bool CurveChannelStorage::RetrieveChannelField(CurveChannelNode* node, ZnxFieldStream* stream, bool defaultsOnly,
                                               bool create, bool withColor) {
  if (!stream || !stream->OpenField("Channel")) return false;
  const char* read = stream->ReadString();
  node->mInfo->mName = read ? read : "";
  node->mInfo->mUserName = node->mInfo->mName;
  RetrieveContents(node, stream, defaultsOnly, create, withColor, 0);
  stream->CloseField();
  return true;
}

bool CurveChannelStorage::RetrieveUserName(CurveChannelNode* node, ZnxFieldStream* stream) {
  // An empty or absent user name keeps the one already set.
  const char* userName = stream->ReadStringField("UserName", "");
  if (userName && *userName) node->SetUserName(userName);
  return true;
}

// Reads the layer fields of a block that is already entered, in RetrieveContents' order but
// without user name, curve or children. Always returns 1.
int32_t CurveChannelStorage::RetrieveLayerInfo(CurveChannelNode* node, ZnxFieldStream* stream, bool defaultsOnly) {
  ReadLayerInfo(node, stream);
  ReadLayerChannel(node, stream, defaultsOnly, 0);
  ReadTimeWarp(node, stream);
  FixLayerType(node, stream);
  return 1;
}
