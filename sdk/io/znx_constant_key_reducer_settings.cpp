// The constant key reducer reads its channel precisions from the import or export options;
// it lives with the options so that the animation layer does not depend on them.

#include "sdk/animation/filters/znx_constant_key_reducer.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_io_settings.h"

void ZnxAnimCurveFilterConstantKeyReducer::LoadSettings(bool forExport,
                                                        const ZnxIOSettings& settings) {
  const char* const base = forExport
      ? "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRed"
      : "Import|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRed";
  auto read = [&](const char* suffix, double fallback) {
    ZnxString path(base);
    path += suffix;
    return settings.GetDoubleProp(path.CStr(), fallback);
  };
  mOtherPrecision = read("OPrec", 0.009);
  mTranslationPrecision = read("TPrec", 9e-05);
  mRotationPrecision = read("RPrec", 0.009);
  mScalingPrecision = read("SPrec", 0.004);
  if (!forExport) mKeepOneKey = true;
}
