#pragma once
// Reading COLLADA data sources: a "source" element's value array ("float_array", "Name_array"
// or "IDREF_array") read through its "technique_common"/"accessor" grouping, the "input"
// elements that point at sources by semantic, and the filling of layer elements (UVs, colours,
// vectors) from a source.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "sdk/foundation/znx_string.h"
#include "sdk/formats/collada/znx_collada_element.h"

struct _xmlNode;
class ZnxMesh;
class ZnxLayerElementUV;
class ZnxLayerElementVertexColor;
class ZnxLayerElement;
template <typename T>
class ZnxLayerElementArrayTemplate;

// Source id → "source" element, one per document.
using ZnxColladaSourceMap = std::map<std::string, _xmlNode*>;

// The accessor of one "source": its count, stride and offset over the array's text.
class ZnxColladaSource : public ZnxColladaText {
 public:
  enum EArray : int32_t { eFloatArray, eNameArray };

  ZnxColladaSource(_xmlNode* source, EArray array);

  int32_t GetCount() const { return mCount; }
  int32_t GetStride() const { return mStride; }
  int32_t GetOffset() const { return mOffset; }
  // The accessor is one that the array can fill: count and offset not negative, stride at least
  // 1, and count × stride within the array's own "count" and within what its text can hold
  // (one character and one separator per value).
  bool IsUsable() const;

 private:
  int32_t mCount = 0;
  int32_t mStride = 1;
  int32_t mOffset = 0;
  int64_t mArrayCount = -1;
};

namespace ZnxColladaUtils {

// Reads the numbers of the text whose component index (0 ... group - 1, advancing with every
// attempt that moved the parser) lies in [first, first + components) into records of
// `recordLength` slots: `leading` fillers, `perRecord` numbers, then trailing fillers.
// Returns the count of numbers stored, or 0 when the text holds more selected numbers than
// `capacity`, or when the layout is impossible (group < 1, a record too short). The
// destination must hold capacity / perRecord (rounded up) records.
int64_t ReadNumbers(const char* text, double* destination, int64_t capacity, int32_t first,
                    int32_t components, int32_t group, int32_t leading, int32_t perRecord,
                    int32_t recordLength, double filler);
// The same over white-space-delimited tokens.
int64_t ReadTokens(const char* text, ZnxString* destination, int64_t capacity, int32_t first,
                   int32_t components, int32_t group, int32_t leading, int32_t perRecord,
                   int32_t recordLength, const char* filler);

// A counted array of empty strings in one block; freed with FreeStringArray.
ZnxString* NewStringArray(int32_t count);
int32_t GetStringArrayCount(const ZnxString* strings);
void FreeStringArray(ZnxString* strings);

// Fills a layer element from the source: by polygon vertex, index to direct, the direct array
// set to the accessor's count, the first c components of every group taken and the rest of each
// record (2 slots for UVs, 4 for colours and vectors) filled with 1. Returns the element's index
// array for the caller to fill; null when the source cannot fill the element.
ZnxLayerElementArrayTemplate<int32_t>* ReadUVElement(ZnxLayerElementUV* element, _xmlNode* source,
                                                     int32_t c);
ZnxLayerElementArrayTemplate<int32_t>* ReadColorElement(ZnxLayerElementVertexColor* element,
                                                        _xmlNode* source, int32_t c);
// A normal, tangent or binormal element.
ZnxLayerElementArrayTemplate<int32_t>* ReadVectorElement(ZnxLayerElement* element, _xmlNode* source,
                                                         int32_t c);
// As the three above for an element of kind 1 to 3, 6 or 7, appending the source's values after
// those the element holds when `append` is set. Returns the index of the first value read, or
// -1 when the source cannot fill the element. `read`, when given, receives the count of
// numbers read (0 also when the array holds more than the accessor allows).
int32_t FillLayerElement(ZnxLayerElement* element, int32_t kind, _xmlNode* source, int32_t c,
                         bool append, int64_t* read = nullptr);

// Appends zero indices to every by-polygon-vertex UV set of the mesh until it covers every
// polygon vertex, when the mesh has any UV set.
void PadUVIndices(ZnxMesh* mesh);
// (layer element kind, component count) of an input semantic; (0, 0) for the others.
std::pair<int32_t, int32_t> SemanticToLayerElement(const char* semantic);
// The "source" of the first "input" child with the semantic; null when that child's source id
// is not in the map.
_xmlNode* FindInputSource(_xmlNode* parent, const char* semantic, const ZnxColladaSourceMap& sources);

}  // namespace ZnxColladaUtils
