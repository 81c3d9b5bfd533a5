// Characters, control sets and gobos of a version-5 file. Not read yet.

#include "sdk/io/native/znx_legacy_v5_reader.h"

void ZnxLegacyV5Reader::ReadCharacter(ZnxCharacter* /*character*/) {}

void ZnxLegacyV5Reader::ReadOldLayoutCharacters(ZnxScene* /*scene*/) {}

void ZnxLegacyV5Reader::ReadGobos(ZnxScene* /*scene*/) {}
