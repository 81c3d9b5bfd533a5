#pragma once
// Parses a COLLADA file into a libxml2 document. Number arrays of large models run past
// libxml2's default text-node limit (10 MB: a million-triangle "p" holds 15-20 MB), so the
// parse lifts that limit and sets its own in its place: the file's size, the nesting depth and
// the number of elements are capped, no DTD is loaded, no entity substituted, nothing fetched
// from the network, and a document with a DOCTYPE is refused outright.

#include <cstdint>

#include "sdk/foundation/znx_string.h"

struct _xmlDoc;
class ZnxFile;

struct ZnxColladaParseLimits {
  uint64_t mMaxFileBytes = uint64_t{1} << 30;
  int32_t mMaxDepth = 1024;
  int64_t mMaxElements = 8'000'000;
};

struct ZnxColladaParseResult {
  _xmlDoc* mDocument = nullptr;
  // Elements in the document.
  int64_t mElementCount = 0;
  // Why the parse failed, when a limit or a DOCTYPE stopped it; empty for malformed XML.
  ZnxString mReason;
};

// Reads the open file from its start; `url` names it in libxml2's base URI.
ZnxColladaParseResult ZnxColladaParseFile(ZnxFile& file, const char* url,
                                          const ZnxColladaParseLimits& limits = {});
