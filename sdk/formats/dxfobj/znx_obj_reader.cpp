/*
 * Reads OBJ text into a scene in two passes: ParseStatements walks every statement, and BuildScene
 * turns what was gathered into nodes and links textures to materials. Parsing fills the position,
 * uv and normal pools and gathers faces into groups looked up by name. Each face is stamped with
 * the smoothing group, material and texture in effect when it is read. Shared state such as the
 * current group, material and curve settings is reset at the start of each parse. Read drives both
 * passes from the open file with progress and cancellation, while ReadText parses text already in
 * memory. Material libraries live only while statements are parsed, and groups and pools are freed
 * when a parse fails or is cancelled.
 */
#include "sdk/formats/dxfobj/znx_obj_reader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/dxfobj/znx_obj_records.h"
#include "sdk/formats/dxfobj/znx_obj_surface.h"
#include "sdk/formats/dxfobj/znx_obj_text.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/io/znx_read_progress.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"
#include "sdk/utils/znx_material_converter.h"

namespace {

constexpr const char* kObjReaderDefaultGroup = "default";

// The length is passed explicitly because a view into the statement text has no terminating zero.
ZnxString ZnxObjReaderText(std::string_view text) {
  return ZnxString(text.data(), int32_t(text.size()));
}

// The whole "g" rest is one name; spaces become underscores.
ZnxString ZnxObjReaderGroupName(std::string_view rest) {
  // An empty "g" returns to the same group as faces written before any "g". For example, "my part"
  // becomes "my_part".
  if (rest.empty()) return ZnxString(kObjReaderDefaultGroup);
  ZnxString name = ZnxObjReaderText(rest);
  name.ReplaceAll(" ", "_");
  return name;
}

}  // namespace

ZnxObjReader::ZnxObjReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxFormatReader(manager, id, status), mGroups(20), mMaterials(20), mTextures(20) {
  // Group, material and texture names ignore case here, so "Wood" and "wood" share one entry,
  // while the material library index matches case exactly.
  mGroups.SetCaseSensitive(false);
  mMaterials.SetCaseSensitive(false);
  mTextures.SetCaseSensitive(false);
}

ZnxObjReader::~ZnxObjReader() {
  FileClose();
  FreeGroups();
  CloseMaterialLibraries();
}

// Any file already open is closed first. mFileName is set only on success, and ResolveSideFile
// finds nothing for material libraries or textures without it.
bool ZnxObjReader::FileOpen(const char* fileName) {
  if (mFile.IsOpen()) FileClose();
  if (fileName && *fileName && mFile.Open(fileName, ZnxFile::kRead, false)) {
    mFileName = fileName;
    return true;
  }
  if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "File not opened");
  return false;
}

bool ZnxObjReader::FileClose() {
  if (mFile.IsOpen()) mFile.Close();
  mFileName.Clear();
  return true;
}

bool ZnxObjReader::Read(ZnxDocument* document) {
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
  // The file is read a piece at a time: statements are cut out of the piece in memory
  // without a copy per line, and the whole text is never held while the lists fill.
  const int64_t size = mFile.GetSize();
  // Most of a large file's time goes into its statements, the rest into the meshes.
  ZnxReadProgress progress(mProgress);
  mReadProgress = &progress;
  mCancelled = false;
  const ZnxString fileName = ZnxPathUtils::GetFileName(mFileName.CStr(), true);
  progress.BeginPhase((std::string("Reading ") + fileName.CStr()).c_str(), 0.0, 75.0, double(size));
  // mReadProgress points at a local, so this clears it on every way out of Read, thrown exceptions
  // included.
  struct Detach {
    ZnxReadProgress*& pointer;
    ~Detach() { pointer = nullptr; }
  } detach{mReadProgress};
  try {
    mFile.Seek(0, 0);
    ZnxObjStatementReader reader(mFile, size > 0 ? uint64_t(size) : 0, true);
    auto* scene = static_cast<ZnxScene*>(document);
    if (!ParseStatements(reader, scene)) return false;
    // The face total sets the span of the building phase's progress.
    int64_t faces = 0;
    for (int32_t i = 0; i < mGroups.GetCount(); ++i) {
      if (const auto* group = static_cast<const ZnxObjGroup*>(mGroups.GetAt(i))) faces += int64_t(group->GetFaces().size());
    }
    mFacesBuilt = 0;
    progress.BeginPhase((std::string("Building ") + fileName.CStr()).c_str(), 75.0, 100.0, double(faces));
    return BuildScene(scene);
  } catch (const std::bad_alloc&) {
    // A file larger than the memory at hand fails the read instead of ending the program.
    FreeGroups();
    CloseMaterialLibraries();
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Out of memory reading the file");
    return false;
  }
}

// If no file is open, mFileName is empty and every mtllib and map_Kd name fails to resolve.
bool ZnxObjReader::ReadText(std::string_view text, ZnxScene* scene) {
  ZnxObjStatementReader reader(text, true);
  return ParseStatements(reader, scene) && BuildScene(scene);
}

bool ZnxObjReader::ParseStatements(ZnxObjStatementReader& reader, ZnxScene* scene) {
  if (!scene) {
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid document handle");
    return false;
  }
  ZnxIOSettings* settings = GetIOSettings();
  mReferenceNode =
      settings ? settings->GetBoolProp("Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", true)
               : true;
  mGroupName = kObjReaderDefaultGroup;
  mGroup = nullptr;
  mSmoothingGroup = 0;
  mMaterial = nullptr;
  mTexture = nullptr;
  mCurveType = 0;
  mRational = false;
  mDegreeU = 0;
  mDegreeV = 0;
  mDroppedFaces = 0;

  std::string failed;
  const bool parsed = ParseStatementList(reader, scene, failed);
  if (mCancelled) {
    FreeGroups();
    CloseMaterialLibraries();
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "The read was cancelled");
    return false;
  }
  // Materials are read only as usemtl statements are met, so the libraries are not needed once
  // parsing ends.
  CloseMaterialLibraries();
  if (mDroppedFaces > 0) {
    // The count is clamped so it fits the 32-bit number the message is built from.
    Notify(ZnxString(static_cast<int32_t>(std::min<int64_t>(mDroppedFaces, INT32_MAX))) +
           " face(s) with fewer than three corners dropped\n");
  }
  if (!parsed) {
    FreeGroups();
    // A failed read always says why: the statement that stopped it, cut to a readable length.
    if (mStatus) {
      const std::string shown(failed.substr(0, 80));
      mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Invalid OBJ statement \"%s\"",
                                shown.c_str());
    }
    return false;
  }
  return true;
}

bool ZnxObjReader::BuildScene(ZnxScene* scene) {
  if (!BuildNodes(scene)) return false;
  ZnxMaterialConverter converter(mManager, nullptr);
  converter.ConnectTexturesToMaterials(scene);
  return true;
}

// The text is also checked against the entry's existing details, so a text already filed by
// another reader is not added again.
void ZnxObjReader::Notify(const ZnxString& text) {
  // Each text once per read: a file of a million unsupported lines raises one detail.
  if (!mNotified.insert(std::string(text.CStr())).second) return;
  ZnxUserNotification* notification = mManager ? mManager->GetUserNotification() : nullptr;
  if (!notification) return;
  if (ZnxUserNotificationEntry* entry = notification->GetEntry(kNotificationEntry)) {
    for (int32_t i = 0; i < entry->GetDetailCount(); ++i) {
      const ZnxString* detail = entry->GetDetail(i);
      if (detail && *detail == text) return;
    }
  }
  notification->AddDetail(kNotificationEntry, text.CStr());
}

// Groups are made on their first face, so a "g" followed by no faces creates nothing. A name seen
// again returns its earlier group, and faces gather there.
ZnxObjGroup* ZnxObjReader::CurrentGroup() {
  if (mGroup) return mGroup;
  auto* group = static_cast<ZnxObjGroup*>(mGroups.Find(mGroupName.CStr()));
  if (!group) {
    group = ZnxNew<ZnxObjGroup>(mGroupName.CStr());
    if (!group) return nullptr;
    if (!mGroups.Add(mGroupName.CStr(), group)) {
      ZnxDelete(group);
      return nullptr;
    }
  }
  mGroup = group;
  return group;
}

// The pools go with the groups because face corners index into them.
void ZnxObjReader::FreeGroups() {
  for (int32_t i = 0; i < mGroups.GetCount(); ++i) {
    ZnxDelete(static_cast<ZnxObjGroup*>(mGroups.GetAt(i)));
  }
  mGroups.Clear();
  mGroup = nullptr;
  mPositions.clear();
  mUvs.clear();
  mNormals.clear();
}

// "v" needs three numbers, with w defaulting to 1. "vn" needs three, and "vt" or "vp" need at
// least one. "vt 0.5" keeps (0.5, 0), and "vp" values are checked but not kept. A false result
// ends the whole parse.
bool ZnxObjReader::ParsePoolStatement(std::string_view keyword, std::string_view rest) {
  if (keyword == "v") {
    double xyzw[4] = {0.0, 0.0, 0.0, 1.0};
    int read = 0;
    while (read < 4 && ZnxObjScanDouble(rest, xyzw[read])) ++read;
    if (read < 3) return false;
    mPositions.emplace_back(xyzw[0], xyzw[1], xyzw[2], xyzw[3]);
  } else if (keyword == "vn") {
    double xyz[3] = {0.0, 0.0, 0.0};
    int read = 0;
    while (read < 3 && ZnxObjScanDouble(rest, xyz[read])) ++read;
    if (read < 3) return false;
    mNormals.emplace_back(xyz[0], xyz[1], xyz[2], 0.0);
  } else {
    double uvw[3] = {0.0, 0.0, 0.0};
    int read = 0;
    while (read < 3 && ZnxObjScanDouble(rest, uvw[read])) ++read;
    if (read == 0) return false;
    if (keyword == "vt") mUvs.emplace_back(uvw[0], uvw[1]);
  }
  return true;
}

bool ZnxObjReader::ParseStatementList(ZnxObjStatementReader& reader, ZnxScene* scene,
                                      std::string& failed) {
  std::string_view keyword;
  std::string_view rest;
  for (;;) {
    // The common statements come without the general keyword scan; both go the same way.
    if (!reader.NextCommon(keyword, rest) && !reader.Next(keyword, rest)) break;
    if (mReadProgress && !mReadProgress->Advance(double(reader.Consumed()))) {
      mCancelled = true;
      return false;
    }
    // Lines starting with '#' are comments and are skipped.
    if (keyword[0] == '#') continue;
    if (keyword == "v" || keyword == "vn" || keyword == "vt" || keyword == "vp") {
      if (!ParsePoolStatement(keyword, rest)) {
        failed = keyword;
        return false;
      }
    } else if (keyword == "f") {
      // A face that cannot be built is counted and dropped rather than failing the read.
      if (!ParseFace(rest)) ++mDroppedFaces;
    } else if (keyword == "g") {
      mGroupName = ZnxObjReaderGroupName(rest);
      // Clearing the cached group makes the next face look up or create the group for the new
      // name.
      mGroup = nullptr;
    } else if (keyword == "s") {
      int32_t value = 0;
      std::string_view number = rest;
      // "s 3" sets group 3 and "s off" sets 0; any other word leaves the current group unchanged.
      if (ZnxObjScanInt(number, value)) {
        mSmoothingGroup = value;
      } else {
        std::string_view cursor = rest;
        if (ZnxObjNextWord(cursor) == "off") mSmoothingGroup = 0;
      }
    } else if (keyword == "usemtl") {
      UseMaterial(rest);
    } else if (keyword == "mtllib") {
      mMaterialsInUse = true;
      if (!OpenMaterialLibraries(rest)) {
        Notify("Unable to load material library\n");
        // A failure turns material use off, but a later mtllib sets it back on.
        mMaterialsInUse = false;
      }
    } else if (keyword == "mg" || keyword == "o" || keyword == "bmat" || keyword == "step") {
      // Merging groups, object names and basis matrices carry nothing the scene keeps.
    } else if (keyword == "cstype") {
      SetCurveType(rest);
    } else if (keyword == "deg") {
      int32_t degree = 0;
      if (ZnxObjScanInt(rest, degree)) {
        mDegreeU = degree;
        // With one number only U changes, so V keeps the degree from an earlier "deg".
        if (ZnxObjScanInt(rest, degree)) mDegreeV = degree;
      }
    } else if (keyword == "curv" || keyword == "curv2") {
      // Curves are skipped up to their "end"; without one, the rest of the file is consumed.
      SkipCurveBlock(reader);
    } else if (keyword == "surf") {
      // The block may read on past the piece that holds the keyword.
      if (mCurveType == 0 || !ReadSurfaceBlock(reader, rest, scene)) {
        failed = "surf";
        return false;
      }
    } else {
      // Notify's duplicate check makes each unknown keyword produce one notice per read.
      Notify(ZnxString("Object not supported : ") + ZnxObjReaderText(keyword) + "\n");
    }
  }
  return true;
}

bool ZnxObjReader::ParseFace(std::string_view rest) {
  ZnxObjGroup* group = CurrentGroup();
  if (!group) return false;
  // BeginFace opens the face before its corners, and EndFace(ok) then decides whether it is kept.
  group->BeginFace(mSmoothingGroup, mMaterial, mTexture);
  // Any blank separates corners: faces written with tabs are not lost.
  std::string_view cursor = rest;
  int corners = 0;
  bool ok = true;
  for (;;) {
    ZnxObjVertexRef ref;
    if (ZnxObjReadCommonVertexRef(cursor, ref)) {
      // Index 0 is never a valid OBJ reference, so it fails the face.
      ok = ref.position != 0;
    } else {
      const std::string_view token = ZnxObjNextWord(cursor);
      if (token.empty()) break;
      ok = ZnxObjParseVertexRef(token, ref);
    }
    if (!ok) break;
    // Indices are resolved against the pool sizes reached at this point in the file.
    ref.position = ZnxObjResolveIndex(ref.position, mPositions.size());
    ref.uv = ZnxObjResolveIndex(ref.uv, mUvs.size());
    ref.normal = ZnxObjResolveIndex(ref.normal, mNormals.size());
    // A corner whose position is not in the file is left out; the rest must still make a face.
    if (group->AddVertexRef(ref)) ++corners;
  }
  // For example, "f 1 2" yields two corners and is dropped.
  ok = ok && corners >= 3;
  group->EndFace(ok);
  return ok;
}

void ZnxObjReader::UseMaterial(std::string_view rest) {
  std::string_view cursor = rest;
  const std::string_view word = ZnxObjNextWord(cursor);
  if (word.empty()) return;
  const ZnxString name = ZnxObjReaderText(word);
  int32_t index = -1;
  // An entry holding no material, left by an earlier failed read, is not taken as known; the name
  // is read from the libraries again.
  if (auto* known = static_cast<ZnxSurfaceMaterial*>(mMaterials.Find(name.CStr(), &index))) {
    mMaterial = known;
    mTexture = static_cast<ZnxTexture*>(mTextures.Find(name.CStr()));
    return;
  }
  ZnxSurfaceMaterial* material = nullptr;
  ZnxTexture* texture = nullptr;
  if (!ReadMaterial(name, material, texture)) {
    Notify(ZnxString("Unable to read material \"") + name + "\" in .mtl file\n");
    mMaterialsInUse = false;
  }
  if (texture) {
    mTexturesSeen = true;
    // A black diffuse colour under a texture would hide it.
    if (material && material->GetClassId().Is(ZnxSurfaceLambert::ClassId)) {
      auto* lambert = static_cast<ZnxSurfaceLambert*>(material);
      const ZnxVector3 diffuse = lambert->DiffuseColor.Get<ZnxVector3>();
      if (std::fabs(diffuse[0]) < 1e-6 && std::fabs(diffuse[1]) < 1e-6 &&
          std::fabs(diffuse[2]) < 1e-6) {
        lambert->DiffuseColor.Set(ZnxVector3{1.0, 1.0, 1.0});
      }
    }
  }
  if (index >= 0) {
    // Known by name from an earlier failed read: replace the empty entries.
    mMaterials.ValueRefAt(index) = material;
    int32_t textureIndex = -1;
    mTextures.Find(name.CStr(), &textureIndex);
    if (textureIndex >= 0) mTextures.ValueRefAt(textureIndex) = texture;
  } else {
    mMaterials.Add(name.CStr(), material);
    mTextures.Add(name.CStr(), texture);
  }
  // After a failed read, both are null, and the faces that follow carry no material.
  mMaterial = material;
  mTexture = texture;
}

void ZnxObjReader::SetCurveType(std::string_view rest) {
  std::string_view cursor = rest;
  // Words are cut to the keyword length before comparing. "rat" sets mRational, which stays set
  // until the next parse.
  std::string_view word = ZnxObjNextWord(cursor).substr(0, ZnxObjStatementReader::kKeywordLength);
  if (word == "rat") {
    mRational = true;
    word = ZnxObjNextWord(cursor).substr(0, ZnxObjStatementReader::kKeywordLength);
  }
  static constexpr std::string_view kTypes[] = {"bmatrix", "bezier", "bspline", "cardinal",
                                                "taylor"};
  for (int32_t i = 0; i < 5; ++i) {
    // Types are numbered 1 to 5 in list order; an unknown word keeps the previous type.
    if (word == kTypes[i]) mCurveType = i + 1;
  }
}

void ZnxObjReader::SkipCurveBlock(ZnxObjStatementReader& reader) {
  std::string_view keyword;
  std::string_view rest;
  while (reader.Next(keyword, rest)) {
    if (keyword == "end") return;
  }
}

bool ZnxObjReader::ReadSurfaceBlock(ZnxObjStatementReader& reader, std::string_view rest,
                                    ZnxScene* scene) {
  // The surface takes a copy of the material, texture and curve settings in effect at the "surf"
  // statement.
  ZnxObjSurface surface;
  surface.curveType = mCurveType;
  surface.material = mMaterial;
  surface.texture = mTexture;
  surface.rational = mRational;
  surface.degreeU = mDegreeU;
  surface.degreeV = mDegreeV;
  surface.ParseSurface(rest, mPositions.size());
  std::string_view keyword;
  std::string_view statement;
  while (reader.Next(keyword, statement)) {
    if (keyword == "parm") surface.ParseParm(statement);
    if (keyword == "end") {
      // The node is built only when "end" is reached; "parm" statements before it add to the
      // surface.
      BuildSurfaceNode(surface, scene);
      return true;
    }
  }
  // A block the file leaves open builds nothing; the statements read so far are kept.
  return true;
}
