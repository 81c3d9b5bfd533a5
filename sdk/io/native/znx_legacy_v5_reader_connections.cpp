// The "Connections" section of a new-layout version-5 file, the keyword tables of the format
// and the name routines the section readers share.

#include <cstring>

#include "sdk/foundation/znx_file_utils.h"
#include "sdk/foundation/znx_path_utils.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_legacy_v5_reader.h"
#include "sdk/object/znx_property.h"
#include "sdk/shading/znx_constraint.h"

namespace {

// The kind of a "Connect": the format keeps at most 31 characters of it.
constexpr size_t kV5ConnectKindLength = 31;

// The position of text in a table, plus first; 0 for a text outside it.
template <size_t N>
int32_t V5KeywordValue(const char* text, const char* const (&table)[N], const int32_t (&values)[N]) {
  // A linear scan with exact, case-sensitive matching that returns the entry of values at the
  // first matching position. A null text matches nothing and yields 0.
  for (size_t i = 0; i < N; ++i) {
    if (text && std::strcmp(text, table[i]) == 0) return values[i];
  }
  return 0;
}

}  // namespace

int32_t ZnxLegacyV5Reader::MappingMode(const char* text) {
  static const char* const kTexts[] = {"ByVertice", "ByPolygonVertex", "ByPolygon", "AllSame"};
  // For example, "ByPolygon" gives 3, while "byPolygon" or an unknown word gives 0.
  static const int32_t kValues[] = {1, 2, 3, 5};
  return V5KeywordValue(text, kTexts, kValues);
}

int32_t ZnxLegacyV5Reader::ReferenceMode(const char* text) {
  static const char* const kTexts[] = {"Index", "IndexToDirect"};
  static const int32_t kValues[] = {1, 2};
  return V5KeywordValue(text, kTexts, kValues);
}

int32_t ZnxLegacyV5Reader::TextureBlendMode(const char* text) {
  static const char* const kTexts[] = {"Add", "Modulate", "Modulate2", "Over", "MaxBlend"};
  // The values are not consecutive: "MaxBlend" gives 31, right after "Over" at 4.
  static const int32_t kValues[] = {1, 2, 3, 4, 31};
  return V5KeywordValue(text, kTexts, kValues);
}

int32_t ZnxLegacyV5Reader::ConstraintType(const char* text) {
  static const char* const kTexts[] = {"Position From Positions", "Rotation From Rotations", "Scale From Scales",
                                       "Parent-Child",            "Single Chain IK",         "Aim",
                                       "Character"};
  // This table must keep the same length and order as kTexts, because the text at position i
  // yields the constraint kind at position i.
  static const int32_t kValues[] = {ZnxConstraint::ePosition, ZnxConstraint::eRotation,      ZnxConstraint::eScale,
                                    ZnxConstraint::eParent,   ZnxConstraint::eSingleChainIK, ZnxConstraint::eAim,
                                    ZnxConstraint::eCharacter};
  return V5KeywordValue(text, kTexts, kValues);
}

const char* ZnxLegacyV5Reader::StripTypePrefix(const char* text) {
  if (!text) return "";
  // Cuts at the first "::" only: "Model::Cube" gives "Cube", "A::B::C" gives "B::C", and text
  // without "::" comes back as is. The result points into the caller's string, so it is valid only
  // as long as that string is.
  const char* cut = std::strstr(text, "::");
  return cut ? cut + 2 : text;
}

ZnxString ZnxLegacyV5Reader::MapProducerCameraName(const char* name) {
  static const char* const kNames[] = {"Producer Perspective", "Producer Top",  "Producer Front", "Producer Back",
                                       "Producer Right",       "Producer Left", "Camera Switcher"};
  const char* text = name ? name : "";
  // Only a name with the "Model::" prefix is mapped: "Model::Producer Top" becomes "Producer Top",
  // while "Model::Cube" and a bare "Producer Top" come back unchanged.
  if (std::strncmp(text, "Model::", 7) == 0) {
    for (const char* producer : kNames) {
      if (std::strcmp(text + 7, producer) == 0) return ZnxString(producer);
    }
  }
  return ZnxString(text);
}

ZnxString ZnxLegacyV5Reader::ResolveMediaPath(const char* fileName, const char* relativeName) const {
  // Media are local files: a drive, network or URL path from a file is never resolved, so
  // that reading a scene never reaches out to another machine.
  auto local = [this](const char* name) {
    if (!name || !*name || ZnxPathUtils::IsForeign(name) || std::strstr(name, "://") ||
        std::strncmp(name, "//", 2) == 0 || std::strncmp(name, "\\\\", 2) == 0 || !mStream) {
      return ZnxString();
    }
    return mStream->GetFullPath(name);
  };
  const ZnxString absolute = local(fileName);
  const ZnxString relative = local(relativeName);
  // An existing absolute path wins, then an existing relative one. When neither file exists, the
  // absolute candidate is returned if it is non-empty, otherwise the relative one, which may be
  // empty.
  if (!absolute.IsEmpty() && ZnxFileUtils::Exist(absolute.CStr())) return absolute;
  if (!relative.IsEmpty() && ZnxFileUtils::Exist(relative.CStr())) return relative;
  return absolute.IsEmpty() ? relative : absolute;
}

bool ZnxLegacyV5Reader::CheckPassword(const char* password) {
  // Passes when there is no stream or the file has no password; otherwise the stream judges the
  // given password.
  return !mStream || !mStream->HasPassword() || mStream->CheckPassword(password);
}

int32_t ZnxLegacyV5Reader::FindNameIndex(const std::vector<ZnxString>& names, const char* name) {
  for (size_t i = 0; i < names.size(); ++i) {
    // Returns the index of the first equal name. A null name is compared as an empty string, and
    // -1 means no match.
    if (names[i] == (name ? name : "")) return static_cast<int32_t>(i);
  }
  return -1;
}

bool ZnxLegacyV5Reader::ReadConnections() {
  ZnxFieldStream* stream = mStream;
  // A file without a Connections section reads as success; the method returns true on every path.
  if (!stream->OpenField("Connections")) return true;
  if (stream->EnterBlock()) {
    while (stream->OpenField("Connect")) {
      const char* read = stream->ReadString();
      // The kind is cut to 31 characters before comparing, so an overlong kind matches none of the
      // three.
      const ZnxString kind(read, static_cast<uint64_t>(strnlen(read, kV5ConnectKindLength)));
      const bool objectToObject = kind == "OO";
      const bool propertyToObject = kind == "PO";
      const bool objectToProperty = kind == "OP";
      if (objectToObject || propertyToObject || objectToProperty) {
        // The values come in a fixed order per kind: OO holds source then destination, PO puts the
        // source property between them, and OP puts the destination property last.
        ZnxObject* source = FindObject(stream->ReadString());
        const ZnxString sourceProperty(propertyToObject ? stream->ReadString() : "");
        ZnxObject* destination = FindObject(stream->ReadString());
        const ZnxString destinationProperty(objectToProperty ? stream->ReadString() : "");
        ZnxProperty from = source && propertyToObject ? source->FindProperty(sourceProperty.CStr()) : ZnxProperty();
        // OO and PO connect to the destination object itself, through its root property.
        ZnxProperty to = destination ? (objectToProperty ? destination->FindProperty(destinationProperty.CStr())
                                                         : destination->GetRootProperty())
                                     : ZnxProperty();
        // Connections naming an object or property the file does not have are dropped; a
        // loop they make between nodes is cut by the read's graph check.
        if (source && to.IsValid() && (!propertyToObject || from.IsValid())) {
          if (propertyToObject) {
            // Existing connections are checked first, so a repeated Connect adds nothing.
            if (!to.IsConnectedSourceProperty(from)) to.ConnectSourceProperty(from);
          } else if (!to.IsConnectedSource(source)) {
            to.ConnectSource(source);
          }
        }
      }
      // Any other kind is skipped here, with its remaining values left unread.
      stream->CloseField();
    }
    stream->LeaveBlock();
  }
  stream->CloseField();
  return true;
}
