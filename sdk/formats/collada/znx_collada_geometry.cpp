// Geometries: a "geometry" element's "mesh" becomes a mesh of its polygon primitives and a line
// for its "lines" and one for its "linestrips", all sharing the control points of "vertices".
// A geometry is read once; every node that instances it shares what was made.

#include <algorithm>
#include <cstring>
#include <vector>

#include <libxml/tree.h>

#include "sdk/foundation/znx_status.h"
#include "sdk/formats/collada/znx_collada_element.h"
#include "sdk/formats/collada/znx_collada_numbers.h"
#include "sdk/formats/collada/znx_collada_reader.h"
#include "sdk/formats/collada/znx_collada_source.h"
#include "sdk/formats/collada/znx_collada_utils.h"
#include "sdk/geometry/znx_line.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_layer.h"
#include "sdk/scene/znx_layer_element.h"
#include "sdk/scene/znx_scene.h"

using namespace ZnxColladaUtils;

namespace {

// The tuple layout of a "lines" or "linestrips" element: its length and the VERTEX offset.
struct LineLayout {
  // Without inputs a tuple is one value, and that value is the vertex.
  int32_t mTupleLength = 1;
  int32_t mVertexOffset = 0;
};

// The tuple length is one more than the largest offset, and offsets are clamped to
// 0..kMaxInputOffset; VERTEX at 0 and TEXCOORD at 1 give a length of 2 with the vertex first. When
// inputs repeat VERTEX, the last one's offset is used.
LineLayout ReadLineLayout(_xmlNode* lines) {
  LineLayout layout;
  int32_t largest = 0;
  std::vector<_xmlNode*> inputs;
  CollectChildElements(lines, "input", inputs);
  for (_xmlNode* input : inputs) {
    int32_t offset = 0;
    ParseInt(GetAttribute(input, "offset").CStr(), offset);
    offset = std::clamp(offset, 0, ZnxColladaReader::kMaxInputOffset);
    largest = std::max(largest, offset);
    if (GetAttribute(input, "semantic") == "VERTEX") layout.mVertexOffset = offset;
  }
  layout.mTupleLength = largest + 1;
  return layout;
}

// Calls `take` with the vertex of every whole tuple of the "p" element, in order, until it
// answers false.
template <typename Take>
bool ForEachTupleVertex(_xmlNode* p, const LineLayout& layout, Take take) {
  // The text is read in place when it can be, with no copy of large "p" arrays.
  ZnxColladaText text(p);
  const char* cursor = text.GetText();
  int32_t position = 0;
  int32_t vertex = 0;
  int32_t value = 0;
  // Reading ends at the first value that does not parse. A trailing partial tuple never reaches
  // `take`, so with a length of 2 a "p" of five values yields two vertices.
  while (cursor && ParseInt(cursor, value, &cursor)) {
    if (position == layout.mVertexOffset) vertex = value;
    if (++position == layout.mTupleLength) {
      position = 0;
      if (!take(vertex)) return false;
    }
  }
  return true;
}

}  // namespace

ZnxGeometry* ZnxColladaReader::ReadGeometry(const char* id, const std::vector<ZnxString>& symbols) {
  LibraryRecord* record = FindLibraryRecord(id);
  // An id that is unknown or names something other than a geometry gives null.
  if (!record || !IsNamed(record->mElement, "geometry")) return nullptr;
  // A geometry read before is returned as made, and this call's `symbols` go unused.
  if (record->mObject) return ZnxObjectCast<ZnxGeometry>(record->mObject);
  double factor = 1.0;
  ZnxGeometry* geometry = nullptr;
  for (_xmlNode* child : ChildElements(record->mElement)) {
    if (IsNamed(child, "mesh")) {
      // Every "mesh" child adds its objects to the record, and the last one's result becomes the
      // returned geometry.
      geometry = ReadMesh(child, symbols, record->mObjects);
    } else if (IsNamed(child, "asset")) {
      _xmlNode* unit = FindChildElement(child, "unit");
      if (unit && mFileGlobalSettings) {
        // The factor takes the geometry's own asset unit to the file's unit; without file settings
        // it stays 1.
        factor = ReadUnit(unit).GetFactorTo(mFileGlobalSettings->GetSystemUnit());
      }
    } else {
      LogWarning((ZnxString("Unrecognized <geometry> element: ") + NameOf(child)).CStr());
    }
  }
  // Scaling waits until every child is read, so an "asset" after the "mesh" still applies; only x,
  // y and z are scaled, so with a factor of 0.01 the point (100,0,0) becomes (1,0,0).
  if (factor != 1.0 && geometry) {
    // Every geometry of the element shares its unit, the lines as much as the mesh.
    for (ZnxObject* object : record->mObjects) {
      auto* made = ZnxObjectCast<ZnxGeometry>(object);
      ZnxVector4* points = made ? made->GetControlPoints() : nullptr;
      for (int32_t i = 0; points && i < made->GetControlPointsCount(); ++i) {
        for (int c = 0; c < 3; ++c) points[i][c] *= factor;
      }
    }
  }
  // A null result is stored too, and the null check above lets a later call read the element
  // again.
  record->mObject = geometry;
  return geometry;
}

ZnxGeometry* ZnxColladaReader::ReadMesh(_xmlNode* meshElement, const std::vector<ZnxString>& symbols,
                                        std::vector<ZnxObject*>& geometries) {
  _xmlNode* geometryElement = meshElement ? meshElement->parent : nullptr;
  const ZnxString name = GetAttribute(geometryElement, "name");
  const ZnxString id = GetAttribute(geometryElement, "id");
  _xmlNode* vertices = FindChildElement(meshElement, "vertices");
  ZnxGeometry* lastLine = nullptr;
  // Each kind present makes one line that gathers all of that kind's elements, so a mesh can yield
  // up to two lines.
  for (const char* kind : {"lines", "linestrips"}) {
    if (!FindChildElement(meshElement, kind)) continue;
    ZnxLine* line = ZnxLine::Create(mScene, "");
    if (!line) continue;
    SetNameAndColladaId(line, name.CStr(), id.CStr());
    if (ReadVertices(vertices, line) && !ReadLines(meshElement, kind, line)) {
      line->Destroy();
      continue;
    }
    geometries.push_back(line);
    lastLine = line;
  }

  // The mesh is tried even beside lines, since polygon primitives may exist too.
  ZnxMesh* mesh = ZnxMesh::Create(mScene, "");
  if (!mesh) return lastLine;
  SetNameAndColladaId(mesh, name.CStr(), id.CStr());
  // Layer 0 must exist before the vertices are read, because normals, colors and UVs of "vertices"
  // go into it.
  if (mesh->GetLayerCount() == 0) mesh->CreateLayer();
  if (ReadVertices(vertices, mesh) && ReadPrimitives(meshElement, mesh, symbols) &&
      (!lastLine || mesh->GetPolygonCount() > 0)) {
    PadUVIndices(mesh);
    // The mesh goes to the front, so a record's first object is its mesh whenever one was kept.
    geometries.insert(geometries.begin(), mesh);
    return mesh;
  }
  // A mesh that yields no polygons beside its lines, or whose primitives failed, is not kept.
  mesh->Destroy();
  // With both kinds present, the line of "linestrips" is returned.
  return lastLine;
}

bool ZnxColladaReader::ReadLines(_xmlNode* meshElement, const char* kind, ZnxLine* line) {
  // The point count is read after the vertices were filled, so every index is checked against the
  // positions.
  const int32_t pointCount = line->GetControlPointsCount();
  bool inRange = true;
  // Ends the polyline at the last point added, once.
  int32_t ended = -1;
  auto endPolyline = [&]() {
    const int32_t last = line->GetIndexArraySize() - 1;
    // The guard stops a second end point at the same index, as when a new segment ends the
    // polyline and the final call follows with nothing added in between.
    if (last >= 0 && last != ended) {
      line->AddEndPoint(last);
      ended = last;
    }
  };
  auto addPoint = [&](int32_t vertex) {
    // An index outside the points is logged, ends the walk and makes the whole read fail.
    if (vertex < 0 || vertex >= pointCount) {
      LogError((ZnxString("The point index ") + FormatInt(vertex) + " of <" + kind + "> in " +
                Quote(line->GetName()) + " is outside its " + FormatInt(pointCount) + " points.")
                   .CStr());
      inRange = false;
      return false;
    }
    return line->AddPointIndex(vertex);
  };
  // In "linestrips" each "p" is one polyline, ended after its last vertex.
  const bool strips = std::strcmp(kind, "linestrips") == 0;
  std::vector<_xmlNode*> elements;
  CollectChildElements(meshElement, kind, elements);
  for (_xmlNode* element : elements) {
    const LineLayout layout = ReadLineLayout(element);
    std::vector<_xmlNode*> ps;
    CollectChildElements(element, "p", ps);
    for (_xmlNode* p : ps) {
      if (strips) {
        if (!ForEachTupleVertex(p, layout, addPoint)) return false;
        endPolyline();
        continue;
      }
      // Segments: a start equal to the end before it continues the polyline; any other
      // start begins a new one.
      int32_t position = 0;
      // Reset for each "p", so the first segment of a "p" always starts a new polyline. For "0 1 1
      // 2 3 4" the points are 0 1 2 3 4 and the polylines end at indices 2 and 4.
      int32_t lastEnd = -1;
      const bool read = ForEachTupleVertex(p, layout, [&](int32_t vertex) {
        const bool start = position++ % 2 == 0;
        if (start) {
          if (vertex == lastEnd) return true;
          endPolyline();
          return addPoint(vertex);
        }
        lastEnd = vertex;
        return addPoint(vertex);
      });
      // The walk stops only when a point cannot be added, and the read then fails at once.
      if (!read) return false;
    }
  }
  endPolyline();
  return inRange;
}

bool ZnxColladaReader::ReadVertices(_xmlNode* vertices, ZnxGeometryBase* geometry) {
  // No "vertices" or no geometry reads nothing and counts as success.
  if (!vertices || !geometry) return true;
  std::vector<_xmlNode*> inputs;
  CollectChildElements(vertices, "input", inputs);
  for (_xmlNode* input : inputs) {
    const ZnxString semantic = GetAttribute(input, "semantic");
    _xmlNode* sourceElement = FindInputSource(vertices, semantic.CStr(), mSources);
    // An input whose source cannot be found fails the read with an invalid-parameter status.
    if (!sourceElement) {
      if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "Invalid parameter");
      return false;
    }
    ZnxColladaSource source(sourceElement, ZnxColladaSource::eFloatArray);
    const bool uv = semantic == "TEXCOORD";
    int64_t read = 0;
    bool usable = source.IsUsable();
    if (semantic == "POSITION") {
      // An unusable source gives 0 points, and the check below then fails the read.
      const int32_t count = usable ? source.GetCount() : 0;
      geometry->InitControlPoints(count);
      ZnxVector4* points = geometry->GetControlPoints();
      usable = usable && geometry->GetControlPointsCount() == count && (points || count == 0);
      if (usable && count > 0) {
        // At most three values of each stride-spaced point are read, so a stride of 2 fills x and
        // y, and the loop below sets z to 0.
        const int32_t taken = std::min(3, source.GetStride());
        double* values = points[0].Data();
        read = ReadNumbers(source.GetText(), values, int64_t(taken) * count, 0, taken,
                           source.GetStride(), 0, taken, 4, 1.0);
        // A narrower position lies in the plane of its first axes.
        for (int32_t i = 0; taken < 3 && i < count; ++i) {
          for (int32_t c = taken; c < 3; ++c) points[i][c] = 0.0;
        }
      }
    } else if (semantic == "NORMAL" || semantic == "COLOR" || uv) {
      // Normals, colors and UVs all go into layer 0, which is created when missing. UVs use the
      // diffuse UV set with two values per vertex, the others three.
      ZnxLayer* layer = geometry->GetLayer(0);
      if (!layer) layer = geometry->GetLayer(geometry->CreateLayer());
      const int32_t kind = uv ? int32_t(ZnxLayerElement::eUV)
                              : (semantic == "NORMAL" ? int32_t(ZnxLayerElement::eNormal)
                                                      : int32_t(ZnxLayerElement::eVertexColor));
      ZnxLayerElement* element =
          !layer ? nullptr
                 : (uv ? layer->GetUVs(ZnxLayerElement::eTextureDiffuse) : layer->GetLayerElementOfType(kind));
      if (!element && layer) element = layer->CreateLayerElementOfType(kind);
      if (usable && element) {
        usable = FillLayerElement(element, kind, sourceElement, uv ? 2 : 3, false, &read) >= 0;
        // Filled elements map one value per control point, read directly without an index array.
        element->SetMappingMode(ZnxLayerElement::eByVertice);
        element->SetReferenceMode(ZnxLayerElement::eDirect);
      }
    } else {
      // Other semantics are logged and skipped, and the read goes on.
      LogError((semantic + " not supported in vertices element").CStr());
      continue;
    }
    // A source that is unusable, or one that claims values and yields none, fails the read as
    // corrupted data.
    if (!usable || (source.GetCount() > 0 && read == 0)) {
      if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Corrupted data structure");
      return false;
    }
  }
  return true;
}
