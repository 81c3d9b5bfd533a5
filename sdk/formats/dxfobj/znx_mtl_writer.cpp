// The OBJ writer's material library and texture copies.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_vector3.h"
#include "sdk/formats/dxfobj/znx_obj_writer.h"
#include "sdk/object/znx_manager.h"
#include "sdk/scene/znx_user_notification.h"
#include "sdk/shading/znx_file_texture.h"
#include "sdk/shading/znx_surface_material.h"

namespace {

// The notification entry that texture messages are filed under.
constexpr int32_t kTextureMessages = 7;

// A colour property's value times a factor property's (1 when it has none).
bool ColourTimesFactor(ZnxSurfaceMaterial* material, const char* colour, const char* factor, double out[3]) {
  // Returns false when the colour property is missing. For example, colour (0.5, 1, 0) with factor
  // 0.5 gives (0.25, 0.5, 0).
  const ZnxProperty c = material->FindProperty(colour);
  if (!c.IsValid()) return false;
  const ZnxProperty f = material->FindProperty(factor);
  const double k = f.IsValid() ? f.Get<double>() : 1.0;
  const ZnxVector3 v = c.Get<ZnxVector3>();
  for (int32_t i = 0; i < 3; ++i) out[i] = v[i] * k;
  return true;
}

}  // namespace

// The library is written to the target's temporary path, and the real file appears only when
// CloseMaterialFile commits.
bool ZnxObjWriter::OpenMaterialFile() {
  const std::string path = MaterialLibraryPath(mObjFileName);
  if (!mMtlTarget.Begin(path.c_str()) || !mMtl.Open(mMtlTarget.GetTemporaryPath())) {
    mMtlTarget.Discard();
    return false;
  }
  mMtlFileName = ZnxPathUtils::GetFileName(path.c_str(), true).CStr();
  mMtl.Text("# \n# Gridmoor material file\n# Created with Morvane ZNX\n# \n");
  return true;
}

// mRecords and mUsedNames are cleared whatever the outcome. The commit is tried only when asked
// for, when the stream closed cleanly and when the target is active. Without commit, the close
// result is returned and the temporary file is discarded.
bool ZnxObjWriter::CloseMaterialFile(bool commit) {
  mRecords.clear();
  mUsedNames.clear();
  bool ok = true;
  if (mMtl.IsOpen()) ok = mMtl.Close();
  ok = commit && ok && mMtlTarget.IsActive() ? mMtlTarget.Commit() : ok;
  if (!commit) mMtlTarget.Discard();
  mMtlFileName.clear();
  return ok;
}

void ZnxObjWriter::Notify(const std::string& text) {
  ZnxUserNotification* notification = mManager ? mManager->GetUserNotification() : nullptr;
  if (notification) notification->AddDetail(kTextureMessages, text.c_str());
}

// Copies a texture into the OBJ file's folder under its own file name. A source with no file name
// counts as done and returns true.
bool ZnxObjWriter::CopyTexture(const char* source) {
  const ZnxString name = ZnxPathUtils::GetFileName(source, true);
  const ZnxString folder = ZnxPathUtils::GetFolderName(mObjFileName.c_str());
  const std::string target = (folder.IsEmpty() ? std::string() : std::string(folder.CStr()) + "/") + name.CStr();
  // A texture beside the OBJ file already, or a file of its name there, stays as it is.
  if (name.IsEmpty() || ZnxFileUtils::Exist(target.c_str())) return true;
  struct stat info {};
  // Only a regular file is copied: never a device, a pipe or what a link points at.
  const int in = open(source, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0 || fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (in >= 0) close(in);
    Notify(std::string("Unable to locate texture file \"") + source + "\".\n");
    return false;
  }
  // O_EXCL never overwrites: a file that appears at the target after the Exist check makes the
  // open fail and is reported as a write error.
  const int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  bool ok = out >= 0;
  char buffer[1 << 16];
  // The loop ends at end of file, when read returns 0; a read error or a short write ends it with
  // a failure.
  for (ssize_t read = 0; ok && (read = ::read(in, buffer, sizeof buffer)) != 0;) {
    ok = read > 0 && ::write(out, buffer, size_t(read)) == read;
  }
  close(in);
  if (out >= 0) {
    // The target is recorded as soon as it is created, even if writing then fails, so RemoveCopies
    // also removes a partial copy.
    mCopies.push_back(target);
    ok = close(out) == 0 && ok;
  }
  if (!ok) Notify(std::string("Error writing texture file \"") + target + "\".\n");
  return ok;
}

// Deletes every copy this writer made and ignores unlink failures.
void ZnxObjWriter::RemoveCopies() {
  for (const std::string& path : mCopies) unlink(path.c_str());
  mCopies.clear();
}

void ZnxObjWriter::WriteMaterial(const std::string& name, ZnxSurfaceMaterial* material, ZnxTexture* texture) {
  if (!mMtl.IsOpen()) return;
  mMtl.Text("\nnewmtl ").Text(name).Char('\n');
  ZnxFileTexture* file = ZnxObjectCast<ZnxFileTexture>(texture);
  // Only a file texture whose use type is 0 is written. It is named by base name only, since
  // CopyTexture places the copy beside the OBJ file.
  if (file && file->GetTextureTypeUse() == 0) {
    CopyTexture(file->GetFileName());
    mMtl.Text("map_Kd ").Text(ZnxPathUtils::GetFileName(file->GetFileName(), true).CStr()).Char('\n');
  }
  if (!material) return;
  auto line = [this](const char* key, const double v[3]) {
    mMtl.Text(key).Char(' ').Fixed(v[0]).Char(' ').Fixed(v[1]).Char(' ').Fixed(v[2]).Char('\n');
  };
  double v[3];
  const bool phong = material->GetClassId().Is(ZnxSurfacePhong::ClassId);
  const bool lambert = material->GetClassId().Is(ZnxSurfaceLambert::ClassId);
  if (ColourTimesFactor(material, "AmbientColor", "AmbientFactor", v)) line("Ka", v);
  if (ColourTimesFactor(material, "DiffuseColor", "DiffuseFactor", v)) line("Kd", v);
  if (!lambert || phong) {
    if (ColourTimesFactor(material, "SpecularColor", "SpecularFactor", v)) line("Ks", v);
  }
  // Mirrors the reader: illum 1 reads back as Lambert and illum 2 as Phong, and Ks is left out
  // when the material is taken as Lambert only.
  mMtl.Text(lambert && !phong ? "illum 1\n" : "illum 2\n");
  const ZnxProperty shininess = material->FindProperty("ShininessExponent");
  if (shininess.IsValid()) mMtl.Text("Ns ").Fixed(shininess.Get<double>() * (lambert ? 1.0 : 100.0)).Char('\n');
  const ZnxProperty colour = material->FindProperty("TransparentColor");
  const ZnxProperty factor = material->FindProperty("TransparencyFactor");
  if (colour.IsValid() || factor.IsValid()) {
    double mean = 1.0;
    if (colour.IsValid()) {
      const ZnxVector3 c = colour.Get<ZnxVector3>();
      mean = (c[0] + c[1] + c[2]) / 3.0;
    }
    // "d" (dissolve) is the opacity and "Tr" the transparency, as every reader takes them; both
    // are written, agreeing, for readers that know only one.
    const double transparency = mean * (factor.IsValid() ? factor.Get<double>() : 1.0);
    mMtl.Text("d ").Fixed(1.0 - transparency).Char('\n');
    mMtl.Text("Tr ").Fixed(transparency).Char('\n');
  }
}
