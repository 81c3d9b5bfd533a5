#pragma once
// The template of a container: its identification, the parsed template file and the paths of
// the templates it extends. Template files read "templates" > "template" > "extends" with the
// extended template's path in the "template" attribute.

#include <cstdint>

#include "sdk/foundation/znx_array.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/object/znx_object.h"

struct _xmlDoc;
struct _xmlNode;

class ZnxContainerTemplate : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxContainerTemplate);

 public:
  // Template files come from scene files: larger ones are not parsed.
  static constexpr int64_t kMaxTemplateBytes = 8 * 1024 * 1024;

  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  void Destruct(bool recursive) override;

  // Releases the document held so far and parses the file; appends to extends, in document
  // order, the "template" attribute of every "extends" element of every "template" element.
  // A missing, oversized or malformed file, or another root element, appends nothing.
  void ParseTemplate(const char* path, ZnxArray<ZnxString*>& extends);
  bool HasDocument() const { return mDocument && *mDocument; }

  // Template content embedded in a scene file, written to "<name>.template" in a folder of
  // this template's own (made with mkdtemp, removed with the template) for ParseTemplate. The
  // name is reduced to a plain file name. Empty when the content is over the size limit or
  // cannot be written.
  ZnxString StoreEmbeddedTemplate(const char* name, const char* bytes, int64_t size);
  // The file an "extends" path names, relative to the folder of the template that extends it.
  // Absolute paths and paths that climb out of that folder give an empty text: a scene file
  // never makes the reader open files elsewhere.
  static ZnxString ResolveExtendPath(const char* templatePath, const char* extends);

  void AddExtendTemplatePath(const char* path);
  // Empty outside the list.
  const char* GetExtendTemplatePathAt(int32_t index) const;
  int32_t GetExtendTemplateCount() const { return mExtends.GetCount(); }
  void ClearExtendTemplatePath();

  // A named attribute and the text content of an element; empty when missing.
  static ZnxString GetAttributeValue(_xmlNode* element, const char* name);
  static ZnxString GetContent(_xmlNode* element);

  ZnxProperty ContainerTemplateName;
  ZnxProperty ContainerTemplatePath;
  ZnxProperty ContainerTemplatePackageName;
  ZnxProperty ContainerTemplateVersion;

 protected:
  ZnxContainerTemplate(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  void ReleaseDocument();

  _xmlDoc** mDocument = nullptr;
  ZnxArray<ZnxString*> mExtends;
  // The private folder of embedded templates; empty until one is stored.
  ZnxString mTempFolder;
};
