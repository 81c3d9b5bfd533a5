/*
 * Gives the scene one set of member accessors per kind of object, each a thin call into a few
 * templates. A member is an object connected as a source of the scene's root property. Counts and
 * indexes come from the source objects of the kind's class, and names from a class-filtered search
 * of those sources. Characters, control set plugs and character poses can also be created, which
 * connects them and answers their index, and destroyed by index. The curve-on-surface count sums
 * over the NURBS surface members.
 */
#include <cstring>

#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_nurbs_surface.h"
#include "sdk/object/znx_object_filter.h"
#include "sdk/scene/znx_generic_node.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_video.h"
#include "sdk/shading/znx_character.h"
#include "sdk/shading/znx_character_pose.h"
#include "sdk/shading/znx_control_set_plug.h"
#include "sdk/shading/znx_pose.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

// Every kind is the members of its class or a class derived from it, in connection order.
// Adding and removing connect and disconnect only; no object is created or destroyed.

namespace {

template <typename T>
T* MemberAt(const ZnxScene* scene, int32_t index) {
  // A negative index answers null without a lookup; an index at or past the count is left to
  // GetSourceObject.
  return index < 0 ? nullptr : scene->GetSourceObject<T>(index);
}

template <typename T>
bool ConnectMember(ZnxScene* scene, T* member) {
  // A null member answers false without touching the property; otherwise the connection's own
  // result is returned.
  return member && scene->GetRootProperty().ConnectSource(member);
}

template <typename T>
bool DisconnectMember(ZnxScene* scene, T* member) {
  return member && scene->GetRootProperty().DisconnectSource(member);
}

template <typename T>
T* MemberNamed(const ZnxScene* scene, const char* name) {
  ZnxObjectFilterRef filter = ZnxObjectFilter::OfClass(T::ClassId);
  // A null name is searched as an empty one, and the filter keeps the search to T and its derived
  // classes.
  return static_cast<T*>(scene->GetRootProperty().FindSourceByNameMatching(filter.Get(), name ? name : "", 0));
}

template <typename T>
void FillMembers(const ZnxScene* scene, ZnxArray<T*>& members) {
  members.Clear();
  const int32_t count = scene->GetSourceObjectCount<T>();
  // Sizing to the count first lets each slot be written by index, so slot i holds member i.
  members.Resize(count);
  for (int32_t i = 0; i < count; ++i) members[i] = MemberAt<T>(scene, i);
}

}  // namespace

int32_t ZnxScene::GetMaterialCount() const { return GetSourceObjectCount<ZnxSurfaceMaterial>(); }
ZnxSurfaceMaterial* ZnxScene::GetMaterial(int32_t index) const { return MemberAt<ZnxSurfaceMaterial>(this, index); }
ZnxSurfaceMaterial* ZnxScene::GetMaterial(const char* name) const {
  return MemberNamed<ZnxSurfaceMaterial>(this, name);
}
bool ZnxScene::AddMaterial(ZnxSurfaceMaterial* material) { return ConnectMember(this, material); }
bool ZnxScene::RemoveMaterial(ZnxSurfaceMaterial* material) { return DisconnectMember(this, material); }
void ZnxScene::FillMaterialArray(ZnxArray<ZnxSurfaceMaterial*>& materials) const { FillMembers(this, materials); }

int32_t ZnxScene::GetNodeCount() const { return GetSourceObjectCount<ZnxNode>(); }
ZnxNode* ZnxScene::GetNode(int32_t index) const { return MemberAt<ZnxNode>(this, index); }
// Exact, case-sensitive comparison in connection order; the first node with the name wins, and
// null slots are skipped.
ZnxNode* ZnxScene::FindNodeByName(const ZnxString& name) const {
  for (int32_t i = 0, count = GetNodeCount(); i < count; ++i) {
    ZnxNode* node = GetNode(i);
    if (node && std::strcmp(node->GetName(), name.Buffer()) == 0) return node;
  }
  return nullptr;
}
bool ZnxScene::AddNode(ZnxNode* node) { return ConnectMember(this, node); }
bool ZnxScene::RemoveNode(ZnxNode* node) { return DisconnectMember(this, node); }

int32_t ZnxScene::GetTextureCount() const { return GetSourceObjectCount<ZnxTexture>(); }
ZnxTexture* ZnxScene::GetTexture(int32_t index) const { return MemberAt<ZnxTexture>(this, index); }
ZnxTexture* ZnxScene::GetTexture(const char* name) const { return MemberNamed<ZnxTexture>(this, name); }
bool ZnxScene::AddTexture(ZnxTexture* texture) { return ConnectMember(this, texture); }
bool ZnxScene::RemoveTexture(ZnxTexture* texture) { return DisconnectMember(this, texture); }
void ZnxScene::FillTextureArray(ZnxArray<ZnxTexture*>& textures) const { FillMembers(this, textures); }

int32_t ZnxScene::GetGeometryCount() const { return GetSourceObjectCount<ZnxGeometry>(); }
ZnxGeometry* ZnxScene::GetGeometry(int32_t index) const { return MemberAt<ZnxGeometry>(this, index); }
bool ZnxScene::AddGeometry(ZnxGeometry* geometry) { return ConnectMember(this, geometry); }
bool ZnxScene::RemoveGeometry(ZnxGeometry* geometry) { return DisconnectMember(this, geometry); }

int32_t ZnxScene::GetVideoCount() const { return GetSourceObjectCount<ZnxVideo>(); }
ZnxVideo* ZnxScene::GetVideo(int32_t index) const { return MemberAt<ZnxVideo>(this, index); }
bool ZnxScene::AddVideo(ZnxVideo* video) { return ConnectMember(this, video); }
bool ZnxScene::RemoveVideo(ZnxVideo* video) { return DisconnectMember(this, video); }

int32_t ZnxScene::GetGenericNodeCount() const { return GetSourceObjectCount<ZnxGenericNode>(); }
ZnxGenericNode* ZnxScene::GetGenericNode(int32_t index) const { return MemberAt<ZnxGenericNode>(this, index); }
ZnxGenericNode* ZnxScene::GetGenericNode(const char* name) const { return MemberNamed<ZnxGenericNode>(this, name); }
bool ZnxScene::AddGenericNode(ZnxGenericNode* node) { return ConnectMember(this, node); }
bool ZnxScene::RemoveGenericNode(ZnxGenericNode* node) { return DisconnectMember(this, node); }

int32_t ZnxScene::GetPoseCount() const { return GetSourceObjectCount<ZnxPose>(); }
ZnxPose* ZnxScene::GetPose(int32_t index) const { return MemberAt<ZnxPose>(this, index); }
bool ZnxScene::AddPose(ZnxPose* pose) { return ConnectMember(this, pose); }
bool ZnxScene::RemovePose(ZnxPose* pose) { return DisconnectMember(this, pose); }
// An index outside the poses gives a null pose, so the call answers false.
bool ZnxScene::RemovePoseAt(int32_t index) { return DisconnectMember(this, GetPose(index)); }
void ZnxScene::FillPoseArray(ZnxArray<ZnxPose*>& poses) const { FillMembers(this, poses); }

namespace {

// The index of the member just made: its kind's count after the connection, minus one.
template <typename T>
int32_t CreatedMemberIndex(ZnxScene* scene, T* member) {
  // A failed creation passes null and answers -1.
  if (!member) return -1;
  scene->GetRootProperty().ConnectSource(member);
  // The connection's result is not checked, so the index assumes the new member came last. With
  // three characters after the connection, the answer is 2.
  return scene->GetSourceObjectCount<T>() - 1;
}

template <typename T>
bool DestroyMemberAt(ZnxScene* scene, int32_t index) {
  T* member = MemberAt<T>(scene, index);
  // Only an index that yields a member leads to a destruction; any other index answers false.
  if (!member) return false;
  // Unlike the Remove calls, this destroys the member object itself, not just its connection.
  ZnxObject::Destroy(member, false);
  return true;
}

}  // namespace

int32_t ZnxScene::GetCharacterCount() const { return GetSourceObjectCount<ZnxCharacter>(); }
ZnxCharacter* ZnxScene::GetCharacter(int32_t index) const { return MemberAt<ZnxCharacter>(this, index); }
int32_t ZnxScene::CreateCharacter(const char* name) {
  // The character is made under the manager, so the connection inside CreatedMemberIndex is what
  // puts it in this scene.
  return CreatedMemberIndex(this, ZnxCharacter::Create(GetManager(), name));
}
bool ZnxScene::DestroyCharacter(int32_t index) { return DestroyMemberAt<ZnxCharacter>(this, index); }

int32_t ZnxScene::GetControlSetPlugCount() const { return GetSourceObjectCount<ZnxControlSetPlug>(); }
ZnxControlSetPlug* ZnxScene::GetControlSetPlug(int32_t index) const {
  return MemberAt<ZnxControlSetPlug>(this, index);
}
int32_t ZnxScene::CreateControlSetPlug(const char* name) {
  return CreatedMemberIndex(this, ZnxControlSetPlug::Create(GetManager(), name));
}
bool ZnxScene::DestroyControlSetPlug(int32_t index) {
  return DestroyMemberAt<ZnxControlSetPlug>(this, index);
}

int32_t ZnxScene::GetCharacterPoseCount() const { return GetSourceObjectCount<ZnxCharacterPose>(); }
ZnxCharacterPose* ZnxScene::GetCharacterPose(int32_t index) const {
  return MemberAt<ZnxCharacterPose>(this, index);
}
// Made inside the scene, which already makes it a member; the second connection that follows
// is refused by the document, so the pose is a member once.
int32_t ZnxScene::CreateCharacterPose(const char* name) {
  return CreatedMemberIndex(this, ZnxCharacterPose::Create(this, name));
}
bool ZnxScene::DestroyCharacterPose(int32_t index) {
  return DestroyMemberAt<ZnxCharacterPose>(this, index);
}

// Zero when the scene has no NURBS surface members; null slots are skipped.
int32_t ZnxScene::GetCurveOnSurfaceCount() const {
  int32_t total = 0;
  for (int32_t i = 0, n = GetSourceObjectCount<ZnxNurbsSurface>(); i < n; ++i) {
    if (ZnxNurbsSurface* surface = MemberAt<ZnxNurbsSurface>(this, i)) total += surface->GetCurveOnSurfaceCount();
  }
  return total;
}
