// The 7.x sections of nodes and their attributes, generic nodes and caches.

#include "sdk/geometry/znx_geometry_base.h"
#include "sdk/io/native/writer/znx_native_writer_b.h"
#include "sdk/io/native/writer/znx_native_writer_b_core.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_node_attribute.h"
#include "sdk/shading/znx_cache.h"

namespace {

const char* ModelSectionKindName(const ZnxObject* object) {
  const char* name = object->GetKindName();
  return name ? name : "";
}

}  // namespace

bool ZnxNativeWriterB::WriteModelShading(ZnxNode* node) {
  static const char kLetters[] = {'W', 'F', 'Y', 'T', 'U'};
  const int32_t mode = node->GetShadingMode();
  if (mode >= 1 && mode <= 5) mCore->mStream->WriteCharField("Shading", kLetters[mode - 1]);
  return true;
}

bool ZnxNativeWriterB::WriteModelCulling(ZnxNode* node) {
  const int32_t mode = node->GetCullingMode();
  mCore->mStream->WriteStringField("Culling", mode == 1 ? "CullingOnCCW" : mode == 2 ? "CullingOnCW" : "CullingOff");
  return true;
}

bool ZnxNativeWriterB::WriteNodeProperties(ZnxNode* node) {
  node->UpdatePropertiesFromPivotInfo();
  mCore->WriteObjectWithProgress(node);
  return true;
}

bool ZnxNativeWriterB::WriteModel(ZnxNode* node) {
  if (!node) return true;
  // A refused header (a template outside the reference list) leaves the model out rather
  // than writing a block without its field.
  if (!mCore->WriteObjectHeader(node, "Model", ModelSectionKindName(node))) return true;
  ZnxFieldStream* s = mCore->mStream;
  s->BeginBlock();
  s->WriteIntField("Version", 232);
  WriteNodeProperties(node);
  WriteModelShading(node);
  WriteModelCulling(node);
  s->EndBlock();
  s->EndField();
  return true;
}

bool ZnxNativeWriterB::WriteNodeAttribute(ZnxNodeAttribute* attribute) {
  if (!attribute) return false;
  const bool known = attribute->GetAttributeType() != ZnxNodeAttribute::eUnknown;
  const ZnxClassId classId = attribute->GetClassId();
  bool written = false;
  if (known) {
    const char* section = classId.Is(ZnxGeometryBase::ClassId) ? "Geometry" : "NodeAttribute";
    written = mCore->WriteObjectHeader(attribute, section, ModelSectionKindName(attribute));
  } else {
    const char* section = classId.GetFileType(false);
    written = section && *section && mCore->WriteObjectHeader(attribute, section, classId.GetName());
  }
  if (!written) return false;
  ZnxFieldStream* s = mCore->mStream;
  s->BeginBlock();
  mCore->WriteObjectWithProgress(attribute);
  if (known && mNodeAttributeContentWriter) mNodeAttributeContentWriter(*this, attribute);
  s->EndBlock();
  s->EndField();
  return true;
}

namespace {

// The two kinds of object that carry a version and their properties and nothing else.
void ModelSectionPropertiesOnly(ZnxNativeWriterBCore& core, ZnxObject* object, const char* section) {
  if (!core.WriteObjectHeader(object, section, ModelSectionKindName(object))) return;
  core.mStream->BeginBlock();
  core.mStream->WriteIntField("Version", 100);
  core.WriteObjectWithProgress(object);
  core.mStream->EndBlock();
  core.mStream->EndField();
}

}  // namespace

bool ZnxNativeWriterB::WriteGenericNode(ZnxGenericNode* node) {
  if (node) ModelSectionPropertiesOnly(*mCore, node, "GenericNode");
  return true;
}

bool ZnxNativeWriterB::WriteCache(ZnxCache* cache) {
  if (cache) ModelSectionPropertiesOnly(*mCore, cache, "Cache");
  return true;
}
