#pragma once
// How a scene's coordinate axes are oriented: which axis points up, which one to the front,
// and the handedness, given as the third axis and its sign.

#include <cstdint>

class ZnxAffineMatrix;
class ZnxMatrix;
class ZnxNode;
class ZnxScene;

class ZnxAxisSystem {
 public:
  enum EUpVector : int32_t { eXAxis = 1, eYAxis = 2, eZAxis = 3 };
  enum EFrontVector : int32_t { eParityEven = 1, eParityOdd = 2 };
  enum ECoordSystem : int32_t { eRightHanded = 0, eLeftHanded = 1 };

  // up: +-1 (X), +-2 (Y) or +-3 (Z), the sign giving the direction; front: +-1 or +-2, picking
  // the first or the second remaining axis in X, Y, Z order; coordinateSystem: 0 right-handed,
  // 1 left-handed. Values outside these domains (such as numbers read from a file) give the
  // default axis system.
  ZnxAxisSystem(int32_t up, int32_t front, int32_t coordinateSystem);
  // One of the predefined axis systems 0 to 6; any other index gives the default.
  explicit ZnxAxisSystem(int32_t preset);
  // Y up, front parity +2, right-handed.
  ZnxAxisSystem();
  ZnxAxisSystem(const ZnxAxisSystem& other) = default;
  ZnxAxisSystem& operator=(const ZnxAxisSystem& other) = default;
  virtual ~ZnxAxisSystem() = default;

  bool operator==(const ZnxAxisSystem& other) const;
  bool operator!=(const ZnxAxisSystem& other) const { return !(*this == other); }

  int32_t GetUpAxis() const { return mUpAxis; }
  int32_t GetUpSign() const { return mUpSign; }
  int32_t GetFrontAxis() const { return mFrontAxis; }
  int32_t GetFrontSign() const { return mFrontSign; }
  int32_t GetCoordAxis() const { return mCoordAxis; }
  int32_t GetCoordSign() const { return mCoordSign; }
  // The stored integers as they are; the global settings rebuild axis systems this way.
  void SetAxes(int32_t upAxis, int32_t upSign, int32_t frontAxis, int32_t frontSign,
               int32_t coordAxis, int32_t coordSign);

  // Converts the scene from the axis system of its global settings into this one, and makes
  // this one the scene's.
  void ConvertScene(ZnxScene* scene) const;
  // The same for a scene that carries a special root node (named with "Znx_Root"), whose
  // rotation takes the conversion.
  void ConvertSceneWithRoot(ZnxScene* scene, ZnxNode* root) const;

  // The matrix that maps coordinates of the source axis system into this one. A system whose
  // three axes are not distinct is taken as the default.
  void GetConversionMatrix(const ZnxAxisSystem& source, ZnxAffineMatrix& matrix) const;
  // Converts the node transforms below the node from the source axis system into this one;
  // rootFlag 1: the node is a special root node whose rotation the caller has already set.
  void ConvertChildren(ZnxNode* node, const ZnxAxisSystem& source, int32_t rootFlag) const;
  // Converts the node matrices stored in the scene's poses.
  void ConvertPoses(ZnxScene* scene, const ZnxAffineMatrix& matrix) const;

  // ---- queries in the numbering callers store ----
  // 1 when the front axis is the lower of the two axes other than the up axis, else 2; the
  // sign receives the front sign.
  int32_t GetFrontAxisParity(int32_t& sign) const;
  // 1 (X), 2 (Y) or 3 (Z); the sign receives the up sign.
  int32_t GetUpAxis(int32_t& sign) const;
  // eRightHanded or eLeftHanded, from the six stored fields.
  int32_t GetHandedness() const;
  // The orientation matrix: row 0 holds the coordinate sign in the coordinate axis' column,
  // row 1 the up sign in the up axis' column, row 2 the front sign in the front axis' column.
  void GetMatrix(ZnxAffineMatrix& matrix) const;

  // ---- re-expressing content from a source axis system in this one ----
  // The signed permutation C that maps a point of the source system into this one; a global
  // matrix G becomes C * G.
  void ComputeConversionMatrix(const ZnxAxisSystem& source, ZnxMatrix& matrix) const;
  // Nothing when both systems are equal. Unless deepOnly, the root's direct children take the
  // conversion in their translations (values, curves, limits), pre-rotations and rotation
  // offsets; then every camera and skin cluster below the root is converted. The root itself
  // is left alone.
  void RemapNodes(ZnxNode* root, const ZnxAxisSystem& source, bool deepOnly) const;
  void ConvertNodesBelow(ZnxNode* root, const ZnxAxisSystem& source) const {
    RemapNodes(root, source, false);
  }
  // Every global matrix of every pose of the scene becomes conversion * matrix; local entries
  // keep their value.
  void RemapPoseMatrices(ZnxScene* scene, const ZnxMatrix& conversion) const;

 private:
  bool HasDistinctAxes() const;
  void GetBasis(ZnxAffineMatrix& basis) const;

  int32_t mUpAxis = 1;
  int32_t mUpSign = 1;
  int32_t mFrontAxis = 2;
  int32_t mFrontSign = 1;
  int32_t mCoordAxis = 0;
  int32_t mCoordSign = 1;
};
