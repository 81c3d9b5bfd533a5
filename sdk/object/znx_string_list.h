#pragma once
// A list of texts, each with a 64-bit value (a number or a pointer, chosen by the user), that
// turns into one text and back with "~" between the items. The list owns its items.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"

struct ZnxStringListItem {
  ZnxString mText;
  int64_t mValue = 0;
};

class ZnxStringList {
 public:
  ZnxStringList() = default;
  ZnxStringList(const ZnxStringList& other);
  ZnxStringList& operator=(const ZnxStringList& other);
  virtual ~ZnxStringList();

  // Replaces the text of an item; false when index is outside 0 to count - 1.
  virtual bool SetTextAt(int32_t index, const char* text);
  // Inserts a new item before index (an index at or past the count appends, a negative one
  // inserts first) and returns its position, or -1 when the list cannot grow.
  virtual int32_t InsertAt(int32_t index, const char* text, int64_t value = 0);
  // Removes and destroys an item; an index outside 0 to count - 1 changes nothing.
  virtual void RemoveAt(int32_t index);
  virtual void Clear();
  // Appends to text every item's text in order, with "~" between two items.
  virtual void GetText(ZnxString& text) const;
  // Clears the list and fills it from a text split at every "~" (values 0). A trailing "~" adds
  // no empty item. Returns the result of the last insertion, 0 for an empty text.
  virtual int32_t SetText(const char* text);

  int32_t Add(const char* text, int64_t value = 0) { return InsertAt(GetCount(), text, value); }
  int32_t GetCount() const { return mItems.GetCount(); }
  // The text or the value of an item; null or 0 outside the list.
  const char* GetStringAt(int32_t index) const;
  int64_t GetItemValue(int32_t index) const;
  ZnxStringListItem* GetItemAt(int32_t index) const;

 private:
  ZnxArray<ZnxStringListItem*> mItems;
};
