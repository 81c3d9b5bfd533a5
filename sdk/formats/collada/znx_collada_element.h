#pragma once
// A text cursor over an element's text, and an element wrapper that keeps the element's id and
// its own asset unit once asked for.

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_system_unit.h"

struct _xmlNode;

class ZnxColladaText {
 public:
  // The text of the element and all its descendants. An element whose only child is one text
  // node is read where the parse left it, without a copy: number arrays run to tens of
  // megabytes. Null for a null element or one without text.
  explicit ZnxColladaText(_xmlNode* element);
  virtual ~ZnxColladaText();
  ZnxColladaText(const ZnxColladaText&) = delete;
  ZnxColladaText& operator=(const ZnxColladaText&) = delete;

  const char* GetText() const { return mText; }
  // Bytes of the text, 0 without one.
  uint64_t GetLength() const { return mLength; }
  // The read position, which starts at the beginning of the text.
  const char*& Cursor() { return mCursor; }
  void Rewind() { mCursor = mText; }

 protected:
  ZnxColladaText() = default;
  void TakeText(_xmlNode* element);

 private:
  void FreeText();

  const char* mText = nullptr;
  const char* mCursor = nullptr;
  uint64_t mLength = 0;
  // The copy that must be freed, when the text was put together from several nodes.
  unsigned char* mOwned = nullptr;
};

class ZnxColladaElement {
 public:
  explicit ZnxColladaElement(_xmlNode* element) : mElement(element) {}
  virtual ~ZnxColladaElement();
  ZnxColladaElement(const ZnxColladaElement&) = delete;
  ZnxColladaElement& operator=(const ZnxColladaElement&) = delete;

  _xmlNode* GetElement() const { return mElement; }
  // Another element, whose id and unit are looked up anew.
  void SetElement(_xmlNode* element);
  // The element's "id"; empty without one.
  const ZnxString& GetId();
  // The unit of the element's own "asset"/"unit"; null while it has none.
  const ZnxSystemUnit* GetUnit();

 protected:
  _xmlNode* mElement;

 private:
  ZnxString* mId = nullptr;
  ZnxSystemUnit* mUnit = nullptr;
};
