#pragma once
// A scene node: a named place in a tree of nodes with a local transform kept in animatable
// properties, and the attributes, materials and target nodes connected to it. Nothing is held
// in member containers: a child node is a source of its parent's root property (so a node's
// parent is the first node among its root property's destinations), and attributes and
// materials are sources of the node's root property.

#include <cstdint>

#include "sdk/animation/znx_transform_data.h"
#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_node_pivots.h"

class ZnxAnimEvaluator;
class ZnxAnimStack;
class ZnxPivotConversionSet;

class ZnxNodeAttribute;
class ZnxSurfaceMaterial;
class ZnxNull;
class ZnxMarker;
class ZnxSkeleton;
class ZnxGeometry;
class ZnxMesh;
class ZnxNurbs;
class ZnxPatch;
class ZnxNurbsCurve;
class ZnxTrimNurbsSurface;
class ZnxNurbsSurface;
class ZnxSubDiv;
class ZnxLine;
class ZnxCamera;
class ZnxCameraStereo;
class ZnxCameraSwitcher;
class ZnxLight;
class ZnxOpticalReference;
class ZnxLODGroup;
class ZnxCachedEffect;

class ZnxNode : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxNode);

 public:
  // Stored by the version-5 and version-6 native layouts as "CullingOff", "CullingOnCCW" and
  // "CullingOnCW".
  enum ECullingType : int32_t { eCullingOff = 0, eCullingOnCCW = 1, eCullingOnCW = 2 };

  // A character's reference to this node; cleared in the character when the node goes.
  struct CharacterLink {
    ZnxObject* mOwner = nullptr;
    int32_t mType = 0;
    int32_t mIndex = 0;
    int32_t mSubIndex = 0;
  };

  ~ZnxNode() override;

  // Whole-node operations.
  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;
  // The default attribute's type name, or "Null" without one.
  const char* GetKindName() const override;
  // A copy of the default attribute's type flags, or the single item "Null".
  ZnxStringList GetKindFlags() const override;
  bool PropertyNotify(int32_t kind, const ZnxProperty& property) override;
  // Refuses a document or a scene's root node as a child: a node takes its children with it
  // when it is destroyed, so the scene would lose its root or be destroyed by its own clear.
  bool ConnectNotify(const ZnxConnectEvent& event) override;
  // Clones the node, its targets and its attributes; null when the node cannot be cloned.
  ZnxNode* CloneWithTargetsAndAttributes() const;

  // True for a node whose name contains "Znx_Root": an extra node under the scene root that
  // carries an axis and unit correction for its subtree.
  static bool IsSpecialRootNode(const ZnxNode* node) { return IsRootNodeName(node); }

  // Hierarchy. AddChild refuses the node itself and its ancestors, so no cycle can be built.
  ZnxNode* GetParent() const;
  bool AddChild(ZnxNode* node);
  ZnxNode* RemoveChild(ZnxNode* node);
  // With recursive set, the whole subtree below the node.
  int32_t GetChildCount(bool recursive = false) const;
  ZnxNode* GetChild(int32_t index) const;
  // Depth first, children in index order, each child before its subtree.
  ZnxNode* FindChild(const char* name, bool recursive = true, bool initialName = false) const;

  // Targets: the sources of "LookAtProperty" and "UpVectorProperty". A null node clears the
  // target and gives false.
  bool SetTarget(ZnxNode* node);
  ZnxNode* GetTarget() const;
  bool SetTargetUp(ZnxNode* node);
  ZnxNode* GetTargetUp() const;
  void SetPostTargetRotation(const ZnxVector4& rotation);
  ZnxVector4 GetPostTargetRotation() const;
  void SetUpTargetRotation(const ZnxVector4& rotation);
  ZnxVector4 GetUpTargetRotation() const;

  // Display.
  void SetVisibility(bool visible);
  bool GetVisibility() const;
  void SetShadingMode(int32_t mode) { mShadingMode = mode; }
  int32_t GetShadingMode() const { return mShadingMode; }
  void SetCullingMode(int32_t mode) { mCullingMode = mode; }
  int32_t GetCullingMode() const { return mCullingMode; }
  void SetInheritFixUpPending(bool pending) { mInheritFixUpPending = pending; }
  bool GetInheritFixUpPending() const { return mInheritFixUpPending; }

  // Materials, in connection order.
  int32_t AddMaterial(ZnxSurfaceMaterial* material);
  bool RemoveMaterial(ZnxSurfaceMaterial* material);
  void RemoveAllMaterials();
  int32_t GetMaterialCount() const;
  ZnxSurfaceMaterial* GetMaterial(int32_t index) const;
  int32_t GetMaterialIndex(const char* name) const;

  // Names of children still to be resolved by the version-5 reader.
  int32_t AddChildName(const char* name);
  // Null outside 0 to count - 1.
  const char* GetChildName(int32_t index) const;
  int32_t GetChildNameCount() const;

  // Character links.
  int32_t AddCharacterLink(ZnxObject* owner, int32_t type, int32_t index, int32_t subIndex);
  int32_t RemoveCharacterLink(ZnxObject* owner, int32_t type, int32_t index, int32_t subIndex);
  int32_t FindCharacterLink(ZnxObject* owner, int32_t type, int32_t index,
                            int32_t subIndex) const;
  int32_t GetCharacterLinkCount() const;
  bool GetCharacterLink(int32_t position, ZnxObject** owner, int32_t* type, int32_t* index,
                        int32_t* subIndex) const;

  // Attributes: the sources of the root property that are node attributes, in connection
  // order. The default attribute is the one at "DefaultAttributeIndex" (-1: none).
  int32_t GetNodeAttributeCount() const;
  ZnxNodeAttribute* GetNodeAttributeByIndex(int32_t index) const;
  ZnxNodeAttribute* GetNodeAttribute() const;
  int32_t GetDefaultNodeAttributeIndex() const;
  bool SetDefaultNodeAttributeIndex(int32_t index, ZnxStatus* status = nullptr);
  // The last position holding the attribute, or -1.
  int32_t GetNodeAttributeIndex(const ZnxNodeAttribute* attribute,
                                ZnxStatus* status = nullptr) const;
  bool AddNodeAttribute(ZnxNodeAttribute* attribute, ZnxStatus* status = nullptr);
  // Replaces every attribute by the given one and hands back the former default attribute
  // (disconnected, alive, owned by the caller). The other replaced attributes are destroyed
  // unless another node still uses them.
  ZnxNodeAttribute* SetNodeAttribute(ZnxNodeAttribute* attribute);
  ZnxNodeAttribute* RemoveNodeAttribute(ZnxNodeAttribute* attribute);
  ZnxNodeAttribute* RemoveNodeAttributeByIndex(int32_t index);

  // The rules behind the typed getters. Default only: the default attribute when its type
  // code is typeCode and its class is classId or derives from it.
  ZnxNodeAttribute* GetDefaultAttributeOfType(int32_t typeCode, const ZnxClassId& classId) const;
  // The default attribute when its code is a geometry code and it is a geometry.
  ZnxNodeAttribute* GetGeometryAttribute(const ZnxClassId& geometryClassId) const;
  // With search: the geometry when it has the code, else the first attribute with the code
  // decides; either way it must be of classId.
  ZnxNodeAttribute* SearchAttributeOfType(int32_t typeCode, const ZnxClassId& classId,
                                          const ZnxClassId& geometryClassId) const;

  // Typed getters; each is defined beside its attribute class.
  ZnxNull* GetNull() const;
  ZnxMarker* GetMarker() const;
  ZnxSkeleton* GetSkeleton() const;
  ZnxGeometry* GetGeometry() const;
  ZnxMesh* GetMesh() const;
  ZnxNurbs* GetNurbs() const;
  ZnxPatch* GetPatch() const;
  ZnxNurbsCurve* GetNurbsCurve() const;
  ZnxTrimNurbsSurface* GetTrimNurbsSurface() const;
  ZnxNurbsSurface* GetNurbsSurface() const;
  ZnxSubDiv* GetSubdiv() const;
  ZnxLine* GetLine() const;
  ZnxCamera* GetCamera() const;
  ZnxCameraStereo* GetCameraStereo() const;
  ZnxCameraSwitcher* GetCameraSwitcher() const;
  ZnxLight* GetLight() const;
  ZnxOpticalReference* GetOpticalReference() const;
  ZnxLODGroup* GetLodGroupAttribute() const;
  ZnxCachedEffect* GetCachedEffect() const;

  // Property accessors; every write uses the change check.
  void SetTransformationInheritType(int32_t type);
  int32_t GetTransformationInheritType(int32_t& type) const;
  // Also switches the rotation limits of the transform data.
  void SetRotationActive(bool active);
  // Writes the property alone.
  void SetRotationActiveProperty(bool active);
  bool GetRotationActive() const;
  void SetRotationStiffness(const ZnxVector4& stiffness);
  ZnxVector4 GetRotationStiffness() const;
  void SetMinDampRange(const ZnxVector4& range);
  ZnxVector4 GetMinDampRange() const;
  void SetMaxDampRange(const ZnxVector4& range);
  ZnxVector4 GetMaxDampRange() const;
  void SetMinDampStrength(const ZnxVector4& strength);
  ZnxVector4 GetMinDampStrength() const;
  void SetMaxDampStrength(const ZnxVector4& strength);
  ZnxVector4 GetMaxDampStrength() const;
  void SetPreferedAngle(const ZnxVector4& angle);
  ZnxVector4 GetPreferedAngle() const;

  // The transform data lives outside the node, and only for a node given something of its
  // own; the others read one shared constant. Readers (the evaluator, writers) take the const
  // overload, which never makes it: a scene's first evaluation used to give every node 584
  // bytes it never changed. The non-const overload is for changing the data in place: the node
  // gets its own copy first, kept until the node goes, so that the reference stays valid.
  const ZnxTransformData& GetTransformData() const { return *mTransformData; }
  ZnxTransformData& GetTransformData();
  bool HasOwnTransformData() const { return mOwnsTransformData; }
  // Changes the transform data through edit(ZnxTransformData&). A node without data of its own
  // goes on reading a shared constant when the result is identical to one.
  template <typename Edit>
  void EditTransformData(Edit&& edit) {
    if (mOwnsTransformData) {
      edit(GetTransformData());
      return;
    }
    ZnxTransformData edited = *mTransformData;
    edit(edited);
    SettleTransformData(edited);
  }
  ZnxLimits& GetTranslationLimits() { return GetTransformData().GetTranslationLimits(); }
  ZnxLimits& GetRotationLimits() { return GetTransformData().GetRotationLimits(); }
  ZnxLimits& GetScalingLimits() { return GetTransformData().GetScalingLimits(); }
  const ZnxLimits& GetTranslationLimits() const { return mTransformData->GetTranslationLimits(); }
  const ZnxLimits& GetRotationLimits() const { return mTransformData->GetRotationLimits(); }
  const ZnxLimits& GetScalingLimits() const { return mTransformData->GetScalingLimits(); }

  // Pivot sets: index 0 is the source set, 1 the destination set; other indices are ignored.
  // Writes to the source set also reach the transform data the evaluator reads; the
  // properties follow only through UpdatePropertiesFromPivotInfo.
  enum EPivotSet : int32_t { eSourcePivot = 0, eDestinationPivot = 1 };
  // A state of 1 (reference) is ignored.
  void SetPivotState(int32_t index, int32_t state);
  void GetPivotState(int32_t index, int32_t& state) const;
  void SetPivotStateRecursive(int32_t index, int32_t state);
  const ZnxPivotSet& GetPivots(int32_t index) const;
  void SetRotationOrder(int32_t index, int32_t order);
  void GetRotationOrder(int32_t index, int32_t& order) const;
  void SetUseRotationSpaceForLimitOnly(int32_t index, bool flag);
  bool GetUseRotationSpaceForLimitOnly(int32_t index) const;
  bool GetRotationSpaceForLimitOnly(int32_t index) const {
    return GetUseRotationSpaceForLimitOnly(index);
  }
  void SetQuaternionInterpolation(int32_t index, int32_t mode);
  int32_t GetQuaternionInterpolation(int32_t index) const;
  void SetRotationOffset(int32_t index, const ZnxVector4& v) { SetPivotVector(index, ZnxPivotSet::eRotationOffset, v); }
  void SetRotationPivot(int32_t index, const ZnxVector4& v) { SetPivotVector(index, ZnxPivotSet::eRotationPivot, v); }
  void SetPreRotation(int32_t index, const ZnxVector4& v) { SetPivotVector(index, ZnxPivotSet::ePreRotation, v); }
  void SetPostRotation(int32_t index, const ZnxVector4& v) { SetPivotVector(index, ZnxPivotSet::ePostRotation, v); }
  void SetScalingOffset(int32_t index, const ZnxVector4& v) { SetPivotVector(index, ZnxPivotSet::eScalingOffset, v); }
  void SetScalingPivot(int32_t index, const ZnxVector4& v) { SetPivotVector(index, ZnxPivotSet::eScalingPivot, v); }
  void SetGeometricTranslation(int32_t index, const ZnxVector4& v) { SetPivotVector(index, ZnxPivotSet::eGeometricTranslation, v); }
  void SetGeometricRotation(int32_t index, const ZnxVector4& v) { SetPivotVector(index, ZnxPivotSet::eGeometricRotation, v); }
  void SetGeometricScaling(int32_t index, const ZnxVector4& v) { SetPivotVector(index, ZnxPivotSet::eGeometricScaling, v); }
  const ZnxVector4& GetRotationOffset(int32_t index) const { return GetPivotVector(index, ZnxPivotSet::eRotationOffset); }
  const ZnxVector4& GetRotationPivot(int32_t index) const { return GetPivotVector(index, ZnxPivotSet::eRotationPivot); }
  const ZnxVector4& GetPreRotation(int32_t index) const { return GetPivotVector(index, ZnxPivotSet::ePreRotation); }
  const ZnxVector4& GetPostRotation(int32_t index) const { return GetPivotVector(index, ZnxPivotSet::ePostRotation); }
  const ZnxVector4& GetScalingOffset(int32_t index) const { return GetPivotVector(index, ZnxPivotSet::eScalingOffset); }
  const ZnxVector4& GetScalingPivot(int32_t index) const { return GetPivotVector(index, ZnxPivotSet::eScalingPivot); }
  ZnxVector4 GetGeometricTranslation(int32_t index) const { return GetPivotVector(index, ZnxPivotSet::eGeometricTranslation); }
  ZnxVector4 GetGeometricRotation(int32_t index) const { return GetPivotVector(index, ZnxPivotSet::eGeometricRotation); }
  ZnxVector4 GetGeometricScaling(int32_t index) const { return GetPivotVector(index, ZnxPivotSet::eGeometricScaling); }
  // Pivot set 0 and the limit records into the properties (change check on).
  void UpdatePropertiesFromPivotInfo();
  // The properties UpdatePropertiesFromPivotInfo writes, for callers that sync them only for
  // a while (a file write) and must put them back afterwards.
  void GetPivotInfoProperties(ZnxArray<ZnxProperty>& properties);
  // The properties into pivot set 0, the transform data and the limit records; readers call
  // it after filling a node's properties.
  void UpdatePivotsAndLimitsFromProperties();
  // Loads one set into the transform data.
  void UpdateTransformDataFromPivotSet(int32_t index);
  void ApplyPivotSetToTransform(int32_t index) { UpdateTransformDataFromPivotSet(index); }
  // On the node and its whole subtree.
  void ResetPivotSet(int32_t index);
  // Clears the limit properties of the node and its subtree; null does nothing.
  static void ResetLimitsRecursive(ZnxNode* node);

  // Pivot conversion of the node and its subtree: the source pivots, offsets, pre- and
  // post-rotations and geometric transforms are baked into the animation of every stack, the
  // geometry and the skin bindings, and the source set is then cleared. Unless pivots are
  // kept, pivots are first merged into the rotation offsets.
  void ResetPivotSetAndConvertAnimation(double frameRate = 30.0, bool keyReduction = false,
                                        bool keepPivots = false, bool resetLimits = false);
  // Converts so that the animation plays under the target set (1: from set 0 to set 1, 0:
  // back); a null stack converts every stack of the scene.
  void ConvertPivotAnimationRecursive(ZnxAnimStack* stack, int32_t targetIndex,
                                      double frameRate, bool keyReduction);
  // The node alone; processed holds the geometries converted so far in the walk (null: none
  // is shared).
  void ConvertPivotAnimation(ZnxAnimStack* stack, int32_t targetIndex, double frameRate,
                             bool keyReduction, ZnxPivotConversionSet* processed);
  // Moves the rotation pivots and scaling offsets of the subtree into the rotation offsets,
  // keeping every child, geometry and skin binding where it was.
  static void MergePivotsIntoRotationOffset(ZnxNode* node, const ZnxVector4& inheritedOffset);

  // Evaluation through the scene's evaluator, else the manager's default one. The references
  // point into the evaluator's cache and stay valid until the next evaluation. Pass
  // ZnxTime::kInfinite for the static pose.
  ZnxAnimEvaluator* GetAnimationEvaluator() const;
  ZnxAffineMatrix& EvaluateGlobalTransform(ZnxTime time = ZnxTime(ZnxTime::kInfinite),
                                           int32_t pivotSet = eSourcePivot,
                                           bool applyTarget = false, bool force = false);
  ZnxAffineMatrix& EvaluateLocalTransform(ZnxTime time = ZnxTime(ZnxTime::kInfinite),
                                          int32_t pivotSet = eSourcePivot,
                                          bool applyTarget = false, bool force = false);
  ZnxVector4& EvaluateLocalTranslation(ZnxTime time = ZnxTime(ZnxTime::kInfinite),
                                       int32_t pivotSet = eSourcePivot, bool applyTarget = false,
                                       bool force = false);
  ZnxVector4& EvaluateLocalRotation(ZnxTime time = ZnxTime(ZnxTime::kInfinite),
                                    int32_t pivotSet = eSourcePivot, bool applyTarget = false,
                                    bool force = false);
  ZnxVector4& EvaluateLocalScaling(ZnxTime time = ZnxTime(ZnxTime::kInfinite),
                                   int32_t pivotSet = eSourcePivot, bool applyTarget = false,
                                   bool force = false);
  // The span covered by the keys of the subtree's curve nodes in one layer of the stack (null:
  // the scene's first stack); false when no curve node widened it.
  bool GetAnimationInterval(ZnxTimeSpan& span, ZnxAnimStack* stack = nullptr,
                            int32_t layerIndex = 0);
  // The world box of the node's meshes at the time; false when no mesh was measured.
  bool EvaluateGlobalBoundingBoxMinMaxCenter(ZnxVector4& min, ZnxVector4& max,
                                             ZnxVector4& center,
                                             const ZnxTime& time = ZnxTime(ZnxTime::kInfinite));
  // The nearest hit of the ray on the node's triangle meshes at the time.
  bool EvaluateRayIntersection(ZnxVector4& hit, const ZnxVector4& origin,
                               const ZnxVector4& direction, bool backFaceCulling = false,
                               const ZnxTime& time = ZnxTime(ZnxTime::kInfinite));

  // The node's flags are declared before its property handles so that the compiler places them
  // in the tail padding of ZnxObject: every node of a large scene pays for each allocator step
  // of the node object.
 private:
  bool mInheritFixUpPending = false;
  bool mOwnsTransformData = false;
  // Set at construction when the rare properties sit at their rows' ids (see RareProperty).
  bool mRareRowsById = false;

 public:
  // The node's properties, in the order files list them. Only the ones in common use keep a
  // handle in every node; the others ("TranslationMinX", "MinDampRangeX", ...) exist all the
  // same and are reached through RareProperty, by name (FindProperty) or the accessors above.
  ZnxProperty QuaternionInterpolate;
  ZnxProperty RotationOffset;
  ZnxProperty RotationPivot;
  ZnxProperty ScalingOffset;
  ZnxProperty ScalingPivot;
  ZnxProperty TranslationActive;
  ZnxProperty TranslationMin;
  ZnxProperty TranslationMax;
  ZnxProperty RotationOrder;
  ZnxProperty AxisLen;
  ZnxProperty PreRotation;
  ZnxProperty PostRotation;
  ZnxProperty RotationActive;
  ZnxProperty RotationMin;
  ZnxProperty RotationMax;
  ZnxProperty InheritType;
  ZnxProperty ScalingActive;
  ZnxProperty ScalingMin;
  ZnxProperty ScalingMax;
  ZnxProperty GeometricTranslation;
  ZnxProperty GeometricRotation;
  ZnxProperty GeometricScaling;
  ZnxProperty LookAtProperty;
  ZnxProperty UpVectorProperty;
  ZnxProperty Show;
  ZnxProperty Freeze;
  ZnxProperty LODBox;
  ZnxProperty LclTranslation;
  ZnxProperty LclRotation;
  ZnxProperty LclScaling;
  ZnxProperty Visibility;
  ZnxProperty VisibilityInheritance;

  // The properties without a member handle, by their place in the construction order
  // (QuaternionInterpolate is 0).
  enum ERareProperty : int32_t {
    eTranslationMinX = 8, eTranslationMinY, eTranslationMinZ,
    eTranslationMaxX, eTranslationMaxY, eTranslationMaxZ,
    eRotationSpaceForLimitOnly = 15,
    eRotationStiffnessX, eRotationStiffnessY, eRotationStiffnessZ,
    eRotationMinX = 25, eRotationMinY, eRotationMinZ, eRotationMaxX, eRotationMaxY, eRotationMaxZ,
    eScalingMinX = 35, eScalingMinY, eScalingMinZ, eScalingMaxX, eScalingMaxY, eScalingMaxZ,
    eMinDampRangeX = 44, eMinDampRangeY, eMinDampRangeZ,
    eMaxDampRangeX, eMaxDampRangeY, eMaxDampRangeZ,
    eMinDampStrengthX, eMinDampStrengthY, eMinDampStrengthZ,
    eMaxDampStrengthX, eMaxDampStrengthY, eMaxDampStrengthZ,
    ePreferedAngleX, ePreferedAngleY, ePreferedAngleZ,
    eNegativePercentShapeSupport = 62, eDefaultAttributeIndex,
  };

  // One of the properties without a member handle. Each class template gives the node's
  // properties consecutive ids in construction order, so the id is QuaternionInterpolate's
  // plus the row; a node whose ids were not found so at construction looks the name up.
  ZnxProperty RareProperty(ERareProperty row) const;

 protected:
  ZnxNode(ZnxManager* manager, const char* name);

 private:
  // What few nodes are given; made on the first write, read as defaults before.
  struct RareFields;
  // The node's pivot sets when it has any of its own, else null.
  ZnxNodePivots* OwnedPivots() const;

  RareFields& OwnRareFields();
  bool SetTargetOn(ZnxProperty& property, ZnxNode* node);
  ZnxNode* GetTargetOn(const ZnxProperty& property) const;
  // The three rows from x on.
  void SetTriple(ERareProperty x, const ZnxVector4& value);
  ZnxVector4 GetTriple(ERareProperty x) const;
  bool IsSelfOrAncestor(const ZnxNode* node) const;
  void InvalidateEvaluation();
  void SetPivotVector(int32_t index, int32_t which, const ZnxVector4& value);
  const ZnxVector4& GetPivotVector(int32_t index, int32_t which) const;
  bool LimitsDifferFromProperties() const;
  void ResetPivotSetOf(int32_t index);
  // Takes edited data: a shared constant when identical to one, else a block of the node's own.
  void SettleTransformData(const ZnxTransformData& edited);
  // What a node reads before anything was given to it.
  static const ZnxTransformData* DefaultTransformData();
  void ReleaseTransformData();
  const ZnxNodePivots& Pivots() const;
  ZnxNodePivots& OwnPivots();

  int32_t mCullingMode = eCullingOff;
  int32_t mShadingMode = 3;
  // Owned when mOwnsTransformData is set; otherwise one of the shared constants.
  const ZnxTransformData* mTransformData;
  // Pivot sets, pending child names, target rotations and character links; null until one of
  // them is given something of its own.
  RareFields* mRare = nullptr;
};
