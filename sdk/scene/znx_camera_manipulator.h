#pragma once
// Drives one camera of a scene from pointer input: orbit about a target, dolly (zoom on an
// orthographic camera), pan, and framing of the scene's box. Input only changes a desired
// state kept here; Update carries the real camera toward it once per frame, smoothed by
// elapsed time, and writes the node and camera properties.

#include <cstdint>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_object.h"

class ZnxCamera;
class ZnxNode;

class ZnxCameraManipulator : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxCameraManipulator);

 public:
  enum Action : int32_t { None = 0, Orbit = 1, Dolly = 2, Pan = 3, FreePan = 4 };

  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;
  bool ConnectNotify(const ZnxConnectEvent& event) override;
  bool PropertyNotify(int32_t kind, const ZnxProperty& property) override;

  // ---- pointer input (pixels of the view, y down) ----
  void BeginAction(int32_t action, float x, float y);
  void MoveAction(float x, float y, float z);
  void EndAction() { mAction = None; }
  // One relative step: begin at (0, 0), move to (x, y, z), end.
  void DoAction(int32_t action, float x, float y, float z);
  int32_t GetCurrentAction() const { return mAction; }

  // ---- scene operations ----
  bool FrameAll(const ZnxTime& time) { return Frame(false, time); }
  bool FrameSelected(const ZnxTime& time) { return Frame(true, time); }
  bool Frame(bool selectedOnly, const ZnxTime& time);
  // Moves the desired target to the nearest surface under the pixel (x, y) of the view,
  // keeping the view direction and distance; nothing when the ray hits nothing.
  void FocusOnScreenPoint(float x, float y, bool cullBackFaces, const ZnxTime& time);
  void Update(const ZnxTime& elapsed);

  // ---- the driven objects and their placement ----
  ZnxCamera* GetCamera() const;
  ZnxNode* GetCameraNode() const;
  ZnxNode* GetTargetNode() const;
  ZnxNode* GetUpNode() const;
  ZnxVector4 GetCameraPosition() const;
  ZnxVector4 GetCameraRotation() const;
  ZnxVector4 GetTargetPosition() const;
  ZnxVector4 GetUpNodePosition() const;
  ZnxAffineMatrix GetCameraOrientation() const;
  void SetCameraPosition(const ZnxVector4& position);
  void SetCameraRotation(const ZnxVector4& rotation);
  void SetTargetPosition(const ZnxVector4& position);
  void SetUpNodePosition(const ZnxVector4& position);
  void SetCameraOrientation(const ZnxAffineMatrix& orientation);

  // Copies the camera's state into the desired state and ends any action.
  void SyncFromCamera();
  void AlignCameraToTarget();
  // Rows of a look-at frame: back (target toward camera), up and side; returns the distance.
  double ComputeLookAtBasis(ZnxVector4& back, ZnxVector4& up, ZnxVector4& side,
                            const ZnxVector4& position, const ZnxVector4& target,
                            const ZnxVector4& upVector) const;
  double ComputeLookAtRotation(ZnxAffineMatrix& rotation, const ZnxVector4& position,
                               const ZnxVector4& target, const ZnxVector4& upVector) const;
  // The camera position that shows the whole box, seen from the view point's side.
  ZnxVector4 ComputeFramingPosition(const ZnxVector4& low, const ZnxVector4& high,
                                    const ZnxVector4& centre, const ZnxVector4& viewPoint,
                                    const ZnxAffineMatrix& orientation, const ZnxTime& time);
  static bool IsTransformAnimated(ZnxNode* node);

  // ---- the desired state (what Update approaches) ----
  const ZnxVector4& GetDesiredCameraPosition() const { return mDesiredPosition; }
  const ZnxVector4& GetDesiredTargetPosition() const { return mDesiredTarget; }
  const ZnxAffineMatrix& GetDesiredOrientation() const { return mDesiredOrientation; }
  double GetDesiredOrthoZoom() const { return mDesiredOrthoZoom; }

  ZnxProperty Camera;
  ZnxProperty ViewportWidth;
  ZnxProperty ViewportHeight;
  ZnxProperty Smooth;
  ZnxProperty SmoothSpeed;
  ZnxProperty InvertX;
  ZnxProperty InvertY;
  ZnxProperty Restore;

 protected:
  ZnxCameraManipulator(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  bool IsOrthographic() const;
  void RestoreSavedPlacement();
  // A perspective move toward the target, stopped one unit before it on the action's side.
  ZnxVector4 LimitDollyPosition(const ZnxVector4& proposed) const;

  int32_t mAction = None;
  float mLastX = 0.0f;
  float mLastY = 0.0f;
  float mLastZ = 0.0f;
  ZnxVector4 mActionStart;
  ZnxVector4 mActionSide;
  ZnxVector4 mActionUp;
  ZnxVector4 mActionBack;
  bool mFlipped = false;
  double mDesiredOrthoZoom = 0.0;
  ZnxVector4 mDesiredPosition;
  ZnxVector4 mDesiredTarget;
  ZnxVector4 mDesiredUpPosition;
  ZnxAffineMatrix mDesiredOrientation;
  ZnxVector4 mSavedPosition;
  ZnxVector4 mSavedRotation;
  ZnxVector4 mSavedTarget;
};
