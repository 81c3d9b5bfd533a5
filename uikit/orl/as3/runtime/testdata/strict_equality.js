// The oracle of the VM's strict equality and truth rule: the same values as the test's list, in
// its order; argv[2] picks "strict" (=== of every pair, one line each) or "boolean" (Boolean(x)).
const first = {};
const second = {};
const values = [undefined, null, true, false, 0, -1, 3, 4294967295, 3.0, +0, -0, NaN, Infinity, "", "3", "abc", first, second];
const lines = [];
if (process.argv[2] === "strict") {
  for (const a of values) for (const b of values) lines.push(a === b ? "1" : "0");
} else {
  for (const a of values) lines.push(Boolean(a) ? "1" : "0");
}
process.stdout.write(lines.join("\n") + "\n");
