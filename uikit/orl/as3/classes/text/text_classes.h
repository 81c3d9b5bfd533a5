#pragma once
// The classes of flash.text: TextField, TextFormat, StyleSheet, TextSnapshot, StaticText, the
// record classes TextLineMetrics and CSMSettings, TextRenderer's stubs and the constant classes.

#include "uikit/orl/as3/classes/toplevel/class_info.h"

#include <cstddef>

namespace Calyxa::Orl::AS3 {

extern const ClassTypeRecord kTextFieldType;
extern const ClassTypeRecord kTextFormatType;
extern const ClassTypeRecord kStyleSheetType;
extern const ClassTypeRecord kTextSnapshotType;
extern const ClassTypeRecord kTextLineMetricsType;
extern const ClassTypeRecord kStaticTextType;
extern const ClassTypeRecord kFontType;

extern const ClassInfoRecord kTextFieldClassInfo;
extern const ClassInfoRecord kTextFormatClassInfo;
extern const ClassInfoRecord kStyleSheetClassInfo;
extern const ClassInfoRecord kTextSnapshotClassInfo;
extern const ClassInfoRecord kStaticTextClassInfo;
extern const ClassInfoRecord kFontClassInfo;

// Every class of the package, for the library's table.
const ClassInfoRecord* const* GetTextClassList(size_t* count);

}  // namespace Calyxa::Orl::AS3
