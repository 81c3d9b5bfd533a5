// The objects of either layout whose content is a version and their properties, with little
// more: procedural textures, shading implementations, binding tables and operators with their
// entries (and a 6.x table's embedded files), generic nodes and animation curves (whose keys
// follow their properties).

#include "sdk/animation/znx_anim_curve.h"
#include "sdk/io/native/anim_curve_core_storage.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/shading/znx_binding_table.h"
#include "sdk/shading/znx_implementation.h"
#include "sdk/shading/znx_procedural_texture.h"

bool ZnxNativeReaderB::ReadProceduralTexture(ZnxProceduralTexture* texture) { return ReadPropertiesOnly(texture); }

bool ZnxNativeReaderB::ReadImplementation(ZnxImplementation* implementation) {
  ZnxFieldStream* stream = GetStream();
  if (!implementation || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  return ReadPropertiesOnly(implementation);
}

bool ZnxNativeReaderB::ReadGenericNode(ZnxGenericNode* node) {
  ZnxFieldStream* stream = GetStream();
  if (!node || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  ReadPropertiesOnly(node);
  return true;
}

void ZnxNativeReaderB::ReadAnimationCurve(ZnxAnimCurve* curve) {
  if (!curve || !GetStream()) return;
  if (ReadPropertiesOnly(curve)) ZnxRetrieveAnimCurve(curve, GetStream());
}

bool ZnxNativeReaderB::ReadBindingEntries(ZnxBindingTableBase* table) {
  ZnxFieldStream* stream = GetStream();
  if (!table || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  const bool result = ReadPropertiesOnly(table);
  // One entry per field the block holds.
  for (int32_t i = 0, n = stream->GetFieldCount("Entry"); i < n; ++i) {
    if (!stream->OpenFieldOccurrence("Entry", i)) continue;
    ZnxBindingTableEntry& entry = table->AddNewEntry();
    entry.SetSource(stream->ReadString());
    entry.SetEntryType(stream->ReadString(), true);
    entry.SetDestination(stream->ReadString());
    entry.SetEntryType(stream->ReadString(), false);
    stream->CloseField();
  }
  // A 6.x binding table (not an operator) embeds the files its descriptions name.
  if (IsNativeSixLayout(stream)) {
    if (auto* bindingTable = ZnxObjectCast<ZnxBindingTable>(table)) ReadBindingTableFiles(bindingTable);
  }
  return result;
}
