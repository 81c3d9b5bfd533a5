// A node's mesh as a "geometry": the position source, one source per normal, UV and
// vertex-colour layer element, "vertices", and one primitive element per material.

#include <string>
#include <vector>

#include <libxml/tree.h>

#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_vector2.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_source_writer.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/formats/collada/znx_collada_writer.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/geometry/znx_shape.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_layer_element_material.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_deformer.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

using namespace ZnxColladaUtils;

namespace {

// The three kinds of layer element that become sources, with their id words.
enum LayerKind { kNormal, kUV, kColor };
// kIdWords and kSemantics are indexed by LayerKind, so their order must stay the enum's: normal,
// UV, colour.
const char* const kIdWords[] = {"-Normal", "-UV", "-VERTEX_COLOR"};
const char* const kSemantics[] = {"NORMAL", "TEXCOORD", "COLOR"};

// Gives the layer's normal element, its diffuse UV element or its vertex-colour element. A null
// geometry, a missing layer or a layer without that element gives null.
ZnxLayerElement* LayerElementOf(const ZnxGeometryBase* geometry, int32_t layer, LayerKind kind) {
  ZnxLayer* found = geometry ? geometry->GetLayer(layer) : nullptr;
  if (!found) return nullptr;
  switch (kind) {
    case kNormal: return found->GetNormals();
    case kUV: return found->GetUVs(ZnxLayerElement::eTextureDiffuse);
    case kColor: return found->GetVertexColors();
  }
  // Reached only for a value outside the three enumerators.
  return nullptr;
}

// Number of direct values, or 0 when the element or its direct array is missing. Usable uses it as
// the emptiness test and ValueIndex as the upper bound.
int32_t DirectCount(ZnxLayerElement* element) {
  return element && element->GetDirectArray() ? element->GetDirectArray()->GetCount() : 0;
}

// The source, the vertices input and the primitive input for one layer element all build their id
// here. That keeps their references matched: base, then the kind's word, then the layer number.
ZnxString SourceId(const ZnxString& base, LayerKind kind, int32_t layer) {
  return base + kIdWords[kind] + FormatInt(layer);
}

// The layer's element of this kind, when it is written as a source at all: a mapping the
// primitives can follow and some values.
bool Usable(ZnxLayerElement* element) {
  if (!element || DirectCount(element) == 0) return false;
  // Any other mapping leaves the element unwritten. WriteLayerValues, WriteVertices and
  // WritePrimitives all ask Usable, so none of them refers to it.
  const int32_t mapping = element->GetMappingMode();
  return mapping == ZnxLayerElement::eByVertice || mapping == ZnxLayerElement::eByPolygonVertex ||
         mapping == ZnxLayerElement::eByPolygon || mapping == ZnxLayerElement::eAllSame;
}

// The direct-array index of the element's value at a polygon corner; the entry the mapping
// names, through the index array unless the reference is direct. Out of range gives 0, so
// that what is written always points into the source.
int32_t ValueIndex(ZnxLayerElement* element, int32_t polygon, int32_t polygonVertex, int32_t controlPoint) {
  int32_t key = 0;
  // The mapping chooses the key. Per vertex uses the control point, per polygon-vertex uses the
  // running corner index start + v, and per polygon uses the polygon. All-same uses 0.
  switch (element->GetMappingMode()) {
    case ZnxLayerElement::eByVertice: key = controlPoint; break;
    case ZnxLayerElement::eByPolygonVertex: key = polygonVertex; break;
    case ZnxLayerElement::eByPolygon: key = polygon; break;
    default: key = 0; break;
  }
  // Indexed reference: the key is looked up in the index array. A key outside that array becomes
  // -1 and so falls to 0 below.
  if (element->GetReferenceMode() != ZnxLayerElement::eDirect) {
    ZnxLayerElementArrayTemplate<int32_t>* indices = element->GetIndexArray();
    key = indices && key >= 0 && key < indices->GetCount() ? indices->GetAt(key) : -1;
  }
  // For example, with 4 direct values, a key of 7 or -1 is written as 0.
  return key >= 0 && key < DirectCount(element) ? key : 0;
}

// The direct values of each layer's element of the kind, as a source.
template <typename T>
void WriteLayerValues(_xmlNode* meshElement, ZnxMesh* mesh, const ZnxString& base, LayerKind kind,
                      _xmlNode* (*write)(_xmlNode*, const char*, const T*, int32_t)) {
  // Layer l's element goes into the source id, so layers with no usable element leave gaps in the
  // numbering.
  for (int32_t l = 0; l < mesh->GetLayerCount(); ++l) {
    ZnxLayerElement* element = LayerElementOf(mesh, l, kind);
    if (!Usable(element)) continue;
    // The cast takes T to be the element's value type. WriteLayerSources pairs normals with
    // ZnxVector4, UVs with ZnxVector2 and colours with ZnxColor.
    auto& array = static_cast<ZnxLayerElementTemplate<T>*>(element)->GetDirectArray();
    // Copied into contiguous storage because the writer takes a pointer and a count.
    std::vector<T> values(size_t(array.GetCount()));
    for (int32_t i = 0; i < array.GetCount(); ++i) values[size_t(i)] = array.GetAt(i);
    write(meshElement, SourceId(base, kind, l).CStr(), values.data(), int32_t(values.size()));
  }
}

}  // namespace

_xmlNode* ZnxColladaWriter::WriteGeometry(ZnxNode* node, const MeshSource& source) {
  // The id is base + "-lib"; WriteTargetShapeGeometries cuts at "-lib" to get the base back.
  const ZnxString base = NodeBase(node);
  _xmlNode* geometry = xmlNewNode(nullptr, reinterpret_cast<const xmlChar*>("geometry"));
  WriteAttribute(geometry, "id", (base + "-lib").CStr());
  WriteAttribute(geometry, "name", (base + "Mesh").CStr());
  _xmlNode* mesh = WriteElement(geometry, "mesh");
  // On failure the geometry is still detached, so freeing it leaves the library untouched.
  if (!WriteMeshContent(mesh, source, base, node)) {
    xmlFreeNode(geometry);
    return nullptr;
  }
  // Materials and controllers were written on the way; the geometry joins its library now.
  xmlAddChild(Library(eGeometries), geometry);
  // The skin controller is written only for a base with skin clusters. Any shape on the base makes
  // a morph, and the skin writer is told so.
  const int32_t clusters = SkinClusterCount(source.mBase);
  const bool morph = source.mBase->GetShapeCount() > 0;
  // Either controller failing returns null, although the geometry is already in its library.
  if (clusters > 0 && !WriteSkinController(source.mBase, node, morph)) return nullptr;
  if (morph && !WriteMorphController(source.mBase, node)) return nullptr;
  return geometry;
}

bool ZnxColladaWriter::WriteMeshContent(_xmlNode* meshElement, const MeshSource& source, const ZnxString& base,
                                        ZnxNode* node) {
  ZnxMesh* mesh = source.mMesh;
  const int32_t count = mesh->GetControlPointsCount();
  std::vector<ZnxVector4> positions(size_t(count > 0 ? count : 0));
  // A negative count gives an empty vector and no copies.
  for (int32_t i = 0; i < count; ++i) positions[size_t(i)] = mesh->GetControlPoints()[i];
  // A morph target: the shape's points over the base's, all of them or those it names.
  if (auto* shape = ZnxObjectCast<ZnxShape>(source.mPoints)) {
    const int32_t shapeCount = shape->GetControlPointsCount();
    const int32_t* indices = shape->GetControlPointIndices();
    // With indices, shape point k replaces base point indices[k]. Indices {2, 5} replace points 2
    // and 5 and keep the rest; an index outside the base is skipped.
    if (indices) {
      for (int32_t k = 0; k < shape->GetControlPointIndicesCount() && k < shapeCount; ++k) {
        if (indices[k] >= 0 && indices[k] < count) positions[size_t(indices[k])] = shape->GetControlPoints()[k];
      }
    } else {
      // Without indices the first min(count, shapeCount) points are replaced in order.
      for (int32_t i = 0; i < count && i < shapeCount; ++i) positions[size_t(i)] = shape->GetControlPoints()[i];
    }
  }
  // Only the position source can fail the mesh; layer sources and primitives do not report
  // failure.
  if (!WriteVector4Source(meshElement, (base + "-POSITION").CStr(), positions.data(), count)) return false;
  // The copy is released before the larger primitive text is built.
  positions = {};
  // Sources come before vertices and primitives, whose inputs name their ids.
  WriteLayerSources(meshElement, source, base);
  WriteVertices(meshElement, mesh, base);

  // No node, as for a morph target geometry: one primitive without a material, and no materials or
  // textures are written.
  if (!node) {
    WritePrimitives(meshElement, mesh, "", 0, base, nullptr);
    return true;
  }
  ZnxLayer* layer = mesh->GetLayer(0);
  ZnxLayerElementTexture* textures = layer ? layer->GetTextures(ZnxLayerElement::eTextureDiffuse) : nullptr;
  // Each diffuse texture of default material use gets its own primitive. Its name, texture +
  // "-diffuse-Material", is the one WriteLayerTextures gives that texture's material.
  for (int32_t i = 0; textures && i < textures->GetDirectArray().GetCount(); ++i) {
    auto* texture = ZnxObjectCast<ZnxFileTexture>(textures->GetDirectArray().GetAt(i));
    if (!texture || texture->GetMaterialUse() != ZnxFileTexture::eDefaultMaterial) continue;
    WritePrimitives(meshElement, mesh, (XmlName(texture->GetName()) + "-diffuse-Material").CStr(), 0, base, node);
  }
  // With no material element or no node material, one primitive without a material attribute holds
  // every polygon.
  if (!layer || !layer->GetMaterials() || node->GetMaterialCount() == 0) {
    WritePrimitives(meshElement, mesh, "", 0, base, node);
  } else {
    for (int32_t m = 0; m < node->GetMaterialCount(); ++m) {
      // One primitive per node material. WriteMaterial returns the cached element when the name
      // was written before.
      WritePrimitives(meshElement, mesh, XmlName(node->GetMaterial(m)->GetName()).CStr(), m, base, node);
      WriteMaterial(node->GetMaterial(m));
    }
    // Polygons of no material of the node keep a primitive of their own.
    WritePrimitives(meshElement, mesh, "", -1, base, node);
  }
  // A failure exporting a layer texture fails the whole mesh content.
  return WriteLayerTextures(mesh, node);
}

void ZnxColladaWriter::WriteLayerSources(_xmlNode* meshElement, const MeshSource& source, const ZnxString& base) {
  ZnxMesh* mesh = source.mMesh;
  WriteLayerValues<ZnxVector4>(meshElement, mesh, base, kNormal, WriteVector4Source);
  WriteLayerValues<ZnxVector2>(meshElement, mesh, base, kUV, WriteVector2Source);
  WriteLayerValues<ZnxColor>(meshElement, mesh, base, kColor, WriteColorSource);
  for (int32_t l = 0; l < mesh->GetLayerCount(); ++l) {
    // Polygon groups are only warned about, once per layer that has them.
    if (mesh->GetLayer(l)->GetPolygonGroups()) LogWarning(ZnxString("Polygon groups are not supported (node ") + base + ")");
  }
}

void ZnxColladaWriter::WriteVertices(_xmlNode* meshElement, ZnxMesh* mesh, const ZnxString& base) {
  _xmlNode* vertices = WriteElement(meshElement, "vertices");
  WriteAttribute(vertices, "id", (base + "-VERTEX").CStr());
  // POSITION is always the first input; per-vertex elements join it here, so primitives leave them
  // out.
  WriteInput(vertices, "POSITION", (base + "-POSITION").CStr(), -1, -1);
  for (int32_t l = 0; l < mesh->GetLayerCount(); ++l) {
    for (LayerKind kind : {kNormal, kUV, kColor}) {
      ZnxLayerElement* element = LayerElementOf(mesh, l, kind);
      if (Usable(element) && element->GetMappingMode() == ZnxLayerElement::eByVertice) {
        WriteInput(vertices, kSemantics[kind], SourceId(base, kind, l).CStr(), -1, -1);
      }
    }
  }
}

void ZnxColladaWriter::WritePrimitives(_xmlNode* meshElement, ZnxMesh* mesh, const char* material,
                                       int32_t materialIndex, const ZnxString& base, ZnxNode* node) {
  // The polygons of this material: by the first material element, when the node has several.
  ZnxLayerElement* materials = nullptr;
  // The first layer that has a material element supplies it; there is none without a node.
  for (int32_t l = 0; node && !materials && l < mesh->GetLayerCount(); ++l) materials = mesh->GetLayer(l)->GetMaterials();
  // Polygons are chosen only when the node has two or more materials; otherwise every call takes
  // all polygons.
  const bool select = materials && node && node->GetMaterialCount() > 1;
  ZnxLayerElementArrayTemplate<int32_t>* materialIndices = select ? materials->GetIndexArray() : nullptr;
  const int32_t indexCount = materialIndices ? materialIndices->GetCount() : 0;
  // Without a choice among materials every polygon went to the one primitive.
  if (materialIndex < 0 && !select) return;
  // Any mapping but per polygon makes every polygon read entry 0.
  const bool allSame = select && materials->GetMappingMode() != ZnxLayerElement::eByPolygon;
  std::vector<int32_t> polygons;
  polygons.reserve(size_t(mesh->GetPolygonCount()));
  for (int32_t p = 0; p < mesh->GetPolygonCount(); ++p) {
    if (select) {
      // A polygon without its own entry takes the first: none is lost.
      const int32_t entry = allSame || p >= indexCount ? 0 : p;
      // An empty index array gives material 0.
      const int32_t index = entry < indexCount ? materialIndices->GetAt(entry) : 0;
      const bool known = index >= 0 && index < node->GetMaterialCount();
      // With 3 materials and indices {0, 1, 5}, the call for material 1 keeps polygon 1, and the
      // leftover call keeps polygon 2, whose index 5 is unknown.
      if (materialIndex < 0 ? known : index != materialIndex) continue;
    }
    polygons.push_back(p);
  }
  // Only a selected primitive is dropped when empty; an unselected one is written even with count
  // 0.
  if (select && polygons.empty()) return;

  // count is the number of polygons in both forms; only polylist has vcount.
  _xmlNode* primitive = WriteElement(meshElement, mTriangulate ? "triangles" : "polylist");
  WriteAttribute(primitive, "count", FormatInt(int64_t(polygons.size())).CStr());
  if (material && *material) WriteAttribute(primitive, "material", material);
  // VERTEX takes offset 0. Each remaining usable element takes the next offset, in layer then kind
  // order, and the p text writes values in that same order. Normals get no set; UVs and colours
  // use the layer as set.
  WriteInput(primitive, "VERTEX", (base + "-VERTEX").CStr(), 0, -1);
  std::vector<ZnxLayerElement*> inputs;
  int32_t offset = 1;
  for (int32_t l = 0; l < mesh->GetLayerCount(); ++l) {
    for (LayerKind kind : {kNormal, kUV, kColor}) {
      ZnxLayerElement* element = LayerElementOf(mesh, l, kind);
      if (!Usable(element) || element->GetMappingMode() == ZnxLayerElement::eByVertice) continue;
      WriteInput(primitive, kSemantics[kind], SourceId(base, kind, l).CStr(), offset++, kind == kNormal ? -1 : l);
      inputs.push_back(element);
    }
  }
  if (!mTriangulate) {
    std::string counts;
    for (int32_t p : polygons) {
      AppendInt(counts, mesh->GetPolygonSize(p));
      counts += ' ';
    }
    WriteElement(primitive, "vcount", counts.c_str());
  }
  std::string text;
  // The reservation is only a size estimate.
  text.reserve(polygons.size() * 3 * (inputs.size() + 1) * 8);
  const int32_t* vertices = mesh->GetPolygonVertices();
  for (int32_t p : polygons) {
    const int32_t start = mesh->GetPolygonVertexIndex(p);
    const int32_t size = mesh->GetPolygonSize(p);
    // Each corner writes its control point, then one value index per input. With two inputs a
    // corner reads " 3 7 0".
    for (int32_t v = 0; v < size; ++v) {
      const int32_t controlPoint = vertices[start + v];
      text += ' ';
      AppendInt(text, controlPoint);
      for (ZnxLayerElement* element : inputs) {
        text += ' ';
        AppendInt(text, ValueIndex(element, p, start + v, controlPoint));
      }
    }
  }
  WriteElement(primitive, "p", text.c_str());
}

void ZnxColladaWriter::WriteTargetShapeGeometries() {
  // Targets whose id is already in the geometry library are not written again.
  for (auto& [id, source] : mTargetShapes) {
    _xmlNode* library = Library(eGeometries);
    bool present = false;
    for (_xmlNode* child = library->children; child && !present; child = child->next) {
      present = GetAttribute(child, "id") == id;
    }
    if (present) continue;
    _xmlNode* geometry = WriteElement(library, "geometry");
    WriteAttribute(geometry, "id", id.CStr());
    const std::string text(id.CStr());
    // The base is the text before "-lib"; an id without it is used whole.
    const size_t cut = text.find("-lib");
    const ZnxString base(text.substr(0, cut).c_str());
    WriteAttribute(geometry, "name", (base + "Mesh").CStr());
    // A null node gives positions, layer sources, vertices and one material-less primitive; the
    // result is not checked.
    WriteMeshContent(WriteElement(geometry, "mesh"), source, base, nullptr);
  }
}
