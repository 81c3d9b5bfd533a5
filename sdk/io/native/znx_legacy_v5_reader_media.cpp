// The old layout's "Media" section: video clips and embedded content. Not read yet.

#include "sdk/io/native/znx_legacy_v5_reader.h"

void ZnxLegacyV5Reader::ReadMedia(ZnxScene* /*scene*/) {}
