#pragma once
// A scene's scene-wide settings: the axis system (and the authoring application's up axis),
// the length unit (and the authoring unit), the ambient colour, the default camera, the time
// mode with its custom rate, the time protocol, the snap mode, the default timeline span and
// the time markers. Everything lives in properties, so files store them as ordinary
// properties; the properties are authoritative.

#include <cstdint>

#include "sdk/foundation/znx_color.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/foundation/znx_system_unit.h"
#include "sdk/foundation/znx_time.h"
#include "sdk/foundation/znx_time_span.h"
#include "sdk/object/znx_object.h"
#include "sdk/scene/znx_axis_system.h"

struct ZnxTimeMarker {
  ZnxString mName;
  ZnxTime mTime;
  bool mLoop = false;
};

class ZnxGlobalSettings : public ZnxObject {
  ZNX_OBJECT_DECLARE(ZnxGlobalSettings);

 public:
  ZnxObject& Copy(const ZnxObject& source) override;
  void Construct(const ZnxObject* source) override;
  void ConstructProperties(bool force) override;

  // Writes the six axis properties too.
  void SetAxisSystem(const ZnxAxisSystem& axisSystem);
  // Read back from the six axis properties: an axis outside 0..2 reads as 0, a negative sign
  // as -1 and any other as +1.
  ZnxAxisSystem GetAxisSystem();
  void SetOriginalUpAxis(const ZnxAxisSystem& axisSystem);
  // 0, 1 or 2; -1 when none is set.
  int32_t GetOriginalUpAxis() const;
  void SetSystemUnit(const ZnxSystemUnit& unit);
  ZnxSystemUnit GetSystemUnit() const;
  void SetOriginalSystemUnit(const ZnxSystemUnit& unit);
  ZnxSystemUnit GetOriginalSystemUnit() const;

  // Alpha is not stored; it reads back as 1.
  void SetAmbientColor(const ZnxColor& color);
  ZnxColor GetAmbientColor() const;
  bool SetDefaultCamera(const char* name);
  ZnxString GetDefaultCamera() const;

  void SetTimeMode(int32_t mode);
  // "Default" (0) yields the process-wide time mode, and that being 0 too, 6 ("Frames30").
  int32_t GetTimeMode() const;
  void SetTimeProtocol(int32_t protocol);
  // "DefaultProtocol" (2) yields the process-wide protocol, and that being 2 too, 1.
  int32_t GetTimeProtocol() const;
  void SetSnapOnFrameMode(int32_t mode);
  int32_t GetSnapOnFrameMode() const;
  void SetTimelineDefaultTimeSpan(const ZnxTimeSpan& span);
  ZnxTimeSpan GetTimelineDefaultTimeSpan() const;
  void SetCustomFrameRate(double rate);
  // -1 unless the effective time mode is "Custom".
  double GetCustomFrameRate() const;

  int32_t GetTimeMarkerCount();
  ZnxTimeMarker GetTimeMarker(int32_t index, ZnxStatus* status = nullptr);
  void AddTimeMarker(const ZnxTimeMarker& marker, ZnxStatus* status = nullptr);
  void SetTimeMarker(int32_t index, const ZnxTimeMarker& marker, ZnxStatus* status = nullptr);
  void RemoveAllTimeMarkers();
  // Accepted for -1 (none) to count - 1.
  bool SetCurrentTimeMarker(int32_t index, ZnxStatus* status = nullptr);
  int32_t GetCurrentTimeMarker() const;

  ZnxProperty UpAxis;
  ZnxProperty UpAxisSign;
  ZnxProperty FrontAxis;
  ZnxProperty FrontAxisSign;
  ZnxProperty CoordAxis;
  ZnxProperty CoordAxisSign;
  ZnxProperty OriginalUpAxis;
  ZnxProperty OriginalUpAxisSign;
  ZnxProperty UnitScaleFactor;
  ZnxProperty OriginalUnitScaleFactor;
  ZnxProperty AmbientColor;
  ZnxProperty DefaultCamera;
  ZnxProperty TimeMode;
  ZnxProperty TimeProtocol;
  ZnxProperty SnapOnFrameMode;
  ZnxProperty TimeSpanStart;
  ZnxProperty TimeSpanStop;
  ZnxProperty CustomFrameRate;
  ZnxProperty TimeMarker;
  ZnxProperty CurrentTimeMarker;

 protected:
  ZnxGlobalSettings(ZnxManager* manager, const char* name) : ZnxObject(manager, name) {}

 private:
  void WriteAxisProperties();
  void WriteTimeMarker(int32_t index, const ZnxTimeMarker& marker, bool append,
                       ZnxStatus* status);
  void DestroyTimeMarkers();
  void TakeTimeMarkers(ZnxGlobalSettings& from);
  // The stored mode, or for "Default" the process-wide one (which may be 0 too).
  int32_t GetEffectiveTimeMode() const;
  int32_t GetInt(const ZnxProperty& property, int32_t typeCode = 10) const;
  void SetInt(ZnxProperty& property, int32_t value, int32_t typeCode = 10);
  double GetDouble(const ZnxProperty& property) const;
  void SetDouble(ZnxProperty& property, double value);

  ZnxAxisSystem mAxisSystem;
  int32_t mTimeMarkerCount = 0;
};
