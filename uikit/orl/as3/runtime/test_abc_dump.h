/*
 * Turns an AbcFile into line-oriented text: one line per constant pool entry, metadata entry,
 * instance, class, script, method body and method, with each trait as an indented line under its
 * owner. AbcDumper walks the pool and then the file's entry lists in that fixed order, reading
 * each entry through the shared decoders and ReadVarint against the file's data end, and Line
 * appends each formatted line to out_. A decoder or varint that refuses sets failed_ through Fail,
 * and Dump returns at once. A dumper keeps references to the file and its pool, so the file must
 * outlive it; DumpAbcFile makes a fresh dumper for each call.
 */
#pragma once
// Test support: prints an AbcFile through its entry decoders in the text of
// testdata/abc_dump.py, the independent reader the tests compare with. Empty text when a decoder
// refuses an entry.

#include "uikit/orl/as3/runtime/abc_decoders.h"
#include "uikit/orl/as3/runtime/abc_file.h"
#include "uikit/orl/as3/vm/abc_read.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace Calyxa::Orl::AS3::Testing {

// Printable ASCII as it is (but for the backslash), every other byte as \xNN.
inline std::string EscapeAbcText(const char* text, size_t size) {
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t c = uint8_t(text[i]);
    // The backslash is escaped too, so text that already holds the four characters \x41 stays
    // apart from an escaped byte; a backslash prints as \x5c and a newline as \x0a.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += char(c);
    } else {
      // Five bytes are enough: the backslash, 'x', two hex digits and the terminating NUL.
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

class AbcDumper {
 public:
  // The pool reference and the data end are taken once; every read below is bounded by end_.
  explicit AbcDumper(const AbcFile& abc) : abc_(abc), pool_(abc.GetConstPool()), end_(abc.GetDataEnd()) {}

  std::string Dump() {
    Line("version %u.%u", abc_.GetMajorVersion(), abc_.GetMinorVersion());
    for (size_t i = 0; i < pool_.ints.GetSize(); ++i) Line("int %zu %d", i, pool_.ints[i]);
    for (size_t i = 0; i < pool_.uints.GetSize(); ++i) Line("uint %zu %u", i, pool_.uints[i]);
    // Entry 0 of the double pool is implicit, so it is printed as zero bits without being read;
    // the loop starts at 1.
    Line("double 0 %016" PRIx64, uint64_t(0));
    for (uint32_t i = 1; i < pool_.doubleCount; ++i) {
      const double d = GetDouble(pool_, i, end_);
      uint64_t bits;
      // The raw bits are printed rather than the value, so -0.0 and NaN are told apart from 0 and
      // from each other; 1.5, for example, prints as 3ff8000000000000.
      std::memcpy(&bits, &d, 8);
      Line("double %u %016" PRIx64, i, bits);
    }
    for (size_t i = 0; i < pool_.strings.GetSize(); ++i) {
      AbcText text;
      // Entry 0 points at a length byte of the reader's own, outside the file: where that lies
      // against the file's end depends on where the library was loaded.
      const uint8_t* end = i == 0 && pool_.strings[0] ? pool_.strings[0] + 1 : end_;
      if (!DecodeString(pool_.strings[i], end, text)) return Fail();
      Line("string %zu %s", i, Escape(text.text, text.length).c_str());
    }
    for (size_t i = 0; i < pool_.namespaces.GetSize(); ++i) {
      const AbcNamespaceEntry& ns = pool_.namespaces[i];
      Line("ns %zu %u %s", i, ns.kind, Escape(ns.name, size_t(ns.nameLength)).c_str());
    }
    // Set entry 0 is implicit and has no data; every other entry points at a varint count followed
    // by that many namespace indices.
    Line("nsset 0 -");
    for (size_t i = 1; i < pool_.namespaceSets.GetSize(); ++i) {
      const uint8_t* p = pool_.namespaceSets[i];
      uint32_t count = 0;
      if (!ReadVarint(p, end_, count)) return Fail();
      std::string members;
      if (!List(p, count, members)) return Fail();
      Line("nsset %zu %s", i, members.c_str());
    }
    for (size_t i = 0; i < pool_.multinames.GetSize(); ++i) {
      const MultinameRecord& m = pool_.multinames[i];
      // The two indices are printed signed, so a field holding 0xFFFFFFFF shows as -1.
      Line("mn %zu %u %d %d %u", i, m.kind, int32_t(m.nsIndex), int32_t(m.typeParamIndex), m.nameIndex);
    }
    for (size_t i = 0; i < abc_.GetMetadata().GetSize(); ++i) {
      const uint8_t* p = abc_.GetMetadata()[i];
      AbcMetadataHeader header;
      std::string keys, values;
      // The keys are read first and then the values, each list itemCount long, in the order the
      // entry stores them.
      if (!DecodeMetadataHeader(p, end_, pool_, header) || !List(p, header.itemCount, keys) ||
          !List(p, header.itemCount, values)) {
        return Fail();
      }
      Line("metadata %zu name=%s keys=%s values=%s", i, Escape(header.name.text, header.name.length).c_str(), keys.c_str(),
           values.c_str());
    }
    for (size_t i = 0; i < abc_.GetInstanceInfos().GetSize(); ++i) {
      const uint8_t* p = abc_.GetInstanceInfos()[i];
      AbcInstanceHeader h;
      uint32_t count = 0, init = 0;
      std::string interfaces;
      // Each read advances p, so the interface list and init follow the header, and the traits
      // follow init.
      if (!DecodeInstanceHeader(p, end_, h) || !ReadVarint(p, end_, count) || !List(p, count, interfaces) ||
          !ReadVarint(p, end_, init)) {
        return Fail();
      }
      Line("instance %zu name=%u super=%u flags=%u protns=%u interfaces=%s init=%u", i, h.name, h.superName, h.flags,
           h.protectedNs, interfaces.c_str(), init);
      if (!Traits(p)) return Fail();
    }
    for (size_t i = 0; i < abc_.GetClassInfos().GetSize(); ++i) {
      const uint8_t* p = abc_.GetClassInfos()[i];
      AbcClassInfo info;
      if (!DecodeClassInfo(p, end_, info)) return Fail();
      Line("class %zu init=%u", i, info.staticInit);
      // The traits pointer is copied because Traits advances the pointer it is given.
      const uint8_t* traits = info.traits;
      if (!Traits(traits)) return Fail();
    }
    // A file may have no script list; then no script lines are printed.
    if (const uint8_t* p = abc_.GetScriptList()) {
      uint32_t count = 0;
      if (!ReadVarint(p, end_, count)) return Fail();
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t init = 0;
        if (!ReadVarint(p, end_, init)) return Fail();
        Line("script %u init=%u", i, init);
        if (!Traits(p)) return Fail();
      }
    }
    for (size_t i = 0; i < abc_.GetMethodBodies().GetSize(); ++i) {
      const uint8_t* p = abc_.GetMethodBodies()[i];
      AbcFiveVarints h;
      uint32_t length = 0, exceptions = 0;
      // The five header varints are method, maxStack, locals, initScope and maxScope; the code
      // bytes are skipped, and only their length is printed.
      if (!DecodeFiveVarints(p, end_, h) || !ReadVarint(p, end_, length) || !SkipBytes(p, end_, length) ||
          !ReadVarint(p, end_, exceptions)) {
        return Fail();
      }
      Line("body %zu method=%u stack=%u locals=%u scope=%u-%u code=%u", i, h.values[0], h.values[1], h.values[2], h.values[3],
           h.values[4], length);
      for (uint32_t j = 0; j < exceptions; ++j) {
        AbcFiveVarints e;
        if (!DecodeFiveVarints(p, end_, e)) return Fail();
        Line("  exception %u %u %u %u %u", e.values[0], e.values[1], e.values[2], e.values[3], e.values[4]);
      }
      // The activation traits come after the exception table, so they are read from where the last
      // exception left p.
      if (!Traits(p)) return Fail();
    }
    for (size_t i = 0; i < abc_.GetMethodInfos().GetSize(); ++i) {
      const uint8_t* p = abc_.GetMethodInfos()[i];
      AbcMethodInfo m;
      if (!DecodeMethodInfo(p, end_, m)) return Fail();
      std::string types, options, names;
      // Types, options and names each start from their own pointer given by DecodeMethodInfo, not
      // from a running position.
      const uint8_t* q = m.paramTypes;
      if (!List(q, m.paramCount, types)) return Fail();
      q = m.options;
      for (uint32_t j = 0; j < m.optionCount; ++j) {
        AbcOptionDetail option;
        if (!DecodeOptionDetail(q, end_, option)) return Fail();
        options += (j ? "," : "") + std::to_string(option.index) + ":" + std::to_string(option.kind);
      }
      q = m.paramNames;
      // The names pointer is null when the method has no parameter names; names then stays empty.
      if (q && !List(q, m.paramCount, names)) return Fail();
      Line("method %zu params=%s ret=%u flags=%u options=%s names=%s body=%d", i, types.c_str(), m.returnType, m.flags,
           options.c_str(), names.c_str(), abc_.GetMethodBodyIndex(uint32_t(i)));
    }
    // Once a dumper has failed, it keeps returning empty text.
    return failed_ ? std::string() : out_;
  }

 private:
  template <typename... Args>
  void Line(const char* format, Args... args) {
    char line[1024];
    // With no arguments the text goes through "%s", so a '%' inside it is not read as a
    // conversion; longer lines are cut at 1023 characters.
    if constexpr (sizeof...(args) == 0) {
      std::snprintf(line, sizeof(line), "%s", format);
    } else {
      std::snprintf(line, sizeof(line), format, args...);
    }
    out_ += line;
    out_ += '\n';
  }
  std::string Fail() {
    failed_ = true;
    return std::string();
  }
  static std::string Escape(const char* text, size_t size) { return EscapeAbcText(text, size); }
  // Reads count varints from p, advancing it, and appends them separated by commas: 3, 1, 4 gives
  // "3,1,4", and a count of 0 appends nothing.
  bool List(const uint8_t*& p, uint32_t count, std::string& out) {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t v = 0;
      if (!ReadVarint(p, end_, v)) return false;
      out += (i ? "," : "") + std::to_string(v);
    }
    return true;
  }
  // Reads a trait count, then decodes each trait; its metadata pointer is null when it has no
  // metadata, and its value is printed as index:kind.
  bool Traits(const uint8_t*& p) {
    uint32_t count = 0;
    if (!ReadVarint(p, end_, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      AbcTrait t;
      if (!DecodeTrait(p, end_, t)) return false;
      std::string meta;
      const uint8_t* q = t.metadata.first;
      if (q && !List(q, t.metadata.count, meta)) return false;
      Line("  trait name=%u kind=%u id=%u index=%u value=%u:%u meta=%s", t.header.name, t.header.kind, t.header.id,
           t.header.index, t.GetValueIndex(), t.GetValueKind(), meta.c_str());
    }
    return true;
  }

  const AbcFile& abc_;
  const AbcConstPool& pool_;
  const uint8_t* end_;
  std::string out_;
  bool failed_ = false;
};

inline std::string DumpAbcFile(const AbcFile& abc) { return AbcDumper(abc).Dump(); }

}  // namespace Calyxa::Orl::AS3::Testing
