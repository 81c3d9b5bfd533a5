#pragma once
// The cross-reference manager's view of a document: its folders come from its information
// object, and a document with media can stand as a project of its own.

#include "sdk/object/znx_xref_manager.h"

class ZnxDocument;

// The folders named by the document's information object; none for a null document.
ZnxXRefDocumentFolders ZnxDocumentFolders(const ZnxDocument* document);
// A project named after the document, on its embedded folder or else its source media folder;
// false when the document names neither.
bool ZnxAddDocumentProject(ZnxXRefManager* xref, const ZnxDocument* document);
