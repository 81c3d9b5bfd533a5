#pragma once
// One set of per-element data of a geometry (normals, UVs, materials, colours ...): how its
// values map onto the geometry, how they are looked up, and two element arrays, the direct
// values and 32-bit indices into them. Elements are plain heap objects with a reference
// count, owned by a layer container and hung into the slots of its layers.

#include <cstdint>

#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/object/znx_data_type.h"

class ZnxLayerContainer;
class ZnxObjectContentStream;
class ZnxObject;
class ZnxSurfaceMaterial;
class ZnxTexture;

class ZnxLayerElement {
 public:
  enum EMappingMode : int32_t {
    eNoMappingInformation = 0,
    eByVertice = 1,
    eByPolygonVertex = 2,
    eByPolygon = 3,
    eByEdge = 4,
    eAllSame = 5,
  };
  enum EReferenceMode : int32_t {
    eDirect = 0,
    eIndex = 1,
    eIndexToDirect = 2,
  };
  enum EType : int32_t {
    eUnknown = 0,
    eNormal = 1,
    eBinormal = 2,
    eTangent = 3,
    eMaterial = 4,
    ePolygonGroup = 5,
    eUV = 6,
    eVertexColor = 7,
    eSmoothing = 8,
    eVertexCrease = 9,
    eEdgeCrease = 10,
    eHole = 11,
    eUserData = 12,
    eVisibility = 13,
    eTextureDiffuse = 14,
    eTextureDiffuseFactor = 15,
    eTextureEmissive = 16,
    eTextureEmissiveFactor = 17,
    eTextureAmbient = 18,
    eTextureAmbientFactor = 19,
    eTextureSpecular = 20,
    eTextureSpecularFactor = 21,
    eTextureShininess = 22,
    eTextureNormalMap = 23,
    eTextureBump = 24,
    eTextureTransparency = 25,
    eTextureTransparencyFactor = 26,
    eTextureReflection = 27,
    eTextureReflectionFactor = 28,
    eTextureDisplacement = 29,
    eTextureDisplacementVector = 30,
  };
  static constexpr int32_t kTypeCount = 30;
  static constexpr int32_t kFirstTextureType = eTextureDiffuse;
  static constexpr int32_t kLastTextureType = eTextureDisplacementVector;
  static constexpr int32_t kTextureTypeCount = kLastTextureType - kFirstTextureType + 1;

  static bool IsTextureType(int32_t type) {
    return type >= kFirstTextureType && type <= kLastTextureType;
  }

  // Words of the native format.
  static const char* MappingModeName(int32_t mode);
  static const char* ReferenceModeName(int32_t mode);
  // The native name of a kind 1..13, or of a texture type's texture element; null otherwise.
  static const char* TypeFileName(int32_t type);
  // The native name of a texture type's UV element; null outside 14..30.
  static const char* TextureUVFileName(int32_t type);
  // The material channel of a texture type ("Diffuse" ...); null outside 14..30.
  static const char* TextureChannelName(int32_t type);
  // The registered data type of the channel; undefined outside 14..30.
  static ZnxDataType TextureChannelDataType(int32_t type);

  virtual bool Clear() { return true; }
  virtual ~ZnxLayerElement();
  virtual void SetOwner(ZnxLayerContainer* owner, int32_t instance = 0);
  virtual int64_t MemorySize() { return 0; }
  virtual bool ContentWriteTo(ZnxObjectContentStream& stream);
  virtual bool ContentReadFrom(ZnxObjectContentStream& stream);

  ZnxLayerElement(const ZnxLayerElement&) = delete;
  ZnxLayerElement& operator=(const ZnxLayerElement&) = delete;

  int32_t GetMappingMode() const { return mMappingMode; }
  void SetMappingMode(int32_t mode) { mMappingMode = mode; }
  int32_t GetReferenceMode() const { return mReferenceMode; }
  void SetReferenceMode(int32_t mode) { mReferenceMode = mode; }
  const char* GetName() const { return mName.Buffer(); }
  void SetName(const char* name) { mName = name ? name : ""; }
  const ZnxDataType& GetDataType() const { return mDataType; }
  void SetDataType(const ZnxDataType& dataType) { mDataType = dataType; }
  // The kind (1..13, 14 for every texture element).
  int32_t GetKind() const { return mKind; }
  ZnxLayerContainer* GetOwner() const { return mOwner; }
  int32_t GetReferenceCount() const { return mReferenceCount; }
  void AddReference() { ++mReferenceCount; }

  // Leaves the owner's list and drops one reference; deletes the element at zero.
  void Destroy();

  ZnxLayerElementArray* GetDirectArray() const { return mDirectArray; }
  ZnxLayerElementArrayTemplate<int32_t>* GetIndexArray() const { return mIndexArray; }

  // Element assignment: the arrays the other's reference mode uses (when their value types
  // match), then both modes. Name, owner, data type and reference count stay.
  void AssignFrom(const ZnxLayerElement& other);

  // 1 converted or nothing to do, 0 refused, -1 not supported.
  int32_t ConvertIndexMapping(int32_t newMapping, ZnxLayerElementArrayTemplate<int32_t>* indices);

  // How ConvertIndexMapping learns a mesh's polygons: for polygon -1 the polygon count, else
  // the corner count of the polygon; -1 when the container is not a mesh. The mesh class
  // installs it.
  using PolygonSizeQuery = int32_t (*)(const ZnxLayerContainer* owner, int32_t polygon);
  static void SetPolygonSizeQuery(PolygonSizeQuery query);

 protected:
  ZnxLayerElement(int32_t kind, int32_t directType);
  // Makes the two arrays; the create functions call it once.
  virtual void AllocateArrays();
  // Runs the steps every create function shares.
  static ZnxLayerElement* Finish(ZnxLayerElement* element, ZnxLayerContainer* owner,
                                 const char* name, const ZnxDataType& dataType);
  // Bytes of the two arrays: valueSize per direct value, 4 per index.
  int64_t ArraysMemorySize(int64_t valueSize);
  // The direct values of a reference kind resolve to objects of this class when read back.
  virtual bool AcceptsReference(const ZnxObject* object) const { (void)object; return false; }

  int32_t mMappingMode = eNoMappingInformation;
  int32_t mReferenceMode = eDirect;
  ZnxString mName;
  ZnxDataType mDataType;
  ZnxLayerContainer* mOwner = nullptr;
  int32_t mReferenceCount = 0;
  ZnxLayerElementArray* mDirectArray = nullptr;
  ZnxLayerElementArrayTemplate<int32_t>* mIndexArray = nullptr;
  int32_t mKind;
  int32_t mDirectType;

 private:
  // The direct array (0) and the index array (1), from the first one given.
  bool WriteArrays(ZnxObjectContentStream& stream, int32_t first = 0);
  bool ReadArrays(ZnxObjectContentStream& stream, int32_t first = 0);
  bool WriteModes(ZnxObjectContentStream& stream);
  bool ReadModes(ZnxObjectContentStream& stream);
  // Objects of the accepted class named by the ids, null for ids that name none; false when
  // there are ids but no manager to look them up in.
  bool ResolveReferences(const ZnxArray<int64_t>& ids, ZnxObject** objects) const;
  friend class ZnxLayerElementUserData;
  template <typename T>
  friend class ZnxLayerElementTemplate;
};

// An element whose direct values are T.
template <typename T>
class ZnxLayerElementTemplate : public ZnxLayerElement {
 public:
  ZnxLayerElementArrayTemplate<T>& GetDirectArray() const {
    return *static_cast<ZnxLayerElementArrayTemplate<T>*>(mDirectArray);
  }
  ZnxLayerElementArrayTemplate<int32_t>& GetIndexArray() const { return *mIndexArray; }

  bool Clear() override;
  int64_t MemorySize() override { return ArraysMemorySize(int64_t(sizeof(T))); }
  bool ContentWriteTo(ZnxObjectContentStream& stream) override;
  bool ContentReadFrom(ZnxObjectContentStream& stream) override;

  // Same kind only; see the layer-element assignment rule.
  ZnxLayerElementTemplate& operator=(const ZnxLayerElementTemplate& other) {
    if (&other != this && other.mKind == mKind) AssignFrom(other);
    return *this;
  }

 protected:
  ZnxLayerElementTemplate(int32_t kind)
      : ZnxLayerElement(kind, ZnxLayerElementArrayTemplate<T>::kType) {}
  void AllocateArrays() override;
};

#define ZNX_LAYER_ELEMENT_KIND(Class, T)                                        \
  class Class : public ZnxLayerElementTemplate<T> {                             \
   public:                                                                      \
    static Class* Create(ZnxLayerContainer* owner, const char* name);          \
    Class& operator=(const Class& other) {                                      \
      ZnxLayerElementTemplate<T>::operator=(other);                             \
      return *this;                                                             \
    }                                                                           \
                                                                                \
   protected:                                                                   \
    explicit Class(int32_t kind) : ZnxLayerElementTemplate<T>(kind) {}         \
  }

ZNX_LAYER_ELEMENT_KIND(ZnxLayerElementNormal, ZnxVector4);
ZNX_LAYER_ELEMENT_KIND(ZnxLayerElementBinormal, ZnxVector4);
ZNX_LAYER_ELEMENT_KIND(ZnxLayerElementTangent, ZnxVector4);
ZNX_LAYER_ELEMENT_KIND(ZnxLayerElementPolygonGroup, int32_t);
ZNX_LAYER_ELEMENT_KIND(ZnxLayerElementUV, ZnxVector2);
ZNX_LAYER_ELEMENT_KIND(ZnxLayerElementVertexColor, ZnxColor);
ZNX_LAYER_ELEMENT_KIND(ZnxLayerElementSmoothing, int32_t);
ZNX_LAYER_ELEMENT_KIND(ZnxLayerElementHole, bool);
ZNX_LAYER_ELEMENT_KIND(ZnxLayerElementVisibility, bool);

// Vertex and edge creases share one class; the kind tells them apart.
class ZnxLayerElementCrease : public ZnxLayerElementTemplate<double> {
 public:
  // A vertex crease (kind 9); the layer makes edge creases with CreateOfKind.
  static ZnxLayerElementCrease* Create(ZnxLayerContainer* owner, const char* name);
  static ZnxLayerElementCrease* CreateOfKind(ZnxLayerContainer* owner, const char* name,
                                             int32_t kind);
  ZnxLayerElementCrease& operator=(const ZnxLayerElementCrease& other) {
    ZnxLayerElementTemplate<double>::operator=(other);
    return *this;
  }

 protected:
  explicit ZnxLayerElementCrease(int32_t kind) : ZnxLayerElementTemplate<double>(kind) {}
};

// References to the textures of one material channel.
class ZnxLayerElementTexture : public ZnxLayerElementTemplate<ZnxTexture*> {
 public:
  static ZnxLayerElementTexture* Create(ZnxLayerContainer* owner, const char* name);

  int32_t GetBlendMode() const { return mBlendMode; }
  void SetBlendMode(int32_t mode) { mBlendMode = mode; }
  double GetAlpha() const { return mAlpha; }
  void SetAlpha(double alpha) { mAlpha = alpha; }
  int64_t MemorySize() override { return ArraysMemorySize(8) + 12; }

 protected:
  ZnxLayerElementTexture() : ZnxLayerElementTemplate<ZnxTexture*>(eTextureDiffuse) {
    mReferenceMode = eIndexToDirect;
  }
  bool AcceptsReference(const ZnxObject* object) const override;

 private:
  int32_t mBlendMode = 0;
  double mAlpha = 1.0;
};

// The element of a kind 1..13 (user data excepted), with an empty name.
ZnxLayerElement* ZnxCreateLayerElementOfKind(int32_t kind, ZnxLayerContainer* owner,
                                             const char* name);
