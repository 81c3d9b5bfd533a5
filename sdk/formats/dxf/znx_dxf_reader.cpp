/*
 * Handles the DXF reader's file, options, section scan, tables and block index. Read checks the
 * document and the file, takes the three options, puts the rotated reference node under the root
 * if asked, sets the block-byte limit from the file size, then attaches the pair reader and runs
 * ScanSections under a progress phase measured in file bytes. Every pair passes through Next,
 * which checks for cancellation, and mStopped tells a reported stop from a plain early end. Blocks
 * are indexed by name on the first lookup and found again by seeking the pair reader to the stored
 * position.
 */
#include "sdk/formats/dxf/znx_dxf_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "sdk/foundation/znx_number_text.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_read_progress.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_axis_system.h"
#include "sdk/scene/znx_global_settings.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"

namespace {

constexpr const char* kReferenceNodeName = "Znx_Root";

}  // namespace

ZnxDxfReader::ZnxDxfReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxFormatReader(manager, id, status) {}

ZnxDxfReader::~ZnxDxfReader() { FileClose(); }

bool ZnxDxfReader::FileOpen(const char* fileName) {
  // Closing first detaches the pair reader and clears the name, so a failed open leaves no earlier
  // file open.
  FileClose();
  if (fileName && *fileName && mFile.Open(fileName, ZnxFile::kRead, true)) {
    mFileName = fileName;
    return true;
  }
  if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
  return false;
}

bool ZnxDxfReader::FileClose() {
  mPairs.Detach();
  if (mFile.IsOpen()) mFile.Close();
  mFileName.Clear();
  return true;
}

bool ZnxDxfReader::Read(ZnxDocument* document) {
  if (!document) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  if (!document->GetClassId().Is(ZnxScene::ClassId)) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Document not supported");
    return false;
  }
  if (!mFile.IsOpen()) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
    return false;
  }
  // Without settings the defaults are by layer, welded vertices and the reference node.
  const ZnxIOSettings* settings = GetIOSettings();
  mObjectDerivation = settings ? settings->GetEnumProp("Import|AdvOptGrp|Dxf|ObjectDerivation", 0) : 0;
  mWeldVertices = settings ? settings->GetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", true) : true;
  mReferenceNode = settings ? settings->GetBoolProp("Import|AdvOptGrp|Dxf|ReferenceNode", true) : true;

  ZnxNode* parent = static_cast<ZnxScene*>(document)->GetRootNode();
  if (!parent) return false;
  if (mReferenceNode) {
    ZnxNode* reference = ZnxNode::Create(mManager, kReferenceNodeName);
    if (!reference) return false;
    parent->AddChild(reference);
    // A 90° turn about X maps (x, y, z) to (x, -z, y): the drawing point (1, 2, 0), stored as (1,
    // 0, -2), comes back as (1, 2, 0).
    reference->LclRotation.Set(ZnxVector3(90.0, 0.0, 0.0));
    parent = reference;
    // Below the node the points stand Y up; its turn puts the drawing's own coordinates, Z up,
    // in the world, and the scene says so, or a Y-up reader of the scene would lay it down.
    if (ZnxGlobalSettings* settings = static_cast<ZnxScene*>(document)->GetGlobalSettings()) {
      settings->SetAxisSystem(
          ZnxAxisSystem(ZnxAxisSystem::eZAxis, -ZnxAxisSystem::eParityOdd, ZnxAxisSystem::eRightHanded));
    }
  }

  const int64_t size = mFile.GetSize();
  // The re-read budget grows with the file: by default a 1 MiB file may read 16 MiB plus 256 MiB
  // again for blocks; a size of 0 or less leaves only the extra.
  mBlockBytesLimit = mBlockBytesExtra + kBlockBytesPerFileByte * (size > 0 ? size : 0);
  mStopped = false;
  mDroppedFaces = 0;
  mDroppedPolyfaceFaces = 0;
  mPairs.Attach(&mFile);
  ZnxReadProgress progress(mProgress);
  // The phase spans the file's size in bytes, so Next can advance it by the byte position of the
  // pair reader.
  progress.BeginPhase((std::string("Reading ") + ZnxPathUtils::GetFileName(mFileName.CStr(), true).CStr()).c_str(), 0.0,
                      100.0, double(size));
  mReadProgress = &progress;
  const bool read = ScanSections(parent);
  mReadProgress = nullptr;
  mPairs.Detach();

  if (mDroppedFaces > 0) {
    Note(std::to_string(mDroppedFaces) + " DXF 3DFACE entities with repeated or invalid corners were left out");
  }
  if (mDroppedPolyfaceFaces > 0) {
    Note(std::to_string(mDroppedPolyfaceFaces) +
         " DXF polyface faces with a vertex index of 0, a repeated vertex or a vertex outside their mesh were left out");
  }
  // A stop has already set its own status, so only a plain early end gets the generic message.
  if (!read && !mStopped && mStatus) {
    mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, "Unexpected end of the DXF file");
  }
  return read;
}

bool ZnxDxfReader::Next() {
  // Advance returning false means the user cancelled; mStopped keeps Read from overwriting this
  // status.
  if (mReadProgress && !mReadProgress->Advance(double(mPairs.Tell()))) {
    mStopped = true;
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "The read was cancelled");
    return false;
  }
  return mPairs.Next();
}

int32_t ZnxDxfReader::ValueInt() const {
  return int32_t(ZnxLeadingInteger(Pair().value, std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max()));
}

double ZnxDxfReader::ValueDouble() const {
  // The value is one word of known length: a plain number is converted in place; anything
  // else (a sign '+', "inf", a number with text behind it, one out of range) takes the full
  // conversion.
  const ZnxDxfPair& pair = Pair();
  // For "-2.5" the conversion sees "2.5" and the result is negated to -2.5; a second sign after
  // the first, as in "--2", or a leading '+' goes to ZnxLeadingDouble.
  const char* begin = pair.value + (pair.value[0] == '-' ? 1 : 0);
  const char* end = pair.value + pair.length;
  double value = 0.0;
  const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
  // begin == end catches an empty value and a lone "-".
  if (stop != end || error != std::errc() || begin == end || *begin == '-' || *begin == '+') {
    return ZnxLeadingDouble(pair.value);
  }
  return pair.value[0] == '-' ? -value : value;
}

void ZnxDxfReader::Note(const std::string& text) {
  // Each text once per read: a file of a million bad faces raises one detail.
  if (!mNotes.insert(text).second) return;
  ZnxUserNotification* notification = mManager ? mManager->GetUserNotification() : nullptr;
  if (notification) notification->AddDetail(kNotificationEntry, text.c_str());
}

bool ZnxDxfReader::Fail(const char* format, const char* name) {
  // Setting mStopped keeps Read from replacing this status with the end-of-file message.
  mStopped = true;
  if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::InvalidFile, format, name);
  return false;
}

bool ZnxDxfReader::ScanSections(ZnxNode* parent) {
  while (Next()) {
    // Any value "EOF" ends the scan with success, whatever its group code.
    if (std::string_view(Pair().value) == "EOF") return true;
    if (!Pair().Is(0, "SECTION")) continue;
    if (!Next()) return false;
    if (std::string_view(Pair().value) == "EOF") return true;
    // A SECTION without its name pair is passed over, and the scan looks for the next SECTION.
    if (Pair().groupCode != 2) continue;
    const std::string_view name = Pair().value;
    if (name == "TABLES") {
      ReadTables();
    } else if (name == "BLOCKS") {
      // BLOCKS is not read here: only the position after its name is kept for IndexBlocks, and the
      // scan goes on skipping its pairs.
      mBlocksPosition = mPairs.Tell();
    } else if (name == "ENTITIES") {
      // The scan ends with ENTITIES; nothing behind it is read here, so a later BLOCKS section is
      // reached only by IndexBlocks' own search.
      return ReadEntities(parent);
    }
  }
  return false;
}

bool ZnxDxfReader::ReadEntities(ZnxNode* parent) {
  switch (mObjectDerivation) {
    case eByLayer:
      return ReadEntitiesByLayer(parent);
    case eByEntity:
      return ReadEntitiesByEntity(parent);
    case eByBlock:
      // By block, the whole ENTITIES section becomes one top-level block node with a default
      // insert.
      return BuildBlockNode(parent, "ENTITIES", ZnxDxfInsert(), true);
    default:
      mStopped = true;
      if (mStatus) {
        mStatus->SetCodeFormatted(ZnxStatus::InvalidParameter, "Unsupported DXF object derivation %d",
                                  mObjectDerivation);
      }
      return false;
  }
}

bool ZnxDxfReader::ReadTables() {
  if (!Next()) return false;
  for (;;) {
    if (Pair().groupCode != 0) {
      if (!Next()) return false;
      continue;
    }
    if (Pair().Is(0, "ENDSEC")) return true;
    if (Pair().Is(0, "TABLE")) {
      if (!Next()) return false;
      if (Pair().Is(2, "LAYER")) {
        if (!ReadLayerTable()) return false;
      } else {
        // Other tables are skipped up to their ENDTAB; the Next at the loop's end steps past it,
        // as it does after ReadLayerTable returns at ENDTAB.
        while (!Pair().Is(0, "ENDTAB")) {
          if (!Next()) return false;
        }
      }
    }
    if (!Next()) return false;
  }
}

bool ZnxDxfReader::ReadLayerTable() {
  if (!Next()) return false;
  for (;;) {
    if (Pair().Is(0, "ENDTAB")) return true;
    if (Pair().Is(0, "LAYER")) {
      std::string name;
      int32_t colour = 0;
      for (;;) {
        if (!Next()) return false;
        // An entry ends at the next group-code-0 pair, which the outer loop then examines without
        // reading another.
        if (Pair().groupCode == 0) break;
        if (Pair().groupCode == 2) name = Pair().value;
        if (Pair().groupCode == 62) colour = ValueInt();
      }
      // Entries without a name are dropped; a layer without code 62 gets colour 0.
      if (!name.empty()) mLayerColours.Add(name, colour);
      continue;
    }
    // The table's own pairs, and entries of any other kind up to the next layer.
    do {
      if (!Next()) return false;
    } while (!Pair().Is(0, "LAYER") && !Pair().Is(0, "ENDTAB"));
  }
}

bool ZnxDxfReader::FindBlock(const char* name) {
  if (!mBlocksIndexed) IndexBlocks();
  const auto found = mBlocks.find(name);
  if (found == mBlocks.end()) return false;
  mPairs.Seek(found->second);
  return true;
}

void ZnxDxfReader::IndexBlocks() {
  mBlocksIndexed = true;
  // Blocks are looked up by name once: one pass over the BLOCKS section, wherever it lies.
  if (mBlocksPosition != 0) {
    mPairs.Seek(mBlocksPosition);
  } else {
    bool found = false;
    while (!found && Next()) {
      if (!Pair().Is(0, "SECTION")) continue;
      if (!Next()) return;
      found = Pair().Is(2, "BLOCKS");
    }
    if (!found) return;
  }
  if (!Next()) return;
  for (;;) {
    // The index ends at ENDSEC or EOF; a failed Next ends it early and keeps the blocks found so
    // far.
    if (Pair().Is(0, "EOF") || Pair().Is(0, "ENDSEC")) return;
    if (!Pair().Is(0, "BLOCK")) {
      if (!Next()) return;
      continue;
    }
    // The block header up to its name; a header that ends without one names no block.
    do {
      if (!Next()) return;
    } while (Pair().groupCode != 2 && Pair().groupCode != 0);
    if (Pair().groupCode == 2) {
      // Of blocks of the same name the first is found, as a search from the start would.
      mBlocks.emplace(Pair().value, mPairs.Tell());
      if (!Next()) return;
    }
  }
}

// Reads the header pairs up to the first group-code-0 pair, which is unread so the caller sees it
// as the block's first entity or its end; base and flags stay zero when absent, and false means
// the file ended.
bool ZnxDxfReader::ReadBlockHeader(double (&base)[3], int32_t& flags) {
  base[0] = base[1] = base[2] = 0.0;
  flags = 0;
  for (;;) {
    if (!Next()) return false;
    switch (Pair().groupCode) {
      case 0:
        mPairs.Unread();
        return true;
      case 10:
        base[0] = ValueDouble();
        break;
      case 20:
        base[1] = ValueDouble();
        break;
      case 30:
        base[2] = ValueDouble();
        break;
      case 70:
        flags = ValueInt();
        break;
      default:
        break;
    }
  }
}
