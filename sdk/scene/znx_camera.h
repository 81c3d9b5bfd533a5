#pragma once
// A camera: the node attribute that makes a node a viewpoint. Nearly all of it lives in
// properties, which files store by name; the grouped setters below keep related properties
// consistent (render format presets, aspect modes, film-back presets, the near/far pair).

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_string_list.h"
#include "sdk/scene/znx_node_attribute.h"

class ZnxMatrix;
class ZnxTime;

class ZnxCamera : public ZnxNodeAttribute {
  ZNX_OBJECT_DECLARE(ZnxCamera);

 public:
  enum EAspectRatioMode : int32_t {
    eWindowSize = 0,
    eFixedRatio = 1,
    eFixedResolution = 2,
    eFixedWidth = 3,
    eFixedHeight = 4,
  };
  enum EApertureMode : int32_t {
    eHorizAndVert = 0,
    eHorizontal = 1,
    eVertical = 2,
    eFocalLength = 3,
  };
  enum EProjectionType : int32_t { ePerspective = 0, eOrthogonal = 1 };

  int32_t GetAttributeType() const override { return eCamera; }
  ZnxStringList GetKindFlags() const override;
  ZnxObject& Copy(const ZnxObject& source) override;
  void ConstructProperties(bool force) override;

  // Class defaults for every property; the last up direction becomes (0, 1, 0, 1).
  void Reset();

  // Render format presets 1..10; any other index only sets the format to custom (0).
  void SetFormat(int32_t format);
  int32_t GetFormat() const;
  void SetAspect(int32_t mode, double width, double height);
  int32_t GetAspectRatioMode() const;
  // Clamped into the property's limits; an unchanged value changes nothing.
  void SetPixelRatio(double ratio);
  double GetPixelRatio() const;
  static double ComputePixelRatio(uint32_t width, uint32_t height, double screenRatio = 1.3333333333);

  // Film-back presets 1..11; any other index only sets the index to custom (0). Both end by
  // recomputing the film aspect ratio.
  void SetApertureFormat(int32_t format);
  int32_t GetApertureFormat() const;
  void SetApertureWidth(double width);
  void SetApertureHeight(double height);
  void SetSqueezeRatio(double ratio);
  double GetApertureWidth() const;
  double GetApertureHeight() const;
  double GetSqueezeRatio() const;
  void SetApertureMode(int32_t mode);
  int32_t GetApertureMode() const;

  // Degrees to millimetres and back, on the reference film dimension.
  double ComputeFieldOfView(double focalLength) const;
  double ComputeFocalLength(double angleOfView) const;

  // View and projection. The camera looks along its node's local +X axis; the projection
  // matrices are right-handed (looking down -Z). A camera without a node uses its "Position"
  // and "InterestPosition" properties.
  ZnxVector4 EvaluatePosition(const ZnxTime& time) const;
  ZnxVector4 EvaluateLookAtPosition(const ZnxTime& time) const;
  // Also remembers the result as the last up direction, which the next call uses to keep the
  // up side from flipping.
  ZnxVector4 EvaluateUpDirection(const ZnxVector4& position, const ZnxVector4& lookAt,
                                 const ZnxTime& time);
  // The identity for a viewport, film back, clipping range or focal length it cannot use.
  ZnxMatrix ComputeProjectionMatrix(int32_t width, int32_t height, bool fitToHeight) const;
  ZnxMatrix ComputeWorldToScreenMatrix(int32_t width, int32_t height,
                                       const ZnxMatrix& cameraMatrix) const;
  // A unit vector along the pick ray through the pixel (origin top left), pointing back
  // towards the camera.
  ZnxVector4 ComputeScreenToWorldDirection(float x, float y, float width, float height,
                                           const ZnxTime& time);
  // Conservative: false only when all eight corners lie outside one frustum plane.
  bool IsBoundingBoxInFrustum(const ZnxMatrix& worldToClip, const ZnxMatrix& worldToCamera,
                              const ZnxVector4* corners) const;
  bool IsPointInFrustum(const ZnxMatrix& worldToClip, const ZnxMatrix& worldToCamera,
                        const ZnxVector4& point) const;

  // Each keeps near <= far by moving the other plane.
  void SetNearPlane(double distance);
  void SetFarPlane(double distance);
  double GetNearPlane() const;
  double GetFarPlane() const;

  void SetBackgroundAlphaTreshold(double value);
  double GetBackgroundAlphaTreshold() const;
  void SetForegroundOpacity(double value);
  double GetForegroundOpacity() const;
  void SetBackPlateFitImage(bool value);
  bool GetBackPlateFitImage() const;
  void SetBackPlateCrop(bool value);
  bool GetBackPlateCrop() const;
  void SetBackPlateCenter(bool value);
  bool GetBackPlateCenter() const;
  void SetBackPlateKeepRatio(bool value);
  bool GetBackPlateKeepRatio() const;
  void SetShowFrontplate(bool value);
  bool GetShowFrontplate() const;
  void SetFrontPlateFitImage(bool value);
  bool GetFrontPlateFitImage() const;
  void SetFrontPlateCrop(bool value);
  bool GetFrontPlateCrop() const;
  void SetFrontPlateCenter(bool value);
  bool GetFrontPlateCenter() const;
  void SetFrontPlateKeepRatio(bool value);
  bool GetFrontPlateKeepRatio() const;
  void SetViewCameraToLookAt(bool value);
  bool GetViewCameraToLookAt() const;
  void SetViewNearFarPlanes(bool value);
  bool GetViewNearFarPlanes() const;
  void SetFrontPlaneDistance(double value);
  double GetFrontPlaneDistance() const;
  void SetBackPlaneDistanceMode(int32_t mode);
  int32_t GetBackPlaneDistanceMode() const;
  void SetFrontPlaneDistanceMode(int32_t mode);
  int32_t GetFrontPlaneDistanceMode() const;
  void SetViewFrustumFrontPlaneMode(int32_t mode);
  int32_t GetViewFrustumFrontPlaneMode() const;
  void SetViewFrustumBackPlaneMode(int32_t mode);
  int32_t GetViewFrustumBackPlaneMode() const;

  // The connected texture; nothing when the owner refuses the set request.
  void SetForegroundTexture(ZnxObject* texture);
  // The first source of "Foreground Texture" when it is a texture, else null.
  ZnxObject* GetForegroundTexture() const;

  // Null stores the empty string; the getters return null for an empty name.
  void SetBackgroundMediaName(const char* name) { mBackgroundMediaName = name ? name : ""; }
  // The background image or clip by file, as files older than media names kept it.
  void SetBackgroundFileName(const char* name) { mBackgroundFileName = name ? name : ""; }
  void SetBackgroundTextureName(const char* name) { mBackgroundTextureName = name ? name : ""; }
  void SetForegroundMediaName(const char* name) { mForegroundMediaName = name ? name : ""; }
  void SetForegroundTextureName(const char* name) { mForegroundTextureName = name ? name : ""; }
  const char* GetBackgroundMediaName() const { return NullIfEmpty(mBackgroundMediaName); }
  const char* GetBackgroundFileName() const { return NullIfEmpty(mBackgroundFileName); }
  const char* GetBackgroundTextureName() const { return NullIfEmpty(mBackgroundTextureName); }
  const char* GetForegroundMediaName() const { return NullIfEmpty(mForegroundMediaName); }
  const char* GetForegroundTextureName() const { return NullIfEmpty(mForegroundTextureName); }

  // The fallback of the up-direction evaluation, overwritten with each of its results.
  const ZnxVector4& GetLastUpDirection() const { return mLastUpDirection; }
  void SetLastUpDirection(const ZnxVector4& direction) { mLastUpDirection = direction; }

  ZnxProperty Position;
  ZnxProperty UpVector;
  ZnxProperty InterestPosition;
  ZnxProperty Roll;
  ZnxProperty OpticalCenterX;
  ZnxProperty OpticalCenterY;
  ZnxProperty BackgroundColor;
  ZnxProperty TurnTable;
  ZnxProperty DisplayTurnTableIcon;
  ZnxProperty UseMotionBlur;
  ZnxProperty UseRealTimeMotionBlur;
  ZnxProperty MotionBlurIntensity;
  ZnxProperty AspectRatioMode;
  ZnxProperty AspectWidth;
  ZnxProperty AspectHeight;
  ZnxProperty PixelAspectRatio;
  ZnxProperty ApertureMode;
  ZnxProperty GateFit;
  ZnxProperty FieldOfView;
  ZnxProperty FieldOfViewX;
  ZnxProperty FieldOfViewY;
  ZnxProperty FocalLength;
  ZnxProperty CameraFormat;
  ZnxProperty UseFrameColor;
  ZnxProperty FrameColor;
  ZnxProperty ShowName;
  ZnxProperty ShowInfoOnMoving;
  ZnxProperty ShowGrid;
  ZnxProperty ShowOpticalCenter;
  ZnxProperty ShowAzimut;
  ZnxProperty ShowTimeCode;
  ZnxProperty ShowAudio;
  ZnxProperty AudioColor;
  ZnxProperty NearPlane;
  ZnxProperty FarPlane;
  ZnxProperty AutoComputeClipPanes;
  ZnxProperty FilmWidth;
  ZnxProperty FilmHeight;
  ZnxProperty FilmAspectRatio;
  ZnxProperty FilmSqueezeRatio;
  ZnxProperty FilmFormatIndex;
  ZnxProperty FilmOffsetX;
  ZnxProperty FilmOffsetY;
  ZnxProperty PreScale;
  ZnxProperty FilmTranslateX;
  ZnxProperty FilmTranslateY;
  ZnxProperty FilmRollPivotX;
  ZnxProperty FilmRollPivotY;
  ZnxProperty FilmRollValue;
  ZnxProperty FilmRollOrder;
  ZnxProperty ViewCameraToLookAt;
  ZnxProperty ViewFrustumNearFarPlane;
  ZnxProperty ViewFrustumBackPlaneMode;
  ZnxProperty BackPlaneDistance;
  ZnxProperty BackPlaneDistanceMode;
  ZnxProperty ViewFrustumFrontPlaneMode;
  ZnxProperty FrontPlaneDistance;
  ZnxProperty FrontPlaneDistanceMode;
  ZnxProperty LockMode;
  ZnxProperty LockInterestNavigation;
  ZnxProperty BackPlateFitImage;
  ZnxProperty BackPlateCrop;
  ZnxProperty BackPlateCenter;
  ZnxProperty BackPlateKeepRatio;
  ZnxProperty BackgroundAlphaTreshold;
  ZnxProperty BackPlaneOffsetX;
  ZnxProperty BackPlaneOffsetY;
  ZnxProperty BackPlaneRotation;
  ZnxProperty BackPlaneScaleX;
  ZnxProperty BackPlaneScaleY;
  ZnxProperty ShowBackplate;
  ZnxProperty BackgroundTexture;
  ZnxProperty FrontPlateFitImage;
  ZnxProperty FrontPlateCrop;
  ZnxProperty FrontPlateCenter;
  ZnxProperty FrontPlateKeepRatio;
  ZnxProperty ShowFrontplate;
  ZnxProperty FrontPlaneOffsetX;
  ZnxProperty FrontPlaneOffsetY;
  ZnxProperty FrontPlaneRotation;
  ZnxProperty FrontPlaneScaleX;
  ZnxProperty FrontPlaneScaleY;
  ZnxProperty ForegroundTexture;
  ZnxProperty ForegroundOpacity;
  ZnxProperty DisplaySafeArea;
  ZnxProperty DisplaySafeAreaOnRender;
  ZnxProperty SafeAreaDisplayStyle;
  ZnxProperty SafeAreaAspectRatio;
  ZnxProperty Use2DMagnifierZoom;
  ZnxProperty _2DMagnifierZoom;
  ZnxProperty _2DMagnifierX;
  ZnxProperty _2DMagnifierY;
  ZnxProperty CameraProjectionType;
  ZnxProperty OrthoZoom;
  ZnxProperty UseRealTimeDOFAndAA;
  ZnxProperty UseDepthOfField;
  ZnxProperty FocusSource;
  ZnxProperty FocusAngle;
  ZnxProperty FocusDistance;
  ZnxProperty UseAntialiasing;
  ZnxProperty AntialiasingIntensity;
  ZnxProperty AntialiasingMethod;
  ZnxProperty UseAccumulationBuffer;
  ZnxProperty FrameSamplingCount;
  ZnxProperty FrameSamplingType;

 protected:
  ZnxCamera(ZnxManager* manager, const char* name) : ZnxNodeAttribute(manager, name) {}

 private:
  static const char* NullIfEmpty(const ZnxString& text) {
    return text.IsEmpty() ? nullptr : text.Buffer();
  }
  double GetDouble(const ZnxProperty& property) const;
  void SetDouble(ZnxProperty& property, double value);
  int32_t GetInt(const ZnxProperty& property) const;
  void SetInt(ZnxProperty& property, int32_t value);
  bool GetBool(const ZnxProperty& property) const;
  void SetBool(ZnxProperty& property, bool value);
  void UpdateFilmAspectRatio();

  ZnxString mBackgroundMediaName;
  ZnxString mBackgroundFileName;
  ZnxString mBackgroundTextureName;
  ZnxString mForegroundMediaName;
  ZnxString mForegroundTextureName;
  ZnxVector4 mLastUpDirection{0.0, 0.0, 0.0, 0.0};
};
