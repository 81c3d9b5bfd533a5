/*
 * Builds a libxml2 document. CreateElement makes the first element the root and attaches later
 * ones under the element on top of mOpen, or under the root when nothing is open. BeginElement
 * pushes the new element onto mOpen and EndElement pops it; AddText and SetAttribute act on the
 * top of mOpen. Any failure clears mOk, and every public call checks it, so errors stick. Writers
 * live in ZnxMalloc memory and must be released through Destroy.
 */
#include "sdk/foundation/znx_xml_writer.h"

#include <new>

#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/tree.h>

#include "sdk/foundation/znx_alloc.h"

namespace {

const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

}  // namespace

// mOk starts false if libxml2 could not allocate the document, so every later call fails.
ZnxXmlWriter::ZnxXmlWriter() : mDocument(xmlNewDoc(nullptr)), mOk(mDocument != nullptr) {}

// Freeing the document frees every attached node. mOpen only holds pointers into the document, so
// its array alone is released.
ZnxXmlWriter::~ZnxXmlWriter() {
  if (mDocument) xmlFreeDoc(mDocument);
  ZnxFree(mOpen);
}

// The constructor is private, so this placement new into ZnxMalloc memory is the way to get a
// writer.
ZnxXmlWriter* ZnxXmlWriter::Create() { return new (ZnxMalloc(sizeof(ZnxXmlWriter))) ZnxXmlWriter(); }

// Destroy mirrors Create: it runs the destructor explicitly, then calls ZnxFree.
void ZnxXmlWriter::Destroy(ZnxXmlWriter* writer) {
  if (!writer) return;
  writer->~ZnxXmlWriter();
  ZnxFree(writer);
}

bool ZnxXmlWriter::Push(_xmlNode* element) {
  if (mOpenCount == mOpenCapacity) {
    // Capacity starts at 8 and doubles, giving 8, 16, 32 and so on. If the reallocation fails the
    // old array is kept and false is returned.
    unsigned long capacity = mOpenCapacity ? mOpenCapacity * 2 : 8;
    void* grown = ZnxRealloc(mOpen, capacity * sizeof(_xmlNode*));
    if (!grown) return false;
    mOpen = static_cast<_xmlNode**>(grown);
    mOpenCapacity = capacity;
  }
  mOpen[mOpenCount++] = element;
  return true;
}

_xmlNode* ZnxXmlWriter::CreateElement(const char* name, const char* text) {
  if (!mOk || !name || !*name) {
    mOk = false;
    return nullptr;
  }
  // The text is escaped because libxml2 reads node content as markup with entity references. That
  // way "x < y & z" comes back unchanged.
  xmlChar* encoded = text ? xmlEncodeEntitiesReentrant(mDocument, Xml(text)) : nullptr;
  if (text && !encoded) {
    mOk = false;
    return nullptr;
  }
  xmlNode* element = xmlNewDocNode(mDocument, nullptr, Xml(name), encoded);
  if (encoded) xmlFree(encoded);
  if (!element) {
    mOk = false;
    return nullptr;
  }
  // The first element becomes the root whatever is open. It is not pushed here; BeginElement does
  // that.
  if (!mRoot) {
    mRoot = element;
    xmlDocSetRootElement(mDocument, element);
    return element;
  }
  xmlNode* parent = Top() ? Top() : mRoot;
  // A node that could not be linked is owned by no one, so it is freed here.
  if (!xmlAddChild(parent, element)) {
    xmlFreeNode(element);
    mOk = false;
    return nullptr;
  }
  return element;
}

bool ZnxXmlWriter::BeginElement(const char* name) {
  xmlNode* element = CreateElement(name, nullptr);
  // Only BeginElement pushes; AddElement leaves its element closed.
  if (element && !Push(element)) mOk = false;
  return mOk;
}

bool ZnxXmlWriter::EndElement() {
  if (!mOk) return false;
  // Ending with nothing open is a failure. After the root is popped, later elements go under the
  // root.
  if (mOpenCount == 0) {
    mOk = false;
  } else {
    --mOpenCount;
  }
  return mOk;
}

bool ZnxXmlWriter::AddElement(const char* name, const char* text) {
  CreateElement(name, text);
  return mOk;
}

bool ZnxXmlWriter::AddText(const char* text) {
  if (!mOk) return false;
  xmlNode* top = Top();
  // Text needs an open element; unlike elements, it does not fall back to the root.
  xmlNode* node = top && text ? xmlNewDocText(mDocument, Xml(text)) : nullptr;
  if (!node) {
    mOk = false;
    return false;
  }
  // A text next to another text is merged into it (and freed) by libxml2.
  if (!xmlAddChild(top, node)) {
    xmlFreeNode(node);
    mOk = false;
  }
  return mOk;
}

bool ZnxXmlWriter::SetAttribute(const char* name, const char* value) {
  if (!mOk) return false;
  xmlNode* top = Top();
  if (!top || !name || !*name || !xmlSetProp(top, Xml(name), Xml(value ? value : ""))) mOk = false;
  return mOk;
}

bool ZnxXmlWriter::SetRoot(_xmlNode* element) {
  if (!mOk) return false;
  if (!mRoot && element) {
    // Only a free-standing element of this document can become its root; anything else would
    // end up owned twice.
    if (element->doc != mDocument || element->parent || element->type != XML_ELEMENT_NODE) {
      mOk = false;
      return false;
    }
    xmlDocSetRootElement(mDocument, element);
    mRoot = element;
  }
  // When a root already exists this returns true and changes nothing. A null element with no root
  // fails.
  mOk = mRoot != nullptr;
  return mOk;
}

bool ZnxXmlWriter::Save(const char* path) {
  if (!mOk || !mRoot || !path || !*path) return false;
  // The global indent flag is saved and restored, so other users of libxml2 in the process see no
  // change.
  int previous = xmlIndentTreeOutput;
  xmlIndentTreeOutput = 1;
  // Format 1 makes libxml2 indent the output. It returns the number of bytes written, or -1 on
  // failure.
  int written = xmlSaveFormatFileEnc(path, mDocument, "utf-8", 1);
  xmlIndentTreeOutput = previous;
  return written > 0;
}
