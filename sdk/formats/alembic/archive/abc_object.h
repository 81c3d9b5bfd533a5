#pragma once
// The archive and its objects. An archive opens an Ogawa file in full; its objects form a tree
// under the top object. Handles share the ownership of the archive: the file stays open while
// any handle to it lives. Nothing here throws: a failed open gives an invalid archive whose
// error log says why, and every call on an invalid handle gives an invalid or empty answer.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "sdk/formats/alembic/archive/abc_archive_tree.h"
#include "sdk/formats/alembic/archive/abc_metadata.h"
#include "sdk/formats/alembic/archive/abc_property.h"
#include "sdk/formats/alembic/archive/abc_time_sampling.h"

namespace Abc {

class IObject;

class IArchive {
 public:
  IArchive() = default;
  // Opens the file as an Ogawa archive. HDF5 archives, the other back end, are not read: they
  // give an invalid archive like any file that is no archive.
  static IArchive Open(const char* path);

  // A reader and an empty error log.
  bool valid() const { return mData != nullptr && mErrorLog.empty(); }
  const std::string& getErrorLog() const { return mErrorLog; }
  IObject getTop() const;
  const MetaData& getMetaData() const;
  size_t getNumTimeSamplings() const { return mData ? mData->timeSamplings.size() : 0; }
  TimeSamplingPtr getTimeSampling(size_t index) const;

 private:
  std::shared_ptr<const ArchiveData> mData;
  std::string mErrorLog;
};

class IObject {
 public:
  IObject() = default;
  explicit IObject(std::shared_ptr<const ObjectReader> reader) : mReader(std::move(reader)) {}
  // The child of that name: a look-up in the parsed tree.
  IObject(const IObject& parent, std::string_view name);

  bool valid() const { return mReader != nullptr; }
  const std::string& getName() const;
  const std::string& getFullName() const;
  const MetaData& getMetaData() const;
  IObject getParent() const;
  size_t getNumChildren() const { return mReader ? mReader->children.size() : 0; }
  IObject getChild(size_t index) const;
  ICompoundProperty getProperties() const;
  // The object's reader, shared with the archive: the same pointer for every handle of one
  // object, so handles compare by it.
  const std::shared_ptr<const ObjectReader>& getObjectReader() const { return mReader; }

 private:
  std::shared_ptr<const ObjectReader> mReader;
};

// The strict schema match: the metadata's "schemaObjTitle", or else its "schema", is the
// schema's title, a colon and its default compound name (".xform", ".geom", ".material").
bool MatchesSchemaObject(const MetaData& metaData, std::string_view title, std::string_view compoundName);

// An object opened as its typed schema object: a schema (the compound named by the schema's
// default name in the object's top compound) over an object whose metadata matches it. An
// object that does not match gives an invalid schema object.
template <class Schema>
class ISchemaObject : public IObject {
 public:
  enum WrapExistingFlag { kWrapExisting };

  ISchemaObject() = default;
  // The child of that name, opened as this schema.
  ISchemaObject(const IObject& parent, std::string_view name) : ISchemaObject(IObject(parent, name), kWrapExisting) {}
  ISchemaObject(const IObject& object, WrapExistingFlag)
      : IObject(matches(object.getMetaData()) ? object : IObject()),
        mSchema(ICompoundProperty(getProperties(), Schema::kDefaultName)) {}

  static bool matches(const MetaData& metaData) {
    return MatchesSchemaObject(metaData, Schema::kTitle, Schema::kDefaultName);
  }
  bool valid() const { return IObject::valid() && mSchema.valid(); }
  const Schema& getSchema() const { return mSchema; }

 private:
  Schema mSchema;
};

}  // namespace Abc
