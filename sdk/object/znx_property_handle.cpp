#include "sdk/object/znx_property_handle.h"

#include <cstring>

#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_data_type.h"
#include "sdk/object/znx_property_page.h"
#include "sdk/object/znx_property_value.h"

ZnxPropertyHandle ZnxPropertyHandle::CreatePage() {
  return ZnxPropertyHandle(ZnxPropertyPage::Create(), 0);
}

ZnxPropertyHandle ZnxPropertyHandle::CreatePage(const ZnxPropertyHandle& templateHandle) {
  return ZnxPropertyHandle(ZnxPropertyPage::Create(templateHandle.mPage), 0);
}

ZnxPropertyHandle ZnxPropertyHandle::CreatePage(const char* name, int32_t typeCode) {
  return ZnxPropertyHandle(ZnxPropertyPage::Create(name, typeCode), 0);
}

ZnxPropertyHandle ZnxPropertyHandle::CreatePage(const char* name, const ZnxDataType& dataType) {
  if (!dataType.GetPage()) return CreatePage(name, 0);
  return ZnxPropertyHandle(ZnxPropertyPage::Create(name, dataType.GetPage()), 0);
}

bool ZnxPropertyHandle::operator<(const ZnxPropertyHandle& other) const {
  const auto a = reinterpret_cast<uintptr_t>(mPage);
  const auto b = reinterpret_cast<uintptr_t>(other.mPage);
  if (a != b) return a < b;
  return mId < other.mId;
}

bool ZnxPropertyHandle::Destroy() {
  if (!mPage) return false;
  if (mId == 0) {
    ZnxPropertyPage::Destroy(mPage);
    mPage = nullptr;
    mId = -1;
    return true;
  }
  if (!mPage->RemoveProperty(mId)) return false;
  mPage = nullptr;
  mId = -1;
  return true;
}

const char* ZnxPropertyHandle::GetName() const { return mPage ? mPage->GetName(mId) : ""; }

const char* ZnxPropertyHandle::GetLabel() const { return mPage ? mPage->GetLabel(mId) : ""; }

void ZnxPropertyHandle::SetLabel(const char* label) {
  if (mPage) mPage->SetLabel(mId, label);
}

int32_t ZnxPropertyHandle::GetType() const { return mPage ? mPage->GetTypeCode(mId) : 0; }

ZnxDataType ZnxPropertyHandle::GetDataType() const {
  if (!mPage) return ZnxDataType();
  ZnxPropertyPage* typePage = mPage->GetDataTypePage(mId);
  return typePage ? ZnxDataType(ZnxPropertyHandle(typePage, 0)) : ZnxDataType();
}

uint32_t ZnxPropertyHandle::GetUserTag() const { return mPage ? mPage->GetUserTag(mId) : 0; }

void ZnxPropertyHandle::SetUserTag(uint32_t tag) {
  if (mPage) mPage->SetUserTag(mId, tag);
}

void* ZnxPropertyHandle::GetUserData() const { return mPage ? mPage->GetUserData(mId) : nullptr; }

void ZnxPropertyHandle::SetUserData(void* data) {
  if (mPage) mPage->SetUserData(mId, data);
}

uint32_t ZnxPropertyHandle::GetFlags() const { return mPage ? mPage->GetFlags(mId) : 0; }

bool ZnxPropertyHandle::SetFlag(uint32_t bits, bool state) {
  return mPage ? mPage->SetFlag(mId, bits, state, true) : false;
}

int32_t ZnxPropertyHandle::GetFlagOrigin(uint32_t bits, bool checkReferences) const {
  return mPage ? mPage->GetFlagInheritType(mId, bits, checkReferences) : 1;
}

void ZnxPropertyHandle::SetFlagOrigin(uint32_t bits, int32_t mode) {
  if (mPage) mPage->SetFlagInheritType(mId, bits, mode);
}

int32_t ZnxPropertyHandle::AddEnumValue(const char* text) {
  return mPage ? mPage->AddEnumValue(mId, text) : -1;
}

void ZnxPropertyHandle::InsertEnumValue(int32_t index, const char* text) {
  if (mPage) mPage->InsertEnumValue(mId, index, text);
}

void ZnxPropertyHandle::SetEnumValue(int32_t index, const char* text) {
  if (mPage) mPage->SetEnumValue(mId, index, text);
}

void ZnxPropertyHandle::RemoveEnumValue(int32_t index) {
  if (mPage) mPage->RemoveEnumValue(mId, index);
}

int32_t ZnxPropertyHandle::GetEnumCount() const { return mPage ? mPage->GetEnumCount(mId) : 0; }

const char* ZnxPropertyHandle::GetEnumValue(int32_t index) const {
  return mPage ? mPage->GetEnumValue(mId, index) : "";
}

void ZnxPropertyHandle::BeginNameIndex() {
  if (mPage) mPage->BeginNameIndex();
}

void ZnxPropertyHandle::EndNameIndex() {
  if (mPage) mPage->EndNameIndex();
}

bool ZnxPropertyHandle::IsChildOf(const ZnxPropertyHandle& other) const {
  if (!mPage || mPage != other.mPage) return false;
  return mPage->GetParent(mId) == other.mId;
}

bool ZnxPropertyHandle::IsBelow(const ZnxPropertyHandle& other) const {
  if (!mPage || mPage != other.mPage) return false;
  return mPage->IsDescendant(mId, other.mId);
}

ZnxPropertyHandle ZnxPropertyHandle::Add(const char* name, const ZnxDataType& dataType) {
  if (!mPage || !mPage->FindEntry(mId)) return ZnxPropertyHandle();
  ZnxPropertyPage* typePage = dataType.GetPage();
  ZnxPropertyInfo* info = ZnxPropertyInfo::Create(name, 0, typePage);
  const int32_t code = info->GetTypeCode();
  const int32_t id = mPage->Add(mId, info, ZnxPropertyValue::Create(nullptr, code), nullptr, true);
  return id < 0 ? ZnxPropertyHandle() : ZnxPropertyHandle(mPage, id);
}

namespace {

ZnxPropertyHandle OnPage(ZnxPropertyPage* page, int32_t id) {
  return id == -1 ? ZnxPropertyHandle() : ZnxPropertyHandle(page, id);
}

}  // namespace

ZnxPropertyHandle ZnxPropertyHandle::GetParent() const {
  return mPage ? OnPage(mPage, mPage->GetParent(mId)) : ZnxPropertyHandle();
}

ZnxPropertyHandle ZnxPropertyHandle::GetChild() const {
  return mPage ? OnPage(mPage, mPage->FirstChild(mId)) : ZnxPropertyHandle();
}

ZnxPropertyHandle ZnxPropertyHandle::GetSibling() const {
  return mPage ? OnPage(mPage, mPage->NextSibling(mId)) : ZnxPropertyHandle();
}

ZnxPropertyHandle ZnxPropertyHandle::FirstInSubtree() const {
  return mPage ? OnPage(mPage, mPage->FirstDescendant(mId)) : ZnxPropertyHandle();
}

ZnxPropertyHandle ZnxPropertyHandle::NextInSubtree(const ZnxPropertyHandle& descendant) const {
  if (!mPage || descendant.mPage != mPage) return ZnxPropertyHandle();
  return OnPage(mPage, mPage->NextDescendant(mId, descendant.mId));
}

ZnxPropertyHandle ZnxPropertyHandle::Find(const char* name, bool caseSensitive) const {
  return mPage ? OnPage(mPage, mPage->FindChild(mId, name, nullptr, caseSensitive))
               : ZnxPropertyHandle();
}

ZnxPropertyHandle ZnxPropertyHandle::Find(const char* name, const ZnxDataType& dataType,
                                          bool caseSensitive) const {
  return mPage ? OnPage(mPage, mPage->FindChild(mId, name, dataType.GetPage(), caseSensitive))
               : ZnxPropertyHandle();
}

ZnxPropertyHandle ZnxPropertyHandle::FindByPath(const char* path, const char* separators,
                                                bool caseSensitive) const {
  return FindByPath(path, separators, ZnxDataType(), caseSensitive);
}

ZnxPropertyHandle ZnxPropertyHandle::FindByPath(const char* path, const char* separators,
                                                const ZnxDataType& dataType,
                                                bool caseSensitive) const {
  if (!mPage) return ZnxPropertyHandle();
  if (!path) path = "";
  if (!separators) separators = "";
  int32_t current = mId;
  const char* rest = path;
  for (;;) {
    const size_t part = strcspn(rest, separators);
    if (rest[part] == '\0') {
      return OnPage(mPage, mPage->FindChild(current, rest, dataType.GetPage(), caseSensitive));
    }
    const ZnxString name(rest, part);
    current = mPage->FindChild(current, name.Buffer(), nullptr, caseSensitive);
    if (current == -1) return ZnxPropertyHandle();
    rest += part + 1;
  }
}

bool ZnxPropertyHandle::ConnectSrc(const ZnxPropertyHandle& source, uint32_t connectionType) {
  return mPage ? mPage->Connect(mId, source.mPage, source.mId, connectionType) : false;
}

int32_t ZnxPropertyHandle::GetSrcCount(ZnxObjectFilter* filter) const {
  return mPage ? mPage->GetSourceCount(mId, filter) : 0;
}

ZnxPropertyHandle ZnxPropertyHandle::GetSrc(ZnxObjectFilter* filter, int32_t index) const {
  ZnxPropertyPage* page = nullptr;
  int32_t id = -1;
  if (!mPage || !mPage->GetSource(mId, filter, index, &page, &id)) return ZnxPropertyHandle();
  return ZnxPropertyHandle(page, id);
}

bool ZnxPropertyHandle::DisconnectSrc(const ZnxPropertyHandle& source) {
  return mPage ? mPage->Disconnect(mId, source.mPage, source.mId) : false;
}

bool ZnxPropertyHandle::IsConnectedSrc(const ZnxPropertyHandle& source) const {
  return mPage ? mPage->IsConnected(mId, source.mPage, source.mId) : false;
}

bool ZnxPropertyHandle::ConnectDst(const ZnxPropertyHandle& destination, uint32_t connectionType) {
  if (!mPage || !destination.mPage) return false;
  return destination.mPage->Connect(destination.mId, mPage, mId, connectionType);
}

int32_t ZnxPropertyHandle::GetDstCount(ZnxObjectFilter* filter) const {
  return mPage ? mPage->GetDestinationCount(mId, filter) : 0;
}

ZnxPropertyHandle ZnxPropertyHandle::GetDst(ZnxObjectFilter* filter, int32_t index) const {
  ZnxPropertyPage* page = nullptr;
  int32_t id = -1;
  if (!mPage || !mPage->GetDestination(mId, filter, index, &page, &id)) {
    return ZnxPropertyHandle();
  }
  return ZnxPropertyHandle(page, id);
}

bool ZnxPropertyHandle::DisconnectDst(const ZnxPropertyHandle& destination) {
  if (!mPage || !destination.mPage) return false;
  return destination.mPage->Disconnect(destination.mId, mPage, mId);
}

bool ZnxPropertyHandle::IsConnectedDst(const ZnxPropertyHandle& destination) const {
  if (!mPage || !destination.mPage) return false;
  return destination.mPage->IsConnected(destination.mId, mPage, mId);
}

bool ZnxPropertyHandle::ClearConnectCache() {
  return mPage ? mPage->ClearConnectCaches(mId) : false;
}

void ZnxPropertyHandle::DropAllConnections() {
  if (mPage && mPage->GetLocalEntry(mId)) mPage->WipeConnections(mId);
}

void ZnxPropertyHandle::DropAllSources() {
  if (mPage && mPage->GetLocalEntry(mId)) mPage->WipeSourceConnections(mId);
}

bool ZnxPropertyHandle::HasLimit(int32_t slot) const {
  return mPage ? mPage->HasLimit(mId, slot) : false;
}

bool ZnxPropertyHandle::GetLimit(int32_t slot, void* buffer, int32_t typeCode) const {
  return mPage ? mPage->GetLimit(mId, slot, buffer, typeCode) : false;
}

bool ZnxPropertyHandle::SetLimit(int32_t slot, const void* buffer, int32_t typeCode) {
  return mPage ? mPage->SetLimit(mId, slot, buffer, typeCode) : false;
}

int32_t ZnxPropertyHandle::GetValueOrigin(bool checkReferences) const {
  return mPage ? mPage->GetValueInheritType(mId, checkReferences) : 0;
}

bool ZnxPropertyHandle::SetValueOrigin(int32_t mode) {
  return mPage ? mPage->SetValueInheritType(mId, mode) : false;
}

bool ZnxPropertyHandle::Get(void* buffer, int32_t typeCode) const {
  return mPage ? mPage->GetValue(mId, buffer, typeCode) : false;
}

bool ZnxPropertyHandle::Set(const void* buffer, int32_t typeCode, bool checkInherit) {
  return mPage ? mPage->SetValue(mId, buffer, typeCode, checkInherit) : false;
}

bool ZnxPropertyHandle::GetDefaultValue(void* buffer, int32_t typeCode) const {
  return mPage ? mPage->GetDefaultValue(mId, buffer, typeCode) : false;
}

void ZnxPropertyHandle::SetOwner(ZnxObject* owner) {
  if (mPage) mPage->SetOwner(owner);
}

ZnxObject* ZnxPropertyHandle::GetOwner() const { return mPage ? mPage->GetOwner() : nullptr; }

bool ZnxPropertyHandle::PushPropertiesToTemplate() {
  return (mPage && mId == 0) ? mPage->PushToTemplate() : false;
}

bool ZnxPropertyHandle::InheritsPage() const {
  return mPage && mPage->GetTemplate() && mPage->GetTemplate()->GetOwner();
}

ZnxObject* ZnxPropertyHandle::GetPageSource() const {
  return (mPage && mPage->GetTemplate()) ? mPage->GetTemplate()->GetOwner() : nullptr;
}

int32_t ZnxPropertyHandle::CountPageHeirs() const {
  return mPage ? mPage->GetInstanceCount() : 0;
}

ZnxObject* ZnxPropertyHandle::GetPageHeir(int32_t index) const {
  if (!mPage) return nullptr;
  ZnxPropertyPage* heir = mPage->GetInstance(index);
  return heir ? heir->GetOwner() : nullptr;
}
