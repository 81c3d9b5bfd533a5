/*
 * Creates binding tables and binding operators, names each after its target plus a number from a
 * process-wide counter, and connects each to the implementation's root property so it becomes a
 * source object. Every count and lookup then works over those sources in connection order,
 * matching on a string property of each. ConstructProperties sets the language, API and root
 * binding defaults. It also adds the Constants compound that GetConstants finds again by name.
 */
#include "sdk/shading/znx_implementation.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_set_if_changed.h"
#include "sdk/shading/znx_binding_operator.h"
#include "sdk/shading/znx_binding_table.h"

ZNX_OBJECT_IMPLEMENT(ZnxImplementation)

namespace {

// Shared by every implementation of the process, on any thread; they only keep generated names
// apart.
std::atomic<uint32_t> sImplementationTableCounter{1};
// Tables and operators draw from separate counters, so adding an operator never moves the next
// table number; both start at 1 and the post-increment hands out the value before the step.
std::atomic<uint32_t> sImplementationOperatorCounter{1};

ZnxString ImplementationNumberedName(const char* base, uint32_t number) {
  char suffix[16];
  // Example: base "Diffuse" with 3 gives "Diffuse 3", while a null base gives " 3"; the 16-byte
  // buffer holds the space, up to ten digits and the terminator.
  std::snprintf(suffix, sizeof suffix, " %u", number);
  ZnxString name(base ? base : "");
  name += suffix;
  return name;
}

template <typename T>
T* ImplementationFindByTargetName(const ZnxImplementation& implementation, const char* wanted,
                                  const char* property) {
  const ZnxString text(wanted ? wanted : "");
  // Each candidate's property named by the caller is read as a string and compared with the wanted
  // text; the first equal source in connection order wins, and no match gives null.
  const int32_t count = implementation.GetSourceObjectCount<T>();
  for (int32_t i = 0; i < count; ++i) {
    T* candidate = implementation.GetSourceObject<T>(i);
    if (candidate->FindProperty(property).template Get<ZnxString>() == text) return candidate;
  }
  return nullptr;
}

}  // namespace

void ZnxImplementation::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  const ZnxString empty;
  // These two texts are the defaults of ShaderLanguage and RenderAPI; the version properties and
  // the root binding name start empty.
  const ZnxString language("MentalRaySL");
  const ZnxString api("MentalRay");
  ShaderLanguage = ZnxConstructProperty(this, ZnxWqStringDT, "ShaderLanguage", {&language, 18}, force);
  ShaderLanguageVersion =
      ZnxConstructProperty(this, ZnxWqStringDT, "ShaderLanguageVersion", {&empty, 18}, force);
  RenderAPI = ZnxConstructProperty(this, ZnxWqStringDT, "RenderAPI", {&api, 18}, force);
  RenderAPIVersion =
      ZnxConstructProperty(this, ZnxWqStringDT, "RenderAPIVersion", {&empty, 18}, force);
  RootBindingName =
      ZnxConstructProperty(this, ZnxWqStringDT, "RootBindingName", {&empty, 18}, force);
  // A compound, not a built-in value: constants are children the description adds.
  ZnxProperty::Create(this, ZnxCompoundDT, "Constants", "");
}

ZnxProperty ZnxImplementation::GetConstants() const { return FindProperty("Constants"); }

ZnxBindingTable* ZnxImplementation::AddNewTable(const char* targetName, const char* targetType) {
  // The counter advances even when creation below fails, so numbers can be skipped.
  const ZnxString name = ImplementationNumberedName(targetName, sImplementationTableCounter++);
  ZnxDocument* document = GetDocument();
  // Inside a document the table is created there, otherwise in the manager; operators below always
  // go to the manager.
  ZnxBindingTable* table = document ? ZnxBindingTable::Create(document, name.CStr())
                                    : ZnxBindingTable::Create(GetManager(), name.CStr());
  if (!table) return nullptr;
  // A null target name or type is stored as an empty string.
  ZnxSetIfChanged(table->TargetName, ZnxString(targetName ? targetName : ""));
  ZnxSetIfChanged(table->TargetType, ZnxString(targetType ? targetType : ""));
  // Connecting to the root property is what makes the table show up in GetTableCount and the
  // lookups.
  GetRootProperty().ConnectSource(table);
  return table;
}

ZnxBindingOperator* ZnxImplementation::AddNewBindingOperator(const char* targetName,
                                                            const char* functionName) {
  const ZnxString name =
      ImplementationNumberedName(targetName, sImplementationOperatorCounter++);
  ZnxBindingOperator* op = ZnxBindingOperator::Create(GetManager(), name.CStr());
  if (!op) return nullptr;
  ZnxSetIfChanged(op->FunctionName, ZnxString(functionName ? functionName : ""));
  ZnxSetIfChanged(op->TargetName, ZnxString(targetName ? targetName : ""));
  GetRootProperty().ConnectSource(op);
  return op;
}

int32_t ZnxImplementation::GetTableCount() const { return GetSourceObjectCount<ZnxBindingTable>(); }

ZnxBindingTable* ZnxImplementation::GetTable(int32_t index) const {
  // Any index out of range, including every index on an implementation with no tables, gives null
  // before the source list is read.
  if (index < 0 || index >= GetTableCount()) return nullptr;
  return GetSourceObject<ZnxBindingTable>(index);
}

ZnxBindingTable* ZnxImplementation::GetTableByTargetName(const char* name) const {
  return ImplementationFindByTargetName<ZnxBindingTable>(*this, name, "TargetName");
}

ZnxBindingTable* ZnxImplementation::GetTableByTargetType(const char* type) const {
  return ImplementationFindByTargetName<ZnxBindingTable>(*this, type, "TargetType");
}

ZnxBindingTable* ZnxImplementation::GetRootTable() const {
  // With RootBindingName empty, the root is the first table whose TargetName is empty, such as one
  // added with a null target name.
  const ZnxString root = RootBindingName.Get<ZnxString>();
  return GetTableByTargetName(root.CStr());
}

int32_t ZnxImplementation::GetBindingOperatorCount() const {
  return GetSourceObjectCount<ZnxBindingOperator>();
}

ZnxBindingOperator* ZnxImplementation::GetOperatorByTargetName(const char* name) const {
  return ImplementationFindByTargetName<ZnxBindingOperator>(*this, name, "TargetName");
}
