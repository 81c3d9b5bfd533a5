/*
 * Reads the constant key reducer's four channel precisions from the import or export branch of the
 * IO settings, falling back to a fixed default for each one that is absent; importing also turns
 * on keeping one key.
 */
#include "sdk/io/znx_constant_key_reducer_settings.h"

#include "sdk/animation/filters/znx_constant_key_reducer.h"
#include "sdk/foundation/znx_string.h"
#include "sdk/io/znx_io_settings.h"

void ZnxLoadConstantKeyReducerSettings(ZnxAnimCurveFilterConstantKeyReducer& reducer, bool forExport,
                                       const ZnxIOSettings& settings) {
  const char* const base = forExport
      ? "Export|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRed"
      : "Import|IncludeGrp|Animation|CurveFilter|CurveFilterApplyCstKeyRed|CurveFilterCstKeyRed";
  auto read = [&](const char* suffix, double fallback) {
    ZnxString path(base);
    // The suffix is appended with no separator, so "RPrec" reads the property named
    // ...|CurveFilterCstKeyRedRPrec.
    path += suffix;
    return settings.GetDoubleProp(path.CStr(), fallback);
  };
  reducer.SetOtherPrecision(read("OPrec", 0.009));
  reducer.SetTranslationPrecision(read("TPrec", 9e-05));
  reducer.SetRotationPrecision(read("RPrec", 0.009));
  reducer.SetScalingPrecision(read("SPrec", 0.004));
  if (!forExport) reducer.SetKeepOneKey(true);
}
