// The sections of a 6.x file that the read driver walks: References, Definitions, Objects and
// Connections.
// Objects are known by their declared names ("Model::" and the node name, for instance).

#include <algorithm>
#include <cstring>

#include "sdk/geometry/znx_geometry_weighted_map.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_object_routines.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_texture.h"

namespace {

// What a connection to a node means for some sources: a deformer or weighted map deforms the
// node's geometry, and a texture of a light or a camera is the attribute's.
ZnxObject* SectionsARedirect(ZnxObject* source, ZnxObject* destination) {
  // A source linked to a node is retargeted to the node's first attribute when the source is a
  // deformer or weighted map, or when it is a texture and that attribute is a light or camera. A
  // destination that is not a node, or a null source, comes back unchanged.
  auto* node = ZnxObjectCast<ZnxNode>(destination);
  if (!node || !source) return destination;
  ZnxNodeAttribute* attribute = node->GetNodeAttributeByIndex(0);
  const bool deforms = ZnxObjectCast<ZnxDeformer>(source) || ZnxObjectCast<ZnxGeometryWeightedMap>(source);
  const bool lightOrCamera = ZnxObjectCast<ZnxLight>(attribute) || ZnxObjectCast<ZnxCamera>(attribute);
  if (deforms || (ZnxObjectCast<ZnxTexture>(source) && lightOrCamera)) return attribute;
  return destination;
}

// If either argument is null, the result is an invalid property, which the connection code below
// treats as absent.
ZnxProperty SectionsAProperty(ZnxObject* object, const char* name) {
  return object && name ? object->FindPropertyByPath(name, true) : ZnxProperty();
}

}  // namespace

// emplace never replaces an entry, so a second declaration under a taken name leaves that name
// with the first object. A null name or object records nothing.
void ZnxNativeReaderA::RecordDeclared(const char* declaredName, ZnxObject* object) {
  if (declaredName && object) mDeclared.emplace(declaredName, object);
}

// An undeclared name yields null, so a connection that names it finds no endpoint and links
// nothing.
ZnxObject* ZnxNativeReaderA::FindDeclared(const char* declaredName) const {
  if (!declaredName) return nullptr;
  auto it = mDeclared.find(declaredName);
  return it == mDeclared.end() ? nullptr : it->second;
}

// Entries are searched in order, and the first one with a matching reference name decides. found
// turns true even when that entry resolves to null. External entries carry an already resolved
// object, while internal ones look up their object name at call time. So a reference used before
// its object is declared finds nothing.
ZnxObject* ZnxNativeReaderA::FindReferencedObject(const char* referenceName, bool* found) const {
  if (found) *found = false;
  if (!referenceName) return nullptr;
  for (int32_t i = 0; i < mReferences.GetCount(); ++i) {
    const ZnxNativeReference* entry = mReferences.GetAt(i);
    if (!entry || entry->mReferenceName != referenceName) continue;
    if (found) *found = true;
    return entry->mExternal ? entry->mObject : FindDeclared(entry->mObjectName.CStr());
  }
  return nullptr;
}

bool ZnxNativeReaderA::ReadReferences(ZnxDocument* document) {
  // Entries from an earlier read are dropped first. The content reader then fills the list and
  // resolves it against the document, and the result is always true.
  mReferences.Clear();
  ZnxNativeReaderB* content = GetContentReader();
  content->ReadReferences(document, mReferences);
  content->ResolveReferences(mReferences, document);
  return true;
}

bool ZnxNativeReaderA::ReadDefinitions(ZnxDocument* /*document*/, std::vector<ZnxString>& types) {
  // The definitions reader passes back the opaque pointer given as its last argument, here this,
  // and the callback casts it back to read template properties.
  auto readProperties = [](void* reader, ZnxFieldStream* stream, ZnxObject* templ) {
    return ReadPropertiesBlock(static_cast<ZnxNativeReaderA*>(reader), templ, stream, true);
  };
  return ReadNativeDefinitions(mStream, mManager, types, mTemplates, readProperties, this);
}

bool ZnxNativeReaderA::ReadObjects(ZnxDocument* document, const std::vector<ZnxString>& types) {
  ZnxFieldStream* stream = mStream;
  // A file with no "Objects" section is not an error.
  if (!stream->OpenField("Objects")) return true;
  if (stream->EnterBlock()) {
    // Objects are read grouped by definition type, in the order the definitions listed the types.
    for (const ZnxString& type : types) {
      while (stream->OpenField(type.CStr())) {
        // Up to three leading strings are read as the declared name, the sub type and a marker.
        // Any that are missing read as empty.
        const ZnxString declaredName(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
        const ZnxString subType(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
        const ZnxString third(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
        const char* separator = std::strstr(declaredName.CStr(), "::");
        // "Model::Base" gives the node name "Base", while a name without "::" is used whole.
        const char* name = separator ? separator + 2 : declaredName.CStr();
        ZnxObject* reference = nullptr;
        // With the marker "ReferenceTo", the next value names a reference whose object is passed
        // to ReadObject. An unknown reference name passes null.
        if (third == "ReferenceTo" && stream->GetRemainingValueCount() > 0) {
          const ZnxString referenceName(stream->ReadString());
          reference = FindReferencedObject(referenceName.CStr());
        }
        // A declaration without a block creates no object, but its field is still closed so the
        // loop moves on.
        if (stream->HasBlock() && stream->EnterBlock()) {
          ReadObject(document, type.CStr(), subType.CStr(), name, declaredName.CStr(), reference);
          stream->LeaveBlock();
        }
        stream->CloseField();
      }
    }
    stream->LeaveBlock();
  }
  stream->CloseField();
  return true;
}

bool ZnxNativeReaderA::ReadConnections(ZnxDocument* document) {
  ZnxFieldStream* stream = mStream;
  if (!stream->OpenField("Connections")) return true;
  if (!stream->EnterBlock()) {
    stream->CloseField();
    return true;
  }
  // Once a Connect field runs out of values, each further read gives an empty string, which names
  // nothing.
  auto text = [stream]() { return stream->GetRemainingValueCount() > 0 ? stream->ReadString() : ""; };
  while (stream->OpenField("Connect")) {
    char kind[32] = {0};
    // The kind is cut to 31 characters and stays terminated by the zeroed buffer.
    std::strncpy(kind, text(), sizeof(kind) - 1);
    ZnxObject* sourceObject = nullptr;
    ZnxObject* destinationObject = nullptr;
    ZnxProperty sourceProperty;
    ZnxProperty destinationProperty;
    bool known = true;
    if (std::strcmp(kind, "OO") == 0 || std::strcmp(kind, "OD") == 0) {
      sourceObject = FindDeclared(text());
      destinationObject = FindDeclared(text());
      destinationObject = SectionsARedirect(sourceObject, destinationObject);
    } else if (std::strcmp(kind, "PO") == 0) {
      ZnxObject* owner = FindDeclared(text());
      sourceProperty = SectionsAProperty(owner, text());
      destinationObject = FindDeclared(text());
    } else if (std::strcmp(kind, "OP") == 0) {
      sourceObject = FindDeclared(text());
      ZnxObject* owner = FindDeclared(text());
      const ZnxString propertyName(text());
      // Background and foreground textures follow the same attribute redirect. If the redirected
      // owner has no such property, the texture links to the owner object itself.
      if (sourceObject && (propertyName == "Background Texture" || propertyName == "Foreground Texture")) {
        owner = SectionsARedirect(sourceObject, owner);
        destinationProperty = SectionsAProperty(owner, propertyName.CStr());
        if (!destinationProperty.IsValid()) destinationObject = owner;
      } else {
        destinationProperty = SectionsAProperty(owner, propertyName.CStr());
      }
    } else if (std::strcmp(kind, "PP") == 0) {
      ZnxObject* sourceOwner = FindDeclared(text());
      sourceProperty = SectionsAProperty(sourceOwner, text());
      ZnxObject* destinationOwner = FindDeclared(text());
      destinationProperty = SectionsAProperty(destinationOwner, text());
    } else if (std::strcmp(kind, "EP") == 0) {
      text();  // read and not used
      // An "EP" link always takes the document being read as its source.
      sourceObject = document;
      ZnxObject* owner = FindDeclared(text());
      destinationProperty = SectionsAProperty(owner, text());
    } else {
      known = false;
    }
    // The field is closed before any linking, so the stream stays in step even when the link is
    // dropped.
    stream->CloseField();
    if (!known) continue;
    // An object-to-object link is dropped when IsNativeNeverAChild reports that its source must
    // not be placed under another object.
    if (sourceObject && destinationObject && IsNativeNeverAChild(document, sourceObject)) continue;
    if (sourceProperty.IsValid()) {
      // A property source goes to the destination property if one resolved, and otherwise to the
      // destination object's root property.
      ZnxProperty target = destinationProperty.IsValid()
                               ? destinationProperty
                               : (destinationObject ? destinationObject->GetRootProperty() : ZnxProperty());
      // Checking for an existing link keeps a repeated Connect entry from connecting the same pair
      // twice.
      if (target.IsValid() && !target.IsConnectedSourceProperty(sourceProperty)) {
        target.ConnectSourceProperty(sourceProperty);
      }
    } else if (sourceObject && destinationProperty.IsValid()) {
      if (!destinationProperty.IsConnectedSource(sourceObject)) destinationProperty.ConnectSource(sourceObject);
    } else if (sourceObject && destinationObject) {
      // A plain object link attaches the source to the destination's root property, again only
      // once.
      ZnxProperty& root = destinationObject->GetRootProperty();
      if (!root.IsConnectedSource(sourceObject)) root.ConnectSource(sourceObject);
    }
  }
  stream->LeaveBlock();
  stream->CloseField();
  return true;
}
