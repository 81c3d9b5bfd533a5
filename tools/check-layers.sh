#!/usr/bin/env bash
# Fails, naming the file, the line and the include, when a source includes a folder from a
# layer above its own. Layers, bottom up (folders on one line are one layer and may use each
# other):
#   platform
#   sdk/foundation
#   sdk/object
#   sdk/scene sdk/geometry sdk/animation sdk/shading
#   sdk/io (with sdk/io/native)
#   sdk/utils
#   sdk/formats/*
#   viewer
# uikit stands beside the SDK on platform alone; only the viewer may use it.
set -euo pipefail
cd "$(dirname "$0")/.."

# Upward includes that are the design itself. One per line:
#   including file <TAB> included path or folder prefix <TAB> why
exceptions=$(cat <<'EOF'
sdk/object/znx_manager.cpp	sdk/scene/	the manager creates and owns the documents, the libraries and the scenes' members
sdk/object/znx_manager.cpp	sdk/animation/	the manager owns the default evaluator and the shared curve pools
sdk/object/znx_manager.cpp	sdk/io/znx_io_plugin_registry.h	the manager owns the plug-in registry
sdk/object/znx_class_registration.cpp	sdk/	class registration registers every class of the SDK
sdk/object/znx_manager_test.cpp	sdk/scene/	the manager's tests check the libraries and scenes it owns
sdk/io/znx_builtin_io_plugins.cpp	sdk/formats/	the built-in registrations construct every format's reader and writer
EOF
)

git grep --untracked -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -- '*.h' '*.hpp' '*.cpp' '*.inl' |
awk -v exceptions="$exceptions" '
function layer(path) {
  if (path ~ /^platform\//) return "platform";
  if (path ~ /^uikit\//) return "uikit";
  if (path ~ /^sdk\/foundation\//) return "foundation";
  if (path ~ /^sdk\/object\//) return "object";
  if (path ~ /^sdk\/(scene|geometry|animation|shading)\//) return "scene";
  if (path ~ /^sdk\/io\//) return "io";
  if (path ~ /^sdk\/utils\//) return "utils";
  if (path ~ /^sdk\/formats\//) return "formats";
  if (path ~ /^viewer\//) return "viewer";
  return "";
}
function allowed(from, to) {
  if (to == "uikit") return from == "uikit" || from == "viewer";
  if (from == "uikit") return to == "uikit" || to == "platform";
  return rank[to] <= rank[from];
}
function excepted(file, inc,    i) {
  for (i = 1; i <= nexc; ++i) {
    if (excFile[i] == file && index(inc, excPath[i]) == 1) return 1;
  }
  return 0;
}
BEGIN {
  n = split("platform foundation object scene io utils formats viewer", order, " ");
  for (i = 1; i <= n; ++i) rank[order[i]] = i;
  nexc = split(exceptions, lines, "\n");
  for (i = 1; i <= nexc; ++i) {
    split(lines[i], fields, "\t");
    excFile[i] = fields[1];
    excPath[i] = fields[2];
  }
  bad = 0;
}
{
  # file:line:#include "path"
  file = $0; sub(/:.*/, "", file);
  rest = substr($0, length(file) + 2);
  line = rest; sub(/:.*/, "", line);
  inc = rest; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc);
  from = layer(file);
  to = layer(inc);
  if (from == "" || to == "" || allowed(from, to) || excepted(file, inc)) next;
  printf "%s:%s: includes \"%s\" (%s is above %s)\n", file, line, inc, to, from;
  bad = 1;
}
END {
  if (bad) {
    print "check-layers: a folder may include only its own layer and those below it." > "/dev/stderr";
    exit 1;
  }
}'
