// The 6.x declarations of media, shading, selection, collection, constraint, character and
// cache objects. Their readers are the 7.x reader's, which read the 6.x forms of these
// objects too; the scene-only kinds fall back to plain objects outside a scene.

#include <cstring>

#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_object_routines.h"
#include "sdk/io/native/znx_native_reader_a.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_container.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_selection_node.h"
#include "sdk/scene/znx_selection_set.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_binding_operator.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_constraint.h"
#include "sdk/shading/znx_control_set_plug.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_layered_texture.h"

namespace {

bool SharedContentAIs(const char* text, const char* name) { return text && std::strcmp(text, name) == 0; }

}  // namespace

// Finds or registers a class for the file's type and sub type under the given base class, then
// builds the object. With a reference, an existing or reference-based object is tried first;
// otherwise, or if that gives nothing, a fresh object gets the property template. It returns null
// when the class id is invalid or creation fails.
ZnxObject* ZnxNativeReaderA::CreateGenericDeclared(const ZnxClassId& base, ZnxObjectAllocator allocator,
                                                   const char* type, const char* subType, const char* name,
                                                   ZnxObject* reference) {
  const ZnxClassId classId = FindOrRegisterObjectClass(base, allocator, type, subType, mManager);
  if (!classId.IsValid()) return nullptr;
  ZnxObject* object = nullptr;
  // The reference lookup is tried only when a reference is given; a null result still falls
  // through to fresh creation below.
  if (reference) object = GetOrCreateObjectOfClass(mManager, name, reference, classId, mTemplates);
  if (!object) {
    object = mManager->CreateObjectOfClass(classId, name, nullptr, nullptr);
    ApplyPropertyTemplate(mTemplates, object);
  }
  // The properties block is read only into an object that exists, so on failure the stream is left
  // where it was.
  if (object) ReadObjectPropertiesBlock(object, mStream, true);
  return object;
}

// Returns true when the type is one of the kinds handled here, even if no object resulted and
// object stays null. Returns false for an unknown type, or for a scene-only kind read outside a
// scene, so the caller can read it as a plain object.
bool ZnxNativeReaderA::ReadSharedContentDeclaration(ZnxDocument* document, const char* type, const char* subType,
                                                    const char* name, ZnxObject* reference, ZnxObject*& object) {
  // Reset first so every path that does not assign leaves the caller with null.
  object = nullptr;
  // Null for a plain document; only the scene-only kinds below depend on it.
  ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  // Reads the object through the shared reader and hands it on to be recorded and connected.
  auto content = [&](auto* created, auto read) {
    // The shared reader runs only on an object that was made, but the branch still counts as
    // handled when creation gave null.
    if (created) read(GetContentReader(), created);
    object = created;
    return true;
  };
  if (SharedContentAIs(type, "Video")) {
    return content(GetOrCreateObject<ZnxVideo>(mManager, name, reference, mTemplates),
                   [](ZnxNativeReaderB* r, ZnxVideo* v) { r->ReadVideo(v); });
  }
  if (SharedContentAIs(type, "LayeredTexture")) {
    return content(GetOrCreateObject<ZnxLayeredTexture>(mManager, name, reference, mTemplates),
                   [](ZnxNativeReaderB* r, ZnxLayeredTexture* t) { r->ReadLayeredTexture(t); });
  }
  if (SharedContentAIs(type, "Implementation")) {
    return content(GetOrCreateObject<ZnxImplementation>(mManager, name, reference, mTemplates),
                   [](ZnxNativeReaderB* r, ZnxImplementation* i) { r->ReadImplementation(i); });
  }
  if (SharedContentAIs(type, "BindingTable")) {
    return content(GetOrCreateObject<ZnxBindingTable>(mManager, name, reference, mTemplates),
                   [](ZnxNativeReaderB* r, ZnxBindingTable* t) { r->ReadBindingEntries(t); });
  }
  if (SharedContentAIs(type, "BindingOperator")) {
    return content(GetOrCreateObject<ZnxBindingOperator>(mManager, name, reference, mTemplates),
                   [](ZnxNativeReaderB* r, ZnxBindingOperator* o) { r->ReadBindingEntries(o); });
  }
  if (SharedContentAIs(type, "SelectionNode")) {
    return content(GetOrCreateObject<ZnxSelectionNode>(mManager, name, reference, mTemplates),
                   [](ZnxNativeReaderB* r, ZnxSelectionNode* n) { r->ReadSelectionNode(n); });
  }
  if (SharedContentAIs(type, "Collection")) {
    // Only the "SelectionSet" sub type makes a selection set; any other sub type, or none, makes a
    // plain collection.
    if (SharedContentAIs(subType, "SelectionSet")) {
      return content(GetOrCreateObject<ZnxSelectionSet>(mManager, name, reference, mTemplates),
                     [](ZnxNativeReaderB* r, ZnxSelectionSet* s) { r->ReadSelectionSet(s); });
    }
    return content(GetOrCreateObject<ZnxCollection>(mManager, name, reference, mTemplates),
                   [](ZnxNativeReaderB* r, ZnxCollection* c) { r->ReadCollection(c); });
  }
  if (SharedContentAIs(type, "Document")) {
    // A nested document holds only its version and properties: nothing here recurses.
    return content(GetOrCreateObject<ZnxDocument>(mManager, name, reference, mTemplates),
                   [](ZnxNativeReaderB* r, ZnxDocument* d) { r->ReadDocument(d); });
  }
  // The kinds below belong to scenes; in a plain document they are objects like any other.
  if (!scene) return false;
  // Containers and generic nodes are always created anew by name, without reference or templates.
  if (SharedContentAIs(type, "Container")) {
    return content(ZnxContainer::Create(mManager, name),
                   [](ZnxNativeReaderB* r, ZnxContainer* c) { r->ReadContainer(c); });
  }
  if (SharedContentAIs(type, "GenericNode")) {
    return content(ZnxGenericNode::Create(mManager, name),
                   [](ZnxNativeReaderB* r, ZnxGenericNode* n) { r->ReadGenericNode(n); });
  }
  if (SharedContentAIs(type, "Cache")) {
    return content(GetOrCreateObject<ZnxCache>(mManager, name, reference, mTemplates),
                   [](ZnxNativeReaderB* r, ZnxCache* c) { r->ReadCache(c); });
  }
  if (SharedContentAIs(type, "ControlSetPlug")) {
    // A plug declared with a different sub type is taken as handled but makes no object, and its
    // block is not read here.
    if (!SharedContentAIs(subType, "ControlSetPlug")) return true;
    // A negative index means the scene made no plug, so object stays null.
    const int32_t index = scene->CreateControlSetPlug(name);
    ZnxControlSetPlug* plug = index >= 0 ? scene->GetControlSetPlug(index) : nullptr;
    if (plug) {
      mStream->ReadIntField("Version", 100);  // read, not used
      ReadObjectPropertiesBlock(plug, mStream, true);
    }
    object = plug;
    return true;
  }
  if (SharedContentAIs(type, "Constraint")) {
    // A character lives in the scene's own character list and is read whole by the shared reader,
    // version handling included.
    if (SharedContentAIs(subType, "Character")) {
      const int32_t index = scene->CreateCharacter(name);
      ZnxCharacter* character = index >= 0 ? scene->GetCharacter(index) : nullptr;
      if (character) GetContentReader()->ReadCharacter(character);
      object = character;
      return true;
    }
    // Only a content class registered for the sub type is made from the file's text; any
    // other becomes a generic constraint.
    const ZnxClassId registered = mManager->FindClassByFileType("Constraint", subType);
    if (IsNativeContentClass(registered)) {
      ZnxObject* created = mManager->CreateObjectOfClass(registered, name, nullptr, nullptr);
      if (auto* constraint = ZnxObjectCast<ZnxConstraint>(created)) {
        // A constraint that fails to read is destroyed, and the declaration still counts as
        // handled with no object.
        if (GetContentReader()->ReadConstraint(constraint)) {
          object = constraint;
        } else {
          constraint->Destroy();
        }
        return true;
      }
      // An object of the registered class that is not a constraint is discarded before the generic
      // fallback.
      if (created) created->Destroy();
    }
    // The generic constraint's class is found or registered under the constraint base for this
    // type and sub type, and its properties are read.
    object = CreateGenericDeclared(ZnxConstraint::ClassId, &ZnxConstraint::Allocate, type, subType, name, reference);
    return true;
  }
  // Types not named above are left for the caller.
  return false;
}
