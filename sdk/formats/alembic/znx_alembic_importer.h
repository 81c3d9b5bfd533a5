#pragma once
// The SDK's reader of Alembic archives. It opens an archive (Ogawa form; HDF5 archives are not
// read) and keeps a wrapper for every object it can use: transforms, poly meshes, curves,
// subdivision surfaces, NURBS patches and materials, in depth-first order. It serves two users:
// the reader plug-in, which imports the archive into a scene (nodes with local transforms and
// their animation, meshes, Lambert and Phong materials with file textures, a point cache with a
// vertex-cache deformer per animated mesh property, and one take), and the SDK's cache object,
// which reads the archive as a point cache through the channel operations
// (znx_alembic_channels.cpp). Each user makes an importer per archive.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/formats/alembic/archive/abc_object.h"
#include "sdk/formats/alembic/znx_alembic_material_converter.h"
#include "sdk/formats/alembic/znx_alembic_mesh_converter.h"

class ZnxAlembicChannelSet;
struct ZnxAlembicChannel;
class ZnxCache;
class ZnxNode;
class ZnxObject;
class ZnxProgress;
class ZnxReadProgress;
class ZnxScene;
struct ZnxAlembicObjectHandle;

// An entry of the channel table: an object and a channel of its set (-1 when the name that made
// the entry named no channel).
struct ZnxAlembicChannelRef {
  int32_t mObject = -1;
  int32_t mChannel = -1;
};

class ZnxAlembicImporter {
 public:
  ZnxAlembicImporter();
  ~ZnxAlembicImporter();
  ZnxAlembicImporter(const ZnxAlembicImporter&) = delete;
  ZnxAlembicImporter& operator=(const ZnxAlembicImporter&) = delete;

  // Opens the archive and builds the object list and the channels. A second call with the
  // same name succeeds at once; a second archive is refused (the lists belong to the first).
  bool Open(const char* fileName);
  bool IsOpen() const { return mArchive.valid(); }
  // Why the last Open failed (empty when it did not).
  const ZnxString& GetOpenError() const { return mOpenError; }
  // Imports the open archive into the scene; false for a null scene or an importer that is not
  // open, which then makes nothing.
  bool Read(ZnxScene* scene);
  // The importer's progress: a read reports the objects converted, then the ones animated.
  void SetProgress(ZnxProgress* progress) { mProgress = progress; }

  // ---- point-cache channels, a channel index being an index into the channel table ----
  bool GetChannelIndex(const char* channelName, int32_t& index);
  int32_t GetChannelCount() const;
  int32_t GetChannelSampleCount(int32_t channel);
  bool GetChannelName(int32_t channel, ZnxString& name);
  void GetChannelTimeRange(int32_t channel, ZnxTime& start, ZnxTime& end);
  int32_t GetChannelElementSize(int32_t channel);
  int32_t GetChannelExtent(int32_t channel);
  int32_t GetChannelValueCount(int32_t channel);
  bool IsChannelFloat(int32_t channel);
  // The channel's values at a time (three floats a position or normal, two a UV); false when
  // the count differs from the object's at that time or the channel is no position, normal or
  // UV channel.
  bool ReadChannelSample(int32_t channel, float* buffer, int32_t count, ZnxTime time);

  // ---- what the wrappers and channel sets use ----
  int32_t GetObjectCount() const { return int32_t(mObjects.size()); }
  const ZnxAlembicObjectHandle* GetHandle(int32_t index) const;
  // The Alembic object of an object index, opened as the child of its parent by name.
  Abc::IObject GetWrappedObject(int32_t index) const;
  ZnxAlembicMeshConverter& GetMeshConverter() { return mMeshConverter; }
  int32_t GetCurrentObject() const { return mCurrentObject; }

 private:
  void BuildObjectList();
  void CollectObject(const Abc::IObject& object, int32_t depth);
  ZnxAlembicObjectHandle* FindHandle(const Abc::IObject& object) const;
  void ConvertObjectTree(const Abc::IObject& object, ZnxNode* parent, ZnxScene* scene, int32_t depth);
  ZnxObject* ConvertObject(const Abc::IObject& object, ZnxNode* parent, ZnxScene* scene);
  ZnxObject* CreateGeometry(ZnxNode* node, const Abc::IObject& object, ZnxScene* scene);
  void MakeDeformers(ZnxAlembicObjectHandle* handle, ZnxNode* node, const Abc::IObject& object, ZnxScene* scene);
  void AssignMaterial(ZnxAlembicObjectHandle* handle);
  // Resolves a channel index: the current object and its channel, or false with no object.
  bool ResolveChannel(int32_t channel, int32_t& channelInSet);
  // The record of a resolved channel; null when it names none.
  const ZnxAlembicChannel* ResolvedRecord(int32_t channel);
  ZnxAlembicChannelSet* CurrentSet() const;

  Abc::IArchive mArchive;
  ZnxString mFileName;
  ZnxString mOpenError;
  ZnxNode* mRootNode = nullptr;
  int32_t mCurrentObject = -1;
  ZnxCache* mCache = nullptr;
  bool mCacheInUse = false;
  ZnxAlembicMaterialConverter mMaterialConverter;
  ZnxAlembicMeshConverter mMeshConverter;
  std::vector<ZnxAlembicObjectHandle*> mObjects;
  std::map<std::string, int32_t> mNameIndex;
  std::unordered_map<const Abc::ObjectReader*, ZnxAlembicObjectHandle*> mHandleByReader;
  std::map<const ZnxAlembicObjectHandle*, ZnxNode*> mNodes;
  std::vector<ZnxAlembicChannelSet*> mChannelSets;
  std::vector<ZnxAlembicChannelRef> mChannelTable;
  // Key times that transform animation may still make in this import (from the file's size).
  int64_t mKeyBudget = 0;
  ZnxProgress* mProgress = nullptr;
  ZnxReadProgress* mReadProgress = nullptr;
  int64_t mConverted = 0;
};
