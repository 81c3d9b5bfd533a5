#!/bin/sh
# Writes the text a conformance program must print: haxe's interpreter runs it (a program may end
# with an uncaught error on purpose: its exit code is not the test's business), then the lines it
# marks as target-specific take their written text.
#   expected_text.sh HAXE PYTHON3 PROGRAM_DIR NAME OUT_DIR
set -u
haxe=$1 python=$2 dir=$3 name=$4 out=$5
mkdir -p "$out"
# A program whose first line is "// tz: ZONE" runs in that time zone; the zone is written beside
# the expected text, where the test finds it and plays the movie in the same zone.
zone=$(sed -n '1s|^// tz: *||p' "$dir/$name.hx")
if [ -n "$zone" ]; then
  printf '%s\n' "$zone" > "$out/$name.tz"
  TZ=$zone "$haxe" -cp "$dir" --run "$name" > "$out/$name.run.txt" 2> /dev/null
else
  rm -f "$out/$name.tz"
  "$haxe" -cp "$dir" --run "$name" > "$out/$name.run.txt" 2> /dev/null
fi
"$python" "$(dirname "$0")/expected_lines.py" "$out/$name.run.txt" "$dir/$name.hx" > "$out/$name.expected.txt"
