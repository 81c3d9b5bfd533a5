#pragma once
// A processor visits objects (one object, or every source of a collection) and transforms
// them. The base defines the visiting protocol and does nothing itself.

#include "sdk/object/znx_object.h"

class ZnxCollection;

class ZnxProcessor : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxProcessor);

 public:
  // BeginProcess, ProcessCollection, EndProcess; false when BeginProcess fails, else the
  // result of ProcessCollection.
  bool Process(ZnxCollection* collection);
  // ProcessObject alone.
  bool Process(ZnxObject* object);

  virtual bool BeginProcess(ZnxCollection* collection);
  virtual bool EndProcess(ZnxCollection* collection);
  virtual bool ProcessObject(ZnxObject* object);
  // Every source of the collection's root property, in source order; true.
  virtual bool ProcessCollection(ZnxCollection* collection);

 protected:
  ZnxProcessor(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}
};
