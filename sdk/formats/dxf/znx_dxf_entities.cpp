// The entity readers of the DXF reader: the ENTITIES section and blocks into nodes and meshes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/dxf/znx_dxf_geometry.h"
#include "sdk/formats/dxf/znx_dxf_reader.h"
#include "sdk/geometry/znx_geometry_base.h"
#include "sdk/geometry/znx_mesh.h"
#include "sdk/scene/znx_node.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// Only x, y and z are tested; w is left out.
bool IsFinite(const ZnxVector4& point) {
  return std::isfinite(point[0]) && std::isfinite(point[1]) && std::isfinite(point[2]);
}

// DXF axes into scene axes: the DXF Z axis becomes the scene's Y axis.
ZnxVector4 SceneAxes(double x, double y, double z) { return ZnxVector4(x, z, 0.0 - y, 1.0); }

// At most kValueSize - 1 characters are copied and the result is always terminated, so longer
// values are cut short.
void CopyValue(char (&target)[ZnxDxfPair::kValueSize], const char* value) {
  const size_t length = strnlen(value, ZnxDxfPair::kValueSize - 1);
  std::memcpy(target, value, length);
  target[length] = '\0';
}

}  // namespace

// ---- section readers

bool ZnxDxfReader::ReadEntitiesByEntity(ZnxNode* parent) {
  // Each POLYLINE or 3DFACE becomes its own node. Pairs with a non-zero group code are skipped
  // until an entity starts. The result is true only at ENDSEC or ENDBLK; running out of input
  // returns false.
  while (Next()) {
    if (Pair().groupCode != 0) continue;
    const std::string_view entity = Pair().value;
    if (entity == "POLYLINE" || entity == "3DFACE") {
      const bool polyline = entity == "POLYLINE";
      const ZnxString name = UniqueName(polyline ? "POLYLINE" : "3DFACE");
      ZnxNode* node = ZnxNode::Create(mManager, name.CStr());
      if (!node) return false;
      ZnxMesh* mesh = polyline ? ReadPolylineToMesh(node) : ReadFaceToMesh(node);
      // A stop raised while reading the entity destroys the unattached node before failing.
      if (mStopped) {
        node->Destroy();
        return false;
      }
      if (mesh) {
        node->SetNodeAttribute(mesh);
        parent->AddChild(node);
      } else {
        // An entity that gives no mesh leaves no node behind.
        node->Destroy();
      }
    } else if (entity == "INSERT") {
      if (!ReadInsert(parent)) return false;
    } else if (entity == "ENDSEC" || entity == "ENDBLK") {
      return true;
    }
  }
  return false;
}

// Faces from every entity are gathered into one geometry per layer, and one node per layer is
// built only after the section ends. INSERTs are still attached to the parent as they are met, so
// they come before the layer nodes.
bool ZnxDxfReader::ReadEntitiesByLayer(ZnxNode* parent) {
  ZnxDxfLayerGeometries layers(mWeldVertices);
  bool ended = false;
  while (!ended && Next()) {
    if (Pair().groupCode != 0) continue;
    const std::string_view entity = Pair().value;
    if (entity == "POLYLINE") {
      char layer[ZnxDxfPair::kValueSize] = {};
      int32_t colour = 0;
      // The layer is made even for a polyline without faces.
      if (!ReadPolylineHeader(layer, colour)) return false;
      // Vertices go straight into the geometry of the polyline's layer, shared with every other
      // entity on that layer.
      if (!ReadPolylineVertices(layers.Get(layer), colour, layer)) return false;
    } else if (entity == "3DFACE") {
      ZnxDxfFace face;
      bool usable = false;
      if (!ReadFace(face, usable)) return false;
      if (usable) AddFace(layers.Get(face.layer), face);
      // AddFace has no result; a stop it causes when a mesh would overflow shows only in mStopped.
      if (mStopped) return false;
    } else if (entity == "INSERT") {
      if (!ReadInsert(parent)) return false;
    } else if (entity == "ENDSEC" || entity == "ENDBLK") {
      ended = true;
    }
  }
  // Input that ends before ENDSEC or ENDBLK fails without building any layer node.
  if (!ended) return false;

  // Layers are built in the order Sorted gives, not the order they were met, so node order does
  // not depend on entity order.
  for (const auto& [name, geometry] : layers.Sorted()) {
    const ZnxString unique = UniqueName(name->c_str());
    ZnxNode* node = ZnxNode::Create(mManager, unique.CStr());
    if (!node) return false;
    ZnxMesh* mesh = BuildMeshFromRecords(*geometry, node);
    // A layer whose records give no mesh gets no node.
    if (!mesh) {
      node->Destroy();
      continue;
    }
    node->SetNodeAttribute(mesh);
    int32_t colour = 0;
    if (mLayerColours.Find(*name, colour) && colour < 0) {
      // A layer turned off.
      node->SetVisibility(false);
      // The node is hidden through both its visibility and its Show property.
      node->Show.Set(false);
    }
    parent->AddChild(node);
  }
  return true;
}

// Reads a block's entities up to ENDBLK or ENDSEC into one geometry. Nested INSERTs become
// children of this node, or of the parent when topLevel is set. A block with neither geometry nor
// children destroys its node and still succeeds.
bool ZnxDxfReader::BuildBlockNode(ZnxNode* parent, const char* name, const ZnxDxfInsert& insert,
                                  bool topLevel) {
  ZnxDxfGeometry geometry(mWeldVertices);
  ZnxNode* node = ZnxNode::Create(mManager, name);
  if (!node) return false;
  bool hasGeometry = false;
  bool hasChildren = false;
  for (;;) {
    // A block that cannot be read to its end is left unattached; its nodes stay with the
    // manager.
    if (!Next()) return false;
    if (Pair().groupCode != 0) continue;
    const std::string_view entity = Pair().value;
    if (entity == "POLYLINE") {
      char layer[ZnxDxfPair::kValueSize] = {};
      int32_t colour = 0;
      if (!ReadPolylineHeader(layer, colour) || !ReadPolylineVertices(geometry, colour, layer)) return false;
      hasGeometry = true;
    } else if (entity == "3DFACE") {
      ZnxDxfFace face;
      bool usable = false;
      if (!ReadFace(face, usable)) return false;
      if (usable) AddFace(geometry, face);
      if (mStopped) return false;
      hasGeometry = true;
    } else if (entity == "INSERT") {
      // At top level the inserted blocks are placed beside this node, under the parent; otherwise
      // they hang under it and count as children.
      if (!ReadInsert(topLevel ? parent : node)) return false;
      if (!topLevel) hasChildren = true;
    } else if (entity == "ENDSEC" || entity == "ENDBLK") {
      break;
    }
  }
  if (!hasGeometry && !hasChildren) {
    node->Destroy();
    return true;
  }
  if (hasGeometry) {
    if (ZnxMesh* mesh = BuildMeshFromRecords(geometry, node)) node->SetNodeAttribute(mesh);
  }
  // The insert transform is set only after all children are read, then the node is attached.
  SetInsertTransform(node, insert);
  parent->AddChild(node);
  return true;
}

// Reads the INSERT's pairs up to the next group code 0. Code 2 is the block name, 10/20/30 fill
// point[0..2] (code 20 gives point[1]), 41–43 fill scale[0..2] and 50 the rotation.
bool ZnxDxfReader::ReadInsert(ZnxNode* receiver) {
  ZnxDxfInsert insert;
  char blockName[ZnxDxfPair::kValueSize] = {};
  for (;;) {
    if (!Next()) return false;
    const int32_t code = Pair().groupCode;
    if (code == 0) break;
    if (code == 2) CopyValue(blockName, Pair().value);
    if (code == 10 || code == 20 || code == 30) insert.point[code / 10 - 1] = ValueDouble();
    if (code == 41 || code == 42 || code == 43) insert.scale[code - 41] = ValueDouble();
    if (code == 50) insert.rotation = ValueDouble();
  }
  // Whatever the block did, reading goes on behind the INSERT.
  const int64_t ending = mPairs.LastPairStart();
  // An INSERT without a block name is skipped; a failed expansion ends the read.
  if (blockName[0] && !ExpandInsert(receiver, blockName, insert)) return false;
  // Expanding a block moves the reader to the block's definition. Seeking back to the pair that
  // ended the INSERT lets the caller's loop see that next entity.
  mPairs.Seek(ending);
  return true;
}

// mBuilding holds the names of blocks being expanded, so A inserting B inserting A fails at the
// second A. Bad transforms, exhausted budgets and unknown blocks only add a note and return true.
// False comes only from a Fail or a stop.
bool ZnxDxfReader::ExpandInsert(ZnxNode* receiver, const char* blockName, ZnxDxfInsert& insert) {
  for (const std::string& building : mBuilding) {
    if (building == blockName) return Fail("DXF block \"%s\" inserts itself", blockName);
  }
  if (int32_t(mBuilding.size()) >= kMaxInsertDepth) {
    return Fail("DXF block inserts are nested too deeply at block \"%s\"", blockName);
  }
  bool finite = std::isfinite(insert.rotation);
  for (int i = 0; i < 3; ++i) finite = finite && std::isfinite(insert.point[i]) && std::isfinite(insert.scale[i]);
  if (!finite) {
    Note("DXF inserts of block \"" + std::string(blockName) + "\" with an invalid transform were left out");
    return true;
  }
  // Once the count of block nodes or the bytes consumed pass their limits, further inserts are
  // dropped with a note instead of failing the read.
  if (mBlockNodes >= mMaxBlockNodes || mPairs.BytesConsumed() > mBlockBytesLimit) {
    Note("The DXF file inserts more blocks than can be read; further inserts were left out");
    return true;
  }
  int32_t flags = 0;
  if (!FindBlock(blockName) || !ReadBlockHeader(insert.base, flags)) {
    Note("DXF block \"" + std::string(blockName) + "\" was not found");
    return true;
  }
  // The node is counted before it is built, so the limit also covers blocks that turn out empty.
  ++mBlockNodes;
  const ZnxString name = UniqueName(blockName);
  mBuilding.emplace_back(blockName);
  // BuildBlockNode's result is not used; whether reading goes on is decided by mStopped alone.
  BuildBlockNode(receiver, name.CStr(), insert, false);
  mBuilding.pop_back();
  return !mStopped;
}

// ---- 3DFACE

bool ZnxDxfReader::ReadFace(ZnxDxfFace& face, bool& usable) {
  // xyz[axis][corner]: codes 10–13 hold X of corners 0–3, 20–23 hold Y and 30–33 hold Z, so code
  // 22 is xyz[1][2]. The `% 10 <= 3` test leaves out codes such as 14.
  double xyz[3][4] = {};
  face.colour = 0;
  face.layer[0] = '\0';
  for (;;) {
    if (!Next()) return false;
    const int32_t code = Pair().groupCode;
    if (code == 0) break;
    if (code == 8) CopyValue(face.layer, Pair().value);
    if (code == 62) face.colour = ValueInt();
    if (code >= 10 && code <= 33 && code % 10 <= 3) xyz[code / 10 - 1][code % 10] = ValueDouble();
  }
  // The code-0 pair that ended the face is put back for the caller's entity loop.
  mPairs.Unread();
  face.colour = ResolveColour(face.colour, face.layer);
  for (int i = 0; i < 4; ++i) face.corners[i] = SceneAxes(xyz[0][i], xyz[1][i], xyz[2][i]);
  // Corners 3 and 4 the same: a triangle.
  face.cornerCount = face.corners[2] == face.corners[3] ? 3 : 4;
  // A face is usable only when each corner is finite and no two corners are equal. A quad with a
  // repeated corner is dropped and counted in mDroppedFaces.
  usable = true;
  for (int i = 0; i < face.cornerCount; ++i) {
    usable = usable && IsFinite(face.corners[i]);
    for (int j = i + 1; j < face.cornerCount; ++j) usable = usable && !(face.corners[i] == face.corners[j]);
  }
  if (!usable) ++mDroppedFaces;
  return true;
}

// Points are added from the last corner to the first, so corners[k] holds the point of corner
// cornerCount - 1 - k.
void ZnxDxfReader::AddFace(ZnxDxfGeometry& geometry, const ZnxDxfFace& face) {
  // When the points would not fit, PointsFit has already failed the read and nothing is added.
  if (!PointsFit(geometry, face.cornerCount)) return;
  int32_t corners[4];
  for (int i = face.cornerCount - 1, k = 0; i >= 0; --i, ++k) {
    corners[k] = geometry.AddPoint(face.corners[i], true);
  }
  geometry.BeginFace(face.cornerCount, face.colour);
  for (int k = 0; k < face.cornerCount; ++k) geometry.AddCorner(corners[k]);
}

ZnxMesh* ZnxDxfReader::ReadFaceToMesh(ZnxNode* node) {
  ZnxDxfFace face;
  bool usable = false;
  if (!ReadFace(face, usable) || !usable) return nullptr;
  ZnxMesh* mesh = ZnxMesh::Create(mManager, "");
  if (!mesh) return nullptr;
  mesh->InitControlPoints(face.cornerCount);
  ZnxVector4* points = mesh->GetControlPoints();
  if (!points) {
    mesh->Destroy();
    return nullptr;
  }
  // Corners in the file's order, as a face read by layer or by block keeps them: the winding
  // must not depend on how the entities are grouped.
  for (int i = 0; i < face.cornerCount; ++i) points[i] = face.corners[i];
  // A material is set only for colours 1 to 255 that give a lambert; a negative index from
  // AddMaterial falls back to 0.
  int32_t material = 0;
  if (face.colour >= 1 && face.colour <= 255) {
    if (ZnxSurfaceLambert* lambert = MaterialOfColour(face.colour)) {
      mesh->InitMaterialIndices(ZnxLayerElement::eByPolygon);
      const int32_t index = mesh->AddMaterial(lambert, 0, node);
      material = index < 0 ? 0 : index;
    }
  }
  mesh->BeginPolygon(material, -1, -1, true);
  for (int i = 0; i < face.cornerCount; ++i) mesh->AddPolygon(i, -1);
  mesh->EndPolygon();
  return mesh;
}

// ---- POLYLINE

bool ZnxDxfReader::ReadPolylineHeader(char (&layer)[ZnxDxfPair::kValueSize], int32_t& colour) {
  // Reading stops at the first group-code-0 pair, which stays current so ReadPolylineVertices can
  // test it for VERTEX.
  layer[0] = '\0';
  colour = 0;
  for (;;) {
    if (!Next()) return false;
    const int32_t code = Pair().groupCode;
    if (code == 0) break;
    if (code == 8) CopyValue(layer, Pair().value);
    if (code == 62) colour = ValueInt();
  }
  colour = ResolveColour(colour, layer);
  return true;
}

bool ZnxDxfReader::ReadPolylineVertices(ZnxDxfGeometry& geometry, int32_t colour, const char* layer) {
  // The pair that ended the header (or the vertex list) belongs to the polyline only when it
  // is its SEQEND; anything else (a file that leaves SEQEND out) is read again by the caller.
  bool another = Pair().Is(0, "VERTEX");
  // Polyface indices are 1-based within this polyline; base is the index its first point will get
  // in the shared geometry.
  const int32_t base = geometry.PointCount();
  // Face records from before this polyline are left for DropBadFaces to skip.
  const size_t firstRecord = geometry.faceRecords.size();
  std::vector<int32_t> unusable;
  while (another) {
    if (!ReadVertex(geometry, base, colour, layer, unusable, another)) return false;
    if (mStopped) return false;
  }
  if (!Pair().Is(0, "SEQEND")) mPairs.Unread();
  DropBadFaces(geometry, firstRecord, base, unusable);
  return true;
}

// A vertex with flags 192 adds a point and one with flags 128 adds a face of indices 71–74; any
// other flags value adds nothing. It sets another when the next entity is again a VERTEX.
bool ZnxDxfReader::ReadVertex(ZnxDxfGeometry& geometry, int32_t base, int32_t colour, const char* layer,
                              std::vector<int32_t>& unusable, bool& another) {
  double xyz[3] = {0.0, 0.0, 0.0};
  int32_t flags = 0;
  int32_t indices[4] = {0, 0, 0, 0};
  int32_t faceColour = colour;
  for (;;) {
    if (!Next()) return false;
    const int32_t code = Pair().groupCode;
    if (code == 0) break;
    if (code == 10 || code == 20 || code == 30) xyz[code / 10 - 1] = ValueDouble();
    if (code == 62) faceColour = ValueInt();
    if (code == 70) flags = ValueInt();
    if (code >= 71 && code <= 74) indices[code - 71] = ValueInt();
  }
  another = Pair().Is(0, "VERTEX");
  if (flags == 192) {
    // A point that does not fit has already failed the read through PointsFit; true lets the
    // caller see the stop.
    if (!PointsFit(geometry, 1)) return true;
    ZnxVector4 point = SceneAxes(xyz[0], xyz[1], xyz[2]);
    if (!IsFinite(point)) {
      // Kept as a place holder so that the indices behind it still count; its faces go.
      unusable.push_back(geometry.PointCount());
      point = ZnxVector4(0.0, 0.0, 0.0, 1.0);
    }
    geometry.AddPoint(point, false);
  } else if (flags == 128) {
    // A face of colour 0 takes its layer's colour, like an entity of colour 0.
    faceColour = ResolveColour(faceColour, layer);
    int64_t corner[4];
    // The absolute values are taken in 64 bits, so INT32_MIN does not overflow.
    for (int i = 0; i < 4; ++i) corner[i] = std::llabs(int64_t(indices[i]));
    // A fourth index of 0 makes a triangle.
    const bool triangle = corner[3] == 0;
    // A negative index marks an invisible edge; the vertex is its absolute value.
    const bool dropped = corner[0] == 0 || corner[1] == 0 || corner[2] == 0 ||
                         (triangle && (corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2]));
    if (dropped) {
      ++mDroppedPolyfaceFaces;
      return true;
    }
    const int32_t count = triangle ? 3 : 4;
    geometry.BeginFace(count, faceColour);
    // Corners are added in reverse. With base 10, index 3 becomes point 12.
    for (int i = count - 1; i >= 0; --i) {
      const int64_t index = corner[i] - 1 + base;
      // Past any mesh: checked against the polyline's vertices once they are all read.
      geometry.AddCorner(index > std::numeric_limits<int32_t>::max() ? -1 : int32_t(index));
    }
  }
  return true;
}

// Each face record is its corner count, one more value, then the corner indices. Records from
// firstRecord on are compacted in place, keeping faces whose corners all lie in [base, end) and
// are not placeholders. With base 10 and four points, a corner of 14 or -1 drops its face.
void ZnxDxfReader::DropBadFaces(ZnxDxfGeometry& geometry, size_t firstRecord, int32_t base,
                                const std::vector<int32_t>& unusable) {
  std::vector<int32_t>& records = geometry.faceRecords;
  const int32_t end = geometry.PointCount();
  size_t kept = firstRecord;
  for (size_t at = firstRecord; at + 2 <= records.size();) {
    const int32_t count = records[at];
    const size_t next = at + 2 + size_t(count);
    // A record cut short at the end of the list counts as bad.
    bool good = next <= records.size();
    for (size_t c = at + 2; good && c < next; ++c) {
      const int32_t index = records[c];
      good = index >= base && index < end;
      // Placeholders are listed in the order they were added, so the list is sorted.
      good = good && !std::binary_search(unusable.begin(), unusable.end(), index);
    }
    if (good) {
      // Kept records are moved forward over dropped ones, so a single pass keeps their order.
      if (kept != at) std::copy(records.begin() + at, records.begin() + next, records.begin() + kept);
      kept += next - at;
    } else {
      ++mDroppedPolyfaceFaces;
    }
    at = next;
  }
  geometry.TruncateRecords(kept);
}

// The entity gets its own unwelded geometry. The vertices are read even when none follow the
// header, so the stream moves past the entity; only then is null returned.
ZnxMesh* ZnxDxfReader::ReadPolylineToMesh(ZnxNode* node) {
  char layer[ZnxDxfPair::kValueSize] = {};
  int32_t colour = 0;
  if (!ReadPolylineHeader(layer, colour)) return nullptr;
  const bool hasVertices = Pair().Is(0, "VERTEX");
  ZnxDxfGeometry geometry(false);
  if (!ReadPolylineVertices(geometry, colour, layer) || !hasVertices) return nullptr;
  return BuildEntityMesh(geometry, node);
}

// ---- shared

int32_t ZnxDxfReader::ResolveColour(int32_t colour, const char* layer) const {
  // 0 (by block) and 256 (by layer) take the layer's colour; a layer turned off has its
  // colour negated.
  if (colour != 0 && colour != 256) return colour;
  int32_t layerColour = 0;
  // A layer not in the table gives colour 0.
  if (!mLayerColours.Find(layer, layerColour)) return 0;
  // Negating INT32_MIN would overflow, so it maps to INT32_MAX.
  if (layerColour == std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::max();
  return layerColour < 0 ? -layerColour : layerColour;
}

bool ZnxDxfReader::PointsFit(const ZnxDxfGeometry& geometry, int32_t more) {
  // Writing the test as count <= limit - more avoids overflowing count + more. With a limit of 100
  // and 98 points, two more fit and three do not.
  if (geometry.PointCount() <= ZnxGeometryBase::kMaxControlPoints - more) return true;
  Fail("The DXF file holds more points in one mesh than a mesh can take%s", "");
  return false;
}
