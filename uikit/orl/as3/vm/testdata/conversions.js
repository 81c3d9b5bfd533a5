// The language's own conversions, as the oracle of the VM's: node conversions.js MODE FILE
//   int32   FILE: one double a line (16 hexadecimal digits of its bits) -> "x|0 x>>>0"
//   number  FILE: one JSON string a line -> the bits of Number(s), or "nan"
//   compare      : every pair of the values below -> "a==b a<b" as 0 and 1, row by row
'use strict';
const fs = require('fs');

function bitsOf(x) {
  if (Number.isNaN(x)) return 'nan';
  const b = Buffer.alloc(8);
  b.writeDoubleBE(x);
  return b.toString('hex');
}

function lines(file) {
  return fs.readFileSync(file, 'utf8').split('\n').filter((l) => l.length > 0);
}

const mode = process.argv[2];
const out = [];
if (mode === 'int32') {
  for (const line of lines(process.argv[3])) {
    const x = Buffer.from(line, 'hex').readDoubleBE(0);
    out.push((x | 0) + ' ' + (x >>> 0));
  }
} else if (mode === 'number') {
  for (const line of lines(process.argv[3])) out.push(bitsOf(Number(JSON.parse(line))));
} else if (mode === 'compare') {
  const values = [undefined, null, true, false, 0, -0, 1, NaN, Infinity, '', '0', '1', '1.0', ' 1 ', 'abc'];
  for (const a of values) {
    for (const b of values) out.push((a == b ? 1 : 0) + ' ' + (a < b ? 1 : 0));
  }
} else {
  process.exit(2);
}
process.stdout.write(out.join('\n') + '\n');
