#pragma once
// Properties of an open archive: compounds that hold other properties, and scalar and array
// properties that hold samples. A handle is valid when it names a property of the archive; every
// call on an invalid handle, and every read that the file cannot answer, gives an invalid or
// false result instead of an error thrown (the archive's quiet policy). Handles share the
// ownership of the archive and cost no allocation to copy.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/formats/alembic/archive/abc_archive_tree.h"
#include "sdk/formats/alembic/archive/abc_data_type.h"
#include "sdk/formats/alembic/archive/abc_metadata.h"
#include "sdk/formats/alembic/archive/abc_time_sampling.h"

namespace Abc {

// The name and metadata that handles without a reader answer with.
const std::string& NoName();
const MetaData& NoMetaData();

// What a compound tells of one of its properties.
struct PropertyHeader {
  const std::string* name = nullptr;
  PropertyType propertyType = kCompoundProperty;
  DataType dataType;
  const MetaData* metaData = nullptr;

  const std::string& getName() const { return *name; }
  PropertyType getPropertyType() const { return propertyType; }
  const DataType& getDataType() const { return dataType; }
  const MetaData& getMetaData() const { return *metaData; }
};

class IPropertyBase {
 public:
  bool valid() const { return mReader != nullptr; }
  // The empty name for an invalid handle.
  const std::string& getName() const;
  const MetaData& getMetaData() const;
  DataType getDataType() const { return mReader ? mReader->dataType : DataType(); }
  PropertyType getPropertyType() const { return mReader ? mReader->type : kCompoundProperty; }
  // The property's reader, shared with the archive; equal for handles of one property.
  const std::shared_ptr<const PropertyReader>& getReader() const { return mReader; }

 protected:
  IPropertyBase() = default;
  explicit IPropertyBase(std::shared_ptr<const PropertyReader> reader) : mReader(std::move(reader)) {}
  // The child of a compound handle by name and kind; an invalid handle when there is none.
  static std::shared_ptr<const PropertyReader> OpenChild(const IPropertyBase& parent, std::string_view name,
                                                         PropertyType type);

  std::shared_ptr<const PropertyReader> mReader;
};

class ICompoundProperty : public IPropertyBase {
 public:
  ICompoundProperty() = default;
  explicit ICompoundProperty(std::shared_ptr<const PropertyReader> reader);
  // The child compound of that name.
  ICompoundProperty(const ICompoundProperty& parent, std::string_view name)
      : IPropertyBase(OpenChild(parent, name, kCompoundProperty)) {}

  size_t getNumProperties() const { return mReader ? mReader->children.size() : 0; }
  // The header of the i-th property; a header without a name when i is out of range.
  PropertyHeader getPropertyHeader(size_t i) const;
  // The header of the property of that name, or null.
  const PropertyReader* getPropertyReader(std::string_view name) const {
    return mReader ? mReader->child(name) : nullptr;
  }
};

// What scalar and array properties share: their samples and when they were taken.
class ISampledProperty : public IPropertyBase {
 public:
  // True when every sample holds the same value (or there is at most one).
  bool isConstant() const { return !mReader || mReader->constant || mReader->numSamples <= 1; }
  uint32_t getNumSamples() const { return mReader ? mReader->numSamples : 0; }
  TimeSamplingPtr getTimeSampling() const;
  // The sample index that a selector names, within the property's samples.
  uint64_t getIndex(const ISampleSelector& selector) const;

 protected:
  using IPropertyBase::IPropertyBase;
};

class IScalarProperty : public ISampledProperty {
 public:
  IScalarProperty() = default;
  IScalarProperty(const ICompoundProperty& parent, std::string_view name)
      : ISampledProperty(OpenChild(parent, name, kScalarProperty)) {}

  // The sample's bytes: extent values of the plain type, or the strings' bytes. False when the
  // sample is missing or its size does not fit its type.
  bool getBytes(const ISampleSelector& selector, ByteSpan& bytes) const;
  // The sample's values as doubles (every number type); false for strings and for a count other
  // than the extent.
  bool getDoubles(const ISampleSelector& selector, double* values, size_t count) const;
  // The first value of a string or wide-string sample, as UTF-8.
  bool getString(const ISampleSelector& selector, std::string& value) const;
};

// One sample of an array property, pointing into the mapped archive. The elements are packed
// and need not be aligned: read them with memcpy.
struct ArraySampleView {
  const uint8_t* data = nullptr;
  uint64_t byteSize = 0;
  // The element count: the product of the sample's dimensions.
  uint64_t size = 0;
  DataType dataType;
};

class IArrayProperty : public ISampledProperty {
 public:
  IArrayProperty() = default;
  IArrayProperty(const ICompoundProperty& parent, std::string_view name)
      : ISampledProperty(OpenChild(parent, name, kArrayProperty)) {}

  // The sample's elements; false when the sample is missing or its dimensions and bytes
  // disagree.
  bool get(const ISampleSelector& selector, ArraySampleView& sample) const;
  // The values of a string or wide-string array sample, as UTF-8.
  bool getStrings(const ISampleSelector& selector, std::vector<std::string>& values) const;
};

// Wide strings hold 32-bit units: code points, or UTF-16 units that a 16-bit platform widened.
// Both become UTF-8; a unit that is no character becomes U+FFFD.
std::string WideUnitsToUtf8(const uint8_t* units, size_t count);

}  // namespace Abc
