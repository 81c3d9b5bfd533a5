// An independent AMF 3 codec (the npm package @astronautlabs/amf) on both sides of readObject and
// writeObject, in one node process for the whole table:
//   node amf3_npm_check.js NODE_MODULES HEX...
// prints "encode NAME HEX" for each value of the table below (for readObject to read), then
// "decode HEX JSON" for each argument, JSON being the codec's reading of what writeObject wrote.
// Exit status 3 when the package is not installed.
//
// Version 0.0.6 of the codec mishandles much of the format, so the table holds only what it reads
// and writes as the published format says. Left out for its faults: U29 integers of four bytes
// (read with the wrong shifts, negatives never sign-extended, written wrongly from 2^21), string,
// object and array references (lost or an error), dynamic members (dropped), byte arrays and
// arrays (neither read nor written), vectors written (a bare count), Number vectors read and
// written as 32-bit floats, true and null written (an error). String references also keep a
// second object of a class, whose traits name its class and members by reference, from being
// read. The Python model beside this file covers all of those.
'use strict';
const path = require('path');
const modules = process.argv[2];
let AMF3;
try {
  require(path.join(modules, 'reflect-metadata'));
  AMF3 = require(path.join(modules, '@astronautlabs/amf')).AMF3;
} catch (e) {
  console.log('missing ' + e.message.split('\n')[0]);
  process.exit(3);
}

const encodeTable = [
  ['int0', () => AMF3.Value.int(0)],
  ['int127', () => AMF3.Value.int(127)],
  ['int16383', () => AMF3.Value.int(16383)],
  ['int2097151', () => AMF3.Value.int(2097151)],
  ['double268435456', () => AMF3.Value.any(268435456)],
  ['doubleUint', () => AMF3.Value.any(4294967295)],
  ['doubleHalf', () => AMF3.Value.any(-2.5)],
  ['string', () => AMF3.Value.any('h\u00e9')],
  ['empty', () => AMF3.Value.any('')],
  ['object', () => AMF3.Value.any({a: 1, b: 'x'})],
  ['nested', () => AMF3.Value.object({p: {q: 'deep'}, r: 0.25})],
  ['date', () => AMF3.Value.any(new Date(86400000))],
];
for (const [name, make] of encodeTable) {
  let hex;
  try {
    hex = Buffer.from(make().serialize()).toString('hex');
  } catch (e) {
    hex = 'error';
  }
  console.log('encode ' + name + ' ' + hex);
}

// The codec's tree in plain terms: {int: n}, {double: n}, {str: s}, {array: [...]}, {object:
// {class, sealed: [[name, value]], dynamic: [[name, value]]}}, {date: ms}, {vector: [...]}.
function plain(v) {
  const kind = v.constructor.name;
  if (kind === 'IntegerValue') return {int: v.value};
  if (kind === 'DoubleValue') return {double: v.value};
  if (kind === 'StringValue') return {str: v.value};
  if (kind === 'TrueValue' || kind === 'FalseValue') return v.value;
  if (kind === 'NullValue') return null;
  if (kind === 'UndefinedValue') return {undefined: 1};
  if (kind === 'DateValue') return {date: v.value.getTime()};
  if (kind === 'ArrayValue') return {array: (v.values || []).map(plain), assoc: (v.associativeValues || []).map(a => [a.key, plain(a.value)])};
  if (kind.startsWith('ObjectValue')) {
    const t = v.traits;
    const names = t.sealedMemberNames.map(n => n.value);
    return {object: {class: t.className.value, sealed: names.map((n, i) => [n, plain(v.values[i])]),
                     dynamic: (v.dynamicMembers || []).map(a => [a.key, plain(a.value)])}};
  }
  if (kind.endsWith('VectorValue')) return {vector: Array.from(v.value)};
  return {unknown: kind};
}
for (const hex of process.argv.slice(3)) {
  let out;
  try {
    out = JSON.stringify(plain(AMF3.Value.deserialize(Buffer.from(hex, 'hex'))));
  } catch (e) {
    out = 'error';
  }
  console.log('decode ' + hex + ' ' + out);
}
