#pragma once
// The Acclaim skeleton as the ASF and AMC cores share it: a tree of bones with their names,
// directions, lengths, local axes, degrees of freedom (DOFs) and limits, the units of the ASF
// file, and per bone the six curves an AMC file keys until they go to the bones' nodes.
//
// The bone tree comes from outside: every walk over it is iterative, and the ASF reader keeps
// it within kMaxDepth levels.

#include <cstdint>
#include <vector>

#include "sdk/foundation/znx_affine_matrix.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/io/znx_io_settings.h"

class ZnxAnimCurve;
class ZnxAnimCurveNode;
class ZnxNode;
class ZnxScene;

class ZnxAsfBone {
 public:
  // DOF kinds, in the order of the DOF name table ("l", 6, is read but not kept).
  enum Dof : int32_t { eTx = 0, eTy = 1, eTz = 2, eRz = 3, eRy = 4, eRx = 5, eDofKinds = 6 };
  // Curve slots, by axis.
  enum Curve : int32_t { eCurveTx = 0, eCurveTy, eCurveTz, eCurveRx, eCurveRy, eCurveRz, eCurves };
  // One value per DOF entry is read from an AMC bone line: more entries than values would read
  // past them, so a DOF list keeps at most six.
  static constexpr int32_t kMaxDofs = 6;
  static constexpr int32_t kNameSize = 256;
  // Bone names read from files are cut at this length.
  static constexpr int32_t kNameLimit = 50;
  // Levels of the bone tree below the root that a skeleton may have.
  static constexpr int32_t kMaxDepth = 256;

  static ZnxAsfBone* Create();
  // Clears the bone (its subtree and curves go) and frees it.
  static void Free(ZnxAsfBone* bone);

  // Destroys the curves it still holds, frees every child bone and the child list, and
  // forgets the scene.
  void Clear();
  // The first bone of exactly that name in depth-first order, the bone itself first.
  ZnxAsfBone* Find(const char* boneName);
  void AddChild(ZnxAsfBone* child);
  void RemoveChild(ZnxAsfBone* child);
  ZnxAsfBone* GetChild(int32_t index) const;
  int32_t GetChildCount() const { return children.GetCount(); }
  bool HasDof(int32_t kind) const;
  bool HasTranslationDof() const { return HasDof(eTx) || HasDof(eTy) || HasDof(eTz); }
  bool HasRotationDof() const { return HasDof(eRx) || HasDof(eRy) || HasDof(eRz); }
  // Levels below this bone (0 for a leaf); false, depth left at the limit, beyond limit.
  bool MeasureDepth(int32_t limit, int32_t& depth) const;

  // ---- rotation orders (0 XYZ .. 5 ZYX)
  // The order of the last two rotation DOFs of the list.
  static int32_t GetRotationOrder(const int32_t* dofList, int32_t count);
  int32_t GetRotationOrder() const { return GetRotationOrder(dofs, dofCount); }
  // The last three entries of the list receive the order's rotation kinds.
  static void SetRotationDofs(int32_t* dofList, int32_t count, int32_t order);
  // Angles indexed x, y, z.
  static ZnxAffineMatrix MatrixFromXyzAngles(const ZnxVector4& angles, int32_t order);
  static ZnxVector4 XyzAnglesFromMatrix(const ZnxAffineMatrix& matrix, int32_t order);
  // axisMatrix and axisInverse from axis and rotationOrder.
  void UpdateAxisMatrices();

  // ---- the rest pose (after reading)
  void ComputeBaseTransforms(bool baseTranslationInOffset, bool baseRotationInPreRotation);
  void RemoveDofLessChildren(bool baseTranslationInOffset, bool baseRotationInPreRotation);

  // ---- nodes (znx_asf_skeleton_scene.cpp)
  ZnxNode* CreateNode(ZnxScene* scene, const char* takeName, bool limits,
                      bool baseTranslationInOffset, bool baseRotationInPreRotation);
  void ConnectToNodes(ZnxScene* scene, ZnxNode* parentNode, const char* takeName, bool limits,
                      bool baseTranslationInOffset, bool baseRotationInPreRotation);
  void ConnectCurves(ZnxNode* node, const char* takeName);
  void ApplyBaseTransform(ZnxNode* node, bool baseTranslationInOffset,
                          bool baseRotationInPreRotation);
  void ApplyLimits(ZnxNode* node, bool baseTranslationInOffset, bool baseRotationInPreRotation);

  // ---- writing (znx_asf_skeleton_build.cpp)
  // The node's source pivots and its curve nodes in the first layer of its scene's current
  // take (none are made); nothing for a null node.
  void BindNode(ZnxNode* node);
  // The curve nodes of the whole subtree forgotten.
  void Unbind();
  // Childless bones without length or animation go, from the last child to the first, one
  // pass from this bone down.
  void PruneEmptyLeaves();

  // ---- motion (znx_amc_file.cpp)
  // On the whole subtree: the curves of the kinds of DOFs each bone has.
  void CreateCurves(ZnxScene* scene);
  void SetFrame(const double values[kMaxDofs], ZnxTime time, double lengthScale, double angleScale,
                bool baseTranslationInOffset, bool baseRotationInPreRotation);
  // On the whole subtree: drops curves of fewer than two keys, filters and reduces the rest.
  void FinishCurves();
  // On the whole subtree: the curves still held (those of a failed read) and their staged keys
  // go.
  void DestroyHeldCurves();

  char name[kNameSize] = {};
  int32_t dofCount = 0;
  int32_t dofs[kMaxDofs] = {};
  // By DOF kind: (minimum, maximum) and their active flags.
  double limits[eDofKinds][2] = {};
  bool limitActive[eDofKinds][2] = {};
  int32_t rotationOrder = 0;
  ZnxVector4 axis;
  ZnxVector4 offset;
  ZnxVector4 direction;
  double length = 0.0;
  ZnxAsfBone* parent = nullptr;
  ZnxArray<ZnxAsfBone*> children;
  ZnxAffineMatrix axisMatrix;
  ZnxAffineMatrix axisInverse;
  ZnxAffineMatrix parentAxis;
  ZnxAffineMatrix parentAxisInverse;
  ZnxVector4 parentOffset;
  ZnxVector4 baseTranslation;
  ZnxVector4 baseRotation;
  // Curve nodes of a bound scene node, for the writers.
  ZnxAnimCurveNode* translationCurveNode = nullptr;
  ZnxAnimCurveNode* rotationCurveNode = nullptr;
  ZnxAnimCurveNode* scalingCurveNode = nullptr;
  ZnxVector4 rotationOffset;
  ZnxVector4 preRotation;
  ZnxVector4 postRotation;
  ZnxAnimCurve* curves[eCurves] = {};
  // Keys of an AMC read waiting for their curves: frames may come in any order, so they are
  // sorted once at the end rather than inserted one by one.
  struct StagedKey {
    int64_t time;
    float value;
  };
  std::vector<StagedKey> stagedKeys[eCurves];
  bool writeUnlimited = false;
  ZnxScene* scene = nullptr;

 private:
  // The curves this bone holds, freed (not the subtree).
  void DestroyCurves();
  ZnxNode* CreateOwnNode(ZnxScene* scene, const char* takeName, bool limits,
                         bool baseTranslationInOffset, bool baseRotationInPreRotation);
  void AddEndNode(ZnxNode* node, bool baseTranslationInOffset);
  void FinishOwnCurves();
  // The staged keys onto the curves, in time order; of keys at one time the last read wins.
  void CommitStagedKeys();
};

class ZnxAsfSkeleton : public ZnxMotionASFScene {
 public:
  static constexpr int32_t kNameSize = 1024;

  static ZnxAsfSkeleton* Create();
  ~ZnxAsfSkeleton() override;
  // Runs the destructor and frees the record.
  void Destroy() override;

  const char* GetName() const { return name; }
  // The skeleton's name, or "ASF" when it has none, followed by ":reference".
  ZnxString GetReferenceNodeName() const;

  // The root bone's subtree as nodes; the caller attaches the returned root node.
  ZnxNode* CreateNodes(ZnxScene* scene, const char* takeName, bool limits,
                       bool baseTranslationInOffset, bool baseRotationInPreRotation);
  // The curves of an AMC read onto the nodes of this skeleton below parentNode (made when
  // missing).
  void ConnectMotion(ZnxScene* scene, ZnxNode* parentNode, const char* takeName, bool limits,
                     bool baseTranslationInOffset, bool baseRotationInPreRotation);

  // ---- writing (znx_asf_skeleton_build.cpp)
  // The bones of the skeleton nodes below the root node, with "Dummy" bones where a node's
  // children start apart; false for a null root node.
  bool BuildFromScene(ZnxNode* rootNode, bool translation, const ZnxVector4& scale, bool writeDefaultAsBase);
  // Every bone bound to the node of its name below the root node ("Dummy" bones have none).
  bool BindScene(ZnxNode* rootNode);
  ZnxAsfBone* CreateRootFromNode(ZnxNode* node);
  void AddBonesFromNode(ZnxNode* node, ZnxAsfBone* bone, bool translation, const ZnxVector4& scale,
                        bool writeDefaultAsBase);
  // The bone's axis matrices, axis, offset, direction and length from a start, a rotation
  // (x, y, z degrees) and a scale.
  void SetBoneFromNodeTransform(ZnxAsfBone* bone, const ZnxVector4& start, const ZnxVector4& rotation,
                                const ZnxVector4& scale) const;

  char name[kNameSize] = {};
  double massUnit = 1.0;
  double lengthUnit = 1.0;
  double angleUnit = 1.0;
  ZnxAsfBone* root = nullptr;

};
