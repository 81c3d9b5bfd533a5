/*
 * Builds COLLADA "source", array, accessor, param and input elements as children in a libxml2
 * tree. Each public writer first turns its typed values (doubles, vectors, colors, matrices or
 * names) into array text. SourceWithArray then adds the "source" with its optional id, the array
 * element with id "<id>-array", and the technique that will hold the accessor. StridedAccessor, or
 * the writer itself, adds the accessor that points back at that array through MakeUrl. All element
 * and attribute creation goes through WriteElement and WriteAttribute, which return null or do
 * nothing when the parent or element is null, so later steps do not crash after a failed one.
 */
#include "sdk/formats/collada/znx_collada_source_writer.h"

#include <cstring>
#include <string>

#include <libxml/tree.h>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_utils.h"

namespace ZnxColladaUtils {

namespace {

// libxml2 takes names and text as xmlChar strings; the cast only reinterprets the bytes and copies
// nothing.
const xmlChar* XmlText(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

_xmlNode* Child(_xmlNode* parent, const char* name, const char* text = nullptr) {
  return WriteElement(parent, name, text);
}

void Attribute(_xmlNode* element, const char* name, const char* value) {
  WriteAttribute(element, name, value);
}

void IntAttribute(_xmlNode* element, const char* name, int64_t value) {
  Attribute(element, name, FormatInt(value).CStr());
}

// Doubles: a line break before every sixteenth value, the first included; spaces between.
std::string DoublesText(const double* values, int64_t count) {
  std::string text;
  for (int64_t i = 0; i < count; ++i) {
    // i % 16 == 0 puts a line break before values 0, 16, 32 and so on. For 20 values the text is a
    // break, 16 values separated by spaces, a break, then 4 more values; a count of 0 gives an
    // empty string.
    text += i % 16 == 0 ? '\n' : ' ';
    AppendFixed(text, values[i]);
  }
  return text;
}

// Records of `width` numbers, each record on its own line after a first line break.
template <typename Record>
std::string RecordsText(const Record* values, int32_t count, int width) {
  // The leading line break is written even for a count of 0, so an empty source still gets "\n" as
  // its array text.
  std::string text = "\n";
  for (int32_t i = 0; i < count; ++i) {
    for (int c = 0; c < width; ++c) {
      if (c) text += ' ';
      // Record must offer operator[] by component index. width picks how many leading components
      // are written, so width 3 on a ZnxVector4 writes components 0 to 2 only.
      AppendFixed(text, values[i][c]);
    }
    text += '\n';
  }
  return text;
}

// The "source" with its id (when given), the array and the technique holding the accessor.
_xmlNode* SourceWithArray(_xmlNode* parent, const char* id, const char* valueType,
                          const std::string& text, int64_t valueCount, bool common,
                          _xmlNode** technique) {
  _xmlNode* source = Child(parent, "source");
  if (!source) return nullptr;
  // A null or empty id leaves the source without an id. The array id is still built from the empty
  // string, giving "-array", so the array and the accessor still name the same id.
  if (id && *id) Attribute(source, "id", id);
  const ZnxString arrayId = ZnxString(id ? id : "") + "-array";
  WriteArray(source, valueType, text.c_str(), arrayId.CStr(), int32_t(valueCount));
  // technique is an out-parameter, and the caller adds the accessor under it. With common false,
  // the accessor goes into a "technique" element carrying the profile attribute set below.
  if (common) {
    *technique = Child(source, "technique_common");
  } else {
    *technique = Child(source, "technique");
    Attribute(*technique, "profile", "PRUV");
  }
  return source;
}

_xmlNode* Param(_xmlNode* accessor, const char* name, const char* type) {
  _xmlNode* param = Child(accessor, "param");
  // A null or empty name gives an unnamed param; the matrix, strided and name sources rely on this
  // for their anonymous params.
  if (name && *name) Attribute(param, "name", name);
  Attribute(param, "type", type);
  return param;
}

// An accessor with "stride" and one param of `type` per name.
void StridedAccessor(_xmlNode* technique, const char* id, int32_t count, int32_t stride,
                     const std::vector<const char*>& params, const char* type) {
  _xmlNode* accessor = Child(technique, "accessor");
  // This must produce the same "<id>-array" that SourceWithArray built; both use the empty string
  // for a null id.
  Attribute(accessor, "source", MakeUrl((ZnxString(id ? id : "") + "-array").CStr()).CStr());
  IntAttribute(accessor, "count", count);
  IntAttribute(accessor, "stride", stride);
  // The number of params comes from the params vector, not from stride: matrix sources pass stride
  // 16 with a single "float4x4" param.
  for (const char* name : params) Param(accessor, name, type);
}

template <typename Record>
_xmlNode* RecordSource(_xmlNode* parent, const char* id, const Record* values, int32_t count,
                       int width, const std::vector<const char*>& params, const char* type) {
  // A negative count, or missing values with a positive count, is rejected before any element is
  // added, so the parent is left untouched.
  if (count < 0 || (count > 0 && !values)) return nullptr;
  _xmlNode* technique = nullptr;
  // The array count is width × count, widened to 64 bits; for example, 10 vectors of width 3 give
  // a float_array of 30 values, one record per line.
  _xmlNode* source = SourceWithArray(parent, id, "float", RecordsText(values, count, width),
                                     int64_t(width) * count, true, &technique);
  StridedAccessor(technique, id, count, width, params, type);
  return source;
}

template <typename Matrix>
_xmlNode* MatrixSource(_xmlNode* parent, const char* id, const Matrix* values, int32_t count,
                       bool byColumn) {
  if (count < 0 || (count > 0 && !values)) return nullptr;
  std::vector<double> numbers;
  numbers.reserve(size_t(count) * 16);
  for (int32_t i = 0; i < count; ++i) {
    for (int a = 0; a < 4; ++a) {
      // byColumn swaps Get's arguments. For an affine matrix the first four numbers are Get(0,0),
      // Get(1,0), Get(2,0), Get(3,0); a general matrix starts with Get(0,0), Get(0,1), Get(0,2),
      // Get(0,3).
      for (int b = 0; b < 4; ++b) numbers.push_back(byColumn ? values[i].Get(b, a) : values[i].Get(a, b));
    }
  }
  _xmlNode* technique = nullptr;
  _xmlNode* source = SourceWithArray(parent, id, "float", DoublesText(numbers.data(), int64_t(numbers.size())),
                                     int64_t(numbers.size()), true, &technique);
  // Stride 16 with one unnamed "float4x4" param makes each accessor element cover one whole
  // matrix.
  StridedAccessor(technique, id, count, 16, {""}, "float4x4");
  return source;
}

}  // namespace

_xmlNode* WriteElement(_xmlNode* parent, const char* name, const char* text) {
  // xmlNewTextChild appends the element as the last child and escapes the text; a null text gives
  // an empty element.
  return parent ? xmlNewTextChild(parent, nullptr, XmlText(name), text ? XmlText(text) : nullptr) : nullptr;
}

void WriteAttribute(_xmlNode* element, const char* name, const char* value) {
  // A null value still writes the attribute, but with an empty value.
  if (element) xmlNewProp(element, XmlText(name), XmlText(value ? value : ""));
}

_xmlNode* WriteStridedSource(_xmlNode* parent, const char* id, const char* valueType,
                             const char* text, int32_t count, int32_t stride, const char* paramType) {
  // A stride below 1 is refused; a count of 0 still writes a source whose array has count 0.
  if (count < 0 || stride < 1) return nullptr;
  _xmlNode* technique = nullptr;
  // The text is used exactly as given, with no formatting here. The array count is count × stride,
  // computed in 64 bits.
  _xmlNode* source = SourceWithArray(parent, id, valueType, text ? text : "", int64_t(count) * stride,
                                     true, &technique);
  // stride copies of "" make one unnamed param per value of a record.
  StridedAccessor(technique, id, count, stride, std::vector<const char*>(size_t(stride), ""), paramType);
  return source;
}

const char* ArrayElementName(const char* valueType) {
  // A null type is handled like an unknown one: the empty name makes WriteArray fall back to a
  // generic "array" element.
  if (!valueType) return "";
  if (std::strcmp(valueType, "float") == 0) return "float_array";
  if (std::strcmp(valueType, "name") == 0) return "Name_array";
  if (std::strcmp(valueType, "int") == 0) return "int_array";
  if (std::strcmp(valueType, "bool") == 0) return "bool_array";
  if (std::strcmp(valueType, "IDREF") == 0) return "IDREF_array";
  return "";
}

_xmlNode* WriteArray(_xmlNode* parent, const char* valueType, const char* text, const char* id,
                     int32_t count) {
  const char* name = ArrayElementName(valueType);
  _xmlNode* array = Child(parent, *name ? name : "array", text);
  // Only the generic "array" carries a "type" attribute; for a null value type that attribute is
  // written empty.
  if (!*name) Attribute(array, "type", valueType);
  Attribute(array, "id", id);
  IntAttribute(array, "count", count);
  return array;
}

_xmlNode* WriteFloatSource(_xmlNode* parent, const char* id, const std::vector<ZnxString>& names,
                           const double* values, int32_t count, bool common) {
  if (count < 0 || (count > 0 && !values)) return nullptr;
  _xmlNode* technique = nullptr;
  _xmlNode* source =
      SourceWithArray(parent, id, "float", DoublesText(values, count), count, common, &technique);
  _xmlNode* accessor = Child(technique, "accessor");
  Attribute(accessor, "source", MakeUrl((ZnxString(id ? id : "") + "-array").CStr()).CStr());
  IntAttribute(accessor, "count", count);
  // Only one name is ever given; further names would each describe a component of a stride
  // the values do not have, so they are left out.
  Param(accessor, names.empty() ? "" : names.front().CStr(), "float");
  return source;
}

_xmlNode* WriteVector4Source(_xmlNode* parent, const char* id, const ZnxVector4* values,
                             int32_t count) {
  // Width 3 writes only x, y and z, so the array holds 3 × count floats, while the accessor's
  // count stays the number of vectors.
  return RecordSource(parent, id, values, count, 3, {"X", "Y", "Z"}, "float");
}

_xmlNode* WriteVector2Source(_xmlNode* parent, const char* id, const ZnxVector2* values,
                             int32_t count) {
  return RecordSource(parent, id, values, count, 2, {"S", "T"}, "float");
}

_xmlNode* WriteColorSource(_xmlNode* parent, const char* id, const ZnxColor* values, int32_t count) {
  // The params are typed "double", but the values still go into a "float_array".
  return RecordSource(parent, id, values, count, 4, {"R", "G", "B", "A"}, "double");
}

_xmlNode* WriteAffineMatrixSource(_xmlNode* parent, const char* id, const ZnxAffineMatrix* values,
                                  int32_t count) {
  return MatrixSource(parent, id, values, count, true);
}

_xmlNode* WriteMatrixSource(_xmlNode* parent, const char* id, const ZnxMatrix* values,
                            int32_t count) {
  return MatrixSource(parent, id, values, count, false);
}

_xmlNode* WriteNameSource(_xmlNode* parent, const char* id, const std::vector<ZnxString>& names,
                          const char* paramType, bool common) {
  // A line break once the names since the last one pass 70 characters.
  std::string text = "\n";
  // run sums the lengths of the names since the last break. The name that pushes it past 70 starts
  // a new line and resets run to 0, so that name's own length is not carried over. For names of
  // 30, 30 and 20 characters, the running sums are 30 and 60, which get spaces, then 80, which
  // gets a break before the third name.
  uint64_t run = 0;
  for (const ZnxString& name : names) {
    run += name.GetLen();
    if (run > 70) {
      text += '\n';
      run = 0;
    } else {
      text += ' ';
    }
    text += name.CStr();
  }
  _xmlNode* technique = nullptr;
  // The count is the number of names; an empty list writes a source with count 0 whose text is a
  // single line break.
  _xmlNode* source = SourceWithArray(parent, id, "name", text, int64_t(names.size()), common, &technique);
  _xmlNode* accessor = Child(technique, "accessor");
  Attribute(accessor, "source", MakeUrl((ZnxString(id ? id : "") + "-array").CStr()).CStr());
  IntAttribute(accessor, "count", int64_t(names.size()));
  Param(accessor, "", paramType);
  return source;
}

_xmlNode* WriteAccessor(_xmlNode* parent, const char* source, int32_t count, int32_t stride,
                        const char* paramName, const char* paramType) {
  _xmlNode* accessor = Child(parent, "accessor");
  // source is used exactly as given here, whereas the writers above build their URL through
  // MakeUrl.
  Attribute(accessor, "source", source);
  IntAttribute(accessor, "count", count);
  if (stride != 1) IntAttribute(accessor, "stride", stride);
  Param(accessor, paramName, paramType);
  return accessor;
}

_xmlNode* WriteInput(_xmlNode* parent, const char* semantic, const char* sourceId, int32_t offset,
                     int32_t set) {
  _xmlNode* input = Child(parent, "input");
  Attribute(input, "semantic", semantic);
  if (offset != -1) IntAttribute(input, "offset", offset);
  if (set != -1) IntAttribute(input, "set", set);
  // Only a null id leaves "source" out; an empty id is still passed to MakeUrl.
  if (sourceId) Attribute(input, "source", MakeUrl(sourceId).CStr());
  return input;
}

}  // namespace ZnxColladaUtils
