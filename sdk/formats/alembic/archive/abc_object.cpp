/*
 * Opens an archive and walks its object tree. Every handle made here holds a shared_ptr that
 * shares ownership of the archive data while pointing at one reader inside it. The parsed tree
 * therefore lives as long as any archive, object or property handle does. MatchesSchemaObject is
 * the check ISchemaObject makes before it opens a schema compound.
 */
#include "sdk/formats/alembic/archive/abc_object.h"

namespace Abc {

IArchive IArchive::Open(const char* path) {
  IArchive archive;
  std::shared_ptr<ArchiveData> data = ReadArchive(path, archive.mErrorLog);
  if (data) {
    archive.mData = std::move(data);
    // The reader may have logged text even on success; the log is cleared because valid() demands
    // an empty one.
    archive.mErrorLog.clear();
  } else if (archive.mErrorLog.empty()) {
    // This fallback means a failed Open always leaves some reason in the log.
    archive.mErrorLog = "the archive could not be read";
  }
  return archive;
}

IObject IArchive::getTop() const {
  if (!valid()) return IObject();
  // The aliasing constructor shares ownership of the whole archive data but points at the top
  // object's reader.
  return IObject(std::shared_ptr<const ObjectReader>(mData, mData->top));
}

const MetaData& IArchive::getMetaData() const { return mData ? mData->metaData : NoMetaData(); }

TimeSamplingPtr IArchive::getTimeSampling(size_t index) const {
  if (!mData || index >= mData->timeSamplings.size()) return nullptr;
  return mData->timeSamplings[index];
}

IObject::IObject(const IObject& parent, std::string_view name) {
  // An invalid parent or a failed look-up leaves this handle invalid.
  const ObjectReader* child = parent.mReader ? parent.mReader->child(name) : nullptr;
  if (child) mReader = std::shared_ptr<const ObjectReader>(parent.mReader, child);
}

const std::string& IObject::getName() const { return mReader ? mReader->name : NoName(); }

const std::string& IObject::getFullName() const { return mReader ? mReader->fullName : NoName(); }

const MetaData& IObject::getMetaData() const { return mReader ? mReader->metaData : NoMetaData(); }

IObject IObject::getParent() const {
  if (!mReader || !mReader->parent) return IObject();
  return IObject(std::shared_ptr<const ObjectReader>(mReader, mReader->parent));
}

IObject IObject::getChild(size_t index) const {
  if (!mReader || index >= mReader->children.size()) return IObject();
  return IObject(std::shared_ptr<const ObjectReader>(mReader, mReader->children[index]));
}

ICompoundProperty IObject::getProperties() const {
  if (!mReader) return ICompoundProperty();
  return ICompoundProperty(std::shared_ptr<const PropertyReader>(mReader, mReader->properties));
}

bool MatchesSchemaObject(const MetaData& metaData, std::string_view title, std::string_view compoundName) {
  const auto isObjectTitle = [&](std::string_view value) {
    // Demands an exact length with the colon: title "AbcGeom_PolyMesh_v1" with ".geom" matches
    // only "AbcGeom_PolyMesh_v1:.geom", not a prefix of it or a longer text.
    return value.size() == title.size() + 1 + compoundName.size() && value.substr(0, title.size()) == title &&
           value[title.size()] == ':' && value.substr(title.size() + 1) == compoundName;
  };
  // "schema" counts only when "schemaObjTitle" does not match.
  return isObjectTitle(metaData.get("schemaObjTitle")) || isObjectTitle(metaData.get("schema"));
}

}  // namespace Abc
