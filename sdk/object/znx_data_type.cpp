#include "sdk/object/znx_data_type.h"

#include "sdk/object/znx_property_page.h"

ZnxDataType ZnxDataType::Create(const char* name, int32_t typeCode) {
  return ZnxDataType(ZnxPropertyHandle::CreatePage(name, typeCode));
}

ZnxDataType ZnxDataType::Create(const char* name, const ZnxDataType& parent) {
  if (!parent.IsValid()) return Create(name, 0);
  ZnxPropertyHandle root = ZnxPropertyHandle::CreatePage(parent);
  ZnxPropertyPage* page = root.GetPage();
  // The root definition is the page's own, so the derived type has its own name while its
  // type code comes from the parent through the data-type link.
  if (page && page->GetTemplate()) {
    ZnxPropertyEntry* entry = page->GetOrMakeLocalEntry(0);
    if (entry && !entry->mInfo) {
      entry->mInfo = ZnxPropertyInfo::Create(name, 0, page->GetTemplate());
      entry->mInfo->AddRef();
    }
  } else if (page) {
    page->SetName(0, name);
  }
  return ZnxDataType(root);
}

void ZnxDataType::Destroy() {
  if (!IsValid()) return;
  ZnxPropertyHandle root(GetPage(), 0);
  root.Destroy();
  mPageRef = 0;
  mId = -1;
}
