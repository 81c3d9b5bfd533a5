#pragma once
// Surface materials: what a node's polygons are shaded with. Nodes hold their materials as
// sources of their root property; textures connect as sources of the colour properties. The
// three classes share the file type "Material" and are told apart by "ShadingModel".

#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

class ZnxSurfaceMaterial : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxSurfaceMaterial);

 public:
  void ConstructProperties(bool force) override;

  ZnxProperty ShadingModel;
  ZnxProperty MultiLayer;

 protected:
  ZnxSurfaceMaterial(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};

class ZnxSurfaceLambert : public ZnxSurfaceMaterial {
  ZNX_OBJECT_DECLARE(ZnxSurfaceLambert);

 public:
  void ConstructProperties(bool force) override;
  // "ShadingModel" <- "Lambert", with the change check.
  void SetShadingModelToLambert();

  ZnxProperty EmissiveColor;
  ZnxProperty EmissiveFactor;
  ZnxProperty AmbientColor;
  ZnxProperty AmbientFactor;
  ZnxProperty DiffuseColor;
  ZnxProperty DiffuseFactor;
  ZnxProperty NormalMap;
  ZnxProperty Bump;
  ZnxProperty BumpFactor;
  ZnxProperty TransparentColor;
  ZnxProperty TransparencyFactor;
  ZnxProperty DisplacementColor;
  ZnxProperty DisplacementFactor;
  ZnxProperty VectorDisplacementColor;
  ZnxProperty VectorDisplacementFactor;

 protected:
  ZnxSurfaceLambert(ZnxManager* manager, const char* name) : ZnxSurfaceMaterial(manager, name) {}
};

class ZnxSurfacePhong : public ZnxSurfaceLambert {
  ZNX_OBJECT_DECLARE(ZnxSurfacePhong);

 public:
  void ConstructProperties(bool force) override;
  // "ShadingModel" <- "Phong", with the change check.
  void SetShadingModelToPhong();

  ZnxProperty SpecularColor;
  ZnxProperty SpecularFactor;
  ZnxProperty ShininessExponent;
  ZnxProperty ReflectionColor;
  ZnxProperty ReflectionFactor;

 protected:
  ZnxSurfacePhong(ZnxManager* manager, const char* name) : ZnxSurfaceLambert(manager, name) {}
};
