#pragma once
// Walking the nested blocks of a version-5 file: a field's block, and the blocks of every
// occurrence of a field.

#include <cstdint>

#include "sdk/io/native/znx_field_stream.h"

// Runs fn inside the entered block of the named field's next occurrence; false when the current
// block has none left (a field without a block is opened and closed all the same).
template <typename Fn>
bool ZnxLegacyV5InBlock(ZnxFieldStream* stream, const char* field, Fn fn) {
  if (!stream->OpenField(field)) return false;
  if (stream->HasBlock() && stream->EnterBlock()) {
    fn();
    stream->LeaveBlock();
  }
  stream->CloseField();
  return true;
}

// Runs fn inside the entered block of every occurrence of the field.
template <typename Fn>
void ZnxLegacyV5EachBlock(ZnxFieldStream* stream, const char* field, Fn fn) {
  const int32_t count = stream->GetFieldCount(field);
  for (int32_t i = 0; i < count; ++i) {
    if (!stream->OpenFieldOccurrence(field, i)) continue;
    if (stream->HasBlock() && stream->EnterBlock()) {
      fn();
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
}
