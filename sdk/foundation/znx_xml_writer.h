#pragma once
// Builds a small XML document element by element and saves it as indented UTF-8.
// Failures are sticky: once an operation fails every later one fails and changes nothing, so a
// builder runs its whole sequence and tests IsOk or Save once.

struct _xmlNode;
struct _xmlDoc;

class ZnxXmlWriter {
 public:
  static ZnxXmlWriter* Create();
  static void Destroy(ZnxXmlWriter* writer);

  bool IsOk() const { return mOk; }
  // The first element becomes the root; later ones go under the element on top of the stack,
  // or under the root when nothing is open.
  bool BeginElement(const char* name);
  bool EndElement();
  // An element with the text (escaped for XML), attached like BeginElement but not opened.
  bool AddElement(const char* name, const char* text);
  bool AddText(const char* text);
  bool SetAttribute(const char* name, const char* value);
  // Makes an element of this document the root when there is none yet.
  bool SetRoot(_xmlNode* element);
  // False when not ok, without a root, or when nothing could be written.
  bool Save(const char* path);

  _xmlDoc* GetDocument() const { return mDocument; }
  _xmlNode* GetRoot() const { return mRoot; }

 private:
  ZnxXmlWriter();
  ~ZnxXmlWriter();
  ZnxXmlWriter(const ZnxXmlWriter&) = delete;
  ZnxXmlWriter& operator=(const ZnxXmlWriter&) = delete;

  _xmlNode* CreateElement(const char* name, const char* text);
  _xmlNode* Top() const { return mOpenCount ? mOpen[mOpenCount - 1] : nullptr; }
  bool Push(_xmlNode* element);

  _xmlDoc* mDocument;
  _xmlNode* mRoot = nullptr;
  _xmlNode** mOpen = nullptr;
  unsigned long mOpenCount = 0;
  unsigned long mOpenCapacity = 0;
  bool mOk;
};
