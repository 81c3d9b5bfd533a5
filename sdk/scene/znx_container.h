#pragma once
// A packaged piece of a scene described by a template file. The container names its template
// and view; its template object (made with it, owned by the manager) parses the template file
// and lists the templates it extends.

#include "sdk/object/znx_object.h"

class ZnxContainerTemplate;

class ZnxContainer : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxContainer);

 public:
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;

  // A dynamic property of that type, name and label; an existing one of that name is reused.
  ZnxProperty CreateProperty(const char* name, const ZnxDataType& dataType, const char* label);
  ZnxContainerTemplate* GetTemplate() const { return mTemplate; }

  ZnxProperty TemplateName;
  ZnxProperty TemplatePath;
  ZnxProperty TemplateVersion;
  ZnxProperty ViewName;

 protected:
  ZnxContainer(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  ZnxContainerTemplate* mTemplate = nullptr;
};
