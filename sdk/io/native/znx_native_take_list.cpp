#include "sdk/io/native/znx_native_take_list.h"

#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_take_info.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_native_read_helpers.h"

namespace {

void TakeListReadTimes(ZnxFieldStream* stream, ZnxTakeInfo* take) {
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
  // A stream without a file has no folder that could hold the take file.
  if (stream->GetFileName().IsEmpty()) return false;
  const std::string confined = ConfinedSceneRelativePath(fileName);
  if (confined.empty()) return false;
  const ZnxString path = stream->GetFullPath(confined.c_str());
  ZnxStatus ownStatus;
  ZnxFieldStream takeStream(&ownStatus, stream->IsWide());
  takeStream.SetVersion7Mode(stream->IsVersion7Mode());
  if (!takeStream.OpenFileLenient(path.CStr(), nullptr, false, true, nullptr)) return false;
  TakeListReadTimes(&takeStream, take);
  takeStream.Close();
  return true;
}

}  // namespace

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
          if (!TakeListReadFile(stream, fileName.CStr(), take) && stream->IsVersion2000OrLater()) {
            TakeListReadTimes(stream, take);
          }
        } else {
          TakeListReadTimes(stream, take);
        }
        stream->LeaveBlock();
      }
      stream->CloseField();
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
