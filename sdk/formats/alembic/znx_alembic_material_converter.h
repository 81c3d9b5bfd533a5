#pragma once
// The material part of the Alembic importer: a material object's shading network becomes a
// Lambert ("lambert") or Phong ("phong", "blinn") material with the colours and factors of the
// shading node's float parameters, and file textures for the "file" nodes that come before it
// and that its inputs are connected to. The material made for each material object is kept by
// the object's full name, so that meshes can be bound to it by the path they name.

#include <map>
#include <string>

#include "sdk/formats/alembic/archive/abc_object.h"
#include "sdk/formats/alembic/archive/abc_property.h"

class ZnxFileTexture;
class ZnxObject;
class ZnxSurfaceMaterial;

class ZnxAlembicMaterialConverter {
 public:
  // The material made (or made before) for a material object, or null when it is none or its
  // network has no lambert, phong or blinn node.
  ZnxSurfaceMaterial* ConvertMaterial(const Abc::IObject& object, ZnxObject* container, double seconds);
  // The material recorded for a material object's full name, or null.
  ZnxSurfaceMaterial* FindMaterial(const char* fullName) const;

  void SetMaterialParameters(ZnxSurfaceMaterial* material, const Abc::ICompoundProperty& parameters, double seconds);
  void SetTextureParameters(ZnxFileTexture* texture, const std::string& nodeType, const Abc::ICompoundProperty& parameters,
                            double seconds);
  // Connects the texture to the material property that the input name stands for.
  void ConnectTexture(ZnxFileTexture* texture, ZnxSurfaceMaterial* material, const std::string& input);

  // The shininess that an eccentricity stands for, in single precision: 300 below 0.05, else
  // 0.5 * min(e, 0.5)^-2.106.
  static float ShininessFromEccentricity(float eccentricity);

 private:
  std::map<std::string, ZnxSurfaceMaterial*> mMaterials;
};
