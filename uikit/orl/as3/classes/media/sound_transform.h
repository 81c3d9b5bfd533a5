#pragma once
// flash.media.SoundTransform (a volume and a pan, unchecked), SoundLoaderContext and ID3Info: the
// small value classes of the media package.

#include "uikit/orl/as3/classes/toplevel/class_info.h"
#include "uikit/orl/as3/classes/toplevel/library_traits.h"

namespace Calyxa::Orl::AS3 {

class SoundTransformInstance : public ObjectInstance {
 public:
  explicit SoundTransformInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  // volume := first argument, pan := second, each converted to Number and only when given.
  void AS3Constructor(unsigned argc, const Value* argv) override;

  double Volume = 1;
  double Pan = 0;
};

class SoundLoaderContextInstance : public ObjectInstance {
 public:
  explicit SoundLoaderContextInstance(InstanceTraits* traits) : ObjectInstance(traits) {}
  double BufferTime = 1000;
  bool CheckPolicyFile = false;
};

class ID3InfoInstance : public ObjectInstance {
 public:
  static constexpr unsigned kFieldCount = 7;
  explicit ID3InfoInstance(InstanceTraits* traits);
  void VisitChildren(GcCollector* collector, GcVisitFn visit) override;
  // album, artist, comment, genre, songName, track, year.
  Value Fields[kFieldCount];
};

// Writes "The method <class>::<member>() is not implemented" and a line break to the machine's
// log, as the media classes' stubs do.
void LogMediaStub(VM& vm, const char* className, const char* member);

extern const ClassTypeRecord kSoundTransformType;
extern const ClassInfoRecord kSoundTransformClassInfo;
extern const ClassTypeRecord kSoundLoaderContextType;
extern const ClassInfoRecord kSoundLoaderContextClassInfo;
extern const ClassTypeRecord kID3InfoType;
extern const ClassInfoRecord kID3InfoClassInfo;

}  // namespace Calyxa::Orl::AS3
