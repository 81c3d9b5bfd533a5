/*
 * Reads an element's text with a movable cursor and wraps an element with its id and unit looked
 * up lazily. When an element's only child is one text or CDATA node, ZnxColladaText points into
 * the libxml2 tree, so the text is valid only while the document lives. Otherwise it takes the
 * content libxml2 assembles and frees it in FreeText. ZnxColladaElement caches the id and the
 * asset unit on first request and drops both when SetElement moves it to another element.
 */
#include "sdk/formats/collada/znx_collada_element.h"

#include <cstring>

#include <libxml/tree.h>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/collada/znx_collada_utils.h"

ZnxColladaText::ZnxColladaText(_xmlNode* element) { TakeText(element); }

ZnxColladaText::~ZnxColladaText() { FreeText(); }

void ZnxColladaText::FreeText() {
  // Only an assembled copy is freed; in-place text belongs to the document.
  if (mOwned) xmlFree(mOwned);
  mOwned = nullptr;
  mText = mCursor = nullptr;
  mLength = 0;
}

void ZnxColladaText::TakeText(_xmlNode* element) {
  FreeText();
  if (!element) return;
  xmlNode* only = element->children;
  // Two or more children, or any element child, force the assembled copy, which joins the text of
  // all descendants.
  if (only && !only->next && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE)) {
    mText = reinterpret_cast<const char*>(only->content);
  } else {
    mOwned = xmlNodeGetContent(element);
    mText = reinterpret_cast<const char*>(mOwned);
  }
  mCursor = mText;
  mLength = mText ? std::strlen(mText) : 0;
}

ZnxColladaElement::~ZnxColladaElement() {
  ZnxDelete(mId);
  ZnxDelete(mUnit);
}

void ZnxColladaElement::SetElement(_xmlNode* element) {
  // Setting the same element again keeps the cached id and unit.
  if (element == mElement) return;
  mElement = element;
  ZnxDelete(mId);
  ZnxDelete(mUnit);
  mId = nullptr;
  mUnit = nullptr;
}

const ZnxString& ZnxColladaElement::GetId() {
  // The id is cached on first call and returned from the cache after that.
  if (!mId) mId = ZnxNew<ZnxString>(ZnxColladaUtils::GetAttribute(mElement, "id"));
  static const ZnxString sEmpty;
  return mId ? *mId : sEmpty;
}

const ZnxSystemUnit* ZnxColladaElement::GetUnit() {
  // A missing "asset"/"unit" is not cached, so each call on such an element searches again.
  if (mUnit) return mUnit;
  _xmlNode* unit =
      ZnxColladaUtils::FindChildElement(ZnxColladaUtils::FindChildElement(mElement, "asset"), "unit");
  if (!unit) return nullptr;
  mUnit = ZnxNew<ZnxSystemUnit>(ZnxColladaUtils::ReadUnit(unit));
  return mUnit;
}
