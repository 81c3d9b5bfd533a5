/*
 * Parses template files and tracks the templates they extend. A template file is read into memory
 * under a size limit, then parsed with the reader's safe options, and the document stays held
 * until the next parse or Destruct. The extends paths found are appended to a list the caller
 * owns. The template's own extends list is kept apart and is filled only through
 * AddExtendTemplatePath. Embedded template text is written into a private temp folder, and
 * Destruct deletes that folder.
 */
#include "sdk/scene/znx_container_template.h"

#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/foundation/znx_xml_reader.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_processor_xref_copy.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxContainerTemplate)

namespace {

// Safe on null, and text and comment nodes fail the element-type check, so callers can walk every
// child.
bool IsElement(const xmlNode* node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && node->name &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The whole file when it is no larger than the limit; the text travels in scene files, so it
// is read into memory and parsed from there, never reaching out to other files or the network.
bool ReadBounded(const char* path, std::string& bytes, int64_t limit) {
  // A null or empty path opens nothing and reads as failure.
  FILE* file = path && *path ? ZnxFileUtils::OpenStdio(path, "rb") : nullptr;
  if (!file) return false;
  bool ok = true;
  char chunk[16384];
  size_t got = 0;
  int64_t total = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    total += static_cast<int64_t>(got);
    // The running total is checked before each append, so a file of exactly the limit is accepted.
    // With the 8 MiB limit, a file one byte over fails on its last chunk.
    if (total > limit) {
      ok = false;
      break;
    }
    bytes.append(chunk, got);
  }
  // A read error also counts as failure, even if some bytes were already appended.
  if (std::ferror(file)) ok = false;
  std::fclose(file);
  return ok;
}

}  // namespace

void ZnxContainerTemplate::ConstructProperties(bool force) {
  ZnxObject::ConstructProperties(force);
  const ZnxString empty;
  const ZnxPropertyDefault text{&empty, 18};
  ContainerTemplateName =
      ZnxConstructProperty(this, ZnxWqStringDT, "containerTemplateName", text, force);
  ContainerTemplatePath =
      ZnxConstructProperty(this, ZnxWqStringDT, "containerTemplatePath", text, force);
  ContainerTemplatePackageName =
      ZnxConstructProperty(this, ZnxWqStringDT, "containerTemplatePackageName", text, force);
  ContainerTemplateVersion =
      ZnxConstructProperty(this, ZnxWqStringDT, "containerTemplateVersion", text, force);
}

void ZnxContainerTemplate::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  if (!mDocument) {
    // The slot is made only once, so a repeated Construct keeps the document it already holds.
    mDocument = static_cast<xmlDoc**>(ZnxMalloc(sizeof(xmlDoc*)));
    *mDocument = nullptr;
  }
}

// Frees the document before its slot, deletes the embedded-template folder, then the owned extends
// strings, and only then calls the base.
void ZnxContainerTemplate::Destruct(bool recursive) {
  ReleaseDocument();
  if (!mTempFolder.IsEmpty()) {
    ZnxPathUtils::Delete(mTempFolder.CStr());
    mTempFolder.Clear();
  }
  ZnxFree(mDocument);
  mDocument = nullptr;
  ClearExtendTemplatePath();
  ZnxObject::Destruct(recursive);
}

void ZnxContainerTemplate::ReleaseDocument() {
  if (mDocument && *mDocument) {
    xmlFreeDoc(*mDocument);
    *mDocument = nullptr;
  }
}

void ZnxContainerTemplate::ParseTemplate(const char* path, ZnxArray<ZnxString*>& extends) {
  if (!mDocument) return;
  // The old document is released first, so any failure below leaves HasDocument false.
  ReleaseDocument();
  std::string bytes;
  // Empty content is rejected before parsing, so an empty file never reaches the XML parser.
  if (!ReadBounded(path, bytes, kMaxTemplateBytes) || bytes.empty()) return;
  *mDocument = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                             ZnxXmlReader::SafeOptions(0));
  if (!*mDocument) return;
  xmlNode* root = xmlDocGetRootElement(*mDocument);
  // With another root element, the document is still held but nothing is appended.
  if (!IsElement(root, "templates")) return;
  // Only direct children are read: "extends" must sit directly in a "template", which in turn sits
  // directly under the root.
  for (xmlNode* entry = root->children; entry; entry = entry->next) {
    if (!IsElement(entry, "template")) continue;
    for (xmlNode* item = entry->children; item; item = item->next) {
      if (!IsElement(item, "extends")) continue;
      // A missing attribute appends an empty string, and the caller must delete every string
      // appended.
      extends.Add(ZnxNew<ZnxString>(GetAttributeValue(item, "template")));
    }
  }
}

ZnxString ZnxContainerTemplate::GetAttributeValue(xmlNode* element, const char* name) {
  if (!element || !name) return ZnxString();
  // The libxml copy is freed once it has been copied into the returned text.
  xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
  if (!value) return ZnxString();
  ZnxString text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

ZnxString ZnxContainerTemplate::GetContent(xmlNode* element) {
  if (!element) return ZnxString();
  xmlChar* value = xmlNodeGetContent(element);
  if (!value) return ZnxString();
  ZnxString text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

ZnxString ZnxContainerTemplate::StoreEmbeddedTemplate(const char* name, const char* bytes,
                                                       int64_t size) {
  // Negative sizes and sizes over the limit are refused before any folder or file is made.
  if (!bytes || size < 0 || size > kMaxTemplateBytes) return ZnxString();
  ZnxString file = ZnxPathUtils::GetFileName(name ? name : "", false);
  // Names that reduce to nothing or to a directory reference fall back to "embedded".
  if (file.IsEmpty() || file == "." || file == "..") file = "embedded";
  if (mTempFolder.IsEmpty()) {
    ZnxString pattern = ZnxPathUtils::GetTempFolder() + "znx.template.XXXXXX";
    // mkdtemp rewrites the XXXXXX in place and creates the folder with owner-only access. The
    // folder is made once and reused for later templates.
    if (!mkdtemp(pattern.Buffer())) return ZnxString();
    mTempFolder = pattern;
  }
  const ZnxString path = mTempFolder + "/" + file + ".template";
  // A fresh file only: the folder is ours, and nothing in it is followed.
  const int fd = open(path.CStr(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  // O_NOFOLLOW makes the open fail when the final component is a symbolic link.
  if (fd < 0) return ZnxString();
  bool ok = true;
  // Loops over partial writes, and a zero or negative write stops with failure.
  for (int64_t done = 0; ok && done < size;) {
    const ssize_t wrote = write(fd, bytes + done, static_cast<size_t>(size - done));
    ok = wrote > 0;
    if (ok) done += wrote;
  }
  // A failed close fails the store even when every write succeeded.
  ok = close(fd) == 0 && ok;
  return ok ? path : ZnxString();
}

ZnxString ZnxContainerTemplate::ResolveExtendPath(const char* templatePath, const char* extends) {
  // Empty and absolute extends paths are refused outright.
  if (!templatePath || !extends || !*extends || !ZnxPathUtils::IsRelative(extends)) {
    return ZnxString();
  }
  const ZnxString folder = ZnxPathUtils::Clean(ZnxPathUtils::GetFolderName(templatePath).CStr());
  const ZnxString path =
      ZnxPathUtils::Clean(ZnxPathUtils::Bind(folder.CStr(), extends).CStr());
  // Cleaning happens before the check, so for "/t/lib/box.template", "sub/../b.template" gives
  // "/t/lib/b.template", while "../up.template" gives "/t/up.template", which is not below
  // "/t/lib" and so returns empty.
  return ZnxPathIsBelow(path, folder) ? path : ZnxString();
}

void ZnxContainerTemplate::AddExtendTemplatePath(const char* path) {
  // A null path is stored as an empty string, and ClearExtendTemplatePath or Destruct deletes the
  // stored strings.
  mExtends.Add(ZnxNew<ZnxString>(path ? path : ""));
}

const char* ZnxContainerTemplate::GetExtendTemplatePathAt(int32_t index) const {
  // Out-of-range indexes, negative ones included, read as null here and give "".
  const ZnxString* path = mExtends.GetAt(index);
  return path ? path->CStr() : "";
}

void ZnxContainerTemplate::ClearExtendTemplatePath() { mExtends.DeleteAndClear(); }
