// Poses of a version-5 file: bind and rest poses, character poses with their nested scenes,
// and the old layout's poses in "SceneGenericPersistence". Not read yet: a pose whose body is
// not read is not kept.

#include "sdk/io/native/znx_legacy_v5_reader.h"

bool ZnxLegacyV5Reader::ReadPose(ZnxScene* /*scene*/, ZnxPose* /*pose*/) { return false; }

bool ZnxLegacyV5Reader::ReadCharacterPose(ZnxCharacterPose* /*pose*/) { return false; }

bool ZnxLegacyV5Reader::ReadCharacterAndBindPoses(ZnxScene* /*scene*/) { return false; }

bool ZnxLegacyV5Reader::ReadBindAndRestPoses(ZnxScene* /*scene*/) { return false; }
