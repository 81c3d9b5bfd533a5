#pragma once
// Test support: writes ABC files from the public AVM2 overview's layout, field by field, so that
// the reader's tests and the fuzz seeds are made by our own hand. Entries are added in order and
// named by their pool index; nothing is checked, so damaged files are as easy to write as sound
// ones.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {

class AbcWriter {
 public:
  struct Trait {
    uint32_t name = 0;
    uint8_t kind = 0;  // kind nibble and attribute bits
    uint32_t id = 0;
    uint32_t index = 0;
    uint32_t valueIndex = 0;  // slot and constant traits
    uint8_t valueKind = 0;
    std::vector<uint32_t> metadata;  // written when kind has 0x40
  };
  struct Method {
    std::vector<uint32_t> params;
    uint32_t returnType = 0;
    uint32_t name = 0;
    uint8_t flags = 0;
    std::vector<std::pair<uint32_t, uint8_t>> options;  // written when flags has 0x08
    std::vector<uint32_t> paramNames;                   // written when flags has 0x80
  };
  struct Metadata {
    uint32_t name = 0;
    std::vector<std::pair<uint32_t, uint32_t>> items;
  };
  struct Instance {
    uint32_t name = 0;
    uint32_t superName = 0;
    uint8_t flags = 0;
    uint32_t protectedNs = 0;  // written when flags has 0x08
    std::vector<uint32_t> interfaces;
    uint32_t init = 0;
    std::vector<Trait> traits;
  };
  struct ClassEntry {
    uint32_t init = 0;
    std::vector<Trait> traits;
  };
  struct Script {
    uint32_t init = 0;
    std::vector<Trait> traits;
  };
  struct Body {
    uint32_t method = 0;
    uint32_t maxStack = 1;
    uint32_t locals = 1;
    uint32_t initScope = 0;
    uint32_t maxScope = 1;
    std::vector<uint8_t> code = {0x47};  // returnvoid
    std::vector<std::array<uint32_t, 5>> exceptions;
    std::vector<Trait> traits;
  };

  uint16_t minor = 16;
  uint16_t major = 46;

  uint32_t Int(int32_t v) { return Add(ints_, v); }
  uint32_t UInt(uint32_t v) { return Add(uints_, v); }
  uint32_t Double(double v) { return Add(doubles_, v); }
  uint32_t String(const std::string& text) { return Add(strings_, text); }
  // kind: the ABC kind byte (0x08, 0x16 ... 0x05); name a string index.
  uint32_t Namespace(uint8_t kind, uint32_t name) { return Add(namespaces_, std::make_pair(kind, name)); }
  uint32_t NamespaceSet(std::vector<uint32_t> members) { return Add(nsSets_, std::move(members)); }
  // A multiname of any kind byte with its fields as the data has them (TypeName: base, count,
  // parameters).
  uint32_t Multiname(uint8_t kind, std::vector<uint32_t> fields) { return Add(multinames_, std::make_pair(kind, std::move(fields))); }
  uint32_t QName(uint32_t ns, uint32_t name) { return Multiname(0x07, {ns, name}); }
  // The public package namespace of a package and a name in it.
  uint32_t PackageQName(const std::string& package, const std::string& name) {
    return QName(Namespace(0x16, String(package)), String(name));
  }
  uint32_t AddMethod(Method m) { return Append(methods_, std::move(m)); }
  uint32_t AddMetadata(Metadata m) { return Append(metadata_, std::move(m)); }
  uint32_t AddClass(Instance instance, ClassEntry cls) {
    classes_.push_back(std::move(cls));
    return Append(instances_, std::move(instance));
  }
  uint32_t AddScript(Script s) { return Append(scripts_, std::move(s)); }
  uint32_t AddBody(Body b) { return Append(bodies_, std::move(b)); }

  // A method of no parameters with a returnvoid body, as every initialiser needs.
  uint32_t AddEmptyMethod() {
    const uint32_t m = AddMethod(Method());
    Body body;
    body.method = m;
    AddBody(body);
    return m;
  }

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> out;
    U16(out, minor);
    U16(out, major);
    PoolCount(out, ints_.size());
    for (int32_t v : ints_) Varint(out, uint32_t(v));
    PoolCount(out, uints_.size());
    for (uint32_t v : uints_) Varint(out, v);
    PoolCount(out, doubles_.size());
    for (double v : doubles_) {
      uint64_t bits;
      std::memcpy(&bits, &v, 8);
      for (int i = 0; i < 8; ++i) out.push_back(uint8_t(bits >> (8 * i)));
    }
    PoolCount(out, strings_.size());
    for (const std::string& s : strings_) {
      Varint(out, uint32_t(s.size()));
      out.insert(out.end(), s.begin(), s.end());
    }
    PoolCount(out, namespaces_.size());
    for (const auto& [kind, name] : namespaces_) {
      out.push_back(kind);
      Varint(out, name);
    }
    PoolCount(out, nsSets_.size());
    for (const auto& set : nsSets_) List(out, set);
    PoolCount(out, multinames_.size());
    for (const auto& [kind, fields] : multinames_) {
      out.push_back(kind);
      for (uint32_t f : fields) Varint(out, f);
    }
    Varint(out, uint32_t(methods_.size()));
    for (const Method& m : methods_) {
      Varint(out, uint32_t(m.params.size()));
      Varint(out, m.returnType);
      for (uint32_t p : m.params) Varint(out, p);
      Varint(out, m.name);
      out.push_back(m.flags);
      if (m.flags & 0x08) {
        Varint(out, uint32_t(m.options.size()));
        for (const auto& [index, kind] : m.options) {
          Varint(out, index);
          out.push_back(kind);
        }
      }
      if (m.flags & 0x80) {
        for (uint32_t n : m.paramNames) Varint(out, n);
      }
    }
    Varint(out, uint32_t(metadata_.size()));
    for (const Metadata& m : metadata_) {
      Varint(out, m.name);
      Varint(out, uint32_t(m.items.size()));
      for (const auto& item : m.items) Varint(out, item.first);
      for (const auto& item : m.items) Varint(out, item.second);
    }
    Varint(out, uint32_t(instances_.size()));
    for (const Instance& i : instances_) {
      Varint(out, i.name);
      Varint(out, i.superName);
      out.push_back(i.flags);
      if (i.flags & 0x08) Varint(out, i.protectedNs);
      List(out, i.interfaces);
      Varint(out, i.init);
      Traits(out, i.traits);
    }
    for (const ClassEntry& c : classes_) {
      Varint(out, c.init);
      Traits(out, c.traits);
    }
    Varint(out, uint32_t(scripts_.size()));
    for (const Script& s : scripts_) {
      Varint(out, s.init);
      Traits(out, s.traits);
    }
    Varint(out, uint32_t(bodies_.size()));
    for (const Body& b : bodies_) {
      for (uint32_t v : {b.method, b.maxStack, b.locals, b.initScope, b.maxScope}) Varint(out, v);
      Varint(out, uint32_t(b.code.size()));
      out.insert(out.end(), b.code.begin(), b.code.end());
      Varint(out, uint32_t(b.exceptions.size()));
      for (const auto& e : b.exceptions) {
        for (uint32_t v : e) Varint(out, v);
      }
      Traits(out, b.traits);
    }
    return out;
  }

  static void Varint(std::vector<uint8_t>& out, uint32_t v) {
    do {
      uint8_t byte = v & 0x7F;
      v >>= 7;
      if (v) byte |= 0x80;
      out.push_back(byte);
    } while (v);
  }

 private:
  // Constant pools: entry 0 is the pool's own, so the first added is 1.
  template <typename T, typename V>
  static uint32_t Add(std::vector<T>& pool, V&& v) {
    pool.push_back(std::forward<V>(v));
    return uint32_t(pool.size());
  }
  template <typename T>
  static uint32_t Append(std::vector<T>& list, T&& v) {
    list.push_back(std::move(v));
    return uint32_t(list.size() - 1);
  }

  static void U16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  // An empty pool is written as count 0; otherwise the count includes the implicit entry 0.
  static void PoolCount(std::vector<uint8_t>& out, size_t entries) { Varint(out, entries ? uint32_t(entries + 1) : 0); }
  static void List(std::vector<uint8_t>& out, const std::vector<uint32_t>& items) {
    Varint(out, uint32_t(items.size()));
    for (uint32_t v : items) Varint(out, v);
  }
  static void Traits(std::vector<uint8_t>& out, const std::vector<Trait>& traits) {
    Varint(out, uint32_t(traits.size()));
    for (const Trait& t : traits) {
      Varint(out, t.name);
      out.push_back(t.kind);
      Varint(out, t.id);
      Varint(out, t.index);
      const unsigned nibble = t.kind & 0x0F;
      if (nibble == 0 || nibble == 6) {
        Varint(out, t.valueIndex);
        if (t.valueIndex) out.push_back(t.valueKind);
      }
      if (t.kind & 0x40) List(out, t.metadata);
    }
  }

  std::vector<int32_t> ints_;
  std::vector<uint32_t> uints_;
  std::vector<double> doubles_;
  std::vector<std::string> strings_;
  std::vector<std::pair<uint8_t, uint32_t>> namespaces_;
  std::vector<std::vector<uint32_t>> nsSets_;
  std::vector<std::pair<uint8_t, std::vector<uint32_t>>> multinames_;
  std::vector<Method> methods_;
  std::vector<Metadata> metadata_;
  std::vector<Instance> instances_;
  std::vector<ClassEntry> classes_;
  std::vector<Script> scripts_;
  std::vector<Body> bodies_;
};

inline AbcWriter::Trait SlotTrait(uint32_t name, uint32_t id, uint32_t valueIndex = 0, uint8_t valueKind = 0) {
  AbcWriter::Trait t;
  t.name = name;
  t.kind = 0;
  t.id = id;
  t.valueIndex = valueIndex;
  t.valueKind = valueKind;
  return t;
}

// Every pool, every multiname kind, a type application before its base, optional parameters and
// parameter names, metadata, an interface and a class with a protected namespace, every trait
// kind, a script, and bodies with exceptions and activation traits.
inline AbcWriter FullAbcFixture() {
  AbcWriter w;
  w.Int(-5);
  w.Int(0x7FFFFFFF);
  w.UInt(0xFFFFFFFF);
  w.UInt(7);
  w.Double(1.5);
  w.Double(-0.0);
  w.Double(std::nan(""));
  const uint32_t empty = w.String("");
  const uint32_t pkg = w.String("flash.geom");
  const uint32_t point = w.String("Point");
  const uint32_t x = w.String("x");
  const uint32_t utf8 = w.String("\xC3\xA9t\xC3\xA9\\\n");
  const uint32_t vec = w.String("Vector");
  const uint32_t meta = w.String("Meta");
  const uint32_t nsPublic = w.Namespace(0x16, pkg);
  const uint32_t nsPlain = w.Namespace(0x08, utf8);
  const uint32_t nsProtected = w.Namespace(0x18, point);
  const uint32_t nsStaticProtected = w.Namespace(0x1A, point);
  const uint32_t nsPrivate = w.Namespace(0x05, empty);
  const uint32_t nsExplicit = w.Namespace(0x19, x);
  const uint32_t nsInternal = w.Namespace(0x17, pkg);
  const uint32_t set = w.NamespaceSet({nsPublic, nsInternal, nsPrivate});
  w.NamespaceSet({nsPlain});
  // A type application whose base (entry 3) and parameter come later.
  const uint32_t typeName = w.Multiname(0x1D, {3, 1, 4});
  const uint32_t pointName = w.QName(nsPublic, point);
  const uint32_t vecName = w.QName(nsPublic, vec);
  const uint32_t xName = w.QName(nsPublic, x);
  w.Multiname(0x0D, {nsExplicit, x});         // QNameA
  w.Multiname(0x0F, {x});                     // RTQName
  w.Multiname(0x10, {x});                     // RTQNameA
  w.Multiname(0x11, {});                      // RTQNameL
  w.Multiname(0x12, {});                      // RTQNameLA
  w.Multiname(0x09, {x, set});                // Multiname
  w.Multiname(0x0E, {x, set});                // MultinameA
  w.Multiname(0x1B, {set});                   // MultinameL
  w.Multiname(0x1C, {set});                   // MultinameLA
  w.Multiname(0x1D, {vecName, 1, xName});     // a type application after its base
  w.Multiname(0x1D, {15, 1, pointName});      // on itself: stays unresolved
  w.Multiname(0x1D, {1000, 1, pointName});    // past the pool: stays unresolved
  (void)typeName;
  (void)nsStaticProtected;

  AbcWriter::Method withOptions;
  withOptions.params = {pointName, 0, xName};
  withOptions.returnType = pointName;
  withOptions.name = x;
  withOptions.flags = 0x08 | 0x80 | 0x04;  // optional, named, rest
  withOptions.options = {{1, 0x03}, {0, 0x0C}};
  withOptions.paramNames = {x, point, vec};
  const uint32_t m0 = w.AddMethod(withOptions);
  const uint32_t bodiless = w.AddMethod(AbcWriter::Method());
  const uint32_t init = w.AddEmptyMethod();
  AbcWriter::Metadata md;
  md.name = meta;
  md.items = {{x, point}, {0, vec}};
  const uint32_t mdIndex = w.AddMetadata(md);
  w.AddMetadata(AbcWriter::Metadata());

  AbcWriter::Instance iface;
  iface.name = xName;
  iface.flags = 0x04;
  iface.init = bodiless;
  w.AddClass(iface, AbcWriter::ClassEntry{init, {}});
  AbcWriter::Instance cls;
  cls.name = pointName;
  cls.superName = 0;
  cls.flags = 0x08 | 0x01;
  cls.protectedNs = nsProtected;
  cls.interfaces = {xName};
  cls.init = init;
  cls.traits.push_back(SlotTrait(xName, 1, 2, 0x06));
  cls.traits.push_back(SlotTrait(vecName, 2));
  AbcWriter::Trait constant = SlotTrait(pointName, 3, 1, 0x01);
  constant.kind = 0x06 | 0x40;
  constant.metadata = {mdIndex};
  cls.traits.push_back(constant);
  for (uint8_t kind : {0x01, 0x02, 0x03, 0x21, 0x12}) {
    AbcWriter::Trait t;
    t.name = xName;
    t.kind = kind;
    t.id = 0;
    t.index = m0;
    cls.traits.push_back(t);
  }
  AbcWriter::ClassEntry statics{init, {SlotTrait(xName, 1, 0x01, 0x0B)}};
  w.AddClass(cls, statics);

  AbcWriter::Script script;
  script.init = init;
  AbcWriter::Trait classTrait;
  classTrait.name = pointName;
  classTrait.kind = 0x04;
  classTrait.id = 1;
  classTrait.index = 1;
  AbcWriter::Trait functionTrait;
  functionTrait.name = xName;
  functionTrait.kind = 0x05;
  functionTrait.id = 2;
  functionTrait.index = m0;
  script.traits = {classTrait, functionTrait, SlotTrait(vecName, 3, 2, 0x0C)};
  w.AddScript(script);

  AbcWriter::Body body;
  body.method = m0;
  body.maxStack = 3;
  body.locals = 4;
  body.initScope = 1;
  body.maxScope = 2;
  body.code = {0xD0, 0x30, 0x47};
  body.exceptions = {{0, 2, 2, pointName, xName}, {1, 2, 3, 0, 0}};
  body.traits = {SlotTrait(xName, 1)};
  w.AddBody(body);
  return w;
}

}  // namespace Calyxa::Orl::AS3::Testing
