/*
 * Turns a material object's shading network into a Lambert or Phong material and remembers it by
 * the object's full name. ConvertMaterial walks the network's nodes in order. File nodes are
 * collected by name. Each lambert, phong or blinn node makes a material whose float parameters
 * SetMaterialParameters copies through PropertyFor. Once a material exists, each connection from a
 * later node to a file node already seen makes a file texture, which SetTextureParameters names
 * and ConnectTexture attaches.
 */
#include "sdk/formats/alembic/znx_alembic_material_converter.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/alembic/archive/abc_material.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// The SDK property that a parameter or input name stands for; null for another name, and for
// the Phong-only names on a Lambert material.
ZnxProperty* PropertyFor(ZnxSurfaceMaterial* material, std::string_view name) {
  auto* lambert = material && material->GetClassId().Is(ZnxSurfaceLambert::ClassId)
                      ? static_cast<ZnxSurfaceLambert*>(material)
                      : nullptr;
  if (!lambert) return nullptr;
  if (name == "ambientColor") return &lambert->AmbientColor;
  if (name == "color") return &lambert->DiffuseColor;
  if (name == "transparency") return &lambert->TransparentColor;
  if (name == "incandescence") return &lambert->EmissiveColor;
  if (name == "diffuse") return &lambert->DiffuseFactor;
  // A Phong material must pass the Lambert test first, since the Phong names are only reached
  // after it.
  if (!material->GetClassId().Is(ZnxSurfacePhong::ClassId)) return nullptr;
  auto* phong = static_cast<ZnxSurfacePhong*>(material);
  if (name == "specularColor") return &phong->SpecularColor;
  // Both names set the shininess exponent; when a network has both, the later parameter wins.
  if (name == "cosinePower" || name == "eccentricity") return &phong->ShininessExponent;
  return nullptr;
}

}  // namespace

// Worked values: 0.04 gives 300; 0.3 gives 0.5 * 0.3^-2.106, about 6.3; anything from 0.5 up is
// clamped to about 2.15. Just at 0.05 the formula gives about 275.
float ZnxAlembicMaterialConverter::ShininessFromEccentricity(float eccentricity) {
  if (double(eccentricity) < 0.05) return 300.0f;
  return float(0.5f * std::pow(std::min(eccentricity, 0.5f), -2.106f));
}

ZnxSurfaceMaterial* ZnxAlembicMaterialConverter::FindMaterial(const char* fullName) const {
  if (!fullName) return nullptr;
  const auto found = mMaterials.find(fullName);
  return found == mMaterials.end() ? nullptr : found->second;
}

ZnxSurfaceMaterial* ZnxAlembicMaterialConverter::ConvertMaterial(const Abc::IObject& object, ZnxObject* container,
                                                                 double seconds) {
  if (!container || !Abc::IMaterial::matches(object.getMetaData())) return nullptr;
  const Abc::IMaterial schemaObject(object.getParent(), object.getName());
  // A converted object returns its material without another walk; one whose network made none is
  // walked again on each call.
  if (ZnxSurfaceMaterial* known = FindMaterial(object.getFullName().c_str())) return known;
  const Abc::IMaterialSchema& schema = schemaObject.getSchema();
  // The file nodes met so far, by name (the first of a name is the one found).
  std::vector<Abc::IMaterialSchema::NetworkNode> fileNodes;
  std::unordered_map<std::string, size_t> fileNodeByName;
  ZnxSurfaceMaterial* material = nullptr;
  for (size_t e = 0; e < schema.getNumNetworkNodes(); ++e) {
    const Abc::IMaterialSchema::NetworkNode node = schema.getNetworkNode(e);
    std::string type;
    if (node.valid()) node.getType(type);
    if (type == "file") {
      fileNodeByName.emplace(node.getName(), fileNodes.size());
      fileNodes.push_back(node);
    } else if (type == "lambert" || type == "phong" || type == "blinn") {
      if (type == "lambert") {
        material = ZnxSurfaceLambert::Create(container, object.getName().c_str());
      } else {
        material = ZnxSurfacePhong::Create(container, object.getName().c_str());
      }
      if (material) SetMaterialParameters(material, node.getParameters(), seconds);
    }
    // Nodes before the first shading node only record file nodes; their connections are never
    // read.
    if (!material) continue;
    // The first material of a network is the one its meshes find by name.
    mMaterials.emplace(object.getFullName(), material);
    if (fileNodes.empty()) continue;
    // From the shading node on, every node's connections, file nodes included, are wired to the
    // current material.
    for (size_t k = 0; k < node.getNumConnections(); ++k) {
      std::string input, connected, output;
      if (!node.getConnection(k, input, connected, output)) continue;
      // Only a file node met earlier in the network is found; each match makes a texture.
      const auto found = fileNodeByName.find(connected);
      if (found == fileNodeByName.end()) continue;
      const Abc::IMaterialSchema::NetworkNode& file = fileNodes[found->second];
      // Made with an empty name; its file comes from the file node's fileTextureName parameter.
      ZnxFileTexture* texture = ZnxFileTexture::Create(container, "");
      if (!texture) continue;
      std::string fileType;
      file.getType(fileType);
      SetTextureParameters(texture, fileType, file.getParameters(), seconds);
      ConnectTexture(texture, material, input);
    }
  }
  return material;
}

void ZnxAlembicMaterialConverter::SetMaterialParameters(ZnxSurfaceMaterial* material,
                                                        const Abc::ICompoundProperty& parameters, double seconds) {
  // Values come from the sample nearest to seconds; the importer passes 0.
  const Abc::ISampleSelector selector = Abc::ISampleSelector::nearTime(seconds);
  for (size_t i = 0; i < parameters.getNumProperties(); ++i) {
    const Abc::PropertyHeader header = parameters.getPropertyHeader(i);
    const Abc::DataType type = header.getDataType();
    // Only scalar float32 parameters with a name PropertyFor knows are read.
    if (header.getPropertyType() != Abc::kScalarProperty || type.getPod() != Abc::kFloat32POD) continue;
    ZnxProperty* property = PropertyFor(material, header.getName());
    if (!property) continue;
    const Abc::IScalarProperty parameter(parameters, header.getName());
    double values[3];
    // Colours need three components, and diffuse, cosinePower and eccentricity need exactly one; a
    // name with the other extent is skipped. Eccentricity becomes a shininess exponent, e.g. 0.3
    // becomes about 6.3; cosinePower is used as it is.
    if (type.getExtent() == 3 && header.getName() != "diffuse" && header.getName() != "cosinePower" &&
        header.getName() != "eccentricity") {
      if (parameter.getDoubles(selector, values, 3)) property->Set(ZnxVector3(values[0], values[1], values[2]));
    } else if (type.getExtent() == 1 && (header.getName() == "diffuse" || header.getName() == "cosinePower" ||
                                         header.getName() == "eccentricity")) {
      if (!parameter.getDoubles(selector, values, 1)) continue;
      const float value = float(values[0]);
      property->Set(double(header.getName() == "eccentricity" ? ShininessFromEccentricity(value) : value));
    }
  }
}

void ZnxAlembicMaterialConverter::SetTextureParameters(ZnxFileTexture* texture, const std::string& nodeType,
                                                       const Abc::ICompoundProperty& parameters, double seconds) {
  // Only file nodes carry a texture name; other types set nothing.
  if (!texture || nodeType != "file") return;
  const Abc::ISampleSelector selector = Abc::ISampleSelector::nearTime(seconds);
  for (size_t i = 0; i < parameters.getNumProperties(); ++i) {
    const Abc::PropertyHeader header = parameters.getPropertyHeader(i);
    if (header.getName() != "fileTextureName" || header.getPropertyType() != Abc::kScalarProperty) continue;
    // Narrow and wide names alike arrive as UTF-8, whatever the process's locale.
    std::string name;
    if (Abc::IScalarProperty(parameters, header.getName()).getString(selector, name)) texture->SetFileName(name.c_str());
  }
}

void ZnxAlembicMaterialConverter::ConnectTexture(ZnxFileTexture* texture, ZnxSurfaceMaterial* material,
                                                 const std::string& input) {
  // An input name that maps to no property of this material leaves the texture unconnected.
  ZnxProperty* property = texture ? PropertyFor(material, input) : nullptr;
  if (!property) return;
  // A texture on the colour input gets a white colour beneath it rather than the parameter's
  // colour.
  if (input == "color") property->Set(ZnxVector3(1.0, 1.0, 1.0));
  property->ConnectSource(texture);
}
