#pragma once
// A light: the node attribute that makes a node a light source. The node's transform places
// and aims it; everything else (type, colour, intensity, cone, attenuation, shadows, barn
// doors) lives in properties, which files store by name. The only connection of its own is
// the shadow texture.

#include <cstdint>

#include "sdk/scene/znx_node_attribute.h"

class ZnxTexture;

class ZnxLight : public ZnxNodeAttribute {
  ZNX_OBJECT_DECLARE(ZnxLight);

 public:
  enum EType : int32_t { ePoint = 0, eDirectional = 1, eSpot = 2, eArea = 3, eVolume = 4 };
  enum EDecayType : int32_t { eNone = 0, eLinear = 1, eQuadratic = 2, eCubic = 3 };
  enum EAreaLightShape : int32_t { eRectangle = 0, eSphere = 1 };

  int32_t GetAttributeType() const override { return eLight; }
  ZnxStringList GetKindFlags() const override;
  void ConstructProperties(bool force) override;

  // Makes the texture the light's only shadow texture; the former one is disconnected. False
  // for a null texture or a refused connection, which leave the former texture in place.
  bool SetShadowTexture(ZnxTexture* texture);
  // The first texture among the light's sources, or null.
  ZnxTexture* GetShadowTexture() const;

  ZnxProperty LightType;
  ZnxProperty CastLightOnObject;
  ZnxProperty DrawVolumetricLight;
  ZnxProperty DrawGroundProjection;
  ZnxProperty DrawFrontFacingVolumetricLight;
  ZnxProperty Intensity;
  ZnxProperty InnerAngle;
  ZnxProperty OuterAngle;
  ZnxProperty Fog;
  ZnxProperty DecayType;
  ZnxProperty DecayStart;
  ZnxProperty FileName;
  ZnxProperty EnableNearAttenuation;
  ZnxProperty NearAttenuationStart;
  ZnxProperty NearAttenuationEnd;
  ZnxProperty EnableFarAttenuation;
  ZnxProperty FarAttenuationStart;
  ZnxProperty FarAttenuationEnd;
  ZnxProperty CastShadows;
  ZnxProperty ShadowColor;
  ZnxProperty AreaLightShape;
  ZnxProperty LeftBarnDoor;
  ZnxProperty RightBarnDoor;
  ZnxProperty TopBarnDoor;
  ZnxProperty BottomBarnDoor;
  ZnxProperty EnableBarnDoor;

 protected:
  ZnxLight(ZnxManager* manager, const char* name) : ZnxNodeAttribute(manager, name) {}
};
