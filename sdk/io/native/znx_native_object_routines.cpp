/*
 * Decides which classes a file may instantiate, creates or reference-clones objects for records,
 * reads the "Definitions" section into a type list and per-class templates, and finds or registers
 * a class for each (type, sub-type) pair. Every path that creates from file text goes through
 * IsNativeContentClass, directly or through AcceptNativeClass. The templates that
 * ReadNativeDefinitions inserts are the ones GetOrCreateObjectOfClass later applies, so
 * definitions are read before objects. Two process-wide atomics are shared by every reader: the
 * cap on run-time classes and the number registered so far.
 */
#include "sdk/io/native/znx_native_object_routines.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "sdk/foundation/znx_string.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/znx_io_base.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/scene/znx_scene.h"

namespace {

// Read on every registration attempt; SetNativeRuntimeClassLimit never stores a negative value,
// and 0 stops all new run-time classes.
std::atomic<int32_t> sNativeRuntimeClassLimit{kNativeRuntimeClassLimitDefault};
// Raised before each registration and lowered again when the cap is hit or registration fails, so
// it counts registrations that succeeded.
std::atomic<int32_t> sNativeRuntimeClassCount{0};

// A class found for the record is used only when it is a content class of the expected base.
ZnxClassId AcceptNativeClass(const ZnxClassId& found, const ZnxClassId& base) {
  // An invalid id tells the caller to try its next lookup step.
  if (!found.IsValid() || !found.Is(base) || !IsNativeContentClass(found)) return ZnxClassId();
  return found;
}

}  // namespace

bool IsNativeContentClass(const ZnxClassId& classId) {
  if (!classId.IsValid()) return false;
  // Is() tests derivation, so classes derived from the IO base or the settings class are refused
  // as well.
  return !classId.Is(ZnxIOBase::ClassId) && !classId.Is(ZnxIOSettings::ClassId);
}

ZnxObject* CloneReferencedObject(ZnxObject* referenced, const char* name) {
  if (!referenced) return nullptr;
  if (!referenced->IsContentLoaded() && referenced->LoadContent() == 0) return referenced;
  ZnxObject* clone = referenced->Clone(1, nullptr, nullptr);
  if (!clone) return nullptr;
  // Both the initial and the current name become the record's name; a null name becomes empty.
  clone->SetInitialName(name ? name : "");
  clone->SetName(name ? name : "");
  return clone;
}

ZnxObject* GetOrCreateObjectOfClass(ZnxManager* manager, const char* name, ZnxObject* referenced,
                                    const ZnxClassId& classId,
                                    const ZnxNativePropertyTemplates& templates) {
  ZnxObject* result = referenced ? CloneReferencedObject(referenced, name) : nullptr;
  // When a referenced object was given but its clone failed, result stays null: no fresh object
  // replaces it.
  if (!result && !referenced && manager && IsNativeContentClass(classId)) {
    // Through the manager, so that the object is listed and named by its class like any other.
    result = manager->CreateObjectOfClass(classId, name ? name : "", nullptr, nullptr);
  }
  ApplyPropertyTemplate(templates, result);
  return result;
}

// Example: -5 stores 0, so the next unknown pair answers base.
void SetNativeRuntimeClassLimit(int32_t limit) { sNativeRuntimeClassLimit = limit < 0 ? 0 : limit; }

int32_t GetNativeRuntimeClassLimit() { return sNativeRuntimeClassLimit; }

ZnxClassId FindOrRegisterObjectClass(const ZnxClassId& base, ZnxObjectAllocator baseAllocator,
                                     const char* type, const char* subType, ZnxManager* manager) {
  if (!manager || !base.IsValid()) return ZnxClassId();
  const char* typeName = type ? type : "";
  const char* subTypeName = subType ? subType : "";
  static const struct {
    const char* mType;
    const char* mClassName;
  } kLegacy[] = {
      {"WqZnxProceduralGeometry", "QRNLProceduralGeometryDefinition"},
      {"WqZnxEnvironment", "QRNLEnvironmentDefinition"},
      {"WqZnxSwatchScene", "QRNLSwatchSceneDefinition"},
  };
  // Only the type is compared here; when the legacy class is missing or does not fit, the later
  // steps still run.
  for (const auto& legacy : kLegacy) {
    if (std::strcmp(typeName, legacy.mType) != 0) continue;
    const ZnxClassId id = AcceptNativeClass(manager->FindClass(legacy.mClassName), base);
    if (id.IsValid()) return id;
  }
  ZnxClassId id = AcceptNativeClass(manager->FindClassByFileType(typeName, subTypeName), base);
  if (id.IsValid()) return id;
  // The sub-type is tried before the type.
  if (*subTypeName && (id = AcceptNativeClass(manager->FindClass(subTypeName), base)).IsValid()) return id;
  if (*typeName && (id = AcceptNativeClass(manager->FindClass(typeName), base)).IsValid()) return id;

  // Example: "NodeAttribute" and "Gizmo" give "NodeAttribute_Gizmo"; an empty sub-type gives
  // "WqZnxEnvironment_".
  ZnxString name(typeName);
  name += "_";
  name += subTypeName;
  // A class of that name registered earlier (by an earlier read under another pair, or by
  // anyone else) is taken only when it fits; otherwise base answers.
  const ZnxClassId existing = manager->FindClass(name.CStr());
  if (existing.IsValid()) {
    const ZnxClassId fits = AcceptNativeClass(existing, base);
    return fits.IsValid() ? fits : base;
  }
  // fetch_add reserves a slot atomically: with limit 512 and 512 already counted it returns 512,
  // the slot is given back and base answers.
  if (sNativeRuntimeClassCount.fetch_add(1) >= sNativeRuntimeClassLimit) {
    sNativeRuntimeClassCount.fetch_sub(1);
    return base;
  }
  id = manager->RegisterClass(name.CStr(), base, baseAllocator, typeName, subTypeName);
  // A failed registration gives its slot back and the invalid id is returned.
  if (!id.IsValid()) sNativeRuntimeClassCount.fetch_sub(1);
  return id;
}

ZnxClassId FindOrRegisterNodeAttributeClassV7(ZnxManager* manager, const char* subType) {
  return FindOrRegisterObjectClass<ZnxNodeAttribute>("NodeAttribute", subType, manager);
}

bool ReadNativeDefinitions(ZnxFieldStream* stream, ZnxManager* manager, std::vector<ZnxString>& types,
                           ZnxNativePropertyTemplates& templates, ZnxNativeTemplatePropertiesReader readProperties,
                           void* reader) {
  // Without the section, nothing is added to types or templates.
  if (!stream->OpenField("Definitions")) return true;
  if (!stream->EnterBlock()) {
    stream->CloseField();
    return true;
  }
  stream->ReadIntField("Version", 0);  // read and not used
  while (stream->OpenField("ObjectType")) {
    ZnxString type(stream->ReadString());
    // Renamed before the duplicate check, so "Character" after "Constraint", or the reverse,
    // counts as a repeat.
    if (type == "Character") type = "Constraint";
    // A repeated type skips its whole field, templates included.
    if (std::find(types.begin(), types.end(), type) != types.end()) {
      stream->CloseField();
      continue;
    }
    types.push_back(type);
    if (stream->EnterBlock()) {
      while (stream->OpenField("PropertyTemplate")) {
        const ZnxString className(stream->ReadString());
        const ZnxClassId classId = manager->FindClass(className.CStr());
        // A template is made only for a scene content class, never for whatever class the
        // file happens to name.
        if (IsNativeContentClass(classId) && stream->EnterBlock()) {
          ZnxString objectName(className);
          objectName += "_TemplateObject";
          ZnxObject* templ = manager->CreateObjectOfClass(classId, objectName.CStr(), nullptr, nullptr);
          if (templ) {
            // Unregistered at once, so the template is not among the manager's listed objects.
            manager->UnregisterObject(templ);
            const bool read = readProperties(reader, stream, templ);
            // The first template of a class stays; a refused one goes at once.
            if (!read || !templates.Insert(classId, templ)) templ->Destroy(false);
          }
          // Left only when entered; the matching CloseField follows either way.
          stream->LeaveBlock();
        }
        stream->CloseField();
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  // Pairs with the EnterBlock that succeeded above.
  stream->LeaveBlock();
  stream->CloseField();
  return true;
}

bool IsNativeNeverAChild(ZnxDocument* document, ZnxObject* source) {
  if (ZnxObjectCast<ZnxDocument>(source)) return true;
  // The root-node test applies only when the document is a scene; any other document answers false
  // here.
  const ZnxScene* scene = ZnxObjectCast<ZnxScene>(document);
  return scene && source == scene->GetRootNode();
}
