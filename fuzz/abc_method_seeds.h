#pragma once
// The input of the method-body fuzz target and its seeds: byte 0 the largest stack, byte 1 the
// register count, byte 2 the largest scope depth, byte 3 the exception count (at most 8), then
// five bytes per exception record (from, to, target, type, name), then the code. The body is
// wrapped with fixed pools (ints, a double, strings, names with run-time parts, a type name) into
// an ABC file whose script defines it several times: as the function "f" of three untyped
// parameters; as "g", whose parameters are declared int, Number and String and whose result is
// declared int; as "h", whose first parameter is a C; and as the method "k" of the final class K,
// which the script's initialiser makes, so that names of the script resolve while translating.
// It is also the method k of two more classes, so that its super calls and accesses, its reads of
// this and its class names take the forms of a class method: D (parent B, with a setter w and a
// getter u, whose parent is C) and E, whose parent is Array (a native parent). The script makes
// C, K, B, D and E and binds them by name.
//
// Multinames: 1 f, 2 Error, 3 x, 4 a run-time name, 5 a run-time namespace, 6 int, 7 Number,
// 8 String, 9 g, 10 C, 11 m, 12 v, 13 h, 14 Object, 15 K, 16 k, 17 B, 18 D, 19 E, 20 w, 21 u,
// 22 Array, 23 indexOf, 24 slice, 25 length, 26 push.

#include "uikit/orl/as3/runtime/test_abc_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Calyxa::Orl::AS3::Testing {

inline std::vector<uint8_t> AbcMethodFuzzFile(const uint8_t* data, size_t size) {
  AbcWriter w;
  w.Int(5);
  w.Int(-1);
  w.UInt(7);
  w.Double(2.5);
  const uint32_t pub = w.Namespace(0x16, w.String(""));
  const uint32_t f = w.QName(pub, w.String("f"));
  w.QName(pub, w.String("Error"));
  w.QName(pub, w.String("x"));
  w.Multiname(0x1B, {w.NamespaceSet({pub})});  // a run-time name
  w.Multiname(0x0F, {w.String("y")});          // a run-time namespace
  const uint32_t intName = w.QName(pub, w.String("int"));
  const uint32_t numberName = w.QName(pub, w.String("Number"));
  const uint32_t stringName = w.QName(pub, w.String("String"));
  const uint32_t g = w.QName(pub, w.String("g"));
  // A class C with a method m(x:int):Number and a getter v:int (multinames 10 to 12), and h
  // (13), the body again with a C first: its calls and reads by name on register 1 take the
  // translator's forms for a receiver of known class.
  const uint32_t cName = w.QName(pub, w.String("C"));
  const uint32_t mName = w.QName(pub, w.String("m"));
  const uint32_t vName = w.QName(pub, w.String("v"));
  const uint32_t h = w.QName(pub, w.String("h"));
  auto member = [&](uint32_t name, uint8_t kind, std::vector<uint32_t> params, uint32_t returns, std::vector<uint8_t> code) {
    AbcWriter::Method made;
    made.params = std::move(params);
    made.returnType = returns;
    const uint32_t index = w.AddMethod(made);
    AbcWriter::Body body;
    body.method = index;
    body.maxStack = 2;
    body.locals = uint32_t(made.params.size()) + 1;
    body.code = std::move(code);
    w.AddBody(body);
    AbcWriter::Trait trait;
    trait.name = name;
    trait.kind = kind;
    trait.index = index;
    return trait;
  };
  AbcWriter::Instance instance;
  instance.name = cName;
  instance.init = w.AddEmptyMethod();
  instance.traits = {member(mName, 0x01, {intName}, numberName, {0xD1, 0x75, 0x48}),
                     member(vName, 0x02, {}, intName, {0x24, 4, 0x48})};
  w.AddClass(std::move(instance), AbcWriter::ClassEntry{w.AddEmptyMethod(), {}});
  AbcWriter::Method method;
  method.params = {0, 0, 0};
  const uint32_t m = w.AddMethod(method);
  AbcWriter::Method typed;
  typed.params = {intName, numberName, stringName};
  typed.returnType = intName;
  const uint32_t mt = w.AddMethod(typed);
  AbcWriter::Method known;
  known.params = {cName, numberName, stringName};
  const uint32_t mk = w.AddMethod(known);
  // A final class K (multinames 14 to 16) whose method k is the body again, under the scopes of
  // the script's newclass: this, the class object and the global object are known exactly.
  const uint32_t objectName = w.QName(pub, w.String("Object"));
  const uint32_t kName = w.QName(pub, w.String("K"));
  const uint32_t kMethodName = w.QName(pub, w.String("k"));
  const uint32_t mm = w.AddMethod(method);
  AbcWriter::Trait kMethod;
  kMethod.name = kMethodName;
  kMethod.kind = 0x01;
  kMethod.index = mm;
  AbcWriter::Instance finalClass;
  finalClass.name = kName;
  finalClass.superName = objectName;
  finalClass.flags = 0x03;
  finalClass.init = w.AddEmptyMethod();
  finalClass.traits = {kMethod};
  w.AddClass(std::move(finalClass), AbcWriter::ClassEntry{w.AddEmptyMethod(), {}});
  // B extends C: a setter w(x:int) and a getter u giving this.m; D extends B and E extends Array,
  // each with the body as its method k (D's first parameter a C). Classes 2 to 4.
  const uint32_t bName = w.QName(pub, w.String("B"));
  const uint32_t dName = w.QName(pub, w.String("D"));
  const uint32_t eName = w.QName(pub, w.String("E"));
  const uint32_t wName = w.QName(pub, w.String("w"));
  const uint32_t uName = w.QName(pub, w.String("u"));
  const uint32_t arrayName = w.QName(pub, w.String("Array"));
  for (const char* native : {"indexOf", "slice", "length", "push"}) w.QName(pub, w.String(native));
  AbcWriter::Instance b;
  b.name = bName;
  b.superName = cName;
  b.init = w.AddEmptyMethod();
  b.traits = {member(wName, 0x03, {intName}, 0, {0x47}), member(uName, 0x02, {}, 0, {0xD0, 0x66, uint8_t(mName), 0x48})};
  w.AddClass(std::move(b), AbcWriter::ClassEntry{w.AddEmptyMethod(), {}});
  const uint32_t md = w.AddMethod(known);
  const uint32_t me = w.AddMethod(method);
  auto subclass = [&](uint32_t name, uint32_t parent, uint32_t k) {
    AbcWriter::Instance made;
    made.name = name;
    made.superName = parent;
    made.init = w.AddEmptyMethod();
    AbcWriter::Trait trait;
    trait.name = kMethodName;
    trait.kind = 0x01;
    trait.index = k;
    made.traits = {trait};
    w.AddClass(std::move(made), AbcWriter::ClassEntry{w.AddEmptyMethod(), {}});
  };
  subclass(dName, bName, md);
  subclass(eName, arrayName, me);
  AbcWriter::Body body;
  body.method = m;
  size_t at = 0;
  auto next = [&]() -> uint32_t { return at < size ? data[at++] : 0; };
  body.maxStack = next();
  body.locals = next();
  body.maxScope = next();
  const uint32_t records = next() % 9;
  for (uint32_t i = 0; i < records; ++i) body.exceptions.push_back({next(), next(), next(), next(), next()});
  body.code.assign(data + std::min(at, size), data + size);
  w.AddBody(body);
  AbcWriter::Body typedBody = body;
  typedBody.method = mt;
  w.AddBody(typedBody);
  AbcWriter::Body knownBody = body;
  knownBody.method = mk;
  w.AddBody(knownBody);
  for (const uint32_t k : {mm, md, me}) {
    AbcWriter::Body classBody = body;
    classBody.method = k;
    w.AddBody(classBody);
  }
  AbcWriter::Script script;
  // getlocal0; pushscope; then for each class: getscopeobject 0; its parent (null for C, getlex
  // for the others; B, D and E made in their parent's scope); newclass; initproperty of its name.
  AbcWriter::Method init;
  script.init = w.AddMethod(init);
  AbcWriter::Body initBody;
  initBody.method = script.init;
  initBody.maxStack = 3;
  initBody.maxScope = 2;
  initBody.code = {0xD0, 0x30, 0x65, 0, 0x20, 0x58, 0, 0x68, uint8_t(cName),
                   0x65, 0, 0x60, uint8_t(objectName), 0x58, 1, 0x68, uint8_t(kName)};
  const uint32_t made[3][3] = {{bName, cName, 2}, {dName, bName, 3}, {eName, arrayName, 4}};
  for (const auto& [name, parent, index] : made) {
    const std::vector<uint8_t> code = {0x65, 0,    0x60, uint8_t(parent), 0x30, 0x60, uint8_t(parent),
                                       0x58, uint8_t(index), 0x1D, 0x68, uint8_t(name)};
    initBody.code.insert(initBody.code.end(), code.begin(), code.end());
  }
  initBody.code.push_back(0x47);
  w.AddBody(initBody);
  AbcWriter::Trait classTrait;
  classTrait.name = kName;
  classTrait.kind = 0x04;
  classTrait.id = 1;
  classTrait.index = 1;
  AbcWriter::Trait trait;
  trait.name = f;
  trait.kind = 0x01;
  trait.index = m;
  AbcWriter::Trait typedTrait = trait;
  typedTrait.name = g;
  typedTrait.index = mt;
  AbcWriter::Trait knownTrait = trait;
  knownTrait.name = h;
  knownTrait.index = mk;
  script.traits = {classTrait, trait, typedTrait, knownTrait};
  // C, B, D and E in slots 2 to 5 (K has slot 1).
  const uint32_t bound[4][2] = {{cName, 0}, {bName, 2}, {dName, 3}, {eName, 4}};
  for (const auto& [name, index] : bound) {
    AbcWriter::Trait slot = classTrait;
    slot.name = name;
    slot.id = uint32_t(script.traits.size()) - 2;
    slot.index = index;
    script.traits.push_back(slot);
  }
  w.AddScript(script);
  return w.Build();
}

// Seeds in the target's input form: arithmetic and a loop, a switch, a handler around a throw,
// property access by name, and a body that branches into itself.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> AbcMethodFuzzSeeds() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  seeds.push_back({"arithmetic", {4, 5, 1, 0, 0xD1, 0xD2, 0xA0, 0xD3, 0xA2, 0x2D, 1, 0xC5, 0x48}});
  seeds.push_back({"loop", {4, 6, 1, 0, 0x24, 0, 0xD5, 0x10, 4, 0, 0, 0xC2, 1, 0xD1, 0x24, 10, 0x15, 0xF7, 0xFF, 0xFF,
                            0xD1, 0x48}});
  seeds.push_back({"switch", {4, 5, 1, 0, 0xD1, 0x1B, 11, 0, 0, 1, 15, 0, 0, 19, 0, 0, 0x24, 9, 0x48, 0x02, 0x24, 1,
                              0x48, 0x02,
                              0x24, 2, 0x48}});
  seeds.push_back({"handler", {4, 5, 1, 2, 0, 2, 2, 6, 0, 0, 2, 3, 0, 0, 0xD1, 0x03, 0x48, 0x29, 0x24, 7, 0x48}});
  seeds.push_back({"names", {6, 5, 2, 0, 0xD0, 0x30, 0x5D, 2, 0xD1, 0x46, 2, 1, 0x5E, 4, 0xD2, 0x2C, 4, 0x61, 5,
                             0x47}});
  seeds.push_back({"selfLoop", {1, 4, 1, 0, 0x10, 0xFC, 0xFF, 0xFF}});
  // The same name found and called twice (the second time through the caches), and an element of
  // an array read by a number from the stack.
  // if (a < 1) return a; f; f(0, 0, 0); f(0, 0, 0); return a
  seeds.push_back({"cachedCalls", {6, 5, 1, 0, 0xD1, 0x24, 1, 0x15, 25, 0, 0, 0x60, 1, 0x29, 0x5D, 1, 0x24, 0, 0x24, 0,
                                   0x24, 0,
                                   0x4F, 1, 3, 0x5D, 1, 0x24, 0, 0x24, 0, 0x24, 0, 0x4F, 1, 3, 0xD1, 0x48}});
  seeds.push_back({"elements", {6, 5, 1, 0, 0xD1, 0xD2, 0x56, 2, 0x24, 1, 0x66, 4, 0x48}});
  // A catch typed Error whose handler reads a name of the exception; a register stepped as a uint;
  // findpropstrict then getproperty of one name (one lookup).
  seeds.push_back({"typedCatch", {4, 5, 1, 1, 0, 2, 2, 2, 0, 0xD1, 0x03, 0x66, 3, 0x48}});
  seeds.push_back({"unsignedStep", {4, 5, 1, 0, 0xD1, 0x74, 0xD5, 0xD1, 0x91, 0x74, 0xD5, 0xD1, 0x48}});
  seeds.push_back({"findThenGet", {4, 5, 1, 0, 0x5D, 2, 0x66, 2, 0x48}});
  // return a.m(3) + a.v: by method-table position when a is a C (the function h).
  seeds.push_back({"knownCalls", {4, 5, 1, 0, 0xD1, 0x24, 3, 0x46, 11, 1, 0xD1, 0x66, 12, 0xA0, 0x48}});
  // new K(), then K: in k, the class of the script found while translating (construct_o).
  seeds.push_back({"knownClass", {4, 5, 2, 0, 0xD0, 0x30, 0x5D, 15, 0x4A, 15, 0, 0x29, 0x60, 15, 0x48}});
  // In D's k (super is B): return super.m(3) + super.v + super.u(2), after super.w = 5 and a
  // super.m(1) whose result is dropped: parent-table calls of a method, a getter, a setter and a
  // getter whose value is called.
  seeds.push_back({"superMembers", {4, 5, 1, 0, 0xD0, 0x24, 3, 0x45, 11, 1, 0xD0, 0x04, 12, 0xA0, 0xD0, 0x24, 5, 0x05,
                                    20, 0xD0, 0x24, 2, 0x45, 21, 1, 0xA0, 0xD0, 0x24, 1, 0x4E, 11, 1, 0x48}});
  // In E's k (super is Array): super.length + super.indexOf(2) + super.slice(1).length, a dropped
  // super.push(7), super.length = 0, then super.indexOf() with no argument: native getters and
  // methods through the parent's table, their missing arguments completed or the count error.
  seeds.push_back({"superNatives", {4, 5, 1, 0, 0xD0, 0x04, 25, 0xD0, 0x24, 2, 0x45, 23, 1, 0xA0, 0xD0, 0x24, 1, 0x45,
                                    24, 1, 0x66, 25, 0xA0, 0xD0, 0x24, 7, 0x4E, 26, 1, 0xD0, 0x24, 0, 0x05, 25, 0xD0,
                                    0x45, 23, 0, 0xA0, 0x48}});
  // [1, 2].indexOf(2) + [1].slice(0).length + [].indexOf(): natives of a receiver known not to be
  // null, completed or thrown; the same with the thrown error caught (its handler returns it).
  seeds.push_back({"nativeShort", {4, 5, 1, 0, 0x24, 1, 0x24, 2, 0x56, 2, 0x24, 2, 0x46, 23, 1, 0x24, 1, 0x56, 1, 0x24,
                                   0, 0x46, 24, 1, 0x66, 25, 0xA0, 0x56, 0, 0x46, 23, 0, 0xA0, 0x48}});
  seeds.push_back({"caughtCountError", {4, 5, 1, 1, 0, 6, 6, 2, 0, 0x56, 0, 0x46, 23, 0, 0x48, 0x48}});
  // new C().m(3) + new D().v + new Array().length + new E().indexOf(1): objects of known classes,
  // by constructprop and by getlex then construct.
  seeds.push_back({"constructKnown", {4, 5, 1, 0, 0x5D, 10, 0x4A, 10, 0, 0x24, 3, 0x46, 11, 1, 0x60, 18, 0x42, 0, 0x66,
                                      12, 0xA0, 0x5D, 22, 0x4A, 22, 0, 0x66, 25, 0xA0, 0x60, 19, 0x42, 0, 0x24, 1, 0x46,
                                      23, 1, 0xA0, 0x48}});
  // [C, B, D, Array, this is C, C(this)]: class names found inside a class method (findpropstrict
  // then getproperty, findproperty, getlex), a type test and a conversion call by a class.
  seeds.push_back({"classNames", {7, 5, 1, 0, 0x5D, 10, 0x66, 10, 0x5E, 17, 0x66, 17, 0x60, 18, 0x5D, 22, 0x66, 22,
                                  0xD0, 0x60, 10, 0xB3, 0x5D, 10, 0xD0, 0x46, 10, 1, 0x56, 6, 0x48}});
  // this.v + this.m(3) + this.u(2), after this.w = 9: this of a class method is a known D.
  seeds.push_back({"thisMembers", {4, 5, 1, 0, 0xD0, 0x66, 12, 0xD0, 0x24, 3, 0x46, 11, 1, 0xA0, 0xD0, 0x24, 9, 0x61,
                                   20, 0xD0, 0x24, 2, 0x46, 21, 1, 0xA0, 0x48}});
  return seeds;
}

}  // namespace Calyxa::Orl::AS3::Testing
