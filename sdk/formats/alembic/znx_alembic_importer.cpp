/*
 * Opens an Alembic archive, wraps each usable object below its top in a handle, and imports the
 * archive into a scene. Open walks the hierarchy depth-first once. An object's index is its
 * position in that walk, and it can also be found by full name or by object reader. Open also
 * builds one channel set per handle at the same index. Read walks the hierarchy again, making
 * nodes, geometry, deformers and materials, then binds materials and animates transforms over the
 * handle list, so Open must come before Read.
 */
#include "sdk/formats/alembic/znx_alembic_importer.h"

#include <sys/stat.h>

#include <cstring>

#include "sdk/animation/znx_anim_layer.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/znx_read_progress.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/formats/alembic/archive/abc_geom.h"
#include "sdk/formats/alembic/archive/abc_material.h"
#include "sdk/formats/alembic/archive/abc_xform.h"
#include "sdk/formats/alembic/znx_alembic_channel_set.h"
#include "sdk/formats/alembic/znx_alembic_object_wrapper.h"
#include "sdk/formats/alembic/znx_alembic_transform_converter.h"
#include "sdk/geometry/znx_geometry.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_vertex_cache_deformer.h"
#include "sdk/shading/znx_cache.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Key times that an import's transforms may make: plenty for any archive whose animation is
// really stored (every stored sample costs the file at least a few bytes), and bounded by the
// file's size for one that only names huge spans. Each key time makes nine keys and reduces
// them again: a floor of 2^20 let a file of 4 KB keep an import busy for seconds and a gigabyte.
constexpr int64_t kKeyBudgetFloor = int64_t{1} << 16;
constexpr int64_t kKeyBudgetPerByte = 16;

// The floor plus 16 key times per byte: a 4096-byte file gets 65536 + 65536 = 131072, and a file
// stat cannot read counts as empty and gets the floor alone. Past INT64_MAX / 16 bytes the product
// would overflow, so INT64_MAX / 2 is added instead.
int64_t KeyBudgetFor(const char* fileName) {
  struct stat info {};
  const int64_t bytes = stat(fileName, &info) == 0 && info.st_size > 0 ? int64_t(info.st_size) : 0;
  return kKeyBudgetFloor + (bytes < INT64_MAX / kKeyBudgetPerByte ? bytes * kKeyBudgetPerByte : INT64_MAX / 2);
}

int32_t ChannelTypeFor(const std::string& property) {
  if (property == "P") return ZnxVertexCacheDeformer::ePositions;
  if (property == "N") return ZnxVertexCacheDeformer::eNormals;
  if (property == "U") return ZnxVertexCacheDeformer::eUVs;
  // Any other property is data of the user's: the last value the enumeration names.
  return ZnxVertexCacheDeformer::eUserDefined;
}

}  // namespace

ZnxAlembicImporter::ZnxAlembicImporter() = default;

// Each handle is released before it is deleted; the channel sets, built from the handles, go after
// all of them.
ZnxAlembicImporter::~ZnxAlembicImporter() {
  for (size_t i = 0; i < mObjects.size(); ++i) {
    if (mObjects[i]) mObjects[i]->Release();
    ZnxDelete(mObjects[i]);
  }
  for (ZnxAlembicChannelSet* set : mChannelSets) ZnxDelete(set);
}

bool ZnxAlembicImporter::Open(const char* fileName) {
  // A null or empty name fails without touching any state, so mOpenError keeps what an earlier
  // call left.
  if (!fileName || !*fileName) return false;
  if (mArchive.valid()) {
    // The lists belong to the archive first opened: another one needs an importer of its own.
    return mFileName == fileName;
  }
  mArchive = Abc::IArchive::Open(fileName);
  // On failure the lists stay empty and IsOpen stays false, so Read refuses.
  if (!mArchive.valid()) {
    mOpenError = mArchive.getErrorLog().c_str();
    return false;
  }
  mOpenError = "";
  mFileName = fileName;
  // Fixed once per archive and handed by pointer to every transform's animation during Read.
  mKeyBudget = KeyBudgetFor(fileName);
  BuildObjectList();
  return true;
}

// The top object is never wrapped; its children start the walk. Entry i of mChannelSets belongs to
// handle i and is null where allocation failed.
void ZnxAlembicImporter::BuildObjectList() {
  const Abc::IObject top = mArchive.getTop();
  for (size_t i = 0; i < top.getNumChildren(); ++i) CollectObject(top.getChild(i), 0);
  mChannelSets.resize(mObjects.size(), nullptr);
  for (size_t i = 0; i < mObjects.size(); ++i) {
    mChannelSets[i] = ZnxNew<ZnxAlembicChannelSet>(this);
    if (mChannelSets[i]) mChannelSets[i]->Build(mObjects[i], GetWrappedObject(int32_t(i)));
  }
}

// Pre-order, so a parent's index is always below its children's. The index stored in mNameIndex is
// the one push_back is about to give; for a repeated full name emplace keeps the first.
void ZnxAlembicImporter::CollectObject(const Abc::IObject& object, int32_t depth) {
  if (IsAlembicWrappable(object)) {
    ZnxAlembicObjectHandle* handle = ZnxNew<ZnxAlembicObjectHandle>();
    if (handle) {
      CreateAlembicObjectWrapper(handle, object);
      mNameIndex.emplace(object.getFullName(), int32_t(mObjects.size()));
      // Handles are found by their object's reader: the first handle of a reader stays.
      if (const Abc::ObjectReader* reader = handle->GetObjectReader().get()) mHandleByReader.emplace(reader, handle);
      mObjects.push_back(handle);
    }
  }
  // Children of an object that is not wrappable are still walked.
  for (size_t i = 0; i < object.getNumChildren(); ++i) CollectObject(object.getChild(i), depth + 1);
}

const ZnxAlembicObjectHandle* ZnxAlembicImporter::GetHandle(int32_t index) const {
  return index >= 0 && size_t(index) < mObjects.size() ? mObjects[size_t(index)] : nullptr;
}

// A bad index gives a default IObject; otherwise the object is opened anew from its parent by
// name.
Abc::IObject ZnxAlembicImporter::GetWrappedObject(int32_t index) const {
  const ZnxAlembicObjectHandle* handle = GetHandle(index);
  if (!handle) return Abc::IObject();
  const Abc::IObject object(handle->GetObjectReader());
  return Abc::IObject(object.getParent(), object.getName());
}

// Null for an object that was never collected, such as the top or one IsAlembicWrappable rejected.
ZnxAlembicObjectHandle* ZnxAlembicImporter::FindHandle(const Abc::IObject& object) const {
  const auto found = mHandleByReader.find(object.getObjectReader().get());
  return found == mHandleByReader.end() ? nullptr : found->second;
}

bool ZnxAlembicImporter::Read(ZnxScene* scene) {
  if (!scene || !IsOpen()) return false;
  mRootNode = scene->GetRootNode();
  const ZnxString name = ZnxPathUtils::GetFileName(mFileName.CStr(), true);

  // The cache is named after the file and is given both the path relative to the archive's own
  // folder and the full path.
  mCache = ZnxCache::Create(scene, (name + "Cache").CStr());
  if (mCache) {
    const ZnxString folder = ZnxPathUtils::GetFolderName(mFileName.CStr()) + "/";
    const ZnxString relative = ZnxPathUtils::GetRelativeFilePath(folder.CStr(), mFileName.CStr());
    mCache->SetCacheFileName(relative.CStr(), mFileName.CStr());
    mCache->SetCacheFileFormat(ZnxCache::eAlembic);
  }
  ZnxReadProgress progress(mProgress);
  // The first phase runs from 0 to 70 percent, one step per wrapped object, advanced in
  // ConvertObjectTree through mReadProgress.
  progress.BeginPhase("Reading objects", 0.0, 70.0, double(mObjects.size()));
  mReadProgress = &progress;
  mConverted = 0;
  const Abc::IObject top = mArchive.getTop();
  for (size_t i = 0; i < top.getNumChildren(); ++i) ConvertObjectTree(top.getChild(i), mRootNode, scene, 0);
  // Cleared because it points at the local progress, which ends with this call.
  mReadProgress = nullptr;
  // A cache that no deformer took is destroyed, so a static archive leaves none in the scene.
  if (mCache && !mCacheInUse) {
    mCache->Destroy();
    mCache = nullptr;
  }

  // The take spans every wrapped object; an archive without any gets an empty span at 0.
  ZnxTime start(ZnxTime::kInfinite), end(ZnxTime::kMinusInfinite);
  for (ZnxAlembicObjectHandle* handle : mObjects) {
    if (handle->GetStartTime().Get() < start.Get()) start = handle->GetStartTime();
    if (handle->GetEndTime().Get() > end.Get()) end = handle->GetEndTime();
    // Bound here, after the whole tree is converted, so a mesh also finds a material object that
    // comes after it in the hierarchy.
    AssignMaterial(handle);
  }
  if (mObjects.empty()) start = end = ZnxTime(0);

  ZnxAnimStack* stack = ZnxAnimStack::Create(scene, name.CStr());
  ZnxAnimLayer* layer = stack ? ZnxAnimLayer::Create(scene, "BaseLayer") : nullptr;
  if (stack) {
    stack->SetLocalTimeSpan(ZnxTimeSpan(start, end));
    stack->SetReferenceTimeSpan(ZnxTimeSpan(start, end));
    if (layer) stack->AddMember(layer);
  }
  progress.BeginPhase("Reading animation", 70.0, 100.0, double(mObjects.size()));
  // Second phase, 70 to 100 percent: only handles that got a node and are transforms are animated,
  // over the whole take, drawing on the shared key budget.
  for (size_t i = 0; i < mObjects.size(); ++i) {
    progress.Advance(double(i));
    const auto found = mNodes.find(mObjects[i]);
    if (found == mNodes.end()) continue;
    const Abc::IObject object = GetWrappedObject(int32_t(i));
    if (!Abc::IXform::matches(object.getMetaData())) continue;
    const Abc::IXform transform(object.getParent(), object.getName());
    ZnxAlembicTransformConverter::AnimateTransform(start, end, transform, found->second, layer, &mKeyBudget);
  }
  progress.EndPhase();
  return true;
}

void ZnxAlembicImporter::ConvertObjectTree(const Abc::IObject& object, ZnxNode* parent, ZnxScene* scene,
                                           int32_t depth) {
  ZnxAlembicObjectHandle* handle = FindHandle(object);
  ZnxObject* made = ConvertObject(object, parent, scene);
  if (handle && made) handle->mCreatedObject = made;
  // Only wrapped objects advance the count, so its steps end at mObjects.size(), the phase's
  // total.
  if (mReadProgress && handle) mReadProgress->Advance(double(++mConverted));
  // Materials and the kinds that make nothing pass their children up to the nearest node.
  ZnxNode* childParent = parent;
  if (made && made->GetClassId().Is(ZnxNode::ClassId)) childParent = static_cast<ZnxNode*>(made);
  for (size_t i = 0; i < object.getNumChildren(); ++i) {
    ConvertObjectTree(object.getChild(i), childParent, scene, depth + 1);
  }
}

// Materials are made even with a null parent; the material returned is not a node, so its children
// go to the caller's node.
ZnxObject* ZnxAlembicImporter::ConvertObject(const Abc::IObject& object, ZnxNode* parent, ZnxScene* scene) {
  if (!IsAlembicWrappable(object)) return nullptr;
  if (Abc::IMaterial::matches(object.getMetaData())) {
    return mMaterialConverter.ConvertMaterial(object, scene, 0.0);
  }
  // With no parent node nothing else is made, and descendants then get only materials, since they
  // also receive null.
  if (!parent) return nullptr;
  ZnxAlembicObjectHandle* handle = FindHandle(object);
  if (!handle) return nullptr;
  ZnxNode* node = ZnxNode::Create(scene, object.getName().c_str());
  if (!node) return nullptr;
  parent->GetRootProperty().ConnectSource(node);
  // The static transform is the one at 0 seconds; Read adds animation over the take afterwards.
  ZnxAlembicTransformConverter::SetStaticTransform(node, object, 0.0);
  mNodes.emplace(handle, node);
  // Deformers need all three: geometry to deform, a cache for their data, and a handle that
  // reports animation.
  if (CreateGeometry(node, object, scene) && mCache && handle->IsAnimated()) {
    MakeDeformers(handle, node, object, scene);
  }
  return node;
}

ZnxObject* ZnxAlembicImporter::CreateGeometry(ZnxNode* node, const Abc::IObject& object, ZnxScene* scene) {
  // Only poly meshes get geometry; other wrapped kinds stay bare nodes with a transform.
  if (!Abc::IPolyMesh::matches(object.getMetaData())) return nullptr;
  ZnxMesh* mesh = mMeshConverter.ConvertPolyMesh(object, scene, 0.0);
  if (mesh) node->SetNodeAttribute(mesh);
  return mesh;
}

void ZnxAlembicImporter::MakeDeformers(ZnxAlembicObjectHandle* handle, ZnxNode* node, const Abc::IObject& object,
                                       ZnxScene* scene) {
  // Set before any property is checked, so the cache survives Read even when no property turns out
  // to vary.
  mCacheInUse = true;
  auto* geometry = static_cast<ZnxGeometry*>(node->GetNodeAttribute());
  const auto addDeformer = [&](const std::string& property) {
    // Bounds change with every deforming mesh and drive nothing.
    if (property == ".selfBnds") return;
    // The channel is named by object and property, e.g. /a/b[P] for property P of /a/b.
    const ZnxString channel = (object.getFullName() + "[" + property + "]").c_str();
    ZnxVertexCacheDeformer* deformer = ZnxVertexCacheDeformer::Create(scene, object.getName().c_str());
    if (!deformer) return;
    deformer->SetCache(mCache);
    deformer->Active.Set(true);
    deformer->ChannelName.Set(channel);
    deformer->ChannelType.Set(ChannelTypeFor(property));
    geometry->AddDeformer(deformer);
  };
  // A property gets a deformer only when it varies: not constant and with at least two samples.
  for (int32_t i = 0; i < handle->GetScalarPropertyCount(); ++i) {
    const Abc::IScalarProperty property = handle->GetScalarProperty(i);
    if (!property.isConstant() && property.getNumSamples() > 1) addDeformer(property.getName());
  }
  for (int32_t i = 0; i < handle->GetArrayPropertyCount(); ++i) {
    const Abc::IArrayProperty property = handle->GetArrayProperty(i);
    if (!property.isConstant() && property.getNumSamples() > 1) addDeformer(property.getName());
  }
}

void ZnxAlembicImporter::AssignMaterial(ZnxAlembicObjectHandle* handle) {
  // The binding is a material object's full name read at sample 0, which is the key FindMaterial
  // uses; an unknown path binds nothing.
  const Abc::IScalarProperty assign = handle->GetScalarProperty(ZnxString(".material.assign"));
  std::string path;
  if (!assign.valid() || !assign.getString(Abc::ISampleSelector(uint64_t{0}), path)) return;
  ZnxSurfaceMaterial* material = mMaterialConverter.FindMaterial(path.c_str());
  ZnxObject* made = handle->mCreatedObject;
  if (!material || !made || !made->GetClassId().Is(ZnxNode::ClassId)) return;
  auto* node = static_cast<ZnxNode*>(made);
  node->AddMaterial(material);
  ZnxNodeAttribute* attribute = node->GetNodeAttribute();
  if (!attribute || !attribute->GetClassId().Is(ZnxGeometry::ClassId)) return;
  auto* geometry = static_cast<ZnxGeometry*>(attribute);
  // The first material element is reused or made and given index 0 for all polygons; each call
  // appends another 0.
  ZnxLayerElementMaterial* element = geometry->GetElementMaterial(0);
  if (!element) element = geometry->CreateElementMaterial();
  if (!element) return;
  element->SetMappingMode(ZnxLayerElement::eAllSame);
  element->SetReferenceMode(ZnxLayerElement::eIndexToDirect);
  element->GetIndexArray().Add(0);
}
