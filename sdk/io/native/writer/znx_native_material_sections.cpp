// The sections of surface materials, shading implementations, caches and binding tables of
// both layouts, and the 6.x walks over them.

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "sdk/foundation/znx_type_codes.h"
#include "sdk/io/native/writer/znx_native_object_collector.h"
#include "sdk/io/native/writer/znx_native_writer_a.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/writer/znx_native_write_support.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_document.h"
#include "sdk/shading/znx_binding_operator.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_binding_table_entry.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// One legacy colour value of older readers, built from a colour and its factor (or a single
// value) of the material.
struct MaterialLegacyRow {
  const char* mName;
  const char* mColor;   // null for a single value
  const char* mFactor;  // the single value when there is no colour
  bool mPhongOnly;
};

const MaterialLegacyRow kMaterialLegacyRows[] = {
    {"Emissive", "EmissiveColor", "EmissiveFactor", false},
    {"Ambient", "AmbientColor", "AmbientFactor", false},
    {"Diffuse", "DiffuseColor", "DiffuseFactor", false},
    {"Specular", "SpecularColor", "SpecularFactor", true},
    {"Shininess", nullptr, "ShininessExponent", true},
    {"Opacity", "TransparentColor", "TransparencyFactor", false},
    {"Reflectivity", "ReflectionColor", "ReflectionFactor", true},
};

// Colour (three values, unused without one) and factor of a row on an object.
std::vector<double> MaterialRowValues(const ZnxObject* object, const MaterialLegacyRow& row) {
  std::vector<double> values;
  if (row.mColor) {
    double color[3] = {0, 0, 0};
    object->FindProperty(row.mColor).Get(color, eZnxDouble3);
    values.assign(color, color + 3);
  }
  values.push_back(object->FindProperty(row.mFactor).Get<double>());
  return values;
}

// Exact equality, component by component; a NaN equals nothing.
bool MaterialRowEqual(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

// A legacy property as it was before the write, so that the write leaves the material as it
// found it.
struct MaterialLegacySaved {
  ZnxProperty mProperty;
  bool mCreated;
  double mValue[3];
  int32_t mTypeCode;
};

// The material section of both layouts; `hide` keeps a property out of this write.
void MaterialWriteSection(ZnxNativeWriteContext& c, ZnxSurfaceMaterial* material,
                          const std::function<bool(ZnxObject*, const char*)>& hide) {
  ZnxFieldStream* s = c.mStream;
  const char* kind = material->GetKindName();
  // A template outside the reference list refuses the header; the section is then left out.
  if (!c.WriteObjectHeader(material, "Material", kind ? kind : "")) return;
  s->BeginBlock();
  s->WriteIntField("Version", 102);
  ZnxSurfaceMaterial* reference = ZnxObjectCast<ZnxSurfaceMaterial>(material->GetPageSource());
  if (!reference || !material->ShadingModel.CompareValue(reference->ShadingModel)) {
    std::string model = material->ShadingModel.Get<ZnxString>().CStr();
    std::transform(model.begin(), model.end(), model.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    s->WriteStringField("ShadingModel", model.c_str());
  }
  if (!reference || !material->MultiLayer.CompareValue(reference->MultiLayer))
    s->WriteIntField("MultiLayer", material->MultiLayer.Get<bool>() ? 1 : 0);

  const bool phong = ZnxObjectCast<ZnxSurfacePhong>(material) != nullptr;
  const bool lambert = ZnxObjectCast<ZnxSurfaceLambert>(material) != nullptr;
  const ZnxObject* legacyReference = nullptr;
  if (phong)
    legacyReference = ZnxObjectCast<ZnxSurfacePhong>(material->GetPageSource());
  else if (lambert)
    legacyReference = ZnxObjectCast<ZnxSurfaceLambert>(material->GetPageSource());
  std::vector<MaterialLegacySaved> saved;
  for (const MaterialLegacyRow& row : kMaterialLegacyRows) {
    if (!lambert || (row.mPhongOnly && !phong)) continue;
    const std::vector<double> values = MaterialRowValues(material, row);
    ZnxProperty existing = material->FindProperty(row.mName);
    if (legacyReference && MaterialRowEqual(values, MaterialRowValues(legacyReference, row))) {
      // The template carries the value: a property left from elsewhere must not be written.
      if (existing.IsValid()) hide(material, row.mName);
      continue;
    }
    const bool vector = row.mColor && std::string(row.mName) != "Opacity" && std::string(row.mName) != "Reflectivity";
    double value[3] = {values[0], 0, 0};
    if (vector) {
      for (int32_t i = 0; i < 3; ++i) value[i] = values[i] * values[3];
    } else if (row.mColor) {
      const double mean = (values[0] + values[1] + values[2]) / 3.0;
      // Opacity is what the transparency leaves; the reflectivity is the mean reflection colour
      // scaled by its factor once.
      value[0] = std::string(row.mName) == "Opacity" ? 1.0 - mean * values[3] : mean * values[3];
    }
    MaterialLegacySaved record{existing, !existing.IsValid(), {0, 0, 0}, vector ? eZnxDouble3 : eZnxDouble};
    if (existing.IsValid()) existing.Get(record.mValue, record.mTypeCode);
    ZnxProperty legacy = ZnxProperty::Create(material, vector ? ZnxVectorDT : ZnxNumberDT, row.mName, "", true);
    if (!legacy.IsValid()) continue;
    record.mProperty = legacy;
    legacy.Set(value, record.mTypeCode, false);
    saved.push_back(record);
  }
  c.WriteObjectWithProgress(material);
  // Properties made for the file go again; ones the material had get their values back.
  for (MaterialLegacySaved& record : saved) {
    if (record.mCreated)
      record.mProperty.Destroy();
    else
      record.mProperty.Set(record.mValue, record.mTypeCode, false);
  }
  s->EndBlock();
  s->EndField();
}

}  // namespace

bool ZnxNativeWriterB::WriteMaterial(ZnxSurfaceMaterial* material) {
  if (material)
    MaterialWriteSection(*mCore, material, [this](ZnxObject* o, const char* name) { return HideProperty(o, name); });
  return true;
}

bool ZnxNativeWriterA::WriteMaterial(ZnxSurfaceMaterial* material) {
  if (material)
    MaterialWriteSection(mContext, material, [this](ZnxObject* o, const char* name) { return HideProperty(o, name); });
  return true;
}

namespace {

void MaterialVersionAndProperties(ZnxNativeWriteContext& c, ZnxObject* implementation, const char* section) {
  const char* kind = implementation->GetKindName();
  if (!c.WriteObjectHeader(implementation, section, kind ? kind : "")) return;
  c.mStream->BeginBlock();
  c.mStream->WriteIntField("Version", 100);
  c.WriteObjectWithProgress(implementation);
  c.mStream->EndBlock();
  c.mStream->EndField();
}

}  // namespace

bool ZnxNativeWriterB::WriteImplementation(ZnxImplementation* implementation) {
  if (implementation) MaterialVersionAndProperties(*mCore, implementation, "Implementation");
  return true;
}

bool ZnxNativeWriterA::WriteImplementation(ZnxImplementation* implementation) {
  if (implementation) MaterialVersionAndProperties(mContext, implementation, "Implementation");
  return true;
}

bool ZnxNativeWriterA::WriteCache(ZnxCache* cache) {
  if (cache) MaterialVersionAndProperties(mContext, cache, "Cache");
  return true;
}

namespace {

void MaterialWriteBindingTable(ZnxNativeWriteContext& c, ZnxBindingTableBase* table, const char* section) {
  if (!c.WriteObjectHeader(table, section, table->GetKindName() ? table->GetKindName() : "")) return;
  ZnxFieldStream* s = c.mStream;
  s->BeginBlock();
  s->WriteIntField("Version", 100);
  c.WriteObjectWithProgress(table);
  for (uint64_t i = 0; i < table->GetEntryCount(); ++i) {
    const ZnxBindingTableEntry& entry = table->GetEntry(i);
    s->BeginField("Entry");
    s->WriteString(entry.GetSource());
    s->WriteString(entry.GetEntryType(true));
    s->WriteString(entry.GetDestination());
    s->WriteString(entry.GetEntryType(false));
    s->EndField();
  }
  s->EndBlock();
  s->EndField();
}

}  // namespace

bool ZnxNativeWriterB::WriteBindingTable(ZnxBindingTable* table) {
  if (table) MaterialWriteBindingTable(*mCore, table, "BindingTable");
  return true;
}

bool ZnxNativeWriterB::WriteBindingOperator(ZnxBindingOperator* table) {
  if (table) MaterialWriteBindingTable(*mCore, table, "BindingOperator");
  return true;
}

bool ZnxNativeWriterA::WriteBindingTable(ZnxBindingTable* table) {
  if (table) MaterialWriteBindingTable(mContext, table, "BindingTable");
  return true;
}

bool ZnxNativeWriterA::WriteBindingOperator(ZnxBindingOperator* table) {
  if (table) MaterialWriteBindingTable(mContext, table, "BindingOperator");
  return true;
}

namespace {

// The savable objects of the class by ascending reference depth (equal depths in the order
// found), or in connection order.
template <typename T>
void MaterialSixObjects(ZnxDocument* document, bool byDepth, const std::function<void(T*)>& write) {
  if (!document) return;
  if (byDepth) {
    ZnxCollectedObjects list;
    ZnxCollectObjectsOfClass(document, T::ClassId, list);
    for (const ZnxCollectedObject& entry : list)
      if (ZnxIsSavableObject(entry.mObject)) write(static_cast<T*>(entry.mObject));
    return;
  }
  for (int32_t i = 0, n = document->GetSourceObjectCount<T>(); i < n; ++i) {
    T* object = document->GetSourceObject<T>(i);
    if (object && ZnxIsSavableObject(object)) write(object);
  }
}

}  // namespace

bool ZnxNativeWriterA::WriteMaterials(ZnxDocument* document) {
  MaterialSixObjects<ZnxSurfaceMaterial>(document, true, [this](ZnxSurfaceMaterial* m) { WriteMaterial(m); });
  return true;
}

bool ZnxNativeWriterA::WriteImplementations(ZnxDocument* document) {
  MaterialSixObjects<ZnxImplementation>(document, true, [this](ZnxImplementation* i) { WriteImplementation(i); });
  return true;
}

bool ZnxNativeWriterA::WriteCaches(ZnxDocument* document) {
  MaterialSixObjects<ZnxCache>(document, false, [this](ZnxCache* cache) { WriteCache(cache); });
  return true;
}

bool ZnxNativeWriterA::WriteBindingTables(ZnxDocument* document) {
  MaterialSixObjects<ZnxBindingTable>(document, false, [this](ZnxBindingTable* t) { WriteBindingTable(t); });
  return true;
}

bool ZnxNativeWriterA::WriteBindingOperators(ZnxDocument* document) {
  MaterialSixObjects<ZnxBindingOperator>(document, false, [this](ZnxBindingOperator* t) { WriteBindingOperator(t); });
  return true;
}
