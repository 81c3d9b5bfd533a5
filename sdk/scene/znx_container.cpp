/*
 * A container gets four empty text properties and one template object, made in Construct under the
 * same name and the same manager. The container is not connected to that template, so destroying
 * the container leaves the template in place.
 */
#include "sdk/scene/znx_container.h"

#include <new>

#include "sdk/foundation/znx_alloc.h"
#include "sdk/object/znx_data_types.h"
#include "sdk/scene/znx_container_template.h"
#include "sdk/scene/znx_property_construction.h"

ZNX_OBJECT_IMPLEMENT(ZnxContainer)

void ZnxContainer::ConstructProperties(bool force) {
  // The base properties are built first, then the four template and view texts, all defaulting to
  // an empty string.
  ZnxObject::ConstructProperties(force);
  const ZnxString empty;
  const ZnxPropertyDefault text{&empty, 18};
  TemplateName = ZnxConstructProperty(this, ZnxWqStringDT, "templateName", text, force);
  TemplatePath = ZnxConstructProperty(this, ZnxWqStringDT, "templatePath", text, force);
  TemplateVersion = ZnxConstructProperty(this, ZnxWqStringDT, "templateVersion", text, force);
  ViewName = ZnxConstructProperty(this, ZnxWqStringDT, "viewName", text, force);
}

void ZnxContainer::Construct(const ZnxObject* source) {
  ZnxObject::Construct(source);
  // The template shares the container's name but belongs to the manager, not to the container.
  mTemplate = ZnxContainerTemplate::Create(GetManager(), GetName());
}

ZnxProperty ZnxContainer::CreateProperty(const char* name, const ZnxDataType& dataType,
                                         const char* label) {
  // The test shows that calling this twice with the same name returns the property made the first
  // time.
  return ZnxProperty::Create(this, dataType, name, label, true);
}
