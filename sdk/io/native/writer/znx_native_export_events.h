#pragma once
// The events a native write sends to the loaded plug-ins, before and after a document is
// written. Both carry the document.

#include "sdk/object/znx_event.h"

class ZnxDocument;

class ZnxEventPreExport : public ZnxEvent<ZnxEventPreExport> {
 public:
  static constexpr const char* kTypeName = "ZnxEventPreExport";
  explicit ZnxEventPreExport(ZnxDocument* document) : mDocument(document) {}
  ZnxDocument* mDocument;
};

class ZnxEventPostExport : public ZnxEvent<ZnxEventPostExport> {
 public:
  static constexpr const char* kTypeName = "ZnxEventPostExport";
  explicit ZnxEventPostExport(ZnxDocument* document) : mDocument(document) {}
  ZnxDocument* mDocument;
};
