#pragma once
// The label table of a timeline (a movie's root or a sprite): label text to 0-based frame, names
// compared without regard to case, and the three questions players ask of it.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/hash_table.h"
#include "uikit/kernel/kit_string.h"
#include "uikit/orl/movie_load_data.h"

#include <cstdint>

namespace Calyxa::Orl {

using FrameLabelTable = HashTable<String, uint32_t, StringHashNoCase, StringEqualNoCase>;

// The frame a label names; with `allowNumber`, a numeric text names frame number - 1.
bool FindLabeledFrame(FrameLabelTable& labels, const char* label, int32_t* frame, bool allowNumber);
// The label of the greatest labelled frame not above `frame`.
bool FindFrameLabel(FrameLabelTable& labels, uint32_t frame, String* label, uint32_t* labelFrame);
// Appends every label of `frame`; false when it has none.
bool AppendFrameLabels(FrameLabelTable& labels, uint32_t frame, ArrayBuf<String>* out);

}  // namespace Calyxa::Orl
