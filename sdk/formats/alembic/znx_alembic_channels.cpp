// The Alembic importer as a point-cache source: channel sets per object, the channel table that
// gives each resolved "path[property]" name a stable index, and the queries and sample reads
// that ZnxCache makes through it. Every query that takes a channel index first makes that
// channel's object the current one; reads cost no allocation once the archive is open.

#include <cstring>

#include "sdk/formats/alembic/znx_alembic_channel_set.h"
#include "sdk/formats/alembic/znx_alembic_importer.h"
#include "sdk/formats/alembic/znx_alembic_object_wrapper.h"

namespace {

// Fills a channel record from one Alembic property: its position in the handle's scalar or array
// list (isArray says which), its name, and from its data type the bytes per element, the extent
// and whether it is floating point. A float32 property of extent 3 gives an element size of 12 and
// an extent of 3. Kind and value count are not set here.
template <class Property>
ZnxAlembicChannel MakeChannel(const Property& property, int32_t index, bool isArray) {
  ZnxAlembicChannel channel;
  const Abc::DataType type = property.getDataType();
  channel.mPropertyIndex = index;
  channel.mIsArray = isArray;
  channel.mName = property.getName().c_str();
  channel.mElementSize = int32_t(type.getNumBytes());
  channel.mExtent = type.getExtent();
  channel.mIsFloat = type.isFloat();
  return channel;
}

// A property counts as animated only when it is valid, not constant and has at least two samples,
// so a property holding a single sample gives no channel.
template <class Property>
bool IsAnimatedProperty(const Property& property) {
  return property.valid() && !property.isConstant() && property.getNumSamples() > 1;
}

}  // namespace

// Rebuilds the set for one object. Scalar channels come first, then array channels, each in the
// handle's property order, and a channel's index in the set is its position in mChannels. A null
// handle leaves the set empty. mImporter must be set beforehand, since the mesh converter is taken
// from it.
void ZnxAlembicChannelSet::Build(const ZnxAlembicObjectHandle* handle, const Abc::IObject& object) {
  mHandle = handle;
  mChannels.clear();
  if (!handle) return;
  for (int32_t i = 0; i < handle->GetScalarPropertyCount(); ++i) {
    const Abc::IScalarProperty property = handle->GetScalarProperty(i);
    if (IsAnimatedProperty(property)) mChannels.push_back(MakeChannel(property, i, false));
  }
  ZnxAlembicMeshConverter& meshes = mImporter->GetMeshConverter();
  for (int32_t i = 0; i < handle->GetArrayPropertyCount(); ++i) {
    const Abc::IArrayProperty property = handle->GetArrayProperty(i);
    if (!IsAnimatedProperty(property)) continue;
    ZnxAlembicChannel channel = MakeChannel(property, i, true);
    const std::string& name = property.getName();
    // count starts at 0, so an array property not named P, N or U keeps the default kind and a
    // value count of 0. For the three mesh names the converter gives the count, such as 8 for the
    // points of a cube.
    uint32_t count = 0;
    if (name == "P") {
      channel.mKind = eZnxAlembicPositions;
      meshes.GetPointCount(object, count);
    } else if (name == "N") {
      channel.mKind = eZnxAlembicNormals;
      meshes.GetNormalCount(object, count);
    } else if (name == "U") {
      channel.mKind = eZnxAlembicUVs;
      meshes.GetUVCount(object, count);
    }
    channel.mValueCount = int32_t(count);
    mChannels.push_back(std::move(channel));
  }
}

// Linear search by exact name, where the first match wins and a null name compares as the empty
// string. -1 means no such channel, and GetChannelIndex stores that as an entry naming the object
// alone.
int32_t ZnxAlembicChannelSet::FindChannel(const char* name) const {
  for (size_t i = 0; i < mChannels.size(); ++i) {
    if (std::strcmp(mChannels[i].mName.CStr(), name ? name : "") == 0) return int32_t(i);
  }
  return -1;
}

ZnxString ZnxAlembicChannelSet::GetChannelName(int32_t index) const {
  const ZnxAlembicChannel* channel = GetChannel(index);
  return channel ? channel->mName : ZnxString();
}

// The count is asked of the property on each call rather than stored; mIsArray picks which of the
// handle's lists mPropertyIndex refers to. A bad index or a missing handle gives 0.
int32_t ZnxAlembicChannelSet::GetSampleCount(int32_t index) const {
  const ZnxAlembicChannel* channel = GetChannel(index);
  if (!channel || !mHandle) return 0;
  if (channel->mIsArray) return int32_t(mHandle->GetArrayProperty(channel->mPropertyIndex).getNumSamples());
  return int32_t(mHandle->GetScalarProperty(channel->mPropertyIndex).getNumSamples());
}

// Negative or past-the-end indices, including the -1 of an object-only entry, give nullptr.
const ZnxAlembicChannel* ZnxAlembicChannelSet::GetChannel(int32_t index) const {
  return index >= 0 && size_t(index) < mChannels.size() ? &mChannels[size_t(index)] : nullptr;
}

// ---- the importer's channel operations

ZnxAlembicChannelSet* ZnxAlembicImporter::CurrentSet() const {
  if (mCurrentObject < 0 || size_t(mCurrentObject) >= mChannelSets.size()) return nullptr;
  return mChannelSets[size_t(mCurrentObject)];
}

// Besides reporting, this switches the current object to the table entry's object, so later
// queries and reads work on that object. While the current object is still negative, resolution
// fails even for an index inside the table. An index outside the table keeps the current object
// and leaves channelInSet at -1, yet returns true, so callers also check channelInSet.
bool ZnxAlembicImporter::ResolveChannel(int32_t channel, int32_t& channelInSet) {
  channelInSet = -1;
  if (mCurrentObject < 0) return false;
  if (channel >= 0 && size_t(channel) < mChannelTable.size()) {
    mCurrentObject = mChannelTable[size_t(channel)].mObject;
    channelInSet = mChannelTable[size_t(channel)].mChannel;
  }
  return CurrentSet() != nullptr;
}

const ZnxAlembicChannel* ZnxAlembicImporter::ResolvedRecord(int32_t channel) {
  int32_t inSet = -1;
  return ResolveChannel(channel, inSet) ? CurrentSet()->GetChannel(inSet) : nullptr;
}

// Splits at the last '[' and last ']'. For "/xf/shape[P]", open is 9 and close is 11, which gives
// the path "/xf/shape" and the property "P". A name without brackets is a path alone with an empty
// property, which FindChannel turns into -1. On failure index is 0 and the current object is
// unchanged.
bool ZnxAlembicImporter::GetChannelIndex(const char* channelName, int32_t& index) {
  index = 0;
  if (!channelName || !*channelName) return false;
  const std::string name(channelName);
  std::string path = name, property;
  const size_t open = name.rfind('['), close = name.rfind(']');
  // A name whose last ']' comes before its last '[' has no property part.
  if (open != std::string::npos && close != std::string::npos && close > open) {
    path = name.substr(0, open);
    property = name.substr(open + 1, close - open - 1);
  }
  const auto found = mNameIndex.find(path);
  if (found == mNameIndex.end() || found->second < 0 || found->second >= GetObjectCount()) return false;
  mCurrentObject = found->second;
  const ZnxAlembicChannelSet* set = CurrentSet();
  const int32_t channel = set ? set->FindChannel(property.c_str()) : -1;
  // An (object, channel) pair already in the table keeps its index, so the same name always gives
  // the same index; otherwise a new entry is appended. Every property name an object lacks shares
  // its one -1 entry.
  for (size_t i = 0; i < mChannelTable.size(); ++i) {
    if (mChannelTable[i].mObject == mCurrentObject && mChannelTable[i].mChannel == channel) {
      index = int32_t(i);
      return true;
    }
  }
  mChannelTable.push_back({mCurrentObject, channel});
  index = int32_t(mChannelTable.size() - 1);
  return true;
}

// Counts only the current object's channels, so this is 0 right after opening and then follows
// whichever object the last query resolved.
int32_t ZnxAlembicImporter::GetChannelCount() const {
  const ZnxAlembicChannelSet* set = CurrentSet();
  return set ? set->GetChannelCount() : 0;
}

// An index outside the table falls through to set index -1, for which the set answers 0.
int32_t ZnxAlembicImporter::GetChannelSampleCount(int32_t channel) {
  int32_t inSet = -1;
  if (!ResolveChannel(channel, inSet)) return 0;
  return CurrentSet()->GetSampleCount(inSet);
}

bool ZnxAlembicImporter::GetChannelName(int32_t channel, ZnxString& name) {
  int32_t inSet = -1;
  if (!ResolveChannel(channel, inSet) || inSet < 0) return false;
  name = CurrentSet()->GetChannelName(inSet);
  return true;
}

// On failure start and end are left as they were.
void ZnxAlembicImporter::GetChannelTimeRange(int32_t channel, ZnxTime& start, ZnxTime& end) {
  int32_t inSet = -1;
  if (!ResolveChannel(channel, inSet) || inSet < 0) return;
  // The range of the object, not of the single property.
  const ZnxAlembicObjectHandle* handle = CurrentSet()->GetHandle();
  if (!handle) return;
  start = handle->GetStartTime();
  end = handle->GetEndTime();
}

int32_t ZnxAlembicImporter::GetChannelElementSize(int32_t channel) {
  const ZnxAlembicChannel* record = ResolvedRecord(channel);
  return record ? record->mElementSize : 0;
}

int32_t ZnxAlembicImporter::GetChannelExtent(int32_t channel) {
  const ZnxAlembicChannel* record = ResolvedRecord(channel);
  return record ? record->mExtent : 0;
}

int32_t ZnxAlembicImporter::GetChannelValueCount(int32_t channel) {
  const ZnxAlembicChannel* record = ResolvedRecord(channel);
  return record ? record->mValueCount : 0;
}

bool ZnxAlembicImporter::IsChannelFloat(int32_t channel) {
  const ZnxAlembicChannel* record = ResolvedRecord(channel);
  return record && record->mIsFloat;
}

// Only positions, normals and UVs are read, through the mesh converter at the time in seconds.
// Other kinds, object-only entries and a negative count give false. count is a number of values
// rather than floats: the 8 points of a cube fill 24 floats.
bool ZnxAlembicImporter::ReadChannelSample(int32_t channel, float* buffer, int32_t count, ZnxTime time) {
  int32_t inSet = -1;
  if (!ResolveChannel(channel, inSet) || inSet < 0 || count < 0) return false;
  const ZnxAlembicChannel* record = CurrentSet()->GetChannel(inSet);
  const ZnxAlembicChannelKind kind = record ? record->mKind : eZnxAlembicOther;
  // Taken after ResolveChannel, so it is the object the channel belongs to.
  const Abc::IObject object = GetWrappedObject(mCurrentObject);
  const double seconds = time.GetSecondDouble();
  switch (kind) {
    case eZnxAlembicPositions: return mMeshConverter.ReadPointSample(object, buffer, uint32_t(count), seconds);
    case eZnxAlembicNormals: return mMeshConverter.ReadNormalSample(object, buffer, uint32_t(count), seconds);
    case eZnxAlembicUVs: return mMeshConverter.ReadUVSample(object, buffer, uint32_t(count), seconds);
    default: return false;
  }
}
