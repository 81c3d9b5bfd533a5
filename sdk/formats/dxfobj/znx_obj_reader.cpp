#include "sdk/formats/dxfobj/znx_obj_reader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/dxfobj/znx_obj_records.h"
#include "sdk/formats/dxfobj/znx_obj_surface.h"
#include "sdk/formats/dxfobj/znx_obj_text.h"
#include "sdk/io/znx_io_settings.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/shading/znx_surface_material.h"
#include "sdk/shading/znx_texture.h"
#include "sdk/utils/znx_material_converter.h"

namespace {

constexpr const char* kObjReaderDefaultGroup = "default";

ZnxString ZnxObjReaderText(std::string_view text) {
  return ZnxString(text.data(), int32_t(text.size()));
}

// The whole "g" rest is one name; spaces become underscores.
ZnxString ZnxObjReaderGroupName(std::string_view rest) {
  if (rest.empty()) return ZnxString(kObjReaderDefaultGroup);
  ZnxString name = ZnxObjReaderText(rest);
  name.ReplaceAll(" ", "_");
  return name;
}

}  // namespace

ZnxObjReader::ZnxObjReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : ZnxFormatReader(manager, id, status), mGroups(20), mMaterials(20), mTextures(20) {
  mGroups.SetCaseSensitive(false);
  mMaterials.SetCaseSensitive(false);
  mTextures.SetCaseSensitive(false);
}

ZnxObjReader::~ZnxObjReader() {
  FileClose();
  FreeGroups();
  CloseMaterialLibraries();
}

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
  // The whole file in memory: statements are cut out of it without a copy per line. The
  // buffer is not cleared first: the read writes every byte that is used.
  const int64_t size = mFile.GetSize();
  try {
    std::unique_ptr<char[]> text;
    uint64_t length = 0;
    if (size > 0) {
      text.reset(new char[size_t(size)]);
      mFile.Seek(0, 0);
      length = mFile.Read(text.get(), uint64_t(size));
    }
    auto* scene = static_cast<ZnxScene*>(document);
    if (!ParseText(std::string_view(text.get(), size_t(length)), scene)) return false;
    // The statements are all in the reader's lists now: the text goes before the meshes are
    // built, so the two never take memory at the same time.
    text.reset();
    return BuildScene(scene);
  } catch (const std::bad_alloc&) {
    // A file larger than the memory at hand fails the read instead of ending the program.
    FreeGroups();
    CloseMaterialLibraries();
    if (mStatus) mStatus->SetCodeFormatted(ZnxStatus::UnknownError, "Out of memory reading the file");
    return false;
  }
}

bool ZnxObjReader::ReadText(std::string_view text, ZnxScene* scene) {
  return ParseText(text, scene) && BuildScene(scene);
}

bool ZnxObjReader::ParseText(std::string_view text, ZnxScene* scene) {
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

  ReserveLists(text);
  ZnxObjStatementReader reader(text, true);
  std::string_view failed;
  const bool parsed = ParseStatements(reader, scene, failed);
  CloseMaterialLibraries();
  if (mDroppedFaces > 0) {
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

void ZnxObjReader::ReserveLists(std::string_view text) {
  // One quick pass over the line starts: growing the lists by doubling copied them and touched
  // fresh pages over and over. A line cut by a continuation or a statement that fails only
  // makes a count a little high; each is bounded by the shortest statement that the file's
  // size could hold, so a hostile file reserves no more than its valid form would fill.
  size_t positions = 0, uvs = 0, normals = 0;
  mGroupSizes.clear();
  // Faces and corners by group name, for the groups' own lists.
  GroupSize* group = &mGroupSizes[kObjReaderDefaultGroup];
  for (size_t at = 0; at < text.size();) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const size_t end = at + ZnxObjLineLength(text.data() + at, text.data() + text.size());
    const bool found = end < text.size();
    if (at + 1 < text.size()) {
      const char first = text[at];
      const char next = text[at + 1];
      const bool blank = next == ' ' || next == '\t';
      if (first == 'v') {
        if (blank) ++positions;
        if (next == 't') ++uvs;
        if (next == 'n') ++normals;
      } else if (first == 'f' && blank) {
        ++group->faces;
        group->corners += ZnxObjCountWords(text.data() + at + 2, text.data() + end);
      } else if (first == 'g' && (blank || next == '\r' || next == '\n')) {
        std::string_view rest = text.substr(at + 1, end - at - 1);
        while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ' || rest.back() == '\t')) {
          rest.remove_suffix(1);
        }
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        group = &mGroupSizes[std::string(ZnxObjReaderGroupName(rest).CStr())];
      }
    }
    if (!found) break;
    at = end + 1;
  }
  mPositions.reserve(mPositions.size() + std::min(positions, text.size() / 8));   // "v 0 0 0\n"
  mUvs.reserve(mUvs.size() + std::min(uvs, text.size() / 5));               // "vt 0\n"
  mNormals.reserve(mNormals.size() + std::min(normals, text.size() / 9));       // "vn 0 0 0\n"
}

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
    const auto size = mGroupSizes.find(mGroupName.CStr());
    if (size != mGroupSizes.end()) {
      group->Reserve(size->second.faces, size->second.corners);
      mGroupSizes.erase(size);
    }
  }
  mGroup = group;
  return group;
}

void ZnxObjReader::FreeGroups() {
  for (int32_t i = 0; i < mGroups.GetCount(); ++i) {
    ZnxDelete(static_cast<ZnxObjGroup*>(mGroups.GetAt(i)));
  }
  mGroups.Clear();
  mGroup = nullptr;
}

bool ZnxObjReader::ParseStatements(ZnxObjStatementReader& reader, ZnxScene* scene,
                                   std::string_view& failed) {
  std::string_view keyword;
  std::string_view rest;
  while (reader.Next(keyword, rest)) {
    failed = keyword;
    if (keyword[0] == '#') continue;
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
    } else if (keyword == "vt" || keyword == "vp") {
      double uvw[3] = {0.0, 0.0, 0.0};
      int read = 0;
      while (read < 3 && ZnxObjScanDouble(rest, uvw[read])) ++read;
      if (read == 0) return false;
      if (keyword == "vt") mUvs.emplace_back(uvw[0], uvw[1]);
    } else if (keyword == "f") {
      if (!ParseFace(rest)) ++mDroppedFaces;
    } else if (keyword == "g") {
      mGroupName = ZnxObjReaderGroupName(rest);
      mGroup = nullptr;
    } else if (keyword == "s") {
      int32_t value = 0;
      std::string_view number = rest;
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
        if (ZnxObjScanInt(rest, degree)) mDegreeV = degree;
      }
    } else if (keyword == "curv" || keyword == "curv2") {
      SkipCurveBlock(reader);
    } else if (keyword == "surf") {
      if (mCurveType == 0) return false;
      if (!ReadSurfaceBlock(reader, rest, scene)) return false;
    } else {
      Notify(ZnxString("Object not supported : ") + ZnxObjReaderText(keyword) + "\n");
    }
  }
  return true;
}

bool ZnxObjReader::ParseFace(std::string_view rest) {
  ZnxObjGroup* group = CurrentGroup();
  if (!group) return false;
  group->BeginFace(mSmoothingGroup, mMaterial, mTexture);
  // Any blank separates corners: faces written with tabs are not lost.
  std::string_view cursor = rest;
  int corners = 0;
  bool ok = true;
  for (std::string_view token = ZnxObjNextWord(cursor); !token.empty();
       token = ZnxObjNextWord(cursor)) {
    ZnxObjVertexRef ref;
    if (!ZnxObjParseVertexRef(token, ref)) {
      ok = false;
      break;
    }
    ref.position = ZnxObjResolveIndex(ref.position, mPositions.size());
    ref.uv = ZnxObjResolveIndex(ref.uv, mUvs.size());
    ref.normal = ZnxObjResolveIndex(ref.normal, mNormals.size());
    // A corner whose position is not in the file is left out; the rest must still make a face.
    if (group->AddVertexRef(ref)) ++corners;
  }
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
  mMaterial = material;
  mTexture = texture;
}

void ZnxObjReader::SetCurveType(std::string_view rest) {
  std::string_view cursor = rest;
  std::string_view word = ZnxObjNextWord(cursor).substr(0, ZnxObjStatementReader::kKeywordLength);
  if (word == "rat") {
    mRational = true;
    word = ZnxObjNextWord(cursor).substr(0, ZnxObjStatementReader::kKeywordLength);
  }
  static constexpr std::string_view kTypes[] = {"bmatrix", "bezier", "bspline", "cardinal",
                                                "taylor"};
  for (int32_t i = 0; i < 5; ++i) {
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
      BuildSurfaceNode(surface, scene);
      return true;
    }
  }
  // A block the file leaves open builds nothing; the statements read so far are kept.
  return true;
}
