/*
 * Builds the properties of the three surface materials. Each class calls its base's
 * ConstructProperties first, so a Phong gets the base pair, then the Lambert channels, then its
 * own, in that creation order. Colours are grey triples and factors doubles. Each class ends by
 * writing its own model name into ShadingModel, so a Phong gets "Lambert" first and then "Phong".
 */
#include "sdk/shading/znx_surface_material.h"

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_property_construction.h"
#include "sdk/scene/znx_set_if_changed.h"

ZNX_OBJECT_IMPLEMENT(ZnxSurfaceMaterial)
ZNX_OBJECT_IMPLEMENT(ZnxSurfaceLambert)
ZNX_OBJECT_IMPLEMENT(ZnxSurfacePhong)

namespace {

constexpr uint32_t kAnimatable = ZnxPropertyFlags::eAnimatable;

// One grey level fills all three components: 0.8 gives (0.8, 0.8, 0.8).
ZnxProperty Colour(ZnxObject* object, const char* name, double grey, bool force,
                   uint32_t flags) {
  const ZnxVector3 value(grey, grey, grey);
  return ZnxConstructProperty(object, ZnxColorDT, name, {&value, 14}, force, flags);
}

// Always the zero vector and no flags, so Bump and NormalMap are not animatable.
ZnxProperty Vector(ZnxObject* object, const char* name, bool force) {
  const ZnxVector3 zero;
  return ZnxConstructProperty(object, ZnxVectorDT, name, {&zero, 14}, force);
}

ZnxProperty Factor(ZnxObject* object, const char* name, double value, bool force,
                   uint32_t flags) {
  return ZnxConstructProperty(object, ZnxNumberDT, name, ZnxDefaultDouble(value), force, flags);
}

}  // namespace

void ZnxSurfaceMaterial::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  const ZnxString unknown("Unknown");
  // MultiLayer starts false.
  const bool no = false;
  ShadingModel = ZnxConstructProperty(this, ZnxWqStringDT, "ShadingModel", {&unknown, 18}, force);
  MultiLayer = ZnxConstructProperty(this, ZnxBoolDT, "MultiLayer", ZnxDefaultBool(no), force);
}

void ZnxSurfaceLambert::ConstructProperties(bool force) {
  ZnxSurfaceMaterial::ConstructProperties(force);
  // Creation order is the order writers store them in: "Bump" comes before "NormalMap".
  EmissiveColor = Colour(this, "EmissiveColor", 0.0, force, kAnimatable);
  EmissiveFactor = Factor(this, "EmissiveFactor", 1.0, force, kAnimatable);
  AmbientColor = Colour(this, "AmbientColor", 0.2, force, kAnimatable);
  AmbientFactor = Factor(this, "AmbientFactor", 1.0, force, kAnimatable);
  DiffuseColor = Colour(this, "DiffuseColor", 0.8, force, kAnimatable);
  DiffuseFactor = Factor(this, "DiffuseFactor", 1.0, force, kAnimatable);
  Bump = Vector(this, "Bump", force);
  NormalMap = Vector(this, "NormalMap", force);
  // Unlike the other Lambert factors, BumpFactor and the displacement pairs get no flags.
  BumpFactor = Factor(this, "BumpFactor", 1.0, force, 0);
  TransparentColor = Colour(this, "TransparentColor", 0.0, force, kAnimatable);
  TransparencyFactor = Factor(this, "TransparencyFactor", 0.0, force, kAnimatable);
  DisplacementColor = Colour(this, "DisplacementColor", 0.0, force, 0);
  DisplacementFactor = Factor(this, "DisplacementFactor", 1.0, force, 0);
  VectorDisplacementColor = Colour(this, "VectorDisplacementColor", 0.0, force, 0);
  VectorDisplacementFactor = Factor(this, "VectorDisplacementFactor", 1.0, force, 0);
  // This also runs inside a Phong's construction, before Phong overwrites the name.
  SetShadingModelToLambert();
}

void ZnxSurfaceLambert::SetShadingModelToLambert() {
  ZnxSetIfChanged(ShadingModel, ZnxString("Lambert"));
}

void ZnxSurfacePhong::ConstructProperties(bool force) {
  ZnxSurfaceLambert::ConstructProperties(force);
  SpecularColor = Colour(this, "SpecularColor", 0.2, force, kAnimatable);
  SpecularFactor = Factor(this, "SpecularFactor", 1.0, force, kAnimatable);
  ShininessExponent = Factor(this, "ShininessExponent", 20.0, force, kAnimatable);
  ReflectionColor = Colour(this, "ReflectionColor", 0.0, force, kAnimatable);
  ReflectionFactor = Factor(this, "ReflectionFactor", 1.0, force, kAnimatable);
  // Comes after the Lambert name is set, so the Phong name is the one left.
  SetShadingModelToPhong();
}

void ZnxSurfacePhong::SetShadingModelToPhong() { ZnxSetIfChanged(ShadingModel, ZnxString("Phong")); }
