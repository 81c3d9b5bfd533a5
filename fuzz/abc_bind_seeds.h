#pragma once
// The ABC binding target's seeds, written by the corpus writer: the reader's full fixture, classes
// whose chains reach a native class, an interface and a cycle, a method body with activation
// slots and two exception handlers, and a chain of classes overriding methods and a getter.

#include "uikit/orl/as3/runtime/test_abc_writer.h"

#include <string>
#include <utility>
#include <vector>

template <typename StoreF>
bool WriteAbcBindSeeds(const std::string& corpus, StoreF Store) {
  using Calyxa::Orl::AS3::Testing::AbcWriter;
  using Calyxa::Orl::AS3::Testing::SlotTrait;
  const std::string folder = corpus + "/abc_bind_fuzz";
  auto store = [&](const char* name, const std::vector<uint8_t>& bytes) {
    return Store(folder, name, std::string(bytes.begin(), bytes.end()));
  };
  bool ok = store("full.abc", Calyxa::Orl::AS3::Testing::FullAbcFixture().Build());

  AbcWriter w;
  const uint32_t pub = w.Namespace(0x16, w.String(""));
  auto name = [&](const char* text) { return w.QName(pub, w.String(text)); };
  const uint32_t init = w.AddEmptyMethod();
  auto add = [&](uint32_t className, uint32_t super, std::vector<AbcWriter::Trait> traits, std::vector<uint32_t> ifaces,
                 uint8_t flags) {
    AbcWriter::Instance instance;
    instance.name = className;
    instance.superName = super;
    instance.flags = flags;
    instance.interfaces = std::move(ifaces);
    instance.init = init;
    instance.traits = std::move(traits);
    w.AddClass(instance, AbcWriter::ClassEntry{init, {SlotTrait(name("shared"), 1, w.Int(1), 0x03)}});
  };
  add(name("Shape"), 0, {}, {}, 0x04);  // an interface
  add(name("Base"), 0, {SlotTrait(name("x"), 1, w.Int(5), 0x03)}, {name("Shape")}, 0x01);
  add(name("Derived"), name("Base"), {SlotTrait(name("label"), 1, w.String("d"), 0x01)}, {}, 0);
  add(name("Failure"), name("Error"), {SlotTrait(name("code"), 1, w.Int(3), 0x03)}, {}, 0);
  AbcWriter::Body body;
  body.method = w.AddMethod(AbcWriter::Method());
  body.code = {0x02, 0x02, 0x47};
  body.exceptions.push_back({0, 1, 2, name("Error"), name("e")});
  body.exceptions.push_back({0, 1, 2, 0, 0});
  body.traits.push_back(SlotTrait(name("local"), 1, w.Double(2.5), 0x06));
  w.AddBody(body);
  AbcWriter::Script script;
  script.init = init;
  AbcWriter::Trait classTrait;
  classTrait.name = name("Derived");
  classTrait.kind = 0x04;
  classTrait.id = 1;
  classTrait.index = 2;
  script.traits = {classTrait};
  w.AddScript(script);
  ok = store("classes_and_scopes.abc", w.Build()) && ok;

  // Two classes each naming the other as parent: the file is refused as a whole.
  AbcWriter cycle;
  const uint32_t cyclePub = cycle.Namespace(0x16, cycle.String(""));
  const uint32_t a = cycle.QName(cyclePub, cycle.String("A"));
  const uint32_t b = cycle.QName(cyclePub, cycle.String("B"));
  const uint32_t cycleInit = cycle.AddEmptyMethod();
  for (auto [self, parent] : {std::pair{a, b}, std::pair{b, a}}) {
    AbcWriter::Instance instance;
    instance.name = self;
    instance.superName = parent;
    instance.init = cycleInit;
    cycle.AddClass(instance, AbcWriter::ClassEntry{cycleInit, {}});
  }
  ok = store("parent_cycle.abc", cycle.Build()) && ok;

  // Overrides that keep what they replace: a final method, a typed method overridden with the same
  // type, a getter overridden by a getter, and a final class at the end of the chain.
  AbcWriter over;
  const uint32_t overPub = over.Namespace(0x16, over.String(""));
  auto overName = [&](const char* text) { return over.QName(overPub, over.String(text)); };
  const uint32_t overInit = over.AddEmptyMethod();
  auto member = [&](const char* text, uint8_t kind, const char* returns) {
    AbcWriter::Method method;
    method.returnType = returns ? overName(returns) : 0;
    AbcWriter::Trait t;
    t.name = overName(text);
    t.kind = kind;
    t.index = over.AddMethod(method);
    return t;
  };
  auto overClass = [&](const char* text, const char* parent, std::vector<AbcWriter::Trait> traits, uint8_t flags) {
    AbcWriter::Instance instance;
    instance.name = overName(text);
    instance.superName = parent ? overName(parent) : 0;
    instance.flags = flags;
    instance.init = overInit;
    instance.traits = std::move(traits);
    over.AddClass(instance, AbcWriter::ClassEntry{overInit, {member("make", 0x01, "Number")}});
  };
  overClass("Top", nullptr, {member("fixed", 0x11, "int"), member("m", 0x01, "int"), member("g", 0x02, "String")}, 0);
  overClass("Middle", "Top", {member("m", 0x21, "int"), member("g", 0x22, "String")}, 0);
  overClass("Bottom", "Middle", {member("m", 0x31, "int")}, 0x02);
  ok = store("overrides.abc", over.Build()) && ok;
  return ok;
}
