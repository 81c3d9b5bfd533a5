// A node's camera into "library_cameras", its light into "library_lights", and the scene's
// ambient colour as the light "SceneAmbient".

#include <cmath>
#include <string>

#include <libxml/tree.h>

#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_source_writer.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/formats/collada/znx_collada_writer.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"

using namespace ZnxColladaUtils;

namespace {

// Writes a number as fixed-point text in a child element. By default the element's sid repeats its
// name, which is what channels such as "<camera id>/xfov" address.
_xmlNode* Number(_xmlNode* parent, const char* name, double value, bool sid = true) {
  std::string text;
  AppendFixed(text, value);
  _xmlNode* element = WriteElement(parent, name, text.c_str());
  if (sid) WriteAttribute(element, "sid", name);
  return element;
}

// Joins the three channels with single spaces, as COLLADA's colour text.
std::string ColorText(double red, double green, double blue) {
  std::string text;
  AppendFixed(text, red);
  text += ' ';
  AppendFixed(text, green);
  text += ' ';
  AppendFixed(text, blue);
  return text;
}

// Inches to centimetres with the single-precision factor, cut after five decimals.
double Centimetres(double inches) { return std::floor(inches * 2.5399999618530273 * 100000.0) / 100000.0; }

}  // namespace

// Builds the camera element unattached to the tree, for the caller to place. Its id is the
// camera's name, or the node's base with "-camera" when the name is empty, made unique. The name
// attribute repeats the id.
_xmlNode* ZnxColladaWriter::WriteCamera(ZnxNode* node) {
  ZnxCamera* camera = node->GetCamera();
  if (!camera) {
    LogError(ZnxString("Could not get camera for node ") + XmlName(node->GetName()));
    return nullptr;
  }
  _xmlNode* element = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("camera"));
  ZnxString id = XmlName(camera->GetName());
  if (id.IsEmpty()) id = NodeBase(node) + "-camera";
  id = UniqueId(id);
  WriteAttribute(element, "id", id.CStr());
  WriteAttribute(element, "name", id.CStr());
  _xmlNode* optics = WriteElement(element, "optics");
  _xmlNode* common = WriteElement(optics, "technique_common");
  const int32_t projection = camera->FindProperty("CameraProjectionType").Get<int32_t>();
  // Projection 1 is orthographic. Every other value writes a perspective element, which for a
  // value other than 0 holds no field of view.
  _xmlNode* kind = WriteElement(common, projection == 1 ? "orthographic" : "perspective");
  // The schema takes an aspect ratio after one field of view (or one magnification) only.
  bool aspect = true;
  if (projection == 0) {
    switch (camera->GetApertureMode()) {
      case 0:
        Number(kind, "xfov", camera->FieldOfViewX.Get<double>());
        Number(kind, "yfov", camera->FieldOfViewY.Get<double>());
        aspect = false;
        break;
      case 1: Number(kind, "xfov", camera->FieldOfView.Get<double>()); break;
      case 2: Number(kind, "yfov", camera->FieldOfView.Get<double>()); break;
      case 3: Number(kind, "xfov", camera->ComputeFieldOfView(camera->FocalLength.Get<double>())); break;
      default:
        LogWarning(ZnxString("Warning: unknown camera aperture mode for camera: ") + id);
        Number(kind, "yfov", camera->FieldOfView.Get<double>());
        break;
    }
  } else if (projection == 1) {
    // An orthographic camera's magnification is its OrthoZoom value, and an aspect ratio follows
    // as below.
    Number(kind, "xmag", camera->FindProperty("OrthoZoom").Get<double>());
  }
  // An aperture of 36 by 24 gives an aspect ratio of 1.5. A height that is not positive, or a
  // ratio that is not finite, leaves the ratio out.
  const double width = camera->GetApertureWidth();
  const double height = camera->GetApertureHeight();
  // A zero height has no ratio.
  if (aspect && height > 0.0 && std::isfinite(width / height)) Number(kind, "aspect_ratio", width / height, false);
  Number(kind, "znear", camera->GetNearPlane());
  Number(kind, "zfar", camera->GetFarPlane());
  _xmlNode* technique = WriteElement(optics, "technique");
  WriteAttribute(technique, "profile", "FCOLLADA");
  // The apertures go into the FCOLLADA technique in centimetres. One inch becomes 2.53999, because
  // the product 253999.996 is floored before the division.
  Number(technique, "vertical_aperture", Centimetres(height), false);
  Number(technique, "horizontal_aperture", Centimetres(width), false);
  Number(technique, "lens_squeeze", camera->GetSqueezeRatio(), false);
  return element;
}

// A null node writes the scene's ambient colour as an "ambient" light with the id "SceneAmbient".
// A node without a light, or a light type other than 0, 1 or 2 (point, directional, spot), logs an
// error and writes nothing. The element is returned unattached.
_xmlNode* ZnxColladaWriter::WriteLight(ZnxNode* node, ZnxScene* scene) {
  ZnxLight* light = node ? node->GetLight() : nullptr;
  if (node && !light) {
    LogError(ZnxString("Could not get light for node ") + XmlName(node->GetName()));
    return nullptr;
  }
  ZnxString id = "SceneAmbient";
  if (light) {
    id = XmlName(light->GetName());
    if (id.IsEmpty()) id = NodeBase(node) + "-light";
  }
  int32_t type = 0;
  const char* kind = "ambient";
  if (light) {
    type = light->LightType.Get<int32_t>();
    kind = type == 0 ? "point" : type == 1 ? "directional" : type == 2 ? "spot" : nullptr;
    if (!kind) {
      LogError(ZnxString("Unknown light type: ") + FormatInt(type));
      return nullptr;
    }
  }
  // The id is reserved only once the type is known, so a rejected light takes no id.
  id = UniqueId(id);
  _xmlNode* element = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("light"));
  WriteAttribute(element, "id", id.CStr());
  WriteAttribute(element, "name", id.CStr());
  _xmlNode* common = WriteElement(element, "technique_common");
  _xmlNode* typeElement = WriteElement(common, kind);
  if (!light) {
    const ZnxColor ambient = scene->GetGlobalSettings()->GetAmbientColor();
    WriteElement(typeElement, "color", ColorText(ambient[0], ambient[1], ambient[2]).c_str());
    return element;
  }
  const ZnxVector4 color = GetVector3(light->Color);
  // The colour's sid "color" and the spot's falloff sid "angle" are the names the animation
  // channels target, e.g. "<light id>/color.R".
  WriteAttribute(WriteElement(typeElement, "color", ColorText(color[0], color[1], color[2]).c_str()), "sid", "color");
  if (type == 2) WriteAttribute(Number(typeElement, "falloff_angle", light->OuterAngle.Get<double>(), false), "sid", "angle");
  _xmlNode* technique = WriteElement(element, "technique");
  WriteAttribute(technique, "profile", "PRUV");
  // Intensity is written divided by 100, so 100 becomes 1, the same scale its animation uses.
  Number(technique, "intensity", light->Intensity.Get<double>() / 100.0);
  return element;
}
