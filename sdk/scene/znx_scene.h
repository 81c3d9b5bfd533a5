#pragma once
// The document that holds one 3D scene: every node, attribute, material, stack and layer a
// reader creates, plus the scene-wide settings. It starts with three members in this order:
// the root node "RootNode", the global settings "GlobalSettings" and the evaluator
// "ZnxSdkSceneEvaluator"; it owns its global camera settings (producer cameras) and its
// legacy light settings, and keeps the per-take time-warp sets the native reader collects.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_sorted_set.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/object/znx_name_map.h"
#include "sdk/scene/znx_document.h"

class ZnxAnimEvaluator;
class ZnxAnimStack;
class ZnxCharacter;
class ZnxCharacterPose;
class ZnxControlSetPlug;
class ZnxGenericNode;
class ZnxGeometry;
class ZnxGlobalCameraSettings;
class ZnxGlobalLightSettings;
class ZnxGlobalSettings;
class ZnxNode;
class ZnxPose;
class ZnxSurfaceMaterial;
class ZnxTexture;
class ZnxVector4;
class ZnxVideo;

class ZnxScene : public ZnxDocument {
  ZNX_OBJECT_DECLARE(ZnxScene);

 public:
  ~ZnxScene() override;

  ZnxObject& Copy(const ZnxObject& source) override;
  // A new scene holding clones of this scene's members (its global settings are copied, not
  // cloned); null when the clone run fails. cloneTable is a ZnxCloneTable or null.
  ZnxObject* Clone(int32_t cloneType, ZnxObject* container = nullptr,
                   void* cloneTable = nullptr) const override;
  void Construct(const ZnxObject* source) override;
  void Destruct(bool recursive) override;
  // Back to a fresh scene: root node, evaluator and new global settings; every other member is
  // destroyed and the information record goes away.
  bool Clear() override;

  // Destroys the scene and everything it holds, sources after the objects that use them;
  // documents it holds are torn down after the rest.
  static void DestroyScene(ZnxScene* scene);

  ZnxNode* GetRootNode() const { return mRootNode; }
  ZnxGlobalSettings* GetGlobalSettings();
  const ZnxGlobalSettings* GetGlobalSettings() const;
  ZnxGlobalCameraSettings* GetGlobalCameraSettings() const { return mGlobalCameraSettings; }
  ZnxGlobalLightSettings* GetGlobalLightSettings() const { return mGlobalLightSettings; }
  ZnxAnimEvaluator* GetAnimationEvaluator() const { return mEvaluator; }
  // Stores the pointer only: the new evaluator is not connected, the old one not destroyed.
  void SetAnimationEvaluator(ZnxAnimEvaluator* evaluator) { mEvaluator = evaluator; }

  // Chosen on first request: with several stacks the one named by "ActiveAnimStackName",
  // else the first. Kept until set again, cleared or destroyed.
  ZnxAnimStack* GetCurrentAnimationStack();
  // The cached stack without choosing one.
  ZnxAnimStack* PeekCurrentAnimationStack() const { return mCurrentStack; }
  // Resets the evaluator when the stack changes; "ActiveAnimStackName" is not touched.
  void SetCurrentAnimationStack(ZnxAnimStack* stack);

  int32_t GetMaterialCount() const;
  ZnxSurfaceMaterial* GetMaterial(int32_t index) const;
  ZnxSurfaceMaterial* GetMaterial(const char* name) const;
  bool AddMaterial(ZnxSurfaceMaterial* material);
  bool RemoveMaterial(ZnxSurfaceMaterial* material);
  void FillMaterialArray(ZnxArray<ZnxSurfaceMaterial*>& materials) const;

  int32_t GetNodeCount() const;
  ZnxNode* GetNode(int32_t index) const;
  ZnxNode* FindNodeByName(const ZnxString& name) const;
  bool AddNode(ZnxNode* node);
  bool RemoveNode(ZnxNode* node);

  // ---- more members by kind (znx_scene_members.cpp) ----
  int32_t GetTextureCount() const;
  ZnxTexture* GetTexture(int32_t index) const;
  ZnxTexture* GetTexture(const char* name) const;
  bool AddTexture(ZnxTexture* texture);
  bool RemoveTexture(ZnxTexture* texture);
  void FillTextureArray(ZnxArray<ZnxTexture*>& textures) const;

  int32_t GetGeometryCount() const;
  ZnxGeometry* GetGeometry(int32_t index) const;
  bool AddGeometry(ZnxGeometry* geometry);
  bool RemoveGeometry(ZnxGeometry* geometry);

  // ---- materials and textures named by layer elements (znx_scene_layer_connections.cpp) ----
  // Connects every material (texture) that a material (texture, kinds 14 to 30) layer element
  // of a geometry names to each node using the geometry, when not connected yet. Each
  // connection made is appended to made (source, node) when given, so a caller can take it
  // back. Elements of geometries no node uses are left as they are.
  int32_t ConnectMaterialsFromLayers(ZnxArray<ZnxObject*>* made = nullptr);
  int32_t ConnectTexturesFromLayers(ZnxArray<ZnxObject*>* made = nullptr);

  int32_t GetVideoCount() const;
  ZnxVideo* GetVideo(int32_t index) const;
  bool AddVideo(ZnxVideo* video);
  bool RemoveVideo(ZnxVideo* video);

  int32_t GetGenericNodeCount() const;
  ZnxGenericNode* GetGenericNode(int32_t index) const;
  ZnxGenericNode* GetGenericNode(const char* name) const;
  bool AddGenericNode(ZnxGenericNode* node);
  bool RemoveGenericNode(ZnxGenericNode* node);

  int32_t GetPoseCount() const;
  ZnxPose* GetPose(int32_t index) const;
  bool AddPose(ZnxPose* pose);
  bool RemovePose(ZnxPose* pose);
  // False when no pose has the index.
  bool RemovePoseAt(int32_t index);
  void FillPoseArray(ZnxArray<ZnxPose*>& poses) const;

  // Characters, control-set plugs and character poses. Create returns the new member's index
  // among its kind (-1 when it cannot be made); Destroy destroys the member at the index and
  // answers false when there is none.
  int32_t GetCharacterCount() const;
  ZnxCharacter* GetCharacter(int32_t index) const;
  int32_t CreateCharacter(const char* name);
  bool DestroyCharacter(int32_t index);

  int32_t GetControlSetPlugCount() const;
  ZnxControlSetPlug* GetControlSetPlug(int32_t index) const;
  int32_t CreateControlSetPlug(const char* name);
  bool DestroyControlSetPlug(int32_t index);

  int32_t GetCharacterPoseCount() const;
  ZnxCharacterPose* GetCharacterPose(int32_t index) const;
  int32_t CreateCharacterPose(const char* name);
  bool DestroyCharacterPose(int32_t index);

  // The box around the visible node members (with the flag only the selected ones) at the
  // time; false, leaving the outputs alone, when no node is visible, and false with the
  // initial extremes when none of them has a box.
  bool ComputeBoundingBoxMinMaxCenter(ZnxVector4& min, ZnxVector4& max, ZnxVector4& center,
                                      bool selectedOnly = false,
                                      const ZnxTime& time = ZnxTime(ZnxTime::kInfinite));
  // The box of what a viewer shows: the same, widened by the positions of the visible nodes that
  // carry an attribute but no geometry (nulls, markers, skeletons, lights, cameras), so that a
  // scene without meshes has a box too. The excluded node (the viewing camera's own) does not
  // count. False when nothing counts.
  bool ComputeContentBoundingBox(ZnxVector4& min, ZnxVector4& max, ZnxVector4& center, bool selectedOnly,
                                 const ZnxTime& time, const ZnxNode* excluded = nullptr);

  // Curves on surface over every NURBS-surface member.
  int32_t GetCurveOnSurfaceCount() const;

  // The class of an attribute type code (0..21); any other code gives the attribute base.
  ZnxClassId GetClassIdForAttributeType(int32_t type) const;

  // Per-take time-warp sets; scenes copied from one another share them. Adding a set under a
  // name that has one replaces it.
  ZnxSortedSet* AddTakeTimeWarpSet(const char* takeName);
  ZnxSortedSet* GetTakeTimeWarpSet(const char* takeName);
  void ClearTakeTimeWarpSets();

  // ---- preparation passes (znx_scene_preparation.cpp) ----
  // After reading: material and texture indices become the elements' own lists.
  void BuildTextureLayerElements();
  void BuildMaterialLayerElements();
  // Only material elements in index mode.
  void ConvertMaterialIndexMode();
  // Before writing: element lists become node connections; materials that stand for external
  // assets are replaced by an object carrying only their asset reference id.
  void ConnectTextureLayerElements();
  void ConnectMaterialLayerElements();
  // Skeleton nodes read from old files below non-skeleton parents inherit as "RSrs".
  void FixLegacyInheritType(ZnxNode* node);
  void RegenerateControlPointNormals();
  // Layer-form materials and the node's list: the materials named by every geometry's
  // material elements join the nodes that use it; the other way, every material element of a
  // node's geometry lists the node's materials, with index-to-direct reference.
  void ConnectMaterialsFromLayerElements();
  void StoreMaterialsInLayerElements();
  void RemoveNurbsCurves();
  // One hidden instance of an attribute hides all the nodes that use it.
  void SyncShowOfInstances();

 protected:
  ZnxScene(ZnxManager* manager, const char* name) : ZnxDocument(manager, name) {}

 private:
  struct TimeWarpRecord {
    ZnxSortedSet mSet{20};
    int32_t mRefCount = 1;
  };

  void DestroyOwnedSettings();
  void DestroyUnsharedThumbnail();
  void CreateEvaluator();

  ZnxNode* mRootNode = nullptr;
  ZnxGlobalLightSettings* mGlobalLightSettings = nullptr;
  ZnxGlobalCameraSettings* mGlobalCameraSettings = nullptr;
  ZnxAnimEvaluator* mEvaluator = nullptr;
  ZnxAnimStack* mCurrentStack = nullptr;
  // The graph epoch at which the scene was found to hold no stack (0: not known). Whether it
  // holds one depends on its links alone, and the evaluator asks for every node it evaluates.
  uint64_t mNoStackEpoch = 0;
  ZnxNameMap mTimeWarps{20};
};
