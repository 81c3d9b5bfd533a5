/*
 * Reads a native file's "Takes" section in two passes. ZnxNativeReadTakeList builds one record per
 * take, with its comment and spans, read inline or from the take file the take names, and picks
 * the current take. ZnxNativeReadTakes later walks the same section again, passes each selected
 * take's block to the caller's callback, and stores the record with its stack's span.
 * ZnxNativeOpenTakeFile resolves take file names inside the scene's folder.
 * ZnxNativeApplyTakeTimeOffset moves a stack's node curves and its span.
 */
#include "sdk/io/native/znx_native_take_list.h"

#include <string>
#include <sys/stat.h>

#include "sdk/animation/filters/znx_anim_curve_filter_scale.h"
#include "sdk/animation/znx_anim_stack.h"
#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_helpers.h"
#include "sdk/object/znx_property.h"
#include "sdk/scene/znx_document.h"
#include "sdk/scene/znx_node.h"

namespace {

void TakeListReadTimes(ZnxFieldStream* stream, ZnxTakeInfo* take) {
  // An absent "Comments" field resets the description. Missing span fields keep the record's
  // current start and stop, which are passed in as defaults.
  take->mDescription = stream->ReadStringField("Comments", "");
  ZnxTime start = take->mLocalTimeSpan.GetStart();
  ZnxTime stop = take->mLocalTimeSpan.GetStop();
  stream->ReadTimeSpanField("LocalTime", &start, &stop);
  take->mLocalTimeSpan.Set(start, stop);
  start = take->mReferenceTimeSpan.GetStart();
  stop = take->mReferenceTimeSpan.GetStop();
  stream->ReadTimeSpanField("ReferenceTime", &start, &stop);
  take->mReferenceTimeSpan.Set(start, stop);
}

// The times from the take file the take names; false when it cannot be read.
bool TakeListReadFile(ZnxFieldStream* stream, const char* fileName, ZnxTakeInfo* take) {
  // The take file has its own status, so failures while reading it stay separate from the scene
  // stream's status.
  ZnxStatus ownStatus;
  ZnxFieldStream takeStream(&ownStatus, stream->IsWide());
  if (!ZnxNativeOpenTakeFile(stream, fileName, takeStream, nullptr)) return false;
  TakeListReadTimes(&takeStream, take);
  takeStream.Close();
  return true;
}

}  // namespace

// Records are allocated here and added to takes, which the caller then holds. If the named current
// take is not among them, the first take's name is returned, or an empty name when there are none.
ZnxString ZnxNativeReadTakeList(ZnxFieldStream* stream, ZnxArray<ZnxTakeInfo*>& takes) {
  ZnxString current;
  if (!stream || !stream->OpenField("Takes")) return current;
  if (stream->EnterBlock()) {
    current = stream->ReadStringField("Current", "");
    bool matched = false;
    while (stream->OpenField("Take")) {
      auto* take = ZnxNew<ZnxTakeInfo>();
      take->mName = stream->ReadString();
      if (stream->EnterBlock()) {
        if (stream->OpenField("FileName")) {
          const ZnxString fileName(stream->ReadString());
          stream->CloseField();
          // When the take file cannot be read, files from version 2000 on read the times inline.
          // Older files keep the record's defaults.
          if (!TakeListReadFile(stream, fileName.CStr(), take) && stream->IsVersion2000OrLater()) {
            TakeListReadTimes(stream, take);
          }
        } else {
          TakeListReadTimes(stream, take);
        }
        stream->LeaveBlock();
      }
      stream->CloseField();
      // The name as read is also kept as the import name.
      take->mImportName = take->mName;
      takes.Add(take);
      if (current == take->mName) matched = true;
    }
    if (!matched) current = takes.GetCount() > 0 ? takes.GetAt(0)->mName : ZnxString();
    stream->LeaveBlock();
  }
  stream->CloseField();
  return current;
}

bool ZnxNativeOpenTakeFile(ZnxFieldStream* sceneStream, const char* fileName, ZnxFieldStream& takeStream,
                           void* userData) {
  // A stream without a file has no folder that could hold the take file.
  if (!sceneStream || sceneStream->GetFileName().IsEmpty()) return false;
  // An empty result means the name was refused, so no path is built.
  const std::string confined = ConfinedSceneRelativePath(fileName);
  if (confined.empty()) return false;
  const ZnxString path = sceneStream->GetFullPath(confined.c_str());
  // Devices, pipes and folders are no take files, whatever their name.
  struct stat info {};
  if (stat(path.CStr(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  takeStream.SetVersion7Mode(sceneStream->IsVersion7Mode());
  return takeStream.OpenFileLenient(path.CStr(), userData, false, true, nullptr);
}

ZnxAnimStack* ZnxNativeFindTakeStack(ZnxDocument* document, const ZnxString& name) {
  const ZnxProperty& root = document->GetRootProperty();
  for (int32_t i = 0; i < root.CountSources(); ++i) {
    auto* stack = ZnxObjectCast<ZnxAnimStack>(root.GetSource(i));
    if (stack && name == stack->GetName()) return stack;
  }
  return nullptr;
}


// When type is 1, offset is used as the shift directly. For any other type, the earliest key among
// the document's nodes is moved to offset; for example, a first key at 2 s with an offset of 5 s
// gives a shift of 3 s. The function returns true in every case.
bool ZnxNativeApplyTakeTimeOffset(ZnxDocument* document, ZnxAnimStack* stack, int32_t type, const ZnxTime& offset) {
  ZnxArray<ZnxNode*> nodes;
  const ZnxProperty& root = document->GetRootProperty();
  for (int32_t i = 0; i < root.CountSources(); ++i) {
    if (auto* node = ZnxObjectCast<ZnxNode>(root.GetSource(i))) nodes.Add(node);
  }
  ZnxTime shift = offset;
  if (type != 1) {
    bool animated = false;
    ZnxTime start(ZnxTime::kInfinite);
    for (ZnxNode* node : nodes) {
      ZnxTimeSpan span;
      if (node->GetAnimationInterval(span, stack) && span.GetStart() < start) {
        start = span.GetStart();
        animated = true;
      }
    }
    // Without a key there is no earliest one to move: nothing is shifted.
    if (!animated) return true;
    shift = offset - start;
  }
  // A zero shift leaves the curves and the span untouched.
  if (shift == ZnxTime(0)) return true;
  ZnxAnimCurveFilterTimeShiftAndScale filter;
  filter.SetShift(shift);
  for (ZnxNode* node : nodes) filter.Apply(node, stack);
  const ZnxTimeSpan local = stack->GetLocalTimeSpan();
  // The stack's local span moves by the same shift as the keys.
  stack->SetLocalTimeSpan(ZnxTimeSpan(local.GetStart() + shift, local.GetStop() + shift));
  return true;
}

bool ZnxNativeReadTakes(ZnxFieldStream* stream, const ZnxArray<ZnxTakeInfo*>& takes, ZnxDocument* document,
                        const char* currentTake, const std::function<bool(ZnxTakeInfo*)>& readTake) {
  bool result = true;
  if (stream->OpenField("Takes")) {
    if (stream->EnterBlock()) {
      while (stream->OpenField("Take")) {
        const ZnxString name(stream->ReadString());
        ZnxTakeInfo* take = nullptr;
        // The first record with the same name is used, and an empty name never matches a record.
        for (int32_t i = 0; i < takes.GetCount() && !take && !name.IsEmpty(); ++i) {
          if (takes.GetAt(i) && takes.GetAt(i)->mName == name) take = takes.GetAt(i);
        }
        // Takes that are unknown or not selected are skipped whole by closing their field.
        if (take && take->mSelected && stream->EnterBlock()) {
          if (readTake(take)) {
            // Storing the take resets its stack's span from the record: the record keeps the
            // span the time offset moved, not the file's.
            ZnxTakeInfo stored(*take);
            if (const ZnxAnimStack* stack = ZnxNativeFindTakeStack(document, take->mName)) {
              stored.mLocalTimeSpan = stack->GetLocalTimeSpan();
            }
            document->SetTakeInfo(stored);
          } else {
            result = false;
          }
          stream->LeaveBlock();
        }
        stream->CloseField();
      }
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
  // The active stack name is set only when the document has a take with that name.
  if (currentTake && document->GetTakeInfo(currentTake)) document->ActiveAnimStackName.Set<ZnxString>(currentTake);
  return result;
}
