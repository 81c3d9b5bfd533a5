#pragma once
// An image or movie file used by textures and lights: its path (absolute and relative), frame
// range and playback settings, and the three fields the native format keeps for it. The
// objects that use it (file textures, lights, binding tables) are destinations of its root
// property and get its file names when they are connected.

#include <cstdint>

#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/object/znx_object.h"

class ZnxVideo : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxVideo);

 public:
  enum EInterlaceMode : int32_t {
    eNone,
    eFields,
    eHalfEven,
    eHalfOdd,
    eFullEven,
    eFullOdd,
    eFullEvenOdd
  };
  enum EAccessMode : int32_t { eDisk, eMemory, eDiskAsync };

  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;
  ZnxStringList GetKindFlags() const override;
  bool ConnectNotify(const ZnxConnectEvent& event) override;

  bool GetImageSequence() const { return ImageSequence.Get<bool>(); }
  void SetImageSequence(bool value);
  int32_t GetImageSequenceOffset() const { return ImageSequenceOffset.Get<int32_t>(); }
  void SetImageSequenceOffset(int32_t value);
  double GetFrameRate() const { return FrameRate.Get<double>(); }
  int32_t GetLastFrame() const { return LastFrame.Get<int32_t>(); }
  int32_t GetWidth() const { return Width.Get<int32_t>(); }
  int32_t GetHeight() const { return Height.Get<int32_t>(); }
  int32_t GetStartFrame() const { return StartFrame.Get<int32_t>(); }
  void SetStartFrame(int32_t value);
  int32_t GetStopFrame() const { return StopFrame.Get<int32_t>(); }
  void SetStopFrame(int32_t value);
  double GetPlaySpeed() const { return PlaySpeed.Get<double>(); }
  void SetPlaySpeed(double value);
  ZnxTime GetOffset() const;
  void SetOffset(const ZnxTime& value);
  int32_t GetInterlaceMode() const { return InterlaceMode.Get<int32_t>(); }
  void SetInterlaceMode(int32_t value);
  bool GetFreeRunning() const { return FreeRunning.Get<bool>(); }
  void SetFreeRunning(bool value);
  bool GetLoop() const { return Loop.Get<bool>(); }
  void SetLoop(bool value);
  int32_t GetAccessMode() const { return AccessMode.Get<int32_t>(); }
  void SetAccessMode(int32_t value);

  ZnxString GetFileName() const { return Path.Get<ZnxString>(); }
  // False for a null or empty name; the first file texture that uses the video follows.
  bool SetFileName(const char* name);
  const char* GetRelativeFileName() const { return mRelativeFileName.CStr(); }
  bool SetRelativeFileName(const char* name);

  void SetUseMipMap(bool value) { mUseMipMap = value; }
  bool GetUseMipMap() const { return mUseMipMap; }
  void SetOriginalFormat(bool value) { mOriginalFormat = value; }
  bool GetOriginalFormat() const { return mOriginalFormat; }
  void SetOriginalFilename(const char* name) { mOriginalFilename = name ? name : ""; }
  const char* GetOriginalFilename() const { return mOriginalFilename.CStr(); }
  void ResetOriginalFile();

  ZnxProperty ImageSequence;
  ZnxProperty ImageSequenceOffset;
  ZnxProperty FrameRate;
  ZnxProperty LastFrame;
  ZnxProperty Width;
  ZnxProperty Height;
  ZnxProperty Path;
  ZnxProperty StartFrame;
  ZnxProperty StopFrame;
  ZnxProperty PlaySpeed;
  ZnxProperty Offset;
  ZnxProperty InterlaceMode;
  ZnxProperty FreeRunning;
  ZnxProperty Loop;
  ZnxProperty AccessMode;

 protected:
  ZnxVideo(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  bool mUseMipMap = false;
  bool mOriginalFormat = true;
  ZnxString mOriginalFilename;
  ZnxString mRelativeFileName;
};
