/*
 * Reads the character fields of a native file through a ZnxFieldStream: the "LINK" entries of a
 * character group, and the template name, offsets and optional rotation space inside one entered
 * link block. ZnxNativeReadCharacterGroup maps each link to a group element, by node name or by
 * position. It enters that link's block and hands the element to the caller's readLink.
 * ZnxNativeReadCharacterLinkFields fills a ZnxCharacterLink from an already entered block, mirrors
 * the offsets into its property handles and ends with the rotation space. Every OpenField or
 * OpenFieldOccurrence here is paired with CloseField, and every successful EnterBlock with
 * LeaveBlock.
 */
#include "sdk/io/native/znx_native_character_fields.h"

#include <cstring>
#include <string>

#include "sdk/foundation/znx_type_codes.h"
#include "sdk/foundation/znx_vector4.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/object/znx_property.h"
#include "sdk/shading/znx_character_link.h"
#include "sdk/shading/znx_character_nodes.h"

namespace {

// Returns the text after the first "::", so "Model::Hips" gives "Hips"; a name without "::" comes
// back whole.
const char* CharacterFieldsCutPrefix(const char* name) {
  const char* cut = std::strstr(name, "::");
  return cut ? cut + 2 : name;
}

// An invalid handle is left alone. Only the first three components are written, as a double
// triple; the fourth is dropped.
void CharacterFieldsSetVector(ZnxProperty& property, const ZnxVector4& vector) {
  if (!property.IsValid()) return;
  const double values[3] = {vector[0], vector[1], vector[2]};
  property.Set(values, eZnxDouble3);
}

// Reads prefix plus axis, so "TOFFSET" reads "TOFFSETX", "TOFFSETY" and "TOFFSETZ". Each missing
// axis takes the fallback on its own, and the fourth component is always 0.
ZnxVector4 CharacterFieldsReadXYZ(ZnxFieldStream* stream, const char* prefix, double fallback) {
  ZnxVector4 out;
  const char* axes[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    out[i] = stream->ReadDoubleField((std::string(prefix) + axes[i]).c_str(), fallback);
  }
  out[3] = 0.0;
  return out;
}

// Reads up to three doubles of a field into the buffer; false when the field is absent.
bool CharacterFieldsReadTriple(ZnxFieldStream* stream, const char* name, double* values) {
  if (!stream->OpenField(name)) return false;
  stream->ReadDoubles(values, 3);
  stream->CloseField();
  return true;
}

}  // namespace

void ZnxNativeReadCharacterGroup(ZnxFieldStream* stream, int32_t group,
                                 const std::function<void(int32_t element)>& readLink) {
  // A null stream or an out-of-range group reads nothing, and readLink never runs.
  if (!stream || group < 0 || group >= kZnxCharacterGroupCount) return;
  const int32_t links = stream->GetFieldCount("LINK");
  bool named = false;
  if (links > 0 && stream->OpenFieldOccurrence("LINK", 0)) {
    // Only the first LINK decides the mode. If its first value, with any "::" prefix removed, is
    // non-empty, the whole group is matched by name. An empty name, a bare "Model::" or a
    // value-less first link selects positional mode.
    named = stream->GetRemainingValueCount() > 0 && *CharacterFieldsCutPrefix(stream->ReadString()) != '\0';
    stream->CloseField();
  }
  if (named) {
    // bound starts at the requested group and only changes after a successful lookup. found is
    // reset from it on each link, so a failed search leaves the range for later links as it was.
    int32_t bound = group;
    for (int32_t i = 0; i < links; ++i) {
      if (!stream->OpenFieldOccurrence("LINK", i)) continue;
      // A link with no values is looked up under the empty name.
      const std::string name = CharacterFieldsCutPrefix(stream->GetRemainingValueCount() > 0 ? stream->ReadString() : "");
      int32_t found = bound;
      int32_t position = -1;
      // An unknown name, or a match with a negative position, skips the link, but its field is
      // still closed below.
      if (FindCharacterNodeInGroups(name.c_str(), true, found, position) && position >= 0) {
        bound = found;
        // readLink runs only when the link has a block that could be entered. LeaveBlock is called
        // only after a successful EnterBlock.
        if (stream->HasBlock() && stream->EnterBlock()) {
          readLink(GetCharacterGroupElementByIndex(found, position));
          stream->LeaveBlock();
        }
      }
      stream->CloseField();
    }
    return;
  }
  // Positional mode maps link i to element i. With 3 elements and 5 links, links 3 and 4 are
  // opened and closed but never read.
  const int32_t elements = GetCharacterGroupCount(group);
  for (int32_t i = 0; i < links; ++i) {
    if (!stream->OpenFieldOccurrence("LINK", i)) continue;
    if (i < elements && stream->HasBlock() && stream->EnterBlock()) {
      readLink(GetCharacterGroupElementByIndex(group, i));
      stream->LeaveBlock();
    }
    stream->CloseField();
  }
}

void ZnxNativeReadCharacterLinkFields(ZnxFieldStream* stream, ZnxCharacterLink* link) {
  if (!stream || !link) return;
  // A missing or empty NAME keeps the previous template name and property value.
  const ZnxString name = stream->ReadStringField("NAME", "");
  if (!name.IsEmpty()) {
    link->mTemplateName = name;
    if (link->mPropertyTemplateName.IsValid()) link->mPropertyTemplateName.Set<ZnxString>(name);
  }
  link->mOffsetT = CharacterFieldsReadXYZ(stream, "TOFFSET", 0.0);
  link->mOffsetR = CharacterFieldsReadXYZ(stream, "ROFFSET", 0.0);
  // Scaling defaults to 1.0 per axis, so absent SOFFSET fields give unit scale; the other offsets
  // default to 0.
  link->mOffsetS = CharacterFieldsReadXYZ(stream, "SOFFSET", 1.0);
  link->mParentROffset = CharacterFieldsReadXYZ(stream, "PARENTROFFSET", 0.0);
  CharacterFieldsSetVector(link->mPropertyOffsetT, link->mOffsetT);
  CharacterFieldsSetVector(link->mPropertyOffsetR, link->mOffsetR);
  CharacterFieldsSetVector(link->mPropertyOffsetS, link->mOffsetS);
  CharacterFieldsSetVector(link->mPropertyParentROffset, link->mParentROffset);
  // The rotation space is read last, from the same entered block as the offsets.
  ZnxNativeReadCharacterRotationSpace(stream, link);
}

void ZnxNativeReadCharacterRotationSpace(ZnxFieldStream* stream, ZnxCharacterLink* link) {
  if (!link || !stream) return;
  // Without the field, the flag is cleared explicitly. The rotation values already in the record
  // stay as they were.
  if (!stream->OpenField("ROTATIONSPACE")) {
    link->mHasRotSpace = false;
    return;
  }
  // The field's presence alone sets the flag. When it has no enterable block, nothing else
  // changes.
  link->mHasRotSpace = true;
  if (stream->HasBlock() && stream->EnterBlock()) {
    double values[3] = {0, 0, 0};
    // A missing PRE or POST leaves that rotation untouched. The w component is set to 0.
    if (CharacterFieldsReadTriple(stream, "PRE", values)) link->mPreRotation.Set(values[0], values[1], values[2], 0.0);
    if (CharacterFieldsReadTriple(stream, "POST", values)) link->mPostRotation.Set(values[0], values[1], values[2], 0.0);
    link->mAxisLength = stream->ReadDoubleField("AXISLEN", 0.0);
    link->mRotationOrder = stream->ReadIntField("ORDER", 0);
    ZnxLimits& limits = link->mRLimits;
    // Any non-zero int enables a limit, and each axis is read independently with a default of off.
    limits.SetMinActive(stream->ReadIntField("XMINENABLE", 0) != 0, stream->ReadIntField("YMINENABLE", 0) != 0,
                        stream->ReadIntField("ZMINENABLE", 0) != 0);
    limits.SetMaxActive(stream->ReadIntField("XMAXENABLE", 0) != 0, stream->ReadIntField("YMAXENABLE", 0) != 0,
                        stream->ReadIntField("ZMAXENABLE", 0) != 0);
    // One buffer for both: a missing "MAX" repeats the minimum.
    double buffer[3] = {0, 0, 0};
    // A missing MIN leaves the zero-initialised buffer, so the minimum becomes (0, 0, 0).
    CharacterFieldsReadTriple(stream, "MIN", buffer);
    limits.SetMin(ZnxVector3(buffer[0], buffer[1], buffer[2]));
    CharacterFieldsReadTriple(stream, "MAX", buffer);
    limits.SetMax(ZnxVector3(buffer[0], buffer[1], buffer[2]));
    stream->LeaveBlock();
  }
  // Runs whether or not the block was entered, balancing the OpenField above.
  stream->CloseField();
}
