#!/usr/bin/env bash
# Runs bench/haxe/ScriptSpeed.hx's workloads side by side: haxe's interpreter (`haxe --interp`),
# node (the same source compiled by `haxe -js`) and the kit's player (as3_script_speed_bench of a
# Release build with VISTREL_BENCH=ON). Each runner times the workloads itself in CPU seconds (the
# machine is shared), so compiling and loading are left out. Prints one line per workload: the
# seconds of each runner and the kit's ratios to the two others.
#
#   bench/script_speed_peers.sh [build folder, default build/rel] [rounds, default 1]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/rel}
rounds=${2:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

haxe -cp "$root/bench/haxe" -main ScriptSpeed -js "$work/speed.js"
bench="$build/bench/as3_script_speed_bench"
[[ -x $bench ]] || { echo "no $bench: build as3_script_speed_bench in a Release build with VISTREL_BENCH=ON" >&2; exit 1; }

for ((round = 1; round <= rounds; ++round)); do
  (cd "$root/bench/haxe" && haxe -main ScriptSpeed --interp) >"$work/interp.txt"
  node "$work/speed.js" >"$work/node.txt"
  "$bench" --benchmark_format=csv 2>/dev/null >"$work/kit.csv"
  # The kit's rows name the same workloads as the scripts' lines.
  python3 - "$work" "$round" <<'PY'
import csv, sys
work, round_ = sys.argv[1], sys.argv[2]
def lines(name):
    out = {}
    for line in open(f"{work}/{name}.txt"):
        parts = line.split()
        if len(parts) == 3:
            out[parts[0]] = float(parts[2])
    return out
interp, node = lines("interp"), lines("node")
names = {"ScriptFib": "fib27", "ScriptSieve": "sieve2000000", "ScriptBuild/20000": "build20000",
         "ScriptBuild/80000": "build80000", "ScriptFields": "fields200000x10"}
kit = {}
rows = [r for r in csv.reader(open(f"{work}/kit.csv")) if r]
header = rows[0]
for r in rows[1:]:
    row = dict(zip(header, r))
    base = row["name"].split("/iterations")[0]
    if base in names and row.get("cpu_time"):
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[row["time_unit"]]
        kit[names[base]] = float(row["cpu_time"]) * scale
print(f"round {round_}")
print(f"{'workload':18} {'kit s':>9} {'interp s':>9} {'node s':>9} {'kit/interp':>11} {'kit/node':>9}")
for name in names.values():
    k, i, n = kit.get(name), interp.get(name), node.get(name)
    cell = lambda v: f"{v:9.3f}" if v is not None else f"{'-':>9}"
    ratio = lambda a, b: f"{a / b:.2f}" if a is not None and b else "-"
    print(f"{name:18} {cell(k)} {cell(i)} {cell(n)} {ratio(k, i):>11} {ratio(k, n):>9}")
PY
done
