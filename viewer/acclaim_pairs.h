#pragma once
// An Acclaim motion comes in two files: the skeleton (.asf) and its motion (.amc), read one
// after the other with one set of import options. When the user opens either, these find the
// other file beside it: the same name with the other extension, else the names of the usual
// take layout ("02.asf" with "02_01.amc"), else, for a motion, the folder's only skeleton.

#include "sdk/foundation/znx_string.h"

// The extension of the path, lower-cased: "asf", "amc" or anything else.
bool IsAcclaimSkeletonPath(const char* path);
bool IsAcclaimMotionPath(const char* path);
// The skeleton for a motion file, or empty when none is found.
ZnxString FindAcclaimSkeleton(const char* motionPath);
// The motion for a skeleton file (of "02.asf", "02.amc", else the first "02_*.amc" by name),
// or empty when none is found.
ZnxString FindAcclaimMotion(const char* skeletonPath);
