/*
 * Turns mode numbers into the strings native files store. Mapping and reference modes use the
 * layer element's own name lookup and fall back to a default when it returns null. Blend modes
 * index a local table instead.
 */
#include "sdk/io/native/writer/znx_native_mode_names.h"

#include "sdk/scene/znx_layer_element.h"

namespace {

const char* const kNativeBlendModeNames[] = {
    "Translucent", "Add",         "Modulate",    "Modulate2",    "Over",       "Normal",
    "Dissolve",    "Darken",      "Colorburn",   "Linearburn",   "Darkercolor", "Lighten",
    "Screen\t",    "Colordodge",  "Lineardodge", "Lightercolor", "Softlight",  "Hardlight\t",
    "Vividlight",  "Linearlight", "Pinlight",    "Hardmix",      "Difference", "Exclusion",
    "Subtract",    "Divide",      "Hue",         "Saturation",   "Color",      "Luminosity",
    "Overlay",     "MaxBlend"};

}  // namespace

const char* ZnxNativeMappingModeName(int32_t mode) {
  const char* name = ZnxLayerElement::MappingModeName(mode);
  return name ? name : "NoMappingInformation";
}

const char* ZnxNativeReferenceModeName(int32_t mode) {
  const char* name = ZnxLayerElement::ReferenceModeName(mode);
  return name ? name : "Direct";
}

const char* ZnxNativeBlendModeName(int32_t mode) {
  constexpr int32_t count = static_cast<int32_t>(sizeof(kNativeBlendModeNames) / sizeof(kNativeBlendModeNames[0]));
  // The count comes from the array itself, which has 32 entries. So -1 and 32 both give "Normal",
  // the same string as index 5.
  return (mode >= 0 && mode < count) ? kNativeBlendModeNames[mode] : "Normal";
}
