/*
 * Defines the base layer element, its typed variants and a kind-number factory, plus the name
 * tables for mapping modes, reference modes, element kinds and texture channels. Each element owns
 * a direct value array and an index array. Create functions allocate with ZnxMalloc, then Finish
 * names and types the element, allocates its arrays and registers it with its container; Destroy
 * undoes this through the reference count. Streaming writes arrays before modes and name, storing
 * object-pointer arrays as unique ids that ResolveReferences maps back through the container's
 * manager.
 */
#include "sdk/scene/znx_layer_element.h"

#include <algorithm>
#include <string_view>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_object_content_stream.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"

namespace {

// Indexed by mapping mode 0..5; MappingModeName bounds the index.
const char* const kMappingNames[] = {"NoMappingInformation", "ByVertice", "ByPolygonVertex",
                                     "ByPolygon", "ByEdge", "AllSame"};
// Indexed by reference mode 0..2.
const char* const kReferenceNames[] = {"Direct", "Index", "IndexToDirect"};

// Index 0 is null so that a kind number 1..13 indexes the table directly.
const char* const kKindFileNames[] = {
    nullptr,
    "LayerElementNormal",
    "LayerElementBinormal",
    "LayerElementTangent",
    "LayerElementMaterial",
    "LayerElementPolygonGroup",
    "LayerElementUV",
    "LayerElementColor",
    "LayerElementSmoothing",
    "LayerElementVertexCrease",
    "LayerElementEdgeCrease",
    "LayerElementHole",
    "LayerElementUserData",
    "LayerElementVisibility",
};

// The names tied to one texture type: the channel name used to find its data type, and the file
// names of its texture and UV elements.
struct TextureChannel {
  const char* channel;
  const char* textureName;
  const char* uvName;
};

// One entry per texture type in type order, indexed by type minus kFirstTextureType.
const TextureChannel kChannels[ZnxLayerElement::kTextureTypeCount] = {
    {"Diffuse", "LayerElementTexture", "LayerElementUV"},
    {"DiffuseFactor", "LayerElementDiffuseFactorTextures", "LayerElementDiffuseFactorUV"},
    {"Emissive", "LayerElementEmissive_Textures", "LayerElementEmissiveUV"},
    {"EmissiveFactor", "LayerElementEmissiveFactorTextures", "LayerElementEmissiveFactorUV"},
    {"Ambient", "LayerElementAmbientTextures", "LayerElementAmbientUV"},
    {"AmbientFactor", "LayerElementAmbientFactorTextures", "LayerElementAmbientFactorUV"},
    {"Specular", "LayerElementSpecularTextures", "LayerElementSpecularUV"},
    {"SpecularFactor", "LayerElementSpecularFactorTextures", "LayerElementSpecularFactorUV"},
    {"Shininess", "LayerElementShininessTextures", "LayerElementShininessUV"},
    {"NormalMap", "LayerElementNormalMapTextures", "LayerElementNormalMapUV"},
    {"Bump", "LayerElementBumpTextures", "LayerElementBumpUV"},
    {"Transparent", "LayerElementTransparentTextures", "LayerElementTransparentUV"},
    {"TransparencyFactor", "LayerElementTransparencyFactorTextures",
     "LayerElementTransparencyFactorUV"},
    {"Reflection", "LayerElementReflectionTextures", "LayerElementReflectionUV"},
    {"ReflectionFactor", "LayerElementReflectionFactorTextures",
     "LayerElementReflectionFactorUV"},
    {"Displacement", "LayerElementDisplacementTextures", "LayerElementDisplacementUV"},
    {"VectorDisplacement", "LayerElementVectorDisplacementTextures",
     "LayerElementVectorDisplacementUV"},
};

// Null until SetPolygonSizeQuery. It is called with (owner, -1) for the polygon count and with a
// polygon index for that polygon's corner count.
ZnxLayerElement::PolygonSizeQuery sPolygonSizeQuery = nullptr;

// Objects stand in the content stream as their unique ids (0 for none): an address means
// nothing once the content is read back.
bool WriteReferences(ZnxObjectContentStream& stream, ZnxObject* const* objects, int32_t count) {
  // Each id is 8 raw bytes in the machine's byte order.
  for (int32_t i = 0; i < count; ++i) {
    const int64_t id = objects[i] ? objects[i]->GetUniqueId() : 0;
    if (!stream.WriteBytes(&id, 8)) return false;
  }
  return true;
}

}  // namespace

// ---- names ----------------------------------------------------------------------------------

const char* ZnxLayerElement::MappingModeName(int32_t mode) {
  return (mode >= 0 && mode <= 5) ? kMappingNames[mode] : nullptr;
}

const char* ZnxLayerElement::ReferenceModeName(int32_t mode) {
  return (mode >= 0 && mode <= 2) ? kReferenceNames[mode] : nullptr;
}

const char* ZnxLayerElement::TypeFileName(int32_t type) {
  // Texture types name their texture element; their UV file name comes from TextureUVFileName.
  if (type >= 1 && type <= 13) return kKindFileNames[type];
  if (IsTextureType(type)) return kChannels[type - kFirstTextureType].textureName;
  return nullptr;
}

const char* ZnxLayerElement::TextureUVFileName(int32_t type) {
  return IsTextureType(type) ? kChannels[type - kFirstTextureType].uvName : nullptr;
}

const char* ZnxLayerElement::TextureChannelName(int32_t type) {
  return IsTextureType(type) ? kChannels[type - kFirstTextureType].channel : nullptr;
}

ZnxDataType ZnxLayerElement::TextureChannelDataType(int32_t type) {
  // Non-texture types have no channel name and get the default data type.
  const char* name = TextureChannelName(type);
  if (!name) return ZnxDataType();
  const int32_t count = ZnxManager::GetDataTypeCount();
  // A linear search over the manager's registered types by exact name; for example, the first
  // texture type searches for Diffuse. No match also yields the default type.
  for (int32_t i = 0; i < count; ++i) {
    ZnxDataType dataType = ZnxManager::GetDataType(i);
    const char* typeName = dataType.GetName();
    if (typeName && std::string_view(typeName) == name) return dataType;
  }
  return ZnxDataType();
}

// ---- base -----------------------------------------------------------------------------------

ZnxLayerElement::ZnxLayerElement(int32_t kind, int32_t directType)
    : mKind(kind), mDirectType(directType) {}

ZnxLayerElement::~ZnxLayerElement() {
  ZnxDelete(mDirectArray);
  ZnxDelete(mIndexArray);
  mDirectArray = nullptr;
  mIndexArray = nullptr;
}

void ZnxLayerElement::AllocateArrays() {
  // The base direct array is built from the element's direct type; ZnxLayerElementTemplate
  // replaces this with an array typed by its value type.
  mDirectArray = ZnxNew<ZnxLayerElementArray>(mDirectType);
  mIndexArray = ZnxNew<ZnxLayerElementArrayTemplate<int32_t>>();
}

ZnxLayerElement* ZnxLayerElement::Finish(ZnxLayerElement* element, ZnxLayerContainer* owner,
                                         const char* name, const ZnxDataType& dataType) {
  // Registration with the owner comes last, after name, data type and arrays are set.
  element->SetName(name);
  element->mDataType = dataType;
  element->AllocateArrays();
  element->SetOwner(owner, 0);
  return element;
}

void ZnxLayerElement::SetOwner(ZnxLayerContainer* owner, int32_t instance) {
  (void)instance;
  // Moving to a new owner unregisters from the old one first; passing the same owner unregisters
  // and registers again. The instance argument is ignored.
  if (mOwner) mOwner->UnregisterElement(this);
  mOwner = owner;
  if (mOwner) mOwner->RegisterElement(this);
}

void ZnxLayerElement::Destroy() {
  // The element leaves its owner's list on every call, even when a remaining reference keeps it
  // alive.
  if (mOwner) mOwner->UnregisterElement(this);
  // A count already at zero stays at zero, so an element never referenced is deleted on its first
  // Destroy; each AddReference needs one more Destroy.
  if (mReferenceCount > 0) --mReferenceCount;
  if (mReferenceCount == 0) {
    // The owner's list no longer names the element; keep the destructor from touching it.
    mOwner = nullptr;
    ZnxDelete(this);
  }
}

void ZnxLayerElement::AssignFrom(const ZnxLayerElement& other) {
  // Copies only the arrays the source's reference mode uses. For example, a source in eIndex mode
  // copies its indices and leaves this element's direct values as they are. Direct values also
  // need matching array data types.
  const int32_t mode = other.mReferenceMode;
  if ((mode == eDirect || mode == eIndexToDirect) && mDirectArray && other.mDirectArray &&
      mDirectArray->GetDataType() == other.mDirectArray->GetDataType()) {
    mDirectArray->Assign(*other.mDirectArray);
  }
  if ((mode == eIndex || mode == eIndexToDirect) && mIndexArray && other.mIndexArray) {
    mIndexArray->Assign(*other.mIndexArray);
  }
  mMappingMode = other.mMappingMode;
  mReferenceMode = other.mReferenceMode;
}

int64_t ZnxLayerElement::ArraysMemorySize(int64_t valueSize) {
  // Negative counts count as zero. Example: 10 direct values of 16 bytes and 30 indices give 160 +
  // 4 * 30 = 280 bytes.
  const int64_t direct = mDirectArray ? std::max<int32_t>(mDirectArray->GetCount(), 0) : 0;
  const int64_t indices = mIndexArray ? std::max<int32_t>(mIndexArray->GetCount(), 0) : 0;
  return valueSize * direct + 4 * indices;
}

// Process-wide: every element uses the last query set.
void ZnxLayerElement::SetPolygonSizeQuery(PolygonSizeQuery query) { sPolygonSizeQuery = query; }

// Returns 1 when the mapping ends up as asked or an unknown mode is left alone, -1 when the
// conversion is not supported, and 0 when indices, owner, query or polygon count are lacking. Only
// eByPolygon to eByPolygonVertex changes anything.
int32_t ZnxLayerElement::ConvertIndexMapping(int32_t newMapping,
                                             ZnxLayerElementArrayTemplate<int32_t>* indices) {
  // Direct reference mode has no indices to convert.
  if (mReferenceMode == eDirect) return -1;
  if (mMappingMode == newMapping) return 1;
  if (!indices) return 0;
  switch (mMappingMode) {
    case eNoMappingInformation:
    case eByVertice:
    case eByPolygonVertex:
    case eByEdge:
    case eAllSame:
      return -1;
    case eByPolygon:
      break;
    default:
      return 1;
  }
  // Only a mesh knows its polygons.
  if (!mOwner || !sPolygonSizeQuery || sPolygonSizeQuery(mOwner, -1) < 0) return 0;
  // Any other known target mode reports -1, and an unknown target reports 1, both without change.
  if (newMapping != eByPolygonVertex) return (newMapping >= 0 && newMapping <= 5) ? -1 : 1;
  const int32_t n = indices->GetCount();
  if (n < 0) return 0;
  const int32_t polygons = sPolygonSizeQuery(mOwner, -1);
  // The old indices are copied out because the same array is rebuilt in place.
  ZnxArray<int32_t> old;
  old.Resize(n);
  for (int32_t i = 0; i < n; ++i) old[i] = indices->GetAt(i);
  indices->Clear();
  // Each polygon's index repeats once per corner. Example: indices {4, 7} over a triangle and a
  // quad become {4, 4, 4, 7, 7, 7, 7}. Indices beyond the polygon count are dropped, and polygons
  // beyond the index count get none.
  for (int32_t p = 0; p < n; ++p) {
    if (p >= polygons) break;
    const int32_t corners = sPolygonSizeQuery(mOwner, p);
    for (int32_t c = 0; c < corners; ++c) indices->Add(old[p]);
  }
  mMappingMode = eByPolygonVertex;
  return 1;
}

// ---- content --------------------------------------------------------------------------------

bool ZnxLayerElement::WriteModes(ZnxObjectContentStream& stream) {
  const uint64_t length = mName.GetLen();
  // The name length must fit the int32 written before the name.
  if (length > uint64_t(INT32_MAX)) return false;
  // Layout: mapping mode, reference mode, name length, then the name's bytes.
  return stream.WriteInt32(mMappingMode) && stream.WriteInt32(mReferenceMode) &&
         stream.WriteInt32(int32_t(length)) && stream.WriteBytes(mName.Buffer(), int64_t(length));
}

bool ZnxLayerElement::ReadModes(ZnxObjectContentStream& stream) {
  int32_t mapping = 0;
  int32_t reference = 0;
  int32_t length = 0;
  if (!stream.ReadInt32(&mapping) || !stream.ReadInt32(&reference)) return false;
  // The length goes through ReadCount with one byte per element, as array counts pass their value
  // size.
  if (!stream.ReadCount(&length, 1)) return false;
  // The string is sized with spaces and then filled in place.
  ZnxString name(' ', uint64_t(length));
  if (!stream.ReadBytes(name.Buffer(), length)) return false;
  // Fields change only after every read has succeeded, so a failed read leaves the element as it
  // was.
  mMappingMode = mapping;
  mReferenceMode = reference;
  mName = name;
  return true;
}

bool ZnxLayerElement::WriteArrays(ZnxObjectContentStream& stream, int32_t first) {
  // The value of first sets the starting array: 0 writes direct values and indices, and 1 writes
  // indices only.
  ZnxLayerElementArray* arrays[2] = {mDirectArray, mIndexArray};
  for (int32_t a = first; a < 2; ++a) {
    ZnxLayerElementArray* array = arrays[a];
    // A missing array is written as count 0, so the reader still finds a count for it.
    const int32_t count = array ? array->GetCount() : 0;
    if (count < 0) return false;
    if (!stream.WriteInt32(count)) return false;
    if (count == 0) continue;
    const int32_t type = array->GetDataType();
    // Values are reached through the array's lock, which is released before the result is checked,
    // so a failed write still unlocks.
    void* values = array->GetLocked(ZnxLayerElementArray::eReadWriteLock, type);
    if (!values) return false;
    bool written;
    // Type 20 arrays hold object pointers, which go out as unique ids through WriteReferences.
    if (type == 20) {
      written = WriteReferences(stream, static_cast<ZnxObject* const*>(values), count);
    } else {
      written = stream.WriteBytes(values, int64_t(count) * ZnxLayerElementArray::ValueSize(type));
    }
    array->Release(&values, type);
    if (!written) return false;
  }
  return true;
}

bool ZnxLayerElement::ReadArrays(ZnxObjectContentStream& stream, int32_t first) {
  ZnxLayerElementArray* arrays[2] = {mDirectArray, mIndexArray};
  for (int32_t a = first; a < 2; ++a) {
    ZnxLayerElementArray* array = arrays[a];
    // Unlike writing, a missing array fails the read, since its values would have nowhere to go.
    if (!array) return false;
    const int32_t type = array->GetDataType();
    const int32_t size = ZnxLayerElementArray::ValueSize(type);
    int32_t count = 0;
    if (!stream.ReadCount(&count, size)) return false;
    array->Resize(count);
    // A failed resize ends the read before anything is written into the array.
    if (array->GetStatus() != ZnxLayerElementArray::eSuccess) return false;
    if (count == 0) continue;
    void* values = array->GetLocked(ZnxLayerElementArray::eReadWriteLock, type);
    if (!values) return false;
    bool read;
    // Ids are read into a side buffer, 8 bytes each, then resolved into pointers in the locked
    // storage.
    if (type == 20) {
      ZnxArray<int64_t> ids;
      ids.Resize(count);
      read = stream.ReadBytes(ids.GetData(), int64_t(count) * 8);
      if (read) read = ResolveReferences(ids, static_cast<ZnxObject**>(values));
    } else {
      read = stream.ReadBytes(values, int64_t(count) * size);
    }
    array->Release(&values, type);
    if (!read) return false;
  }
  return true;
}

bool ZnxLayerElement::ResolveReferences(const ZnxArray<int64_t>& ids, ZnxObject** objects) const {
  const int32_t count = ids.GetCount();
  // Every entry starts null, so ids that match no object stay null without being an error.
  for (int32_t i = 0; i < count; ++i) objects[i] = nullptr;
  // The sorted copy allows a binary search per object, while ids keeps the original positions.
  ZnxArray<int64_t> wanted(ids);
  std::sort(wanted.begin(), wanted.end());
  // There is nothing to look up when there are no ids or the largest is 0, meaning every entry is
  // 0 or below.
  if (wanted.GetCount() == 0 || wanted[wanted.GetCount() - 1] == 0) return true;
  ZnxManager* manager = mOwner ? mOwner->GetManager() : nullptr;
  // Without a manager the ids cannot name anything: refuse rather than guess.
  if (!manager) return false;
  // Scans every manager object once; AcceptsReference keeps objects of the wrong kind from
  // matching.
  const int32_t objectCount = manager->GetObjectCount();
  for (int32_t o = 0; o < objectCount; ++o) {
    ZnxObject* object = manager->GetObject(o);
    if (!object || !AcceptsReference(object)) continue;
    const int64_t id = object->GetUniqueId();
    if (!std::binary_search(wanted.begin(), wanted.end(), id)) continue;
    // Every position holding the same id gets the object, so duplicate ids resolve alike.
    for (int32_t i = 0; i < count; ++i) {
      if (ids[i] == id) objects[i] = object;
    }
  }
  return true;
}

// The base element streams only modes and name; typed elements add their arrays.
bool ZnxLayerElement::ContentWriteTo(ZnxObjectContentStream& stream) {
  return WriteModes(stream);
}

bool ZnxLayerElement::ContentReadFrom(ZnxObjectContentStream& stream) {
  return ReadModes(stream);
}

// ---- typed elements -------------------------------------------------------------------------

template <typename T>
void ZnxLayerElementTemplate<T>::AllocateArrays() {
  // Replaces the base allocation with a direct array typed by T.
  mDirectArray = ZnxNew<ZnxLayerElementArrayTemplate<T>>();
  mIndexArray = ZnxNew<ZnxLayerElementArrayTemplate<int32_t>>();
}

template <typename T>
bool ZnxLayerElementTemplate<T>::Clear() {
  // True when either array reports success after clearing, and false when neither array exists.
  bool cleared = false;
  if (mDirectArray) {
    mDirectArray->Clear();
    cleared = mDirectArray->GetStatus() == ZnxLayerElementArray::eSuccess;
  }
  if (mIndexArray) {
    mIndexArray->Clear();
    cleared = cleared || mIndexArray->GetStatus() == ZnxLayerElementArray::eSuccess;
  }
  return cleared;
}

template <typename T>
bool ZnxLayerElementTemplate<T>::ContentWriteTo(ZnxObjectContentStream& stream) {
  // Arrays come before modes, and ContentReadFrom reads in the same order.
  return WriteArrays(stream) && WriteModes(stream);
}

template <typename T>
bool ZnxLayerElementTemplate<T>::ContentReadFrom(ZnxObjectContentStream& stream) {
  return ReadArrays(stream) && ReadModes(stream);
}

// These are the typed element variants compiled in this file.
template class ZnxLayerElementTemplate<ZnxVector4>;
template class ZnxLayerElementTemplate<ZnxVector2>;
template class ZnxLayerElementTemplate<ZnxColor>;
template class ZnxLayerElementTemplate<int32_t>;
template class ZnxLayerElementTemplate<bool>;
template class ZnxLayerElementTemplate<double>;
template class ZnxLayerElementTemplate<ZnxTexture*>;
template class ZnxLayerElementTemplate<ZnxSurfaceMaterial*>;
template class ZnxLayerElementTemplate<ZnxLayerElementArray*>;

// Memory comes from ZnxMalloc through placement new, and Destroy frees it with ZnxDelete. The kind
// passed to the constructor fixes the element's kind.
#define ZNX_LAYER_ELEMENT_CREATE(Class, kind, dataType)                          \
  Class* Class::Create(ZnxLayerContainer* owner, const char* name) {            \
    auto* element = new (ZnxMalloc(sizeof(Class))) Class(kind);                 \
    return static_cast<Class*>(Finish(element, owner, name, dataType));         \
  }

ZNX_LAYER_ELEMENT_CREATE(ZnxLayerElementNormal, eNormal, ZnxLayerElementNormalDT)
ZNX_LAYER_ELEMENT_CREATE(ZnxLayerElementBinormal, eBinormal, ZnxLayerElementBinormalDT)
ZNX_LAYER_ELEMENT_CREATE(ZnxLayerElementTangent, eTangent, ZnxLayerElementTangentDT)
ZNX_LAYER_ELEMENT_CREATE(ZnxLayerElementPolygonGroup, ePolygonGroup,
                         ZnxLayerElementPolygonGroupDT)
ZNX_LAYER_ELEMENT_CREATE(ZnxLayerElementUV, eUV, ZnxLayerElementUVDT)
ZNX_LAYER_ELEMENT_CREATE(ZnxLayerElementVertexColor, eVertexColor, ZnxLayerElementVertexColorDT)
ZNX_LAYER_ELEMENT_CREATE(ZnxLayerElementSmoothing, eSmoothing, ZnxLayerElementSmoothingDT)
ZNX_LAYER_ELEMENT_CREATE(ZnxLayerElementHole, eHole, ZnxLayerElementHoleDT)
ZNX_LAYER_ELEMENT_CREATE(ZnxLayerElementVisibility, eVisibility, ZnxLayerElementVisibilityDT)

ZnxLayerElementCrease* ZnxLayerElementCrease::Create(ZnxLayerContainer* owner,
                                                     const char* name) {
  // The default kind is vertex crease.
  return CreateOfKind(owner, name, eVertexCrease);
}

ZnxLayerElementCrease* ZnxLayerElementCrease::CreateOfKind(ZnxLayerContainer* owner,
                                                           const char* name, int32_t kind) {
  // Any other kind is refused before memory is allocated.
  if (kind != eVertexCrease && kind != eEdgeCrease) return nullptr;
  auto* element = new (ZnxMalloc(sizeof(ZnxLayerElementCrease))) ZnxLayerElementCrease(kind);
  return static_cast<ZnxLayerElementCrease*>(
      Finish(element, owner, name, ZnxLayerElementCreaseDT));
}

ZnxLayerElementTexture* ZnxLayerElementTexture::Create(ZnxLayerContainer* owner,
                                                       const char* name) {
  auto* element = new (ZnxMalloc(sizeof(ZnxLayerElementTexture))) ZnxLayerElementTexture();
  return static_cast<ZnxLayerElementTexture*>(
      Finish(element, owner, name, ZnxLayerElementTextureDT));
}

bool ZnxLayerElementTexture::AcceptsReference(const ZnxObject* object) const {
  // Only texture objects resolve in this element's reference arrays.
  return ZnxObjectCast<ZnxTexture>(object) != nullptr;
}

ZnxLayerElement* ZnxCreateLayerElementOfKind(int32_t kind, ZnxLayerContainer* owner, const char* name) {
  // Both crease kinds share one class, told apart by kind. Texture types and numbers outside 1..13
  // also fall to the default.
  switch (kind) {
    case ZnxLayerElement::eNormal:
      return ZnxLayerElementNormal::Create(owner, name);
    case ZnxLayerElement::eBinormal:
      return ZnxLayerElementBinormal::Create(owner, name);
    case ZnxLayerElement::eTangent:
      return ZnxLayerElementTangent::Create(owner, name);
    case ZnxLayerElement::eMaterial:
      return ZnxLayerElementMaterial::Create(owner, name);
    case ZnxLayerElement::ePolygonGroup:
      return ZnxLayerElementPolygonGroup::Create(owner, name);
    case ZnxLayerElement::eUV:
      return ZnxLayerElementUV::Create(owner, name);
    case ZnxLayerElement::eVertexColor:
      return ZnxLayerElementVertexColor::Create(owner, name);
    case ZnxLayerElement::eSmoothing:
      return ZnxLayerElementSmoothing::Create(owner, name);
    case ZnxLayerElement::eVertexCrease:
    case ZnxLayerElement::eEdgeCrease:
      return ZnxLayerElementCrease::CreateOfKind(owner, name, kind);
    case ZnxLayerElement::eHole:
      return ZnxLayerElementHole::Create(owner, name);
    case ZnxLayerElement::eVisibility:
      return ZnxLayerElementVisibility::Create(owner, name);
    default:
      // User data needs its channels: only its own Create makes one.
      return nullptr;
  }
}
