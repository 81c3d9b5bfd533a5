#!/usr/bin/env bash
# Checks every GLSL program of the UI kit's shader table with glslangValidator: the dump tool
# writes them (one file a distinct program) and one run validates them all, each file on its own
# (no linking). Exits non-zero with the validator's report, which names the failing files.
#   tools/check-kit-shaders.sh DUMP_TOOL [stamp file to touch on success]
set -euo pipefail
tool=$1
stamp=${2:-}
if ! command -v glslangValidator >/dev/null; then
  echo "check-kit-shaders: glslangValidator is missing (tools/install-deps.sh installs it)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$work" >/dev/null
if ! (cd "$work" && glslangValidator ./*.vert ./*.frag >"$work/log" 2>&1); then
  echo "check-kit-shaders: glslangValidator failed:" >&2
  grep -B1 -A3 "ERROR" "$work/log" >&2 || cat "$work/log" >&2
  exit 1
fi
[[ -n "$stamp" ]] && touch "$stamp"
exit 0
