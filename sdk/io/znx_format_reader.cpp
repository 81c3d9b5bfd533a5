/*
 * Gives reader plug-ins the shared behaviour behind the importer's calls: defaults for every
 * optional operation, a camera resolution set once by the reader and read back later, a duplicate
 * node name check, and the bridge to loaded extension plug-ins. FileOpen with a file object either
 * reopens the file by its path or copies the object's content to a temporary file; the copy's path
 * is kept in mTemporaryCopy and deleted on the next such open or when the reader is destroyed.
 * Extension plug-ins are found through the manager, which every plug-in call needs; without a
 * manager those calls do nothing.
 */
#include "sdk/io/znx_format_reader.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/znx_io_plugin_registry.h"
#include "sdk/object/znx_name_map.h"
#include "sdk/object/znx_manager.h"
#include "sdk/object/znx_plugin.h"
#include "sdk/scene/znx_node.h"
#include "sdk/scene/znx_scene.h"
#include "sdk/scene/znx_user_notification.h"

namespace {
// The read buffer size used when copying a file object's content to the temporary file.
constexpr uint64_t kCopyChunk = 32768;
// The notification entry that collects the extensions a file needs but nobody loaded.
constexpr int32_t kMissingExtensionEntry = 7;
}

// The camera resolution record is allocated here and freed in the destructor; it starts as not
// present.
ZnxFormatReader::ZnxFormatReader(ZnxManager* manager, int32_t id, ZnxStatus* status)
    : mStatus(status), mManager(manager), mCameraResolution(ZnxNew<CameraResolution>()), mId(id) {}

ZnxFormatReader::~ZnxFormatReader() {
  ZnxDelete(mCameraResolution);
  // Deletes a temporary copy left by FileOpen with a file object, so no copy outlives its reader.
  DropTemporaryCopy();
}

void ZnxFormatReader::DropTemporaryCopy() {
  // The path is cleared even when nothing was deleted, so a second call does nothing.
  if (!mTemporaryCopy.IsEmpty()) ZnxFileUtils::Delete(mTemporaryCopy.CStr());
  mTemporaryCopy.Clear();
}

bool ZnxFormatReader::ReportFileVersion(int32_t& major, int32_t& minor, int32_t& revision) {
  major = minor = revision = 0;
  return false;
}

bool ZnxFormatReader::FileOpen(ZnxFile* file) {
  if (!file) return false;
  // The path is copied into a ZnxString so it is still held after file is deleted below.
  ZnxString path(file->GetFileName());
  if (!path.IsEmpty() && ZnxFileUtils::Exist(path.CStr())) {
    ZnxDelete(file);
    // Opening by path goes through the overloads a derived reader provides; the file object is
    // already gone when that call runs.
    return FileOpen(path.CStr());
  }
  // The content exists only in the file object: copy it to a private file (mode 0600, from
  // mkstemp) that no other user can read or replace.
  DropTemporaryCopy();
  ZnxString copyPath = ZnxPathUtils::GetTempFileName(nullptr, "wqznxreader");
  bool copied = false;
  if (!copyPath.IsEmpty()) {
    // Recorded before the copy is opened, so every failure path below can delete a partly written
    // file.
    mTemporaryCopy = copyPath;
    ZnxFile copy;
    if (copy.Open(copyPath.CStr(), ZnxFile::kWrite, true)) {
      ZnxAutoFreePtr buffer(ZnxCalloc(kCopyChunk, 1));
      // The source is repositioned before the loop, so the copy does not depend on where earlier
      // reads left it.
      file->Seek(0, 0);
      copied = true;
      for (;;) {
        uint64_t n = file->Read(buffer.Get(), kCopyChunk);
        if (n == 0) break;
        // A write shorter than the chunk read ends the copy as a failure.
        if (copy.Write(buffer.Get(), n) != n) {
          copied = false;
          break;
        }
      }
      // A failed close also counts as a failed copy.
      if (!copy.Close()) copied = false;
    }
  }
  // From here the file object is destroyed on every path, successful or not; only a null file
  // returns without deleting.
  ZnxDelete(file);
  if (!copied) {
    DropTemporaryCopy();
    return false;
  }
  // The copy stays on disk while the reader reads it.
  return FileOpen(mTemporaryCopy.CStr());
}

bool ZnxFormatReader::FileOpen(const char* fileName, uint32_t /*openFlags*/) {
  return FileOpen(fileName);
}

// Readers refuse streams unless they override this, consistent with SupportsStreams answering
// false.
bool ZnxFormatReader::FileOpen(ZnxUserStream*, void*) { return false; }

void ZnxFormatReader::ReadObjectProperties(ZnxObject*) {}

bool ZnxFormatReader::GetAxisAndUnit(ZnxAxisSystem*, ZnxSystemUnit*) { return false; }

bool ZnxFormatReader::GetStatistics(ZnxStatistics*) { return false; }

bool ZnxFormatReader::GetTimeMode(int32_t& timeMode) {
  timeMode = 0;
  return false;
}

ZnxDocumentInfo* ZnxFormatReader::GetSceneInfo() { return nullptr; }

ZnxArray<ZnxTakeInfo*>* ZnxFormatReader::GetTakeInfoList() { return nullptr; }

bool ZnxFormatReader::GetRenderResolution(ZnxString& cameraName, ZnxString& resolutionMode,
                                          double& width, double& height) {
  // Leaves the output arguments untouched when no resolution was set.
  if (!mCameraResolution->mPresent) return false;
  cameraName = mCameraResolution->mCameraName;
  resolutionMode = mCameraResolution->mResolutionMode;
  width = mCameraResolution->mWidth;
  height = mCameraResolution->mHeight;
  return true;
}

ZnxIOSettings* ZnxFormatReader::GetIOSettings() { return mIOSettings; }

void ZnxFormatReader::SetIOSettings(ZnxIOSettings* settings) { mIOSettings = settings; }

void ZnxFormatReader::SetProgress(ZnxProgress*) {}

void ZnxFormatReader::SetMediaFolder(const char*) {}

bool ZnxFormatReader::SupportsStreams() const { return false; }

void ZnxFormatReader::SetRenderResolution(const char* cameraName, const char* resolutionMode,
                                          double width, double height) {
  // Later calls are ignored, so the first resolution a reader announces is the one reported.
  if (mCameraResolution->mPresent) return;
  mCameraResolution->mPresent = true;
  // Null names are stored as empty strings, so GetRenderResolution never hands out null text.
  mCameraResolution->mCameraName = cameraName ? cameraName : "";
  mCameraResolution->mResolutionMode = resolutionMode ? resolutionMode : "";
  mCameraResolution->mWidth = width;
  mCameraResolution->mHeight = height;
}

bool ZnxFormatReader::FindDuplicateNodeNames(ZnxNode* root, ZnxString& text, bool /*checkOption*/) {
  if (!root) return true;
  ZnxNameMap seen, listed;
  // Names are compared case-sensitively: "Box" and "box" count as different.
  seen.SetCaseSensitive(true);
  listed.SetCaseSensitive(true);
  bool unique = true;
  // An explicit stack: a deep hierarchy must not exhaust the call stack.
  ZnxArray<ZnxNode*> pending;
  pending.Add(root);
  while (pending.GetCount() > 0) {
    ZnxNode* node = pending.RemoveLast();
    const char* name = node->GetName();
    // The first sighting is stored; any later one marks the hierarchy as not unique.
    if (!seen.Find(name)) {
      seen.Add(name, node);
    } else {
      unique = false;
      // The second map lists each duplicate once, e.g. three nodes named "a" append "\n    a" a
      // single time.
      if (!listed.Find(name)) {
        listed.Add(name, node);
        text += "\n    ";
        text += name;
      }
    }
    // Children are pushed last to first, so the first child is popped next, giving the
    // parent-first, in-order walk the header promises.
    for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
      // Null children are skipped rather than walked.
      if (ZnxNode* child = node->GetChild(i)) pending.Add(child);
    }
  }
  return unique;
}

bool ZnxFormatReader::IsBuiltIn() const {
  // A reader made without a manager has no registry to ask and answers false.
  const ZnxIOPluginRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
  return registry && registry->IsBuiltInReader(mId);
}

void ZnxFormatReader::PluginsReadBegin(ZnxScene* scene) {
  if (!mManager) return;
  ZnxArray<ZnxPlugin*> plugins;
  // The manager fills a local list, which is then notified in that order.
  mManager->GetPlugins(plugins);
  for (ZnxPlugin* plugin : plugins) plugin->OnReadBegin(scene);
}

void ZnxFormatReader::PluginsReadEnd(ZnxScene* scene) {
  if (!mManager) return;
  ZnxArray<ZnxPlugin*> plugins;
  mManager->GetPlugins(plugins);
  for (ZnxPlugin* plugin : plugins) plugin->OnReadEnd(scene);
}

void ZnxFormatReader::ReadPluginParameters(const char* name, const char* version) {
  if (!mManager) return;
  ZnxPlugin* plugin = mManager->FindPlugin(name, version);
  if (!plugin) {
    // A missing extension is worth telling the user about, but the read goes on without it.
    if (ZnxUserNotification* notification = mManager->GetUserNotification()) {
      // The entry is added each time a missing plug-in is met; its detail names the plug-in and
      // version, with null ones written as empty text.
      const int32_t id = notification->AddEntry(kMissingExtensionEntry, "Missing ZNX Plug-in Extension",
                                                "An ZNX extension plug-in used during the import process is missing.",
                                                2);
      ZnxString detail("The ZNX plug-in cannot locate ZNX plug-in extension ");
      detail += name ? name : "";
      detail += " version ";
      detail += version ? version : "";
      detail += " that is associated with this file. The import process will continue without it, which may "
                "cause unexpected results.";
      notification->AddDetail(id, detail.CStr());
    }
    return;
  }
  // The temporary object is named from the plug-in, e.g. "Foo" gives "Foo Parameters"; a null name
  // gives " Parameters".
  ZnxString objectName(name ? name : "");
  objectName += " Parameters";
  ZnxObject* parameters = ZnxObject::Create(mManager, objectName.CStr());
  if (!parameters) return;
  // The derived reader fills the object from the current record before the plug-in sees it.
  ReadObjectProperties(parameters);
  plugin->OnReadParameters(parameters);
  // The object is destroyed as soon as the plug-in's call returns, so it lives only for that call.
  parameters->Destroy();
}
