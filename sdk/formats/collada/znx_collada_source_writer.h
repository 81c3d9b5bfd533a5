#pragma once
// Writing COLLADA data sources into a libxml2 tree: value arrays, "source" elements with their
// "technique_common"/"accessor"/"param" description, and "input" elements. Numbers are written
// as the C library's "%f", counts as "%d"; texts are escaped as XML needs.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_string.h"

struct _xmlNode;
class ZnxAffineMatrix;
class ZnxColor;
class ZnxMatrix;
class ZnxVector2;
class ZnxVector4;

namespace ZnxColladaUtils {

// A new last child element of the parent, holding the text when one is given (escaped); null
// for a null parent.
_xmlNode* WriteElement(_xmlNode* parent, const char* name, const char* text = nullptr);
void WriteAttribute(_xmlNode* element, const char* name, const char* value);

// "float" → "float_array", "name" → "Name_array", "int" → "int_array", "bool" → "bool_array",
// "IDREF" → "IDREF_array"; the empty name for any other type.
const char* ArrayElementName(const char* valueType);
// The array element with the text, then "id" and "count". An unknown type gives an "array"
// element whose "type" holds the value type.
_xmlNode* WriteArray(_xmlNode* parent, const char* valueType, const char* text, const char* id,
                     int32_t count);
// A source of doubles with one "float" param, named when a name is given. `common` puts the
// accessor in "technique_common", else in a "technique" of the profile "PRUV".
_xmlNode* WriteFloatSource(_xmlNode* parent, const char* id, const std::vector<ZnxString>& names,
                           const double* values, int32_t count, bool common);
// x, y, z of each vector (params "X", "Y", "Z"); the id is optional.
_xmlNode* WriteVector4Source(_xmlNode* parent, const char* id, const ZnxVector4* values,
                             int32_t count);
// Params "S", "T".
_xmlNode* WriteVector2Source(_xmlNode* parent, const char* id, const ZnxVector2* values,
                             int32_t count);
// Params "R", "G", "B", "A" of the type "double".
_xmlNode* WriteColorSource(_xmlNode* parent, const char* id, const ZnxColor* values, int32_t count);
// Sixteen numbers per matrix, one "float4x4" param; an affine matrix is written column by
// column (COLLADA's row order), a general matrix row by row as stored.
_xmlNode* WriteAffineMatrixSource(_xmlNode* parent, const char* id, const ZnxAffineMatrix* values,
                                  int32_t count);
_xmlNode* WriteMatrixSource(_xmlNode* parent, const char* id, const ZnxMatrix* values,
                            int32_t count);
// A "Name_array" source with one unnamed param of the given type.
_xmlNode* WriteNameSource(_xmlNode* parent, const char* id, const std::vector<ZnxString>& names,
                          const char* paramType, bool common);
// A source of `count` records of `stride` values: the array "id-array" of count × stride values
// holding the text as given, and a common accessor with "stride" and one unnamed param of the
// type per value of a record.
_xmlNode* WriteStridedSource(_xmlNode* parent, const char* id, const char* valueType,
                             const char* text, int32_t count, int32_t stride, const char* paramType);
// "stride" only when not 1, the param's "name" only when not empty.
_xmlNode* WriteAccessor(_xmlNode* parent, const char* source, int32_t count, int32_t stride,
                        const char* paramName, const char* paramType);
// "offset" and "set" only when not -1, "source" only with an id.
_xmlNode* WriteInput(_xmlNode* parent, const char* semantic, const char* sourceId, int32_t offset,
                     int32_t set);

}  // namespace ZnxColladaUtils
