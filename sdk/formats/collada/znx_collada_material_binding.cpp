// Material binding and effect values: the materials an instance binds become the node's, in
// order, and their symbols the list by which the primitives find their material index; the
// transparency rules of the common profile; colour, value and texture parameters read through
// the "newparam" and "setparam" scopes; typed properties made from parameter values.

#include <string>
#include <vector>

#include "sdk/foundation/znx_matrix.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/collada/znx_collada_element.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

using namespace ZnxColladaUtils;

namespace {

// Sets a number or colour property from the element's first one or three numbers.
void SetFromNumbers(ZnxProperty& property, _xmlNode* element) {
  double values[3];
  if (property.GetPropertyDataType().GetType() == 12) {
    ElementNumbers(element, values, 1);
    property.Set(values[0]);
  } else if (property.GetPropertyDataType().GetType() == 14) {
    ElementNumbers(element, values, 3);
    property.Set(ZnxVector3(values[0], values[1], values[2]));
  }
}

bool IsNumberProperty(const ZnxProperty& property) {
  return property.GetPropertyDataType().GetType() == 12;
}

}  // namespace

// Returns false only when node or instance is null. When bind_material has neither a
// technique_common nor a technique child, it returns true and leaves the node's current materials
// as they were.
bool ZnxColladaReader::ReadBindMaterial(ZnxNode* node, _xmlNode* instance,
                                        std::vector<ZnxString>& symbols) {
  if (!node || !instance) return false;
  _xmlNode* binding = FindChildElement(instance, "bind_material");
  _xmlNode* technique = FindChildElement(binding, "technique_common");
  if (!technique) technique = FindChildElement(binding, "technique");
  if (!technique) return true;
  std::vector<_xmlNode*> instances;
  CollectChildElements(technique, "instance_material", instances);
  // Existing materials are dropped first, so the node ends up with exactly the bound surface
  // materials, in document order.
  node->RemoveAllMaterials();
  for (_xmlNode* material : instances) {
    const ZnxString symbol = GetAttribute(material, "symbol");
    const ZnxString target = GetTargetId(material);
    // Only surface materials take a place, so the symbols stay aligned with the node's
    // material indices.
    auto* surface = ZnxObjectCast<ZnxSurfaceMaterial>(GetLibraryObject(eLibraryMaterials, target.CStr()));
    if (!surface) continue;
    node->AddMaterial(surface);
    // The symbols vector is appended to and never cleared here. With targets "#missing", "#lost"
    // and "#m", only "m" resolves, so its symbol lands at index 0, matching node material 0.
    symbols.push_back(symbol);
  }
  return true;
}

// Returns false when neither a transparency number nor a transparent colour is given, and the
// material is then left as it was. Otherwise it returns true, but writes the material only for a
// known opaque mode.
bool ZnxColladaReader::ReadTransparency(_xmlNode* shader, ZnxSurfaceMaterial* material) {
  // A_ONE is the mode used when transparent is absent or has no opaque attribute.
  ZnxString mode = "A_ONE";
  // Opaque white is used when transparent has no color child.
  double color[4] = {1.0, 1.0, 1.0, 1.0};
  bool hasColor = false;
  double transparency = 1.0;
  bool hasTransparency = false;
  if (_xmlNode* element = FindChildElement(shader, "transparency")) {
    ZnxColladaText text(element);
    double value = 0.0;
    hasTransparency = ParseDouble(text.GetText(), value);
    if (hasTransparency) transparency = value;
  }
  _xmlNode* transparent = FindChildElement(shader, "transparent");
  if (transparent) {
    const ZnxString opaque = GetAttribute(transparent, "opaque");
    if (!opaque.IsEmpty()) mode = opaque;
    if (_xmlNode* colorElement = FindChildElement(transparent, "color")) {
      ElementNumbers(colorElement, color, 4);
      hasColor = true;
    }
    // This method only warns about a texture under transparent, and only for modes other than
    // RGB_ZERO; it does not connect the texture.
    if (FindChildElement(transparent, "texture") && mode != "RGB_ZERO") {
      LogWarning((ZnxString("Unsupported opaque mode for transparent texture: ") + Quote(mode.CStr())).CStr());
    }
    if (!hasColor && !hasTransparency) return false;
  } else if (!hasTransparency) {
    return false;
  }
  double rgb[3] = {color[0], color[1], color[2]};
  double factor = transparency;
  // RGB_ZERO keeps the colour and scales it by transparency. A_ZERO puts alpha in all three
  // channels, so alpha 0.5 with transparency 0.5 gives 0.25 in each.
  if (mode == "RGB_ZERO" || mode == "A_ZERO") {
    if (mode == "A_ZERO") rgb[0] = rgb[1] = rgb[2] = color[3];
  } else if (mode == "RGB_ONE" || mode == "A_ONE") {
    // The ONE modes invert both parts. A_ONE with alpha 0.25 and transparency 0.5 gives 0.75 × 0.5
    // = 0.375. RGB_ONE with (0.2, 0.4, 0.6) and 0.5 gives (0.4, 0.3, 0.2). With no colour,
    // transparency 0.25 gives 0.75 grey.
    factor = 1.0 - transparency;
    if (!hasColor) {
      rgb[0] = rgb[1] = rgb[2] = 1.0;
    } else {
      for (double& c : rgb) c = mode == "A_ONE" ? 1.0 - color[3] : 1.0 - c;
    }
  } else {
    // Mode names compare case-sensitively, so "a_one" lands here, nothing is written, and the
    // result is still true.
    LogWarning((ZnxString("Invalid opaque mode ") + Quote(mode.CStr())).CStr());
    return true;
  }
  // With a null material, the return value alone reports whether transparency was found.
  if (!material) return true;
  ZnxProperty transparentColor = material->FindProperty("TransparentColor");
  ZnxProperty transparencyFactor = material->FindProperty("TransparencyFactor");
  transparentColor.Set(ZnxVector3(rgb[0] * factor, rgb[1] * factor, rgb[2] * factor));
  // The factor is already folded into the colour, so the stored factor is always 1.
  transparencyFactor.Set(1.0);
  return true;
}

// The checks run in order (a param reference, then a texture, then an inline value) and the first
// one found decides.
void ZnxColladaReader::ReadEffectValue(_xmlNode* parameter, ZnxProperty& property) {
  if (_xmlNode* param = FindChildElement(parameter, "param")) {
    const ZnxString ref = GetAttribute(param, "ref");
    // A ref with no matching newparam is ignored even when a setparam exists. When both exist, the
    // setparam's value wins.
    _xmlNode* newParam = mParamScope.FindNewParam(ref.CStr());
    if (!newParam) return;
    _xmlNode* value = mParamScope.FindSetParam(ref.CStr());
    if (!value) value = newParam;
    // Referenced values are read from "float" or "float4", while inline values are read from
    // "float" or "color".
    SetFromNumbers(property, FindChildElement(value, IsNumberProperty(property) ? "float" : "float4"));
    return;
  }
  if (_xmlNode* texture = FindChildElement(parameter, "texture")) {
    if (ZnxFileTexture* file = ReadTexture(texture)) property.ConnectSource(file);
    return;
  }
  SetFromNumbers(property, FindChildElement(parameter, IsNumberProperty(property) ? "float" : "color"));
}

// Makes one property called name on object, its type chosen by the value's element name: int,
// float, float3, float4x4, string and surface are handled. Any other element, such as bool, makes
// no property.
void ZnxColladaReader::ReadNewParamValue(ZnxObject* object, const char* name, _xmlNode* value) {
  if (!object || !name || !value) return;
  ZnxColladaText text(value);
  if (IsNamed(value, "int")) {
    int32_t number = 0;
    ParseInt(text.GetText(), number);
    ZnxProperty::Create(object, ZnxIntegerDT, name, name).Set(number);
  } else if (IsNamed(value, "float")) {
    double number = 0.0;
    // A float that fails to parse is stored as 0.
    if (!ParseDouble(text.GetText(), number)) number = 0.0;
    ZnxProperty::Create(object, ZnxFloatDT, name, name).Set(float(number));
  } else if (IsNamed(value, "float3")) {
    double numbers[3];
    ElementNumbers(value, numbers, 3);
    ZnxProperty::Create(object, ZnxVectorDT, name, name).Set(ZnxVector3(numbers[0], numbers[1], numbers[2]));
  } else if (IsNamed(value, "float4x4")) {
    ZnxMatrix matrix;
    ParseMatrix(text.GetText(), matrix);
    ZnxProperty::Create(object, ZnxMatrixTransformationDT, name, name).Set(matrix);
  } else if (IsNamed(value, "string")) {
    ZnxString token;
    // Only the first token is kept, so "first second" becomes "first".
    if (text.GetText()) ParseToken(text.GetText(), token);
    ZnxProperty::Create(object, ZnxWqStringDT, name, name).Set(token);
  } else if (IsNamed(value, "surface")) {
    // A surface becomes a vector property whose source is the file texture of the image named by
    // init_from. The property is created even when that image is not found.
    ZnxProperty property = ZnxProperty::Create(object, ZnxVectorDT, name, name);
    const ZnxString image = ElementToken(FindChildElement(value, "init_from"));
    if (auto* texture = ZnxObjectCast<ZnxFileTexture>(GetLibraryObject(eLibraryImages, image.CStr()))) {
      property.ConnectSource(texture);
    }
  }
}
