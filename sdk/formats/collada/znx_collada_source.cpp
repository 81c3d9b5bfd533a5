/*
 * Turns COLLADA "source" elements into numbers, tokens and mesh layer data. ZnxColladaSource reads
 * an accessor's count, stride and offset and the value array's declared count. IsUsable checks
 * these against the array before FillLayerElement writes anything. ReadNumbers, ReadTokens and
 * FillLayerElement share ReadGrouped, which walks the text once and packs the selected components
 * of each group into fixed-length records padded with a filler. String arrays keep their count in
 * a header just before the first string, so only pointers from NewStringArray may reach
 * GetStringArrayCount or FreeStringArray.
 */
#include "sdk/formats/collada/znx_collada_source.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"

namespace {

using ZnxColladaUtils::FindChildElement;

// Reads one value at the cursor; both instances walk the text the same way.
struct NumberReader {
  using Slot = double;
  double filler;
  bool Read(const char* p, double& value, const char** end) const {
    return ZnxColladaUtils::ParseDouble(p, value, end);
  }
  void Fill(double& slot) const { slot = filler; }
};

struct TokenReader {
  using Slot = ZnxString;
  const char* filler;
  bool Read(const char* p, ZnxString& value, const char** end) const {
    return ZnxColladaUtils::ParseToken(p, value, end);
  }
  // A null filler writes an empty string instead of copying from a null pointer.
  void Fill(ZnxString& slot) const { slot = filler ? filler : ""; }
};

// Reader supplies how one value is parsed and what a padding slot gets, so numbers and tokens
// share the same component counting and capacity rule.
template <typename Reader>
int64_t ReadGrouped(const Reader& reader, const char* text, typename Reader::Slot* destination,
                    int64_t capacity, int32_t first, int32_t components, int32_t group,
                    int32_t leading, int32_t perRecord, int32_t recordLength) {
  // A group of no components would never advance; a record must hold its own values.
  if (!text || !destination || group < 1 || perRecord < 1 || leading < 0 ||
      recordLength < leading + perRecord) {
    return 0;
  }
  // Slots left after the leading fillers and the values; for a colour record, 4 - 0 - 3 = 1 slot
  // gets the filler.
  const int32_t trailing = recordLength - leading - perRecord;
  int64_t stored = 0;
  int32_t inRecord = 0;
  int32_t component = 0;
  typename Reader::Slot* out = destination;
  const char* p = text;
  typename Reader::Slot value{};
  while (*p) {
    const char* next = p;
    const bool ok = reader.Read(p, value, &next);
    // A read that did not move the cursor ends the walk, so trailing white space or text the
    // reader cannot pass cannot loop forever.
    if (next == p) break;
    p = next;
    // A failed read that still moved the cursor stores nothing but still advances the component
    // below, so later values keep their place in the group.
    if (ok && component >= first && component - first < components) {
      // One selected value beyond capacity makes the result 0, although the earlier slots are
      // already written.
      if (stored >= capacity) return 0;
      if (inRecord == 0) {
        for (int32_t i = 0; i < leading; ++i) reader.Fill(*out++);
      }
      *out++ = value;
      ++stored;
      if (++inRecord == perRecord) {
        // A record cut short by the end of the text gets no trailing fillers.
        for (int32_t i = 0; i < trailing; ++i) reader.Fill(*out++);
        inRecord = 0;
      }
    }
    // Example: with group 3, first 0 and components 2, tokens 0, 1, 3, 4, 6 and 7 are stored and
    // 2, 5 and 8 skipped.
    if (++component == group) component = 0;
  }
  return stored;
}

struct StringArrayHeader {
  int32_t count;
};

// The strings start after the header, aligned for a string.
constexpr size_t kStringArrayOffset =
    (sizeof(StringArrayHeader) + alignof(ZnxString) - 1) / alignof(ZnxString) * alignof(ZnxString);

}  // namespace

// A missing "technique_common" or "accessor" keeps the defaults: count 0, stride 1, offset 0.
ZnxColladaSource::ZnxColladaSource(_xmlNode* source, EArray array) {
  _xmlNode* technique = FindChildElement(source, "technique_common");
  if (_xmlNode* accessor = FindChildElement(technique, "accessor")) {
    if (ZnxColladaUtils::HasAttribute(accessor, "count")) {
      ZnxColladaUtils::ParseInt(ZnxColladaUtils::GetAttribute(accessor, "count").CStr(), mCount);
    }
    if (ZnxColladaUtils::HasAttribute(accessor, "stride")) {
      ZnxColladaUtils::ParseInt(ZnxColladaUtils::GetAttribute(accessor, "stride").CStr(), mStride);
    }
    if (ZnxColladaUtils::HasAttribute(accessor, "offset")) {
      ZnxColladaUtils::ParseInt(ZnxColladaUtils::GetAttribute(accessor, "offset").CStr(), mOffset);
    }
  }
  // Name sources look in "Name_array" first and fall back to "IDREF_array".
  _xmlNode* values = FindChildElement(source, array == eFloatArray ? "float_array" : "Name_array");
  if (!values && array == eNameArray) values = FindChildElement(source, "IDREF_array");
  if (values && ZnxColladaUtils::HasAttribute(values, "count")) {
    int32_t count = 0;
    if (ZnxColladaUtils::ParseInt(ZnxColladaUtils::GetAttribute(values, "count").CStr(), count)) {
      mArrayCount = count;
      // Without a technique, the array's count becomes the accessor's count, with stride 1, one
      // value per group.
      if (!technique) mCount = count;
    }
  }
  TakeText(values);
}

bool ZnxColladaSource::IsUsable() const {
  // mArrayCount stays -1 when the array declares no count, which skips the first bound below.
  if (mCount < 0 || mStride < 1 || mOffset < 0) return false;
  // Computed in 64 bits so that count × stride cannot overflow.
  const int64_t needed = int64_t(mOffset) + int64_t(mCount) * mStride;
  if (mArrayCount >= 0 && needed > mArrayCount) return false;
  // A text of length L holds at most (L + 1) / 2 values; "1 2 3" has length 5 and room for 3.
  return needed <= int64_t((GetLength() + 1) / 2);
}

namespace ZnxColladaUtils {

int64_t ReadNumbers(const char* text, double* destination, int64_t capacity, int32_t first,
                    int32_t components, int32_t group, int32_t leading, int32_t perRecord,
                    int32_t recordLength, double filler) {
  return ReadGrouped(NumberReader{filler}, text, destination, capacity, first, components, group,
                     leading, perRecord, recordLength);
}

int64_t ReadTokens(const char* text, ZnxString* destination, int64_t capacity, int32_t first,
                   int32_t components, int32_t group, int32_t leading, int32_t perRecord,
                   int32_t recordLength, const char* filler) {
  return ReadGrouped(TokenReader{filler}, text, destination, capacity, first, components, group,
                     leading, perRecord, recordLength);
}

// A negative count gives null; a zero count still allocates a block holding only the header.
ZnxString* NewStringArray(int32_t count) {
  if (count < 0) return nullptr;
  // If ZnxString aligns to 8, the 4-byte header is rounded to (4 + 7) / 8 * 8 = 8, where the
  // strings start.
  const size_t bytes = kStringArrayOffset + size_t(count) * sizeof(ZnxString);
  auto* block = static_cast<unsigned char*>(ZnxMalloc(bytes));
  if (!block) return nullptr;
  // The header and each string are built by placement new in raw memory, so FreeStringArray runs
  // the destructors before freeing.
  new (block) StringArrayHeader{count};
  auto* strings = reinterpret_cast<ZnxString*>(block + kStringArrayOffset);
  for (int32_t i = 0; i < count; ++i) new (strings + i) ZnxString();
  return strings;
}

// Valid only for a pointer returned by NewStringArray: it steps back kStringArrayOffset bytes to
// the header.
int32_t GetStringArrayCount(const ZnxString* strings) {
  if (!strings) return 0;
  const auto* block = reinterpret_cast<const unsigned char*>(strings) - kStringArrayOffset;
  return reinterpret_cast<const StringArrayHeader*>(block)->count;
}

void FreeStringArray(ZnxString* strings) {
  if (!strings) return;
  const int32_t count = GetStringArrayCount(strings);
  for (int32_t i = 0; i < count; ++i) strings[i].~ZnxString();
  ZnxFree(reinterpret_cast<unsigned char*>(strings) - kStringArrayOffset);
}

// The record length comes from `kind`, not from the element, which is why ReadVectorElement passes
// the element's own kind.
int32_t FillLayerElement(ZnxLayerElement* element, int32_t kind, _xmlNode* sourceElement,
                         int32_t c, bool append, int64_t* read) {
  // Cleared first so that every early return leaves it at 0.
  if (read) *read = 0;
  if (!element || c < 1) return -1;
  ZnxColladaSource source(sourceElement, ZnxColladaSource::eFloatArray);
  if (!source.IsUsable()) return -1;
  // UVs are records of two doubles, colours and vectors of four.
  const int32_t recordLength = kind == ZnxLayerElement::eUV ? 2 : 4;
  ZnxLayerElementArray* direct = element->GetDirectArray();
  if (!direct) return -1;
  // Appending starts at the current end: with 10 values held and 4 in the source, the values go to
  // 10 to 13 and 10 is returned.
  const int32_t base = append ? direct->GetCount() : 0;
  const int32_t count = source.GetCount();
  // Checked before SetCount so that base + count cannot wrap the 32-bit count.
  if (int64_t(base) + count > std::numeric_limits<int32_t>::max()) return -1;
  direct->SetCount(base + count);
  // A resize that did not take leaves another count, caught here before any write.
  if (direct->GetCount() != base + count) return -1;
  element->SetMappingMode(ZnxLayerElement::eByPolygonVertex);
  element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  // An empty source still gets the modes and the resize, but there is nothing to lock or read.
  if (count == 0) return base;
  const int32_t dataType = direct->GetDataType();
  void* data = direct->GetLocked(ZnxLayerElementArray::eWriteLock, dataType);
  if (!data) return -1;
  // A group narrower than c gives what it has; the rest of the record is filler.
  const int32_t taken = std::min(c, source.GetStride());
  // The locked data is treated as doubles, recordLength per element, so the first `base` elements
  // are skipped as base × recordLength doubles.
  double* values = static_cast<double*>(data) + int64_t(base) * recordLength;
  // The capacity is taken × count, so an array with more selected numbers than the accessor's
  // count puts 0 in `read`.
  const int64_t numbers = ReadNumbers(source.GetText(), values, int64_t(taken) * count, 0, taken,
                                     source.GetStride(), 0, taken, recordLength, 1.0);
  if (read) *read = numbers;
  direct->Release(&data, dataType);
  return base;
}

ZnxLayerElementArrayTemplate<int32_t>* ReadUVElement(ZnxLayerElementUV* element, _xmlNode* source,
                                                     int32_t c) {
  if (FillLayerElement(element, ZnxLayerElement::eUV, source, c, false) < 0) return nullptr;
  return &element->GetIndexArray();
}

ZnxLayerElementArrayTemplate<int32_t>* ReadColorElement(ZnxLayerElementVertexColor* element,
                                                        _xmlNode* source, int32_t c) {
  if (FillLayerElement(element, ZnxLayerElement::eVertexColor, source, c, false) < 0) return nullptr;
  return &element->GetIndexArray();
}

ZnxLayerElementArrayTemplate<int32_t>* ReadVectorElement(ZnxLayerElement* element, _xmlNode* source,
                                                         int32_t c) {
  if (!element || FillLayerElement(element, element->GetKind(), source, c, false) < 0) return nullptr;
  return element->GetIndexArray();
}

// Index arrays are only grown to the polygon-vertex count; longer ones are left as they are.
void PadUVIndices(ZnxMesh* mesh) {
  if (!mesh) return;
  bool anyUV = false;
  // Stops at the first layer with a UV set; a mesh with none is left untouched.
  for (int32_t l = 0; l < mesh->GetLayerCount() && !anyUV; ++l) {
    const ZnxLayer* layer = mesh->GetLayer(l);
    anyUV = layer && layer->GetUVSetCount() > 0;
  }
  if (!anyUV) return;
  const int32_t total = mesh->GetPolygonVertexCount();
  for (int32_t l = 0; l < mesh->GetLayerCount(); ++l) {
    const ZnxLayer* layer = mesh->GetLayer(l);
    if (!layer) continue;
    for (ZnxLayerElementUV* uv : layer->GetUVSets()) {
      if (!uv || uv->GetMappingMode() != ZnxLayerElement::eByPolygonVertex) continue;
      ZnxLayerElementArrayTemplate<int32_t>& indices = uv->GetIndexArray();
      const int32_t have = indices.GetCount();
      if (have < total) indices.SetCount(total);
    }
  }
}

std::pair<int32_t, int32_t> SemanticToLayerElement(const char* semantic) {
  if (!semantic) return {0, 0};
  if (std::strcmp(semantic, "NORMAL") == 0) return {ZnxLayerElement::eNormal, 3};
  // Colours take 3 components, so when this count is passed as c, FillLayerElement fills the
  // fourth slot with 1.0.
  if (std::strcmp(semantic, "COLOR") == 0) return {ZnxLayerElement::eVertexColor, 3};
  if (std::strcmp(semantic, "UV") == 0 || std::strcmp(semantic, "TEXCOORD") == 0) {
    return {ZnxLayerElement::eUV, 2};
  }
  if (std::strcmp(semantic, "TEXTANGENT") == 0) return {ZnxLayerElement::eTangent, 3};
  if (std::strcmp(semantic, "TEXBINORMAL") == 0) return {ZnxLayerElement::eBinormal, 3};
  return {0, 0};
}

_xmlNode* FindInputSource(_xmlNode* parent, const char* semantic,
                          const ZnxColladaSourceMap& sources) {
  if (!parent || !semantic) return nullptr;
  _xmlNode* input = nullptr;
  // Each call resumes after the previous input, and only the first input with the semantic is
  // looked up, even when its id is not in the map.
  while ((input = FindChildElement(parent, "input", input)) != nullptr) {
    const ZnxString value = GetAttribute(input, "semantic");
    if (value == semantic) break;
  }
  if (!input) return nullptr;
  const auto found = sources.find(GetSourceId(input).CStr());
  return found == sources.end() ? nullptr : found->second;
}

}  // namespace ZnxColladaUtils
