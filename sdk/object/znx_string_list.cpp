/*
 * Each item is a separately ZnxMalloc'd ZnxStringListItem, and its pointer is kept in mItems.
 * InsertAt, RemoveAt and Clear construct or destroy items in place and free their blocks. Copying
 * rebuilds every item through InsertAt, and SetText splits a text at '~' along the same path.
 */
#include "sdk/object/znx_string_list.h"

#include <cstring>
#include <new>

#include "sdk/foundation/znx_alloc.h"

// mItems starts empty, so the assignment only appends copies of the other list's items.
ZnxStringList::ZnxStringList(const ZnxStringList& other) { *this = other; }

ZnxStringList& ZnxStringList::operator=(const ZnxStringList& other) {
  if (this == &other) return *this;
  Clear();
  for (int32_t i = 0; i < other.GetCount(); ++i) {
    const ZnxStringListItem* item = other.mItems[i];
    InsertAt(GetCount(), item->mText.CStr(), item->mValue);
  }
  return *this;
}

// Runs this class's Clear, not an override.
ZnxStringList::~ZnxStringList() { ZnxStringList::Clear(); }

bool ZnxStringList::SetTextAt(int32_t index, const char* text) {
  ZnxStringListItem* item = GetItemAt(index);
  if (!item) return false;
  item->mText = text;
  return true;
}

int32_t ZnxStringList::InsertAt(int32_t index, const char* text, int64_t value) {
  if (index < 0) index = 0;
  ZnxStringListItem* item = new (ZnxMalloc(sizeof(ZnxStringListItem))) ZnxStringListItem;
  item->mText = text;
  item->mValue = value;
  const int32_t position = mItems.InsertAt(index, item);
  // When mItems cannot take the item, the item is destroyed and freed here, and the negative
  // position is passed back.
  if (position < 0) {
    item->~ZnxStringListItem();
    ZnxFree(item);
  }
  return position;
}

void ZnxStringList::RemoveAt(int32_t index) {
  if (index < 0 || index >= GetCount()) return;
  ZnxStringListItem* item = mItems.RemoveAt(index);
  item->~ZnxStringListItem();
  ZnxFree(item);
}

void ZnxStringList::Clear() {
  for (ZnxStringListItem* item : mItems) {
    item->~ZnxStringListItem();
    ZnxFree(item);
  }
  mItems.Clear();
}

void ZnxStringList::GetText(ZnxString& text) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    // Appends without clearing the text first: items a and b after "head:" give "head:a~b".
    if (i > 0) text += '~';
    text += mItems[i]->mText;
  }
}

int32_t ZnxStringList::SetText(const char* text) {
  Clear();
  if (!text) return 0;
  int32_t result = 0;
  const char* start = text;
  for (;;) {
    const char* separator = std::strchr(start, '~');
    if (!separator) break;
    // Each segment before a '~' is added even when it is empty, so "a~~b" gives a, an empty item,
    // and b.
    result = InsertAt(GetCount(), ZnxString(start, uint64_t(separator - start)).CStr(), 0);
    start = separator + 1;
  }
  // Only a non-empty tail is added, so "a~b~" gives two items. The result is the last position,
  // which is 1 for "first~second".
  if (*start) result = InsertAt(GetCount(), start, 0);
  return result;
}

ZnxStringListItem* ZnxStringList::GetItemAt(int32_t index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return mItems[index];
}

const char* ZnxStringList::GetStringAt(int32_t index) const {
  const ZnxStringListItem* item = GetItemAt(index);
  return item ? item->mText.CStr() : nullptr;
}

int64_t ZnxStringList::GetItemValue(int32_t index) const {
  const ZnxStringListItem* item = GetItemAt(index);
  return item ? item->mValue : 0;
}
