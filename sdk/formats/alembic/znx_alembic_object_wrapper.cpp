/*
 * Makes and serves the importer's per-object wrappers. CreateAlembicObjectWrapper picks a wrapper
 * class from the object's metadata. Each wrapper re-opens the object as its typed schema and
 * gathers its properties once, when it is built. The handle passes queries on to its wrapper, with
 * fixed answers when it has none. Schema wrappers take their animation and sampling from the
 * object, or from its transform parents when the object is constant or has fewer than two samples;
 * the material wrapper always reports one sample at 0.
 */
#include "sdk/formats/alembic/znx_alembic_object_wrapper.h"

#include "sdk/foundation/znx_alloc.h"
#include "sdk/formats/alembic/archive/abc_geom.h"
#include "sdk/formats/alembic/archive/abc_material.h"
#include "sdk/formats/alembic/archive/abc_xform.h"

namespace {

// Goes through ZnxTime's own double-seconds setter, so rounding to ticks follows that setter.
ZnxTime SecondsToTime(double seconds) {
  ZnxTime time;
  time.SetSecondDouble(seconds);
  return time;
}

// The kind-specific answers: the object's own variance, sample count and sampling.
bool VariesOnItsOwn(const Abc::IXformSchema& schema) { return !schema.isConstant(); }
// Both homogeneous and heterogeneous topology count as varying here: only constant topology makes
// a geometry object constant on its own.
bool VariesOnItsOwn(const Abc::IGeomSchemaBase& schema) {
  return schema.getTopologyVariance() != Abc::kConstantTopology;
}

// Schema must have a VariesOnItsOwn overload above, plus getNumSamples and getTimeSampling; it is
// instantiated once for each of the five geometric kinds.
template <class Schema>
class ZnxAlembicSchemaWrapper : public ZnxAlembicObjectWrapper {
 public:
  // Re-opened by parent and name so the typed schema is available; properties are collected only
  // here, so later lookups see the lists as they were at construction.
  explicit ZnxAlembicSchemaWrapper(const Abc::IObject& object) : mObject(object.getParent(), object.getName()) {
    CollectProperties(mObject.getProperties());
  }

  std::shared_ptr<const Abc::ObjectReader> GetObjectReader() const override { return mObject.getObjectReader(); }

  bool IsAnimated() const override {
    if (VariesOnItsOwn(mObject.getSchema())) return true;
    // A constant object moves with any transform above it that varies.
    for (Abc::IObject parent = mObject.getParent(); Abc::IXform::matches(parent.getMetaData());
         parent = parent.getParent()) {
      const Abc::IXform xform(parent, Abc::IXform::kWrapExisting);
      if (!xform.getSchema().isConstant()) return true;
    }
    return false;
  }

  // The 64-bit sample count is cut to 32 bits.
  uint32_t GetSampleCount() const override {
    uint64_t count = 0;
    SamplingSource(count);
    return uint32_t(count);
  }
  ZnxTime GetStartTime() const override {
    uint64_t count = 0;
    // Sample 0 of whichever sampling SamplingSource chose, so a constant mesh under an animated
    // transform starts when the transform does.
    return SecondsToTime(SamplingSource(count)->getSampleTime(0));
  }
  ZnxTime GetEndTime() const override {
    uint64_t count = 0;
    const Abc::TimeSamplingPtr sampling = SamplingSource(count);
    // Index count, not count - 1: with a uniform 1/24 s sampling from 0 and 24 samples, this asks
    // for sample 24, at 1 s.
    return SecondsToTime(sampling->getSampleTime(count));
  }

 private:
  // The first object with at least two samples, from this one up through its transform
  // parents; the last transform of the chain, or this object, when none has.
  Abc::TimeSamplingPtr SamplingSource(uint64_t& count) const {
    const Schema& schema = mObject.getSchema();
    // Example: a mesh with 1 sample under a transform with 48 returns 48 and the transform's
    // sampling; if no transform has two, the last one visited supplies both values.
    count = schema.getNumSamples();
    Abc::TimeSamplingPtr sampling = schema.getTimeSampling();
    for (Abc::IObject parent = mObject.getParent(); count < 2 && Abc::IXform::matches(parent.getMetaData());
         parent = parent.getParent()) {
      const Abc::IXform xform(parent, Abc::IXform::kWrapExisting);
      count = xform.getSchema().getNumSamples();
      sampling = xform.getSchema().getTimeSampling();
    }
    return sampling;
  }

  Abc::ISchemaObject<Schema> mObject;
};

// Materials never vary: one sample at time 0, whatever they hold.
class ZnxAlembicMaterialWrapper : public ZnxAlembicObjectWrapper {
 public:
  // Re-opened as a material so its properties can be collected; its time answers never look at the
  // sampling.
  explicit ZnxAlembicMaterialWrapper(const Abc::IObject& object) : mObject(object.getParent(), object.getName()) {
    CollectProperties(mObject.getProperties());
  }
  std::shared_ptr<const Abc::ObjectReader> GetObjectReader() const override { return mObject.getObjectReader(); }
  bool IsAnimated() const override { return false; }
  ZnxTime GetStartTime() const override { return ZnxTime(0); }
  ZnxTime GetEndTime() const override { return ZnxTime(0); }
  uint32_t GetSampleCount() const override { return 1; }

 private:
  Abc::IMaterial mObject;
};

}  // namespace

Abc::IArrayProperty ZnxAlembicObjectWrapper::GetArrayProperty(int32_t index) const {
  // Negative or past-end indices give a default-constructed property instead of reading outside
  // the list.
  if (index < 0 || index >= GetArrayPropertyCount()) return Abc::IArrayProperty();
  return mArrayProperties[size_t(index)];
}

Abc::IScalarProperty ZnxAlembicObjectWrapper::GetScalarProperty(int32_t index) const {
  if (index < 0 || index >= GetScalarPropertyCount()) return Abc::IScalarProperty();
  return mScalarProperties[size_t(index)];
}

Abc::IArrayProperty ZnxAlembicObjectWrapper::GetArrayProperty(const ZnxString& name) const {
  for (const Abc::IArrayProperty& property : mArrayProperties) {
    // A linear scan, so a nested property sharing a name with an earlier one is never found by
    // name.
    if (property.getName() == name.CStr()) return property;
  }
  return Abc::IArrayProperty();
}

Abc::IScalarProperty ZnxAlembicObjectWrapper::GetScalarProperty(const ZnxString& name) const {
  for (const Abc::IScalarProperty& property : mScalarProperties) {
    if (property.getName() == name.CStr()) return property;
  }
  return Abc::IScalarProperty();
}

// Recurses depth first in header order; nested compounds are walked but not stored, only their
// scalar and array leaves.
void ZnxAlembicObjectWrapper::CollectProperties(const Abc::ICompoundProperty& compound) {
  for (size_t i = 0; i < compound.getNumProperties(); ++i) {
    const Abc::PropertyHeader header = compound.getPropertyHeader(i);
    switch (header.getPropertyType()) {
      case Abc::kScalarProperty: mScalarProperties.emplace_back(compound, header.getName()); break;
      case Abc::kArrayProperty: mArrayProperties.emplace_back(compound, header.getName()); break;
      case Abc::kCompoundProperty: CollectProperties(Abc::ICompoundProperty(compound, header.getName())); break;
    }
  }
}

std::shared_ptr<const Abc::ObjectReader> ZnxAlembicObjectHandle::GetObjectReader() const {
  // An empty handle gives a null reader, which never equals a real object's reader.
  return mWrapper ? mWrapper->GetObjectReader() : nullptr;
}

Abc::IArrayProperty ZnxAlembicObjectHandle::GetArrayProperty(int32_t index) const {
  return mWrapper ? mWrapper->GetArrayProperty(index) : Abc::IArrayProperty();
}

Abc::IScalarProperty ZnxAlembicObjectHandle::GetScalarProperty(int32_t index) const {
  return mWrapper ? mWrapper->GetScalarProperty(index) : Abc::IScalarProperty();
}

Abc::IScalarProperty ZnxAlembicObjectHandle::GetScalarProperty(const ZnxString& name) const {
  return mWrapper ? mWrapper->GetScalarProperty(name) : Abc::IScalarProperty();
}

void ZnxAlembicObjectHandle::Release() {
  // mCreatedObject is left as it was; only the wrapper is freed.
  ZnxDelete(mWrapper);
  mWrapper = nullptr;
}

bool IsAlembicWrappable(const Abc::IObject& object) {
  const Abc::MetaData& metaData = object.getMetaData();
  // The same six kinds CreateAlembicObjectWrapper tests, so a true result here always yields a
  // wrapper there.
  return Abc::IXform::matches(metaData) || Abc::IPolyMesh::matches(metaData) || Abc::ICurves::matches(metaData) ||
         Abc::ISubD::matches(metaData) || Abc::INuPatch::matches(metaData) || Abc::IMaterial::matches(metaData);
}

ZnxAlembicObjectHandle* CreateAlembicObjectWrapper(ZnxAlembicObjectHandle* handle, const Abc::IObject& object) {
  if (!handle) return nullptr;
  // mWrapper is assigned only in a matching branch, so for another kind it keeps whatever the
  // handle held.
  handle->mCreatedObject = nullptr;
  const Abc::MetaData& metaData = object.getMetaData();
  // The order of the tests is that of the kinds; an object matches at most one.
  if (Abc::IXform::matches(metaData)) {
    // Allocated with ZnxNew; the handle owns it and Release frees it.
    handle->mWrapper = ZnxNew<ZnxAlembicSchemaWrapper<Abc::IXformSchema>>(object);
  } else if (Abc::IPolyMesh::matches(metaData)) {
    handle->mWrapper = ZnxNew<ZnxAlembicSchemaWrapper<Abc::IPolyMeshSchema>>(object);
  } else if (Abc::ICurves::matches(metaData)) {
    handle->mWrapper = ZnxNew<ZnxAlembicSchemaWrapper<Abc::ICurvesSchema>>(object);
  } else if (Abc::ISubD::matches(metaData)) {
    handle->mWrapper = ZnxNew<ZnxAlembicSchemaWrapper<Abc::ISubDSchema>>(object);
  } else if (Abc::INuPatch::matches(metaData)) {
    handle->mWrapper = ZnxNew<ZnxAlembicSchemaWrapper<Abc::INuPatchSchema>>(object);
  } else if (Abc::IMaterial::matches(metaData)) {
    handle->mWrapper = ZnxNew<ZnxAlembicMaterialWrapper>(object);
  }
  return handle;
}
