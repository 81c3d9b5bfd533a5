#pragma once
// The constant key reducer reads its channel precisions from the import or export options;
// it lives with the options so that the animation layer does not depend on them.

class ZnxAnimCurveFilterConstantKeyReducer;
class ZnxIOSettings;

// The four channel precisions from the import or export options; importing also keeps one key.
void ZnxLoadConstantKeyReducerSettings(ZnxAnimCurveFilterConstantKeyReducer& reducer, bool forExport,
                                       const ZnxIOSettings& settings);
