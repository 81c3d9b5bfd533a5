#pragma once
// The base of every texture: how a texture is placed on a surface and combined with others
// (use, alpha, mapping, wrapping, swap, transform, blend mode, UV set, cropping, UV scaling and
// translation). Textures are sources of material properties ("DiffuseColor" ...), of layer
// elements, and of lights and cameras.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_object.h"
#include "sdk/object/znx_property.h"

class ZnxTexture : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxTexture);

 public:
  enum EAlphaSource : int32_t { eNone = 0, eRGBIntensity = 1, eBlack = 2 };
  enum EMappingType : int32_t {
    eNull = 0,
    ePlanar = 1,
    eSpherical = 2,
    eCylindrical = 3,
    eBox = 4,
    eFace = 5,
    eUV = 6,
    eEnvironment = 7
  };
  enum EPlanarMappingNormal : int32_t { ePlanarNormalX = 0, ePlanarNormalY = 1, ePlanarNormalZ = 2 };
  enum ETextureUse : int32_t {
    eStandard = 0,
    eShadowMap = 1,
    eLightMap = 2,
    eSphericalReflectionMap = 3,
    eSphereReflectionMap = 4,
    eBumpNormalMap = 5
  };
  enum EWrapMode : int32_t { eRepeat = 0, eClamp = 1 };
  enum EBlendMode : int32_t { eTranslucent = 0, eAdditive = 1, eModulate = 2, eModulate2 = 3 };

  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  // A value stored into "CurrentMappingType" (from a file, say) sets the mapping members.
  bool PropertyNotify(int32_t kind, const ZnxProperty& property) override;
  // Cropping, alpha source, mapping, planar normal, UV scaling and translation to their
  // initial values; properties are not touched.
  virtual void Reset();

  void SetTextureTypeUse(int32_t use);
  int32_t GetTextureTypeUse() const;
  void SetTextureAlpha(double alpha);
  double GetTextureAlpha() const;
  void SetMappingType(int32_t type);
  int32_t GetMappingType() const { return mMappingType; }
  void SetPlanarMappingNormal(int32_t normal);
  int32_t GetPlanarMappingNormal() const { return mPlanarMappingNormal; }
  void SetWrapMode(int32_t u, int32_t v);
  int32_t GetWrapModeU() const;
  int32_t GetWrapModeV() const;
  void SetUVSwap(bool swap);
  bool GetUVSwap() const;
  void SetPremultiplyAlpha(bool premultiply);
  bool GetPremultiplyAlpha() const;
  void SetBlendMode(int32_t mode);
  int32_t GetBlendMode() const;
  void SetTranslation(double u, double v);
  double GetTranslationU() const;
  double GetTranslationV() const;
  void SetRotation(double u, double v, double w = 0.0);
  double GetRotationU() const;
  double GetRotationV() const;
  double GetRotationW() const;
  void SetScale(double u, double v);
  double GetScaleU() const;
  double GetScaleV() const;
  // "Translation", "Rotation" and "Scaling" as (x, y, z, 1).
  ZnxVector4 GetDefaultT() const;
  ZnxVector4 GetDefaultR() const;
  ZnxVector4 GetDefaultS() const;
  void SetAlphaSource(int32_t source) { mAlphaSource = source; }
  int32_t GetAlphaSource() const { return mAlphaSource; }
  // The getters answer by argument position of the setter.
  void SetCropping(int32_t left, int32_t top, int32_t right, int32_t bottom);
  int32_t GetCroppingLeft() const { return mCrop[0]; }
  int32_t GetCroppingTop() const { return mCrop[2]; }
  int32_t GetCroppingRight() const { return mCrop[1]; }
  int32_t GetCroppingBottom() const { return mCrop[3]; }
  void SetUVScaling(const ZnxVector2& scaling) { mUVScaling = scaling; }
  ZnxVector2& GetUVScaling() { return mUVScaling; }
  void SetUVTranslation(const ZnxVector2& translation) { mUVTranslation = translation; }
  ZnxVector2& GetUVTranslation() { return mUVTranslation; }
  // What writers store as the texture's type.
  ZnxString GetTextureType() const { return ZnxString("TextureVideoClip"); }
  // Equal placement; names compare without their trailing digits and white space.
  bool IsEqual(const ZnxTexture& other) const;

  ZnxProperty TextureTypeUse;
  ZnxProperty TextureAlpha;
  ZnxProperty CurrentMappingType;
  ZnxProperty WrapModeU;
  ZnxProperty WrapModeV;
  ZnxProperty UVSwap;
  ZnxProperty PremultiplyAlpha;
  ZnxProperty Translation;
  ZnxProperty Rotation;
  ZnxProperty Scaling;
  ZnxProperty TextureRotationPivot;
  ZnxProperty TextureScalingPivot;
  ZnxProperty CurrentTextureBlendMode;
  ZnxProperty UVSet;

 protected:
  ZnxTexture(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
  // Creates "TextureTypeUse" (found again when it exists) with its six value texts.
  void ConstructTextureTypeUse(bool force);

 private:
  void ResetMembers();
  // Writes the "CurrentMappingType" value that the mapping members stand for.
  void WriteCurrentMappingType(int32_t value);

  int32_t mCrop[4] = {0, 0, 0, 0};
  int32_t mAlphaSource = eNone;
  int32_t mMappingType = eUV;
  int32_t mPlanarMappingNormal = ePlanarNormalX;
  ZnxVector2 mUVScaling;
  ZnxVector2 mUVTranslation;
};
