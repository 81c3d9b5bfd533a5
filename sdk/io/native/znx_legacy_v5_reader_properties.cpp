// Values of version-5 objects: the "Properties" block, the old layout's user properties, the
// channel defaults (and take curves) of animatable properties, time warps and constraints.

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <strings.h>

#include "sdk/animation/curve/anim_curve_core.h"
#include "sdk/animation/curve_channel_node.h"
#include "sdk/animation/znx_anim_curve.h"
#include "sdk/animation/znx_anim_curve_node.h"
#include "sdk/foundation/znx_distance.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/io/native/curve_channel_storage.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_document_info.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/shading/znx_constraint.h"

namespace {

// Properties blocks carry neither the animatable properties (their values come as channel
// defaults) nor any other property so marked.
constexpr uint32_t kV5NotInPropertiesBlock = ZnxPropertyFlags::eAnimatable;

// The channel a property's values come in: the local transform ones by letter.
const char* V5PropertiesChannelName(const char* name) {
  if (std::strcmp(name, "Lcl Translation") == 0) return "T";
  if (std::strcmp(name, "Lcl Rotation") == 0) return "R";
  if (std::strcmp(name, "Lcl Scaling") == 0) return "S";
  return name;
}

// The open field's value in the form of the type code, set on the property.
void V5PropertiesReadValue(ZnxFieldStream* stream, ZnxProperty& property, int32_t type) {
  switch (type) {
    case eZnxBool: {
      const bool value = stream->ReadBool();
      property.Set(&value, eZnxBool);
      break;
    }
    case eZnxInt:
    case eZnxEnum: {
      const int32_t value = stream->ReadInt();
      property.Set(&value, eZnxInt);
      break;
    }
    case eZnxFloat: {
      const float value = stream->ReadFloat();
      property.Set(&value, eZnxFloat);
      break;
    }
    case eZnxDouble: {
      const double value = stream->ReadDouble();
      property.Set(&value, eZnxDouble);
      break;
    }
    case eZnxDouble3:
    case eZnxDouble4:
    case eZnxDouble4x4: {
      double values[16] = {};
      const int32_t count = type == eZnxDouble3 ? 3 : (type == eZnxDouble4 ? 4 : 16);
      stream->ReadDoubles(values, count);
      if (type == eZnxDouble4x4) {
        ZnxMatrix matrix;
        for (int32_t row = 0; row < 4; ++row) {
          matrix[row] = ZnxVector4(values[row * 4], values[row * 4 + 1], values[row * 4 + 2], values[row * 4 + 3]);
        }
        property.Set(&matrix, eZnxDouble4x4);
      } else if (type == eZnxDouble4) {
        const ZnxVector4 vector(values[0], values[1], values[2], values[3]);
        property.Set(&vector, eZnxDouble4);
      } else {
        property.Set(values, eZnxDouble3);
      }
      break;
    }
    case eZnxString: {
      const ZnxString text(stream->ReadString());
      property.Set(&text, eZnxString);
      break;
    }
    case eZnxTime: {
      const ZnxTime time = stream->ReadTime();
      property.Set(&time, eZnxTime);
      break;
    }
    case eZnxDistance: {
      const float value = stream->ReadFloat();
      const ZnxDistance distance(value, stream->ReadString());
      property.Set(&distance, eZnxDistance);
      break;
    }
    default:
      break;
  }
}

// Sets the property from n values: 1 a double, 2, 3 and 4 a vector, 16 a matrix.
void V5PropertiesSetFromValues(ZnxProperty& property, const double* values, int32_t n) {
  if (n == 1) {
    property.Set(values, eZnxDouble);
  } else if (n == 2) {
    const ZnxVector2 vector(values[0], values[1]);
    property.Set(&vector, eZnxDouble2);
  } else if (n == 3) {
    property.Set(values, eZnxDouble3);
  } else if (n == 4) {
    const ZnxVector4 vector(values[0], values[1], values[2], values[3]);
    property.Set(&vector, eZnxDouble4);
  } else if (n == 16) {
    ZnxMatrix matrix;
    for (int32_t row = 0; row < 4; ++row) {
      matrix[row] = ZnxVector4(values[row * 4], values[row * 4 + 1], values[row * 4 + 2], values[row * 4 + 3]);
    }
    property.Set(&matrix, eZnxDouble4x4);
  }
}

// The keys of a channel into the curve node's curve for the channel, made when missing.
void V5PropertiesCopyKeys(ZnxAnimCurveNode* curveNode, int32_t channel, const AnimCurveCore* keys) {
  if (!curveNode || !keys || keys->GetKeyCount() == 0) return;
  ZnxAnimCurve* curve = curveNode->GetCurve(channel);
  if (!curve) curve = curveNode->CreateCurve(curveNode->GetName(), channel);
  AnimCurveCore* core = curve ? curve->GetCurveCore() : nullptr;
  if (core) core->CopyFrom(*keys, true);
}

// The channels a read object's properties take their values from, by name as
// CurveChannelNode::Find finds them (the first of a name, case aside): the tree's own, and the
// local transform ones inside its "Transform" channel. Looked up for every property of the
// object, a walk of the channels each time made the read of an object with many properties
// compare every property's name with every channel's.
class V5ChannelIndex {
 public:
  explicit V5ChannelIndex(const CurveChannelNode& tree) {
    Add(&tree, mOwn);
    const int32_t transform = tree.Find("Transform");
    if (transform >= 0) Add(tree.Get(transform), mTransform);
  }
  bool Empty() const { return mOwn.empty(); }
  CurveChannelNode* Find(const char* propertyName) const {
    const char* name = V5PropertiesChannelName(propertyName);
    if (CurveChannelNode* channel = Lookup(mOwn, name)) return channel;
    return name != propertyName ? Lookup(mTransform, name) : nullptr;
  }

 private:
  struct NoCaseLess {
    bool operator()(const char* a, const char* b) const { return strcasecmp(a, b) < 0; }
  };
  using Table = std::map<const char*, CurveChannelNode*, NoCaseLess>;
  static void Add(const CurveChannelNode* node, Table& table) {
    for (int32_t i = 0; node && i < node->GetCount(); ++i) {
      CurveChannelNode* child = node->Get(i);
      table.emplace(child->GetName() ? child->GetName() : "", child);
    }
  }
  static CurveChannelNode* Lookup(const Table& table, const char* name) {
    const auto found = table.find(name ? name : "");
    return found == table.end() ? nullptr : found->second;
  }

  Table mOwn;
  Table mTransform;
};

}  // namespace

bool ZnxLegacyV5Reader::ReadProperties(ZnxObject* object) {
  ZnxFieldStream* stream = mStream;
  // The attribute readers (nulls, markers, skeletons) have read their values from the block
  // already; it is taken again from its first occurrence, so that the node gets its own.
  if (!object || !stream->OpenFieldOccurrence("Properties", 0)) return true;
  if (stream->EnterBlock()) {
    if (stream->ReadIntField("Version", 0) >= 100) {
      // The object's own properties, then its node attribute's, from the same block.
      ZnxObject* attribute = nullptr;
      const ZnxProperty& root = object->GetRootProperty();
      for (int32_t i = 0; i < root.CountSources() && !attribute; ++i) {
        attribute = ZnxObjectCast<ZnxNodeAttribute>(root.GetSource(i));
      }
      for (ZnxObject* owner : {object, attribute}) {
        if (!owner) continue;
        for (ZnxProperty property = owner->GetFirstProperty(); property.IsValid();
             property = owner->GetNextProperty(property)) {
          if (property.HasFlag(kV5NotInPropertiesBlock) || !stream->OpenField(property.GetName())) continue;
          V5PropertiesReadValue(stream, property, property.GetPropertyDataType().GetType());
          stream->CloseField();
        }
      }
    }
    stream->LeaveBlock();
  }
  stream->CloseField();
  return true;
}

bool ZnxLegacyV5Reader::ReadUserProperties(ZnxNode* node) {
  ZnxFieldStream* stream = mStream;
  while (stream->OpenField("UserProperty")) {
    if (stream->EnterBlock()) {
      ZnxString name(stream->ReadStringField("Name", "UserProp"));
      const ZnxString type(stream->ReadStringField("Type", ""));
      const ZnxString label(stream->ReadStringField("Label", ""));
      if (strcasecmp(type.CStr(), "Vector") != 0) name = name + " (" + type + ")";
      const ZnxDataType dataType = ZnxManager::GetDataTypeFromName(type.CStr());
      bool existed = false;
      ZnxProperty property =
          dataType.IsValid() ? ZnxProperty::Create(node, dataType, name.CStr(), label.CStr(), true, &existed)
                             : ZnxProperty();
      // A name the node has already is refused: the file cannot overwrite the node's own.
      if (property.IsValid() && !existed) {
        property.SetFlag(ZnxPropertyFlags::eUserDefined | ZnxPropertyFlags::eAnimatable | ZnxPropertyFlags::eImported,
                         true);
        const int32_t code = dataType.GetType();
        double values[3] = {0.0, 0.0, 0.0};
        if (std::strcmp(dataType.GetName(), "Color") == 0 || std::strcmp(dataType.GetName(), "ColorAndAlpha") == 0) {
          stream->ReadDoublesField("Value", values, 3, values);
          const ZnxVector4 color(values[0], values[1], values[2], 1.0);
          property.Set(&color, eZnxDouble4);
        } else if (code == eZnxBool) {
          const bool value = stream->ReadIntField("Value", 0) != 0;
          property.Set(&value, eZnxBool);
        } else if (code == eZnxInt) {
          const int32_t value = stream->ReadIntField("Value", 0);
          property.Set(&value, eZnxInt);
        } else if (code == eZnxFloat || code == eZnxDouble) {
          const double value = stream->ReadDoubleField("Value", 0.0);
          property.Set(&value, eZnxDouble);
        } else if ((code == eZnxDouble3 || code == eZnxDouble4) && stream->GetFieldCount("Value") > 0) {
          stream->ReadDoublesField("Value", values, 3, values);
          property.Set(values, eZnxDouble3);
        }
        property.SetMinLimit(stream->ReadDoubleField("Min", -std::numeric_limits<double>::infinity()));
        property.SetMaxLimit(stream->ReadDoubleField("Max", std::numeric_limits<double>::infinity()));
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  return true;
}

void ZnxLegacyV5Reader::ReadModelChannels(ZnxObject* object) { ReadChannels(object, true); }

void ZnxLegacyV5Reader::ReadObjectAnimation(ZnxObject* object) { ReadChannels(object, false); }

void ZnxLegacyV5Reader::ReadChannels(ZnxObject* object, bool defaultsOnly) {
  if (!object) return;
  CurveChannelNode* tree = CurveChannelNode::Create("temp", nullptr);
  if (!tree) return;
  while (CurveChannelStorage::ReadChannel(mStream, tree, defaultsOnly, true, false)) {
  }
  const V5ChannelIndex channels(*tree);
  for (ZnxProperty property = object->GetFirstProperty(); !channels.Empty() && property.IsValid();
       property = object->GetNextProperty(property)) {
    ApplyChannel(channels.Find(property.GetName()), property, defaultsOnly);
  }
  CurveChannelNode::Destroy(tree);
}

void ZnxLegacyV5Reader::ApplyChannel(CurveChannelNode* channel, ZnxProperty& property, bool defaultsOnly) {
  if (!channel) return;
  ZnxAnimCurveNode* curveNode =
      !defaultsOnly && mCurrentLayer ? property.GetCurveNodeInLayer(mCurrentLayer, true) : nullptr;
  const int32_t children = channel->GetCount();
  if (children == 0) {
    const AnimCurveCore* curve = channel->GetCurve();
    if (!curve) return;
    const double value = curve->GetDefaultValue();
    property.Set(&value, eZnxDouble);
    V5PropertiesCopyKeys(curveNode, 0, curve);
    return;
  }
  // A property holds at most a matrix: more children than 16 say nothing it can take.
  const int32_t n = curveNode ? curveNode->GetChannelCount() : children;
  if (n <= 0 || n > 16) return;
  double values[16] = {};
  for (int32_t i = 0; i < n; ++i) {
    CurveChannelNode* child = i < children ? channel->Get(i) : nullptr;
    const AnimCurveCore* curve = child ? child->GetCurve() : nullptr;
    values[i] = curve ? curve->GetDefaultValue() : 0.0;
    V5PropertiesCopyKeys(curveNode, i, curve);
  }
  V5PropertiesSetFromValues(property, values, n);
}

void ZnxLegacyV5Reader::ReadTimeWarps(ZnxFieldStream* stream, ZnxSortedSet* table) {
  if (!stream || !table || !stream->OpenField("TimeWarps")) return;
  if (stream->EnterBlock()) {
    stream->ReadIntField("Version", 0);  // read, not used
    while (stream->OpenField("TW")) {
      const int32_t id = stream->ReadInt();
      if (stream->EnterBlock()) {
        CurveChannelNode* warp = CurveChannelStorage::RetrieveTree(stream, false, false);
        // A second time warp of an id is damage: the first stays.
        if (warp && !table->Add(static_cast<uint64_t>(static_cast<uint32_t>(id)), reinterpret_cast<uint64_t>(warp))) {
          CurveChannelNode::Destroy(warp);
        }
        stream->LeaveBlock();
      }
      stream->CloseField();
    }
    stream->LeaveBlock();
  }
  stream->CloseField();
}

bool ZnxLegacyV5Reader::ReadConstraint(ZnxConstraint* constraint) {
  if (!constraint || !Option("Import|AdvOptGrp|FileFormat|Znx|Constraint", true)) return false;
  ZnxFieldStream* stream = mStream;
  ReadProperties(constraint);
  if (constraint->GetConstraintKind() != ZnxConstraint::eParent || !stream->OpenField("Version")) return true;
  if (stream->ReadInt() == 101) {
    // Version 101 parent constraints kept the offsets of their first source in one field.
    for (ZnxProperty property = constraint->GetFirstProperty(); property.IsValid();
         property = constraint->GetNextProperty(property)) {
      const char* name = property.GetName();
      const char* at = name ? std::strstr(name, ".Offset R") : nullptr;
      if (!at) continue;
      double offsets[6] = {0, 0, 0, 0, 0, 0};
      if (stream->OpenField("Offset")) {
        stream->ReadDoubles(offsets, 6);
        stream->CloseField();
      }
      const ZnxVector4 rotation(offsets[0], offsets[1], offsets[2], 0.0);
      property.Set(&rotation, eZnxDouble4);
      const ZnxString partner = ZnxString(name, static_cast<uint64_t>(at - name)) + ".Offset T";
      ZnxProperty translation = constraint->FindProperty(partner.CStr());
      const ZnxVector4 offset(offsets[3], offsets[4], offsets[5], 0.0);
      if (translation.IsValid()) translation.Set(&offset, eZnxDouble4);
      break;
    }
  }
  stream->CloseField();
  return true;
}

void ZnxLegacyV5Reader::ReadSceneGenericPersistence(ZnxScene* scene) {
  ZnxFieldStream* stream = mStream;
  if (!stream->OpenField("SceneGenericPersistence")) return;
  if (stream->EnterBlock()) {
    const bool characters = Option("Import|AdvOptGrp|FileFormat|Znx|Character", true);
    if (!characters || !ReadCharacterAndBindPoses(scene)) ReadBindAndRestPoses(scene);
    scene->SetDocumentInfo(ReadSceneInfo());
    stream->LeaveBlock();
  }
  stream->CloseField();
}
