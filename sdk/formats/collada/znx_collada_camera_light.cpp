// Cameras and lights: "camera" and "light" elements become camera and light attributes, shared
// by every node that instances them; an ambient light adds its colour to the scene's ambient
// colour instead. Parameters with a "sid" take the animations of the element's id and the sid.

#include <cmath>
#include <vector>

#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/scene/znx_camera.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_light.h"
#include "sdk/scene/znx_scene.h"

using namespace ZnxColladaUtils;

// The optics and technique_common children are both checked before anything is created. A camera
// without them logs an error, leaves no object behind and returns null. No camera is made without
// a scene.
ZnxCamera* ZnxColladaReader::ReadCamera(_xmlNode* element) {
  const ZnxString id = GetAttribute(element, "id");
  _xmlNode* optics = FindChildElement(element, "optics");
  if (!optics) {
    LogError((ZnxString("No <optics> element found for camera element with ID ") + Quote(id.CStr()) + ".").CStr());
    return nullptr;
  }
  _xmlNode* common = FindChildElement(optics, "technique_common");
  if (!common) {
    LogError((ZnxString("No <technique_common> element found for camera element with ID ") + Quote(id.CStr()) +
              ".")
                 .CStr());
    return nullptr;
  }
  ZnxCamera* camera = mScene ? ZnxCamera::Create(mScene, "") : nullptr;
  if (!camera) return nullptr;
  SetNameAndColladaId(camera, GetAttribute(element, "name").CStr(), id.CStr());
  // Each child of technique_common is read as a projection. A later projection overwrites the type
  // and the settings of an earlier one.
  for (_xmlNode* projection : ChildElements(common)) ReadCameraProjection(projection, camera, id);
  // These defaults are set after the projections on every camera: the interest point on −Z and a
  // focus distance of 5.
  SetVector3(camera->InterestPosition, ZnxVector4(0.0, 0.0, -1.0, 1.0));
  camera->FocusDistance.Set(5.0);
  std::vector<_xmlNode*> techniques;
  // All "technique" children of optics are read, whatever their profile. Each child gives an
  // aperture or the squeeze ratio; anything else is logged as a warning.
  CollectChildElements(optics, "technique", techniques);
  for (_xmlNode* technique : techniques) {
    for (_xmlNode* child : ChildElements(technique)) {
      const double value = ElementNumber(child);
      if (IsNamed(child, "vertical_aperture")) {
        camera->SetApertureHeight(value);
      } else if (IsNamed(child, "horizontal_aperture")) {
        camera->SetApertureWidth(value);
      } else if (IsNamed(child, "lens_squeeze")) {
        camera->SetSqueezeRatio(value);
      } else {
        LogWarning((ZnxString("Unrecognized camera technique parameter: ") + NameOf(child)).CStr());
      }
    }
  }
  return camera;
}

void ZnxColladaReader::ReadCameraProjection(_xmlNode* projection, ZnxCamera* camera, const ZnxString& id) {
  // An unknown projection name is warned about, but its parameters are still read and the type
  // stays perspective.
  int32_t type = ZnxCamera::ePerspective;
  if (IsNamed(projection, "orthographic")) {
    type = ZnxCamera::eOrthogonal;
  } else if (!IsNamed(projection, "perspective")) {
    LogWarning((ZnxString("Unknown camera type: ") + NameOf(projection) + "." +
                " Camera type will be set to Perspective.")
                   .CStr());
  }
  camera->CameraProjectionType.Set(type);
  double width = 0.0;
  double height = 0.0;
  // Below 0 counts as absent.
  double horizontal = -1.0;
  double vertical = -1.0;
  for (_xmlNode* parameter : ChildElements(projection)) {
    // The animation lookup path is "id/sid", for example "cam/xfov".
    const ZnxString path = id + "/" + GetAttribute(parameter, "sid");
    const double value = ElementNumber(parameter);
    // The two angles are kept apart until after the loop, which decides the aperture mode. Either
    // one's sid may animate FieldOfView.
    if (IsNamed(parameter, "xfov") || IsNamed(parameter, "yfov")) {
      (IsNamed(parameter, "xfov") ? horizontal : vertical) = value;
      ApplyAnimation(camera->FieldOfView, path.CStr(), nullptr);
    } else if (IsNamed(parameter, "znear")) {
      camera->SetNearPlane(value);
    } else if (IsNamed(parameter, "zfar")) {
      camera->SetFarPlane(value);
    } else if (IsNamed(parameter, "xmag") || IsNamed(parameter, "ymag")) {
      // xmag and ymag both set OrthoZoom, so the later one in the document wins.
      camera->OrthoZoom.Set(value);
    } else if (IsNamed(parameter, "aspect_ratio")) {
      // A ratio of 0 or less describes no frame: it would divide by zero or flip the frame.
      if (!(value > 0.0) || !std::isfinite(value)) continue;
      // The height derives from the current width. For example, a width of 640 and a ratio of 1.5
      // give a height of 426.67, and the aperture width becomes the aperture height × 1.5.
      const double aspectWidth = camera->AspectWidth.Get<double>();
      camera->SetAspect(ZnxCamera::eWindowSize, aspectWidth, aspectWidth / value);
      camera->SetApertureWidth(camera->GetApertureHeight() * value);
    } else if (IsNamed(parameter, "LEFT")) {
      // The frame is RIGHT − LEFT wide and BOTTOM − TOP high. For example, −2, 2, −1, 1 give 4 by
      // −2.
      width -= value;
    } else if (IsNamed(parameter, "RIGHT")) {
      width += value;
    } else if (IsNamed(parameter, "BOTTOM")) {
      height += value;
    } else if (IsNamed(parameter, "TOP")) {
      height -= value;
    } else {
      LogWarning((ZnxString("Unrecognized camera parameter: ") + NameOf(parameter)).CStr());
    }
  }
  // The frame applies only when both sizes are nonzero. It runs after the loop, so it overrides an
  // aspect_ratio.
  if (width != 0.0 && height != 0.0) camera->SetAspect(ZnxCamera::eWindowSize, width, height);
  // With both angles the mode is HorizAndVert and FieldOfView is left unset. With one angle,
  // FieldOfView takes its value.
  if (horizontal >= 0.0 && vertical >= 0.0) {
    camera->SetApertureMode(ZnxCamera::eHorizAndVert);
  } else if (horizontal >= 0.0) {
    camera->FieldOfView.Set(horizontal);
    camera->SetApertureMode(ZnxCamera::eHorizontal);
  } else if (vertical >= 0.0) {
    camera->FieldOfView.Set(vertical);
    camera->SetApertureMode(ZnxCamera::eVertical);
  }
}

ZnxLight* ZnxColladaReader::ReadLight(_xmlNode* element) {
  const ZnxString id = GetAttribute(element, "id");
  _xmlNode* common = FindChildElement(element, "technique_common");
  if (!common) {
    LogError((ZnxString("No <technique_common> element found for light element ") + Quote(id.CStr()) + ".").CStr());
    return nullptr;
  }
  ZnxLight* light = nullptr;
  // Every child of technique_common is a light type, and all of them share one light. The last
  // non-ambient type sets LightType.
  for (_xmlNode* type : ChildElements(common)) {
    if (ReadLightType(type, element, light)) continue;
    // The light element is read no further; a light already made for it is not kept.
    if (light) light->Destroy();
    return nullptr;
  }
  // Null when every type was ambient or there is no scene.
  if (!light) return nullptr;
  if (_xmlNode* technique = FindTechniqueByProfile(element, "PRUV")) {
    for (_xmlNode* child : ChildElements(technique)) {
      if (IsNamed(child, "intensity")) {
        // The PRUV intensity is scaled by 100, so 0.5 becomes 50.
        light->Intensity.Set(ElementNumber(child) * 100.0);
        ApplyAnimation(light->Intensity, (id + "/" + GetAttribute(child, "sid")).CStr(), nullptr);
      } else {
        LogWarning((ZnxString("Unsupported light parameter (PRUV technique): <") + NameOf(child) +
                    "> on light element " + Quote(id.CStr()))
                       .CStr());
      }
    }
  }
  return light;
}

// Returns false only for an unknown type. An ambient type creates no light; it adds its colour to
// the scene's ambient colour instead.
bool ZnxColladaReader::ReadLightType(_xmlNode* type, _xmlNode* element, ZnxLight*& light) {
  const ZnxString id = GetAttribute(element, "id");
  const bool ambient = IsNamed(type, "ambient");
  if (!ambient) {
    int32_t lightType = ZnxLight::ePoint;
    if (IsNamed(type, "directional")) {
      lightType = ZnxLight::eDirectional;
    } else if (IsNamed(type, "spot")) {
      lightType = ZnxLight::eSpot;
    } else if (!IsNamed(type, "point")) {
      LogWarning((ZnxString("Unknown light type: ") + NameOf(type)).CStr());
      return false;
    }
    // The light is created on the first non-ambient type and then reused by later types.
    if (!light && mScene) {
      light = ZnxLight::Create(mScene, "");
      SetNameAndColladaId(light, GetAttribute(element, "name").CStr(), id.CStr());
    }
    // Without a scene there is no light, so the parameters are skipped and reading goes on.
    if (!light) return true;
    light->LightType.Set(lightType);
  }
  ZnxGlobalSettings* settings = mScene ? mScene->GetGlobalSettings() : nullptr;
  for (_xmlNode* parameter : ChildElements(type)) {
    const ZnxString path = id + "/" + GetAttribute(parameter, "sid");
    if (IsNamed(parameter, "color")) {
      double rgb[3];
      ElementNumbers(parameter, rgb, 3);
      if (ambient) {
        if (!settings) continue;
        // Each call adds the colour to the ambient colour, so an ambient light read once per
        // instance adds its colour once per instance.
        ZnxColor color = settings->GetAmbientColor();
        for (int c = 0; c < 3; ++c) color[c] += rgb[c];
        settings->SetAmbientColor(color);
        continue;
      }
      light->Color.Set(ZnxVector3(rgb[0], rgb[1], rgb[2]));
      // The whole colour is animated from the sid path, then each channel from ".R", ".G" and ".B"
      // onto the X, Y and Z components.
      ApplyAnimation(light->Color, path.CStr(), nullptr);
      ApplyAnimation(light->Color, (path + ".R").CStr(), "X");
      ApplyAnimation(light->Color, (path + ".G").CStr(), "Y");
      ApplyAnimation(light->Color, (path + ".B").CStr(), "Z");
    } else if (IsNamed(parameter, "falloff_angle")) {
      if (ambient) continue;
      // A fall-off angle sets OuterAngle on lights only. Ambient types ignore it.
      light->OuterAngle.Set(ElementNumber(parameter));
      ApplyAnimation(light->OuterAngle, path.CStr(), nullptr);
    } else {
      LogWarning((ZnxString("Unsupported light attribute <") + NameOf(parameter) + "> on light " +
                  Quote(id.CStr()))
                     .CStr());
    }
  }
  return true;
}
