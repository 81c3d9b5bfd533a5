#pragma once
// A layer container with control points: four-double points plus the layer elements that
// describe them (normals, tangents, binormals, UVs ...), the bounding-box and render
// properties, and the control-point operations every geometry kind shares.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/geometry/znx_layer_container.h"
#include "sdk/geometry/znx_layer_element_array.h"
#include "sdk/scene/znx_layer_element.h"

class ZnxLayerElementMaterial;
class ZnxLayerElementUserData;
class ZnxStringList;

#define ZNX_GEOMETRY_ELEMENT_FAMILY(Name, Class)                                  \
  Class* CreateElement##Name();                                                   \
  bool RemoveElement##Name(Class* element);                                       \
  Class* GetElement##Name(int32_t n = 0);                                         \
  const Class* GetElement##Name(int32_t n = 0) const;                             \
  int32_t GetElement##Name##Count() const;

class ZnxGeometryBase : public ZnxLayerContainer {
  ZNX_OBJECT_DECLARE(ZnxGeometryBase);

 public:
  // Control points beyond this many are refused: an index past it is never grown to.
  static constexpr int32_t kMaxControlPoints = 1 << 26;

  ZnxObject& Copy(const ZnxObject& source) override;
  bool ContentWriteTo(ZnxObjectContentStream& stream) override;
  bool ContentReadFrom(ZnxObjectContentStream& stream) override;
  void Compact() override;
  void ConstructProperties(bool force) override;
  void ContentClear() override;

  virtual void InitControlPoints(int32_t count);
  // Grows to index + 1 when needed; negative or too large indices do nothing.
  virtual void SetControlPointAt(const ZnxVector4& point, int32_t index);
  // Nothing without layer 0; the normal goes to layer 0's normal element when it has one.
  virtual void SetControlPointAt(const ZnxVector4& point, const ZnxVector4& normal,
                                 int32_t index, bool searchNormal = false);
  // The zero point outside the points.
  virtual ZnxVector4 GetControlPointAt(int32_t index) const;
  virtual void SetControlPointNormalAt(const ZnxVector4& normal, int32_t index,
                                       bool searchNormal = false);
  virtual int32_t GetControlPointsCount() const { return mControlPoints.GetCount(); }
  virtual ZnxVector4* GetControlPoints() { return mControlPoints.GetData(); }
  virtual void SetControlPointCount(int32_t count);
  // As SetControlPointCount, with the points added left unset: for a reader that writes each
  // of them before anything reads them.
  void SetControlPointCountToFill(int32_t count);
  virtual int32_t GetMemoryUsage();

  void InitNormals(int32_t count = 0);
  void InitNormals(ZnxGeometryBase* other);
  void InitTangents(int32_t count = 0, int32_t layerIndex = 0, const char* name = "");
  void InitTangents(ZnxGeometryBase* other, int32_t layerIndex = 0);
  void InitBinormals(int32_t count = 0, int32_t layerIndex = 0, const char* name = "");
  void InitBinormals(ZnxGeometryBase* other, int32_t layerIndex = 0);

  bool GetNormals(ZnxLayerElementArrayTemplate<ZnxVector4>** normals);
  bool GetNormalsIndices(ZnxLayerElementArrayTemplate<int32_t>** indices);
  bool GetTangents(ZnxLayerElementArrayTemplate<ZnxVector4>** tangents, int32_t layerIndex = 0);
  bool GetTangentsIndices(ZnxLayerElementArrayTemplate<int32_t>** indices,
                          int32_t layerIndex = 0);
  bool GetBinormals(ZnxLayerElementArrayTemplate<ZnxVector4>** binormals,
                    int32_t layerIndex = 0);
  bool GetBinormalsIndices(ZnxLayerElementArrayTemplate<int32_t>** indices,
                           int32_t layerIndex = 0);

  // Elements of one kind across the layers.
  ZnxLayerElement* CreateElement(int32_t kind);
  bool RemoveElement(int32_t kind, ZnxLayerElement* element);
  ZnxLayerElement* GetElement(int32_t kind, int32_t n) const;
  int32_t GetElementCount(int32_t kind) const;

  ZNX_GEOMETRY_ELEMENT_FAMILY(Normal, ZnxLayerElementNormal)
  ZNX_GEOMETRY_ELEMENT_FAMILY(Binormal, ZnxLayerElementBinormal)
  ZNX_GEOMETRY_ELEMENT_FAMILY(Tangent, ZnxLayerElementTangent)
  ZNX_GEOMETRY_ELEMENT_FAMILY(Material, ZnxLayerElementMaterial)
  ZNX_GEOMETRY_ELEMENT_FAMILY(PolygonGroup, ZnxLayerElementPolygonGroup)
  ZNX_GEOMETRY_ELEMENT_FAMILY(VertexColor, ZnxLayerElementVertexColor)
  ZNX_GEOMETRY_ELEMENT_FAMILY(Smoothing, ZnxLayerElementSmoothing)
  ZNX_GEOMETRY_ELEMENT_FAMILY(VertexCrease, ZnxLayerElementCrease)
  ZNX_GEOMETRY_ELEMENT_FAMILY(EdgeCrease, ZnxLayerElementCrease)
  ZNX_GEOMETRY_ELEMENT_FAMILY(Hole, ZnxLayerElementHole)
  ZNX_GEOMETRY_ELEMENT_FAMILY(UserData, ZnxLayerElementUserData)
  ZNX_GEOMETRY_ELEMENT_FAMILY(Visibility, ZnxLayerElementVisibility)

  // UV sets by texture type 14..30 (0: every type).
  ZnxLayerElementUV* CreateElementUV(const char* name, int32_t type = 14);
  bool RemoveElementUV(ZnxLayerElementUV* element);
  ZnxLayerElementUV* GetElementUV(int32_t n = 0, int32_t type = 14) const;
  int32_t GetElementUVCount(int32_t type = 14) const;
  ZnxLayerElementUV* GetElementUV(const char* name) const;
  // Fills the list with every UV element's name; returns the layer count.
  int32_t GetUVSetNames(ZnxStringList& names) const;

  void ComputeBBox();

  ZnxProperty BBoxMin;
  ZnxProperty BBoxMax;
  ZnxProperty PrimaryVisibility;
  ZnxProperty CastShadow;
  ZnxProperty ReceiveShadow;

 protected:
  ZnxGeometryBase(ZnxManager* manager, const char* name) : ZnxLayerContainer(manager, name) {}

 private:
  ZnxLayerElement* InitVectors(int32_t kind, int32_t count, int32_t layerIndex,
                               const char* name);
  void InitVectorsFrom(int32_t kind, ZnxGeometryBase* other, int32_t layerIndex);
  bool GetVectorArrays(int32_t kind, int32_t layerIndex, ZnxLayerElementArray** direct,
                       ZnxLayerElementArrayTemplate<int32_t>** indices);
  bool ResizeControlPoints(int32_t count);

  ZnxArray<ZnxVector4> mControlPoints;
};

#undef ZNX_GEOMETRY_ELEMENT_FAMILY
