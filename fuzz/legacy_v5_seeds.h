#pragma once
// Cuts the version-5 writer's scene into small seeds for the version-5 reader's target. The
// writer stores a character with every link, every filter parameter and every control-set slot
// and seven producer cameras, 135 KB in all: each mutated input then paid for reading all of
// it, and the many features one such input hits made libFuzzer's rare-feature bookkeeping the
// larger part of the run. A cut keeps some of the fields; inside them it also drops what
// repeats a path already kept: character and control-set links past the second of a group,
// filter parameters of a kind (the types of the properties they set) already kept, a link's
// field repeated under the same name, and producer cameras between the first and the last.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fuzz/native_six_seeds.h"
#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"

namespace legacy_v5_seeds {

using native_six_seeds::Value;

struct Cut {
  // Whether a field of the first section is copied, from the name of the block it is in (empty
  // at the top), its own name and its values.
  std::function<bool(const std::string& block, const std::string& name, const std::vector<Value>& values)> keep;
  // The kind of a filter parameter, from its NAME: one parameter of each kind is kept.
  std::function<std::string(const std::string& name)> parameterKind;
  // Raw fields put before the first section's fields, so that the section is long enough for
  // the field stream to index its records lazily (large blocks read only where opened), as it
  // did in the whole file.
  int32_t padding = 0;
};

namespace detail {

// The NAME of a PARAM block, read ahead without moving the copy along.
inline std::string ParameterName(ZnxFieldStream& r) {
  std::string name;
  if (!r.HasBlock() || !r.EnterBlock()) return name;
  if (r.OpenField("NAME")) {
    if (r.GetRemainingValueCount() > 0 && r.GetValueType() == 'S') name = r.ReadString();
    r.CloseField();
  }
  r.LeaveBlock();
  return name;
}

// The occurrence indexes of a field name that the copy keeps.
inline std::vector<int32_t> KeptOccurrences(ZnxFieldStream& r, const std::string& block, const std::string& name,
                                            const Cut& cut, std::set<std::string>& kinds) {
  const int32_t count = r.GetFieldCount(name.c_str());
  std::vector<int32_t> kept;
  const bool link = block == "LINK" || block == "REFERENCE" || block.find("FLOOR") != std::string::npos;
  for (int32_t i = 0; i < count; ++i) {
    // Inside a link every field is read once, by name: the writer's repeats add nothing.
    if (link && i > 0) break;
    if (name == "LINK" && i >= 2) break;
    if (name == "Camera" && block == "Settings" && i > 0 && i + 1 < count) continue;
    if (name == "PARAM" && cut.parameterKind) {
      if (!r.OpenFieldOccurrence(name.c_str(), i)) continue;
      const std::string kind = cut.parameterKind(ParameterName(r));
      r.CloseField();
      if (!kinds.insert(kind).second) continue;
    }
    kept.push_back(i);
  }
  return kept;
}

inline bool CopyBlock(ZnxFieldStream& r, ZnxFieldStream& w, const std::string& block, const Cut& cut) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < r.GetFieldNameCount(); ++i) names.emplace_back(r.GetFieldName(i));
  std::set<std::string> kinds;
  for (const std::string& name : names) {
    for (int32_t i : KeptOccurrences(r, block, name, cut, kinds)) {
      if (!r.OpenFieldOccurrence(name.c_str(), i)) return false;
      std::vector<Value> values;
      if (!native_six_seeds::ReadValues(r, values)) return false;
      if (cut.keep && !cut.keep(block, name, values)) {
        r.CloseField();
        continue;
      }
      if (!native_six_seeds::CopyFieldWith(r, w, name, values, [&] { return CopyBlock(r, w, name, cut); }))
        return false;
    }
  }
  return true;
}

}  // namespace detail

// Copies the binary version-5 file at from to to, cut; the later sections (the Summary) whole.
inline bool CutFile(const std::string& from, const std::string& to, const Cut& cut) {
  ZnxStatus readStatus;
  ZnxFieldStream r(&readStatus, false);
  ZnxFileHeaderInfo info;
  if (!r.OpenFile(from.c_str(), nullptr, false, true, &info)) return false;
  ZnxStatus writeStatus;
  ZnxFieldStream w(&writeStatus, false);
  w.SetVersion7Mode(false);
  bool ok = w.CreateFileWithHeader(to.c_str(), nullptr, true, false, &info);
  // Each under the 4 KiB up to which the lazy index still takes a record.
  const std::string pad(4000, '\0');
  for (int32_t i = 0; ok && i < cut.padding; ++i) {
    w.BeginField("Padding");
    w.WriteRaw(pad.data(), static_cast<int64_t>(pad.size()));
    w.EndField();
  }
  ok = ok && detail::CopyBlock(r, w, "", cut);
  const Cut whole;
  for (int32_t section = 1; ok && section < r.GetSectionCount(); ++section) {
    ok = r.CloseSection() && r.OpenSection(section) && w.CloseSection() && w.AppendSection(false) &&
         detail::CopyBlock(r, w, "", whole);
  }
  ok = w.Close() && ok && !writeStatus.Error();
  r.Close();
  return ok;
}

}  // namespace legacy_v5_seeds
