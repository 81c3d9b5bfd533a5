// Selections, collections, documents, constraints and caches of a 7.x file.

#include <cstring>
#include <string>
#include <vector>

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_type_codes.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_field_values.h"
#include "sdk/io/native/znx_native_media_paths.h"
#include "sdk/io/native/znx_native_read_context.h"
#include "sdk/io/native/znx_native_reader_b.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_collection.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_selection_node.h"
#include "sdk/scene/znx_selection_set.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_constraint.h"

namespace {

// Reads the 7.x records of selection nodes, selection sets, collections, documents, constraints
// and caches from the reader's field stream into objects the caller has already made. Each reader
// gets the stream, returns false on a null object or stream, and reads fields in their stored
// order. Most values come through ReadPropertiesOnly, and header ints such as "Version" are
// consumed only to move past them. The constraint reader first checks the import setting named by
// kCollectionsConstraintOption, then rewrites the legacy parent offsets once the properties are in
// place. The cache reader replaces a missing absolute file name with one found beside the scene.
constexpr const char* kCollectionsConstraintOption = "Import|AdvOptGrp|FileFormat|Znx|Constraint";
// The parent constraint's legacy per-source offsets.
constexpr const char* kCollectionsOffsetR = ".Offset R";
constexpr const char* kCollectionsOffsetT = ".Offset T";

// True when text ends with end; an empty end matches any text. The length test keeps text + length
// - tail from pointing before text.
bool CollectionsEndsWith(const char* text, const char* end) {
  const size_t length = std::strlen(text);
  const size_t tail = std::strlen(end);
  return length >= tail && std::strcmp(text + length - tail, end) == 0;
}

// Appends the field's ints to list and keeps what list already holds. A missing field leaves list
// untouched, and CloseField is called only after a successful OpenField.
void CollectionsAppendIndices(ZnxFieldStream* stream, const char* name, ZnxArray<int32_t>& list) {
  if (!stream->OpenField(name)) return;
  for (const int32_t index : ZnxNativeReadIntValues(stream)) list.Add(index);
  stream->CloseField();
}

}  // namespace

// The membership flag is false when "IsTheNodeInSet" is absent. Each of the three index arrays is
// only extended, so a reused node accumulates indices.
bool ZnxNativeReaderB::ReadSelectionNode(ZnxSelectionNode* node) {
  ZnxFieldStream* stream = GetStream();
  if (!node || !stream) return false;
  stream->ReadIntField("SelectionNode", 100);  // read, not used
  ReadPropertiesOnly(node);
  stream->ReadStringField("Node", "");  // read, not used: the connections name the node
  node->mIsTheNodeInSet = stream->ReadIntField("IsTheNodeInSet", 0) != 0;
  CollectionsAppendIndices(stream, "VertexIndexArray", node->mVertexIndexArray);
  CollectionsAppendIndices(stream, "EdgeIndexArray", node->mEdgeIndexArray);
  CollectionsAppendIndices(stream, "PolygonIndexArray", node->mPolygonIndexArray);
  return true;
}

// Only the properties are kept; the node count is read past and sizes nothing.
bool ZnxNativeReaderB::ReadSelectionSet(ZnxSelectionSet* set) {
  ZnxFieldStream* stream = GetStream();
  if (!set || !stream) return false;
  stream->ReadIntField("Collection", 100);  // read, not used
  ReadPropertiesOnly(set);
  stream->ReadIntField("NbSelectionNodes", 0);  // read, not used
  return true;
}

// Collections store only a version and properties, so the result is ReadPropertiesOnly's.
bool ZnxNativeReaderB::ReadCollection(ZnxCollection* collection) {
  ZnxFieldStream* stream = GetStream();
  if (!collection || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  return ReadPropertiesOnly(collection);
}

// Documents use the same layout as collections: one version int, then properties.
bool ZnxNativeReaderB::ReadDocument(ZnxDocument* document) {
  ZnxFieldStream* stream = GetStream();
  if (!document || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  return ReadPropertiesOnly(document);
}

bool ZnxNativeReaderB::ReadConstraint(ZnxConstraint* constraint) {
  ZnxFieldStream* stream = GetStream();
  if (!constraint || !stream) return false;
  const ZnxIOSettings* settings = mContext->mIOSettings;
  // When the setting exists and is off, the constraint is refused before anything is read. With no
  // settings object, the default true lets it through.
  if (settings && !settings->GetBoolProp(kCollectionsConstraintOption, true)) return false;
  ReadPropertiesOnly(constraint);
  // Version 101 parent constraints kept the offsets of their first source in one field.
  if (constraint->GetConstraintKind() != ZnxConstraint::eParent || stream->GetFieldCount("Version") == 0 ||
      stream->ReadIntField("Version", 0) != 101) {
    // Reached for any constraint that is not a parent, has no "Version" field, or has a version
    // other than 101; its properties stay as read. Counting the field first means a missing
    // "Version" cannot be taken for a stored 0.
    return true;
  }
  // Only the first property whose name ends in ".Offset R" is patched. The loop breaks after it,
  // so later sources keep their property values.
  for (ZnxProperty property = constraint->GetFirstProperty(); property.IsValid();
       property = constraint->GetNextProperty(property)) {
    const char* name = property.GetName();
    if (!name || !CollectionsEndsWith(name, kCollectionsOffsetR)) continue;
    // Up to six values: the first three go to the R property and the last three to its T partner.
    // Missing values stay zero and any past six are dropped; for example, four values give R =
    // (v0, v1, v2) and T = (v3, 0, 0).
    double offsets[6] = {0, 0, 0, 0, 0, 0};
    // Without an "Offset" field the R property is still overwritten, with zeros.
    if (stream->OpenField("Offset")) {
      const std::vector<double> values = ZnxNativeReadDoubleValues(stream);
      stream->CloseField();
      for (size_t i = 0; i < values.size() && i < 6; ++i) offsets[i] = values[i];
    }
    property.Set(offsets, eZnxDouble3);
    // The partner name swaps the suffix, so "Src.Offset R" becomes "Src.Offset T". When no such
    // property exists, only R is set.
    std::string partner(name, std::strlen(name) - std::strlen(kCollectionsOffsetR));
    partner += kCollectionsOffsetT;
    ZnxProperty translation = constraint->FindProperty(partner.c_str());
    if (translation.IsValid()) translation.Set(offsets + 3, eZnxDouble3);
    break;
  }
  return true;
}

bool ZnxNativeReaderB::ReadCache(ZnxCache* cache) {
  ZnxFieldStream* stream = GetStream();
  if (!cache || !stream) return false;
  stream->ReadIntField("Version", 100);  // read, not used
  ReadPropertiesOnly(cache);
  // Both names are taken after ReadPropertiesOnly, because they come from the properties it
  // filled.
  const ZnxString relative = cache->CacheFileName.Get<ZnxString>();
  const ZnxString absolute = cache->CacheAbsoluteFileName.Get<ZnxString>();
  // An absolute name that exists is kept, and nothing else is probed.
  if (ZnxFileUtils::Exist(absolute.CStr())) return true;
  // A moved scene keeps its caches beside it; nothing outside its folder is probed.
  const ZnxString beside = ZnxNativeFindBesideScene(stream, relative.CStr());
  // An empty result means nothing was found beside the scene, and the stored absolute name is left
  // as read.
  if (!beside.IsEmpty()) cache->CacheAbsoluteFileName.Set<ZnxString>(beside);
  return true;
}
