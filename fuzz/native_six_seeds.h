#pragma once
// Shortens a 6.x file for the 6.x reader's seeds: the 6.x writer stores every property of
// every object, so its files run to 20 or 30 KB, and each mutated input then costs the fuzzer
// a whole scene's worth of parsing. The copy keeps every field and value except the
// properties that repeat a kind (data type and flags) already kept in the same block, which
// add no reader path of their own.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sdk/foundation/znx_status.h"
#include "sdk/io/native/znx_field_stream.h"
#include "sdk/io/native/znx_file_header_info.h"

namespace native_six_seeds {

// One value of a field, as its type letter and what it holds.
struct Value {
  char type = 0;
  int64_t integer = 0;
  double real = 0.0;
  std::string text;
};

// Reads the open field's values; false on a type the copy does not know (arrays, which the
// 6.x layout does not use).
inline bool ReadValues(ZnxFieldStream& r, std::vector<Value>& values) {
  while (r.GetRemainingValueCount() > 0) {
    Value v;
    v.type = r.GetValueType();
    switch (v.type) {
      case 'C': v.integer = r.ReadChar(); break;
      case 'Y': v.integer = r.ReadShort(); break;
      case 'I': v.integer = r.ReadInt(); break;
      case 'L': v.integer = r.ReadInt64(); break;
      case 'F': v.real = r.ReadFloat(); break;
      case 'D': v.real = r.ReadDouble(); break;
      case 'S': v.text = r.ReadString(); break;
      case 'R': {
        int32_t length = 0;
        const void* bytes = r.ReadRaw(&length);
        if (bytes && length > 0) v.text.assign(static_cast<const char*>(bytes), static_cast<size_t>(length));
        break;
      }
      default:
        return false;
    }
    values.push_back(std::move(v));
  }
  return true;
}

inline void WriteValues(ZnxFieldStream& w, const std::vector<Value>& values) {
  for (const Value& v : values) {
    switch (v.type) {
      case 'C': w.WriteChar(static_cast<char>(v.integer)); break;
      case 'Y': w.WriteShort(static_cast<int16_t>(v.integer)); break;
      case 'I': w.WriteInt(static_cast<int32_t>(v.integer)); break;
      case 'L': w.WriteInt64(v.integer); break;
      case 'F': w.WriteFloat(static_cast<float>(v.real)); break;
      case 'D': w.WriteDouble(v.real); break;
      case 'S': w.WriteString(v.text.c_str()); break;
      case 'R': w.WriteRaw(v.text.data(), static_cast<int64_t>(v.text.size())); break;
      default: break;
    }
  }
}

// Writes the field open in r under its name with its values, then its block, copied by
// copyInner while both streams are inside it; closes the field in r. False when the block's
// copy failed.
template <typename CopyInner>
bool CopyFieldWith(ZnxFieldStream& r, ZnxFieldStream& w, const std::string& name,
                   const std::vector<Value>& values, CopyInner copyInner) {
  w.BeginField(name.c_str());
  WriteValues(w, values);
  bool copied = true;
  if (r.HasBlock() && r.EnterBlock()) {
    w.BeginBlock();
    copied = copyInner();
    w.EndBlock();
    r.LeaveBlock();
  }
  w.EndField();
  r.CloseField();
  return copied;
}

// Copies the open block's fields (by name, each name's fields in file order).
inline bool CopyBlock(ZnxFieldStream& r, ZnxFieldStream& w) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < r.GetFieldNameCount(); ++i) names.emplace_back(r.GetFieldName(i));
  std::set<std::pair<std::string, std::string>> kinds;
  for (const std::string& name : names) {
    const int32_t count = r.GetFieldCount(name.c_str());
    for (int32_t i = 0; i < count; ++i) {
      if (!r.OpenFieldOccurrence(name.c_str(), i)) return false;
      std::vector<Value> values;
      if (!ReadValues(r, values)) return false;
      // A property: name, type, flags, value.
      const bool property = name == "Property" && values.size() >= 3 && values[1].type == 'S' &&
                            values[2].type == 'S';
      if (property && !kinds.emplace(values[1].text, values[2].text).second) {
        r.CloseField();
        continue;
      }
      if (!CopyFieldWith(r, w, name, values, [&] { return CopyBlock(r, w); })) return false;
    }
  }
  return true;
}

// The same shortening over a 6.x ASCII file's text, line by line, so that its layout (order,
// comments) stays the writer's own.
inline std::string ShortenText(const std::string& text) {
  std::string out;
  std::set<std::pair<std::string, std::string>> kinds;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(at, end - at);
    at = end;
    if (line.find("Properties60:") != std::string::npos) kinds.clear();
    const size_t start = line.find_first_not_of('\t');
    if (start != std::string::npos && line.compare(start, 10, "Property: ") == 0) {
      // Property: "name", "type", "flags",value
      std::vector<std::string> quoted;
      for (size_t q = line.find('"'); q != std::string::npos && quoted.size() < 3;) {
        const size_t close = line.find('"', q + 1);
        if (close == std::string::npos) break;
        quoted.push_back(line.substr(q + 1, close - q - 1));
        q = line.find('"', close + 1);
      }
      if (quoted.size() == 3 && !kinds.emplace(quoted[1], quoted[2]).second) continue;
    }
    out += line;
  }
  return out;
}

// Copies the binary 6.x file at from to to, in binary or ASCII; false when it cannot.
inline bool Shorten(const std::string& from, const std::string& to, bool binary) {
  ZnxStatus readStatus;
  ZnxFieldStream r(&readStatus, false);
  ZnxFileHeaderInfo info;
  if (!r.OpenFile(from.c_str(), nullptr, false, true, &info)) return false;
  ZnxStatus writeStatus;
  ZnxFieldStream w(&writeStatus, false);
  w.SetVersion7Mode(false);
  bool ok = w.CreateFileWithHeader(to.c_str(), nullptr, binary, false, &info) && CopyBlock(r, w);
  // Later sections (the summary the open-time reads look for) follow the first.
  for (int32_t section = 1; ok && section < r.GetSectionCount(); ++section) {
    ok = r.CloseSection() && r.OpenSection(section) && w.CloseSection() && w.AppendSection(false) &&
         CopyBlock(r, w);
  }
  ok = w.Close() && ok && !writeStatus.Error();
  r.Close();
  return ok;
}

}  // namespace native_six_seeds
