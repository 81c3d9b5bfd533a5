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
#include <utility>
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

// A part of an ASCII file: the top-level entries whose first line starts with one of the
// prefixes, in the file's order, after the file's opening comment lines.
struct AsciiPart {
  const char* seed;
  std::vector<std::string> prefixes;
};

// Cuts an ASCII file into the parts named. A top-level entry runs from a line that starts at its
// first column to the "}" that closes it there (or is that line alone). The text of the test
// fixtures each held every kind of section: a mutated input then paid for reading all of them
// (two characters, a character pose with a scene of its own) and hit thousands of features.
inline std::vector<std::pair<std::string, std::string>> SplitAscii(const std::string& text,
                                                                   const std::vector<AsciiPart>& parts) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, next - at));
    at = next;
  }
  std::string head;
  size_t i = 0;
  for (; i < lines.size() && (lines[i][0] == ';' || lines[i][0] == '\n'); ++i) head += lines[i];
  std::vector<std::string> entries;
  while (i < lines.size()) {
    std::string entry = lines[i];
    const bool opens = lines[i].find('{') != std::string::npos;
    for (++i; opens && i < lines.size(); ++i) {
      entry += lines[i];
      if (lines[i][0] == '}') {
        ++i;
        break;
      }
    }
    entries.push_back(entry);
    while (i < lines.size() && lines[i][0] == '\n') ++i;
  }
  std::vector<std::pair<std::string, std::string>> seeds;
  for (const AsciiPart& part : parts) {
    std::string seed = head;
    for (const std::string& entry : entries) {
      for (const std::string& prefix : part.prefixes) {
        if (entry.compare(0, prefix.size(), prefix) == 0) {
          seed += entry;
          break;
        }
      }
    }
    seeds.emplace_back(part.seed, seed);
  }
  return seeds;
}

}  // namespace legacy_v5_seeds
