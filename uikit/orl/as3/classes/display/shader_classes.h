#pragma once
// The shader classes of flash.display: registered so that movies naming them load and run, with
// no shader execution behind them. Every member is the shared "not implemented" stub; only the
// constant classes ShaderParameterType and ShaderPrecision carry values.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

extern const ClassInfoRecord* const kShaderClassList[];
extern const size_t kShaderClassCount;

}  // namespace Calyxa::Orl::AS3
