#pragma once
// The Alembic importer's record of one object it uses: the object re-opened as its typed schema
// object (transform, poly mesh, curves, subdivision surface, NURBS patch or material), every
// scalar and array property of it in two flat lists (depth first, header order), and four
// answers in the SDK's terms: is it animated, how many samples has it, and when do they start
// and end. A constant object takes its animation from the unbroken chain of transforms above it.

#include <cstdint>
#include <memory>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/formats/alembic/archive/abc_object.h"
#include "sdk/formats/alembic/archive/abc_property.h"

class ZnxObject;

class ZnxAlembicObjectWrapper {
 public:
  virtual ~ZnxAlembicObjectWrapper() = default;

  // The wrapped object's reader: the same pointer as the object's own, so handles find their
  // wrapper by comparing it.
  virtual std::shared_ptr<const Abc::ObjectReader> GetObjectReader() const = 0;
  virtual bool IsAnimated() const = 0;
  virtual ZnxTime GetStartTime() const = 0;
  // The time of sample n (the count, not n - 1): one interval after the last uniform sample.
  virtual ZnxTime GetEndTime() const = 0;
  virtual uint32_t GetSampleCount() const = 0;

  int32_t GetArrayPropertyCount() const { return int32_t(mArrayProperties.size()); }
  int32_t GetScalarPropertyCount() const { return int32_t(mScalarProperties.size()); }
  // A copy of the property at the index, or an invalid one out of range.
  Abc::IArrayProperty GetArrayProperty(int32_t index) const;
  Abc::IScalarProperty GetScalarProperty(int32_t index) const;
  // The first property of that name in list order, or an invalid one.
  Abc::IArrayProperty GetArrayProperty(const ZnxString& name) const;
  Abc::IScalarProperty GetScalarProperty(const ZnxString& name) const;

  // Appends every scalar and array property of the compound, nested compounds included.
  void CollectProperties(const Abc::ICompoundProperty& compound);

 private:
  std::vector<Abc::IArrayProperty> mArrayProperties;
  std::vector<Abc::IScalarProperty> mScalarProperties;
};

// One wrapped object of the importer: the wrapper it owns, and the SDK node or material made
// for the object (not owned). Every query of an empty handle has a fixed answer.
struct ZnxAlembicObjectHandle {
  ZnxAlembicObjectWrapper* mWrapper = nullptr;
  ZnxObject* mCreatedObject = nullptr;

  std::shared_ptr<const Abc::ObjectReader> GetObjectReader() const;
  bool IsAnimated() const { return mWrapper && mWrapper->IsAnimated(); }
  ZnxTime GetStartTime() const { return mWrapper ? mWrapper->GetStartTime() : ZnxTime(0); }
  ZnxTime GetEndTime() const { return mWrapper ? mWrapper->GetEndTime() : ZnxTime(0); }
  uint32_t GetSampleCount() const { return mWrapper ? mWrapper->GetSampleCount() : 0; }
  int32_t GetArrayPropertyCount() const { return mWrapper ? mWrapper->GetArrayPropertyCount() : 0; }
  int32_t GetScalarPropertyCount() const { return mWrapper ? mWrapper->GetScalarPropertyCount() : 0; }
  Abc::IArrayProperty GetArrayProperty(int32_t index) const;
  Abc::IScalarProperty GetScalarProperty(int32_t index) const;
  Abc::IScalarProperty GetScalarProperty(const ZnxString& name) const;
  // Destroys the wrapper; the handle is then empty.
  void Release();
};

// True when the object matches one of the six kinds a wrapper is made for.
bool IsAlembicWrappable(const Abc::IObject& object);

// Fills the handle with a wrapper of the object's kind (none for another kind) and no created
// object; returns the handle.
ZnxAlembicObjectHandle* CreateAlembicObjectWrapper(ZnxAlembicObjectHandle* handle, const Abc::IObject& object);
