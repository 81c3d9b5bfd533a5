/*
 * Keeps a material element's direct array in step with the surface materials of a node. The
 * array's storage holder fills an empty array from the node before each access. After each write,
 * it rebuilds the node's material list with the array's materials first. The element attaches the
 * holder when it makes its arrays, and SetOwner hands the holder the container and instance that
 * pick the node. Until SetOwner runs, the holder has no owner and does nothing.
 */
#include "sdk/scene/znx_layer_element_material.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// The storage of a material array, kept in step with the materials of one node.
class MaterialHolder : public ZnxLayerElementArrayHolder {
 public:
  MaterialHolder() : ZnxLayerElementArrayHolder(8) {}
  ~MaterialHolder() override {
    mOwner = nullptr;
    mInstance = -1;
  }

  void BeforeAccess(ZnxLayerElementArray& array) override;
  void AfterWrite(ZnxLayerElementArray& array) override;

  // The node is the owner's instance-th user of the geometry, or null when there is no owner.
  ZnxNode* FindNode() const { return mOwner ? mOwner->GetNode(mInstance) : nullptr; }

  ZnxLayerContainer* mOwner = nullptr;
  int32_t mInstance = 0;
};

ZnxSurfaceMaterial* MaterialAt(const ZnxLayerElementArrayHolder& holder, int32_t index) {
  ZnxSurfaceMaterial* material;
  __builtin_memcpy(&material, holder.GetValueAt(index), sizeof(material));
  return material;
}

void MaterialHolder::BeforeAccess(ZnxLayerElementArray& array) {
  (void)array;
  // Only an empty array is filled, so values written earlier are never replaced. Nothing happens
  // while the destroy-sources switch is on. If the resize fails, the array stays empty.
  if (ZnxObject::GetDestroySourcesSwitch() || GetCount() != 0 || !mOwner) return;
  ZnxNode* node = FindNode();
  if (!node) return;
  const int32_t count = node->GetMaterialCount();
  if (count <= 0 || !ResizeTo(count)) return;
  for (int32_t i = 0; i < count; ++i) {
    ZnxSurfaceMaterial* material = node->GetMaterial(i);
    __builtin_memcpy(GetValueAt(i), &material, sizeof(material));
  }
}

void MaterialHolder::AfterWrite(ZnxLayerElementArray& array) {
  (void)array;
  if (ZnxObject::GetDestroySourcesSwitch() || !mOwner) return;
  ZnxNode* node = FindNode();
  if (!node) return;
  // Rebuilds the node's list with the array's entries first, then the node's former materials.
  // Null entries are skipped, and the connection check skips materials already added. So a node
  // with m1, m2, m3 and an array m2, m1 ends with m2, m1, m3.
  ZnxArray<ZnxSurfaceMaterial*> previous;
  const int32_t previousCount = node->GetMaterialCount();
  for (int32_t i = 0; i < previousCount; ++i) previous.Add(node->GetMaterial(i));
  node->RemoveAllMaterials();
  ZnxProperty& root = node->GetRootProperty();
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i) {
    ZnxSurfaceMaterial* material = MaterialAt(*this, i);
    if (material && !root.IsConnectedSource(material)) node->AddMaterial(material);
  }
  for (ZnxSurfaceMaterial* material : previous) {
    if (material && !root.IsConnectedSource(material)) node->AddMaterial(material);
  }
}

}  // namespace

ZnxLayerElementMaterial* ZnxLayerElementMaterial::Create(ZnxLayerContainer* owner,
                                                         const char* name) {
  auto* element = new (ZnxMalloc(sizeof(ZnxLayerElementMaterial))) ZnxLayerElementMaterial();
  return static_cast<ZnxLayerElementMaterial*>(
      Finish(element, owner, name, ZnxLayerElementMaterialDT));
}

void ZnxLayerElementMaterial::AllocateArrays() {
  ZnxLayerElementTemplate<ZnxSurfaceMaterial*>::AllocateArrays();
  // SetOwner and GetOwnerInstance cast the direct array's holder to this class, so this holder
  // must be the one attached.
  mDirectArray->SetHolder(ZnxNew<MaterialHolder>());
}

void ZnxLayerElementMaterial::SetOwner(ZnxLayerContainer* owner, int32_t instance) {
  ZnxLayerElement::SetOwner(owner, instance);
  // Without arrays there is no holder, and only the base owner changes.
  if (auto* holder = mDirectArray ? static_cast<MaterialHolder*>(mDirectArray->GetHolder())
                                  : nullptr) {
    holder->mOwner = owner;
    holder->mInstance = instance;
  }
}

void ZnxLayerElementMaterial::SetOwnerInstance(int32_t instance) { SetOwner(mOwner, instance); }

int32_t ZnxLayerElementMaterial::GetOwnerInstance() const {
  auto* holder = mDirectArray ? static_cast<MaterialHolder*>(mDirectArray->GetHolder()) : nullptr;
  // Gives -1 when there is no holder to ask.
  return holder ? holder->mInstance : -1;
}

bool ZnxLayerElementMaterial::AcceptsReference(const ZnxObject* object) const {
  // On read, ids resolve only to surface materials; ids of any other class give null entries.
  return ZnxObjectCast<ZnxSurfaceMaterial>(object) != nullptr;
}
