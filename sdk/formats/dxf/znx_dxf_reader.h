#pragma once
// The DXF reader plug-in: ASCII drawing-exchange files, read as group-code/value pairs. It
// reads the LAYER table's colours, keeps the BLOCKS section as a store of blocks for INSERT,
// and turns the polyface POLYLINEs, 3DFACEs and INSERTs of the ENTITIES section into nodes and
// meshes: one per layer, per entity, or one for the whole section, as the "ObjectDerivation"
// option says. Each colour number gets one Lambert material per reader. DXF points (x, y, z)
// become (x, z, -y), Y up; the reference node "Znx_Root", rotated by (90, 0, 0), turns them
// back, and with it the scene's axis system becomes the drawing's, Z up. Without the reference
// node the scene stays Y up.
//
// Problems that do not stop the read are reported to the user notification's "Reading or
// writing file." entry, each text once; failures leave a status.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/formats/dxf/znx_dxf_layers.h"
#include "sdk/formats/dxf/znx_dxf_pair_reader.h"
#include "sdk/io/znx_format_reader.h"
#include "sdk/utils/znx_renaming_strategy.h"

class ZnxDxfGeometry;
class ZnxProgress;
class ZnxReadProgress;
class ZnxMesh;
class ZnxNode;
class ZnxSurfaceLambert;

// The transform of an INSERT, with the base point of the block it inserts, in DXF axes.
struct ZnxDxfInsert {
  double point[3] = {0.0, 0.0, 0.0};
  double scale[3] = {1.0, 1.0, 1.0};
  double rotation = 0.0;  // degrees about the DXF Z axis
  double base[3] = {0.0, 0.0, 0.0};
};

// One 3DFACE as read: its layer, colour number and corners in scene axes.
struct ZnxDxfFace {
  char layer[ZnxDxfPair::kValueSize] = {};
  int32_t colour = 0;
  int32_t cornerCount = 0;
  ZnxVector4 corners[4];
};

class ZnxDxfReader : public ZnxFormatReader {
 public:
  enum ObjectDerivation : int32_t { eByLayer = 0, eByEntity = 1, eByBlock = 2 };

  // The user notification entry ("Reading or writing file.") that this reader raises.
  static constexpr int32_t kNotificationEntry = 7;
  // INSERTs within INSERTs: deeper nesting fails the read.
  static constexpr int32_t kMaxInsertDepth = 64;
  // Block nodes one read may make, and the bytes it may read again for blocks beyond
  // kBlockBytesPerFileByte times the file's size plus kBlockBytesExtra; further INSERTs are left
  // out with a message, so blocks that insert each other many times over cannot run away.
  static constexpr int32_t kMaxBlockNodes = 100000;
  static constexpr int64_t kBlockBytesPerFileByte = 16;
  static constexpr int64_t kBlockBytesExtra = int64_t(256) << 20;

  ZnxDxfReader(ZnxManager* manager, int32_t id, ZnxStatus* status);
  ~ZnxDxfReader() override;
  ZnxDxfReader(const ZnxDxfReader&) = delete;
  ZnxDxfReader& operator=(const ZnxDxfReader&) = delete;

  bool FileOpen(const char* fileName) override;
  bool FileClose() override;
  bool IsFileOpen() override { return mFile.IsOpen(); }
  bool GetReadOptions(bool) override { return true; }
  bool Read(ZnxDocument* document) override;
  // The importer's progress: a read reports where in the file it is.
  void SetProgress(ZnxProgress* progress) override { mProgress = progress; }

  // Lowers (or raises) the two limits on block inserts for the reads that follow, for hosts
  // and tools that must stay small.
  void SetInsertLimits(int32_t blockNodes, int64_t blockBytesExtra) {
    mMaxBlockNodes = blockNodes;
    mBlockBytesExtra = blockBytesExtra;
  }

 private:
  // ---- group codes, sections, tables and blocks (znx_dxf_reader.cpp)
  // Each pair tells the progress where the read is (a jump back to a block counts nothing).
  bool Next();
  const ZnxDxfPair& Pair() const { return mPairs.Pair(); }
  int32_t ValueInt() const;
  double ValueDouble() const;
  bool ScanSections(ZnxNode* parent);
  bool ReadEntities(ZnxNode* parent);
  bool ReadTables();
  bool ReadLayerTable();
  bool FindBlock(const char* name);
  void IndexBlocks();
  bool ReadBlockHeader(double (&base)[3], int32_t& flags);
  void Note(const std::string& text);
  bool Fail(const char* format, const char* name) __attribute__((format(printf, 2, 0)));

  // ---- entities (znx_dxf_entities.cpp)
  bool ReadEntitiesByLayer(ZnxNode* parent);
  bool ReadEntitiesByEntity(ZnxNode* parent);
  bool BuildBlockNode(ZnxNode* parent, const char* name, const ZnxDxfInsert& insert, bool topLevel);
  // False only when the read must stop (an error beyond this INSERT, or the file ended).
  bool ReadInsert(ZnxNode* receiver);
  bool ExpandInsert(ZnxNode* receiver, const char* blockName, ZnxDxfInsert& insert);
  // Reads the 3DFACE behind its "0"/"3DFACE" pair; false when the file ended. `usable` says
  // whether the face has three or four distinct, finite corners.
  bool ReadFace(ZnxDxfFace& face, bool& usable);
  ZnxMesh* ReadFaceToMesh(ZnxNode* node);
  void AddFace(ZnxDxfGeometry& geometry, const ZnxDxfFace& face);
  // The POLYLINE behind its "0"/"POLYLINE" pair: the header, then its vertices into the
  // geometry. A polyline that is not a polyface adds nothing.
  bool ReadPolylineHeader(char (&layer)[ZnxDxfPair::kValueSize], int32_t& colour);
  bool ReadPolylineVertices(ZnxDxfGeometry& geometry, int32_t colour, const char* layer);
  bool ReadVertex(ZnxDxfGeometry& geometry, int32_t base, int32_t colour, const char* layer,
                  std::vector<int32_t>& unusable, bool& another);
  void DropBadFaces(ZnxDxfGeometry& geometry, size_t firstRecord, int32_t base,
                    const std::vector<int32_t>& unusable);
  ZnxMesh* ReadPolylineToMesh(ZnxNode* node);
  int32_t ResolveColour(int32_t colour, const char* layer) const;
  bool PointsFit(const ZnxDxfGeometry& geometry, int32_t more);

  // ---- meshes and materials (znx_dxf_meshes.cpp)
  ZnxSurfaceLambert* MaterialOfColour(int32_t colour);
  ZnxMesh* BuildMeshFromRecords(const ZnxDxfGeometry& geometry, ZnxNode* node);
  ZnxMesh* BuildEntityMesh(const ZnxDxfGeometry& geometry, ZnxNode* node);
  ZnxString UniqueName(const char* name);
  void SetInsertTransform(ZnxNode* node, const ZnxDxfInsert& insert);

  ZnxFile mFile;
  ZnxString mFileName;
  ZnxDxfPairReader mPairs;
  ZnxProgress* mProgress = nullptr;
  ZnxReadProgress* mReadProgress = nullptr;
  int32_t mMaterialCounter = 0;
  int64_t mBlocksPosition = 0;
  ZnxNameCounter mRenamer;
  int32_t mObjectDerivation = eByLayer;
  bool mWeldVertices = true;
  bool mReferenceNode = true;
  ZnxDxfLayerColours mLayerColours;
  ZnxSurfaceLambert* mMaterialsByColour[256] = {};

  // Blocks by exact name, where their entities start; made on the first INSERT.
  std::unordered_map<std::string, int64_t> mBlocks;
  bool mBlocksIndexed = false;
  // The blocks being built, outermost first: an INSERT of one of them would never end.
  std::vector<std::string> mBuilding;
  int32_t mBlockNodes = 0;
  int32_t mMaxBlockNodes = kMaxBlockNodes;
  int64_t mBlockBytesExtra = kBlockBytesExtra;
  int64_t mBlockBytesLimit = 0;
  // An error that stops the read has been reported.
  bool mStopped = false;
  // Faces left out, reported once at the end of the read.
  int64_t mDroppedPolyfaceFaces = 0;
  int64_t mDroppedFaces = 0;
  std::set<std::string> mNotes;
};
