#!/usr/bin/env bash
# Fails, naming the file, the line and the include, when a source includes a folder from a
# layer above its own; and, naming the file, the line and the member, when a source defines a
# member (Class::Member) of a class declared in a header of a layer below its own, since a
# reader of that header could not know that part of the class lives higher up. Layers, bottom up (folders on one line are one layer and may use each
# other):
#   platform
#   sdk/foundation
#   sdk/cache (with its subfolders)
#   sdk/object
#   sdk/scene sdk/geometry sdk/animation sdk/shading
#   sdk/io (with sdk/io/native)
#   sdk/utils
#   sdk/formats/*
#   viewer
# uikit stands beside the SDK on platform alone; only the viewer may use it. Its own layers,
# bottom up:
#   uikit/kernel
#   uikit/render/*
#   uikit/orl uikit/orl/{image,font,shape,text,display,movie}
#   uikit/orl/as3/{vm,runtime} uikit/orl/as3/classes/{toplevel,vec}
#   uikit/orl/as3/classes/* (the other packages of the class library)
#   uikit/orl/as3/conformance (tests only: movies played through every layer below)
set -euo pipefail
cd "$(dirname "$0")/.."

# Upward includes, and definitions of lower classes' members, that are the design itself. One
# per line:
#   including (defining) file <TAB> included path (declaring header) or folder prefix <TAB> why
exceptions=$(cat <<'EOF'
sdk/object/znx_manager.cpp	sdk/scene/	the manager creates and owns the documents, the libraries and the scenes' members
sdk/object/znx_manager.cpp	sdk/animation/	the manager owns the default evaluator and the shared curve pools
sdk/object/znx_manager.cpp	sdk/io/znx_io_plugin_registry.h	the manager owns the plug-in registry
sdk/object/znx_class_registration.cpp	sdk/	class registration registers every class of the SDK
sdk/object/znx_manager_test.cpp	sdk/scene/	the manager's tests check the libraries and scenes it owns
sdk/io/znx_builtin_io_plugins.cpp	sdk/formats/	the built-in registrations construct every format's reader and writer
uikit/orl/movie/movie_test_support.h	uikit/orl/as3/	the movie's tests play movies as the viewer does, through the ActionScript 3 support and its script root
uikit/orl/movie_bind_test.cpp	uikit/orl/as3/runtime/as3_support.h	binding tests load movies through the ActionScript 3 support, the loader's script state
uikit/orl/text/text_field_movie_test.cpp	uikit/orl/as3/runtime/movie_root.h	the fields of a playing movie share the text allocator that the script root's memory context keeps
uikit/render/text/font_registry_test.cpp	uikit/orl/font/font.h	the glyph cache's tests draw from the movie layer's FontData: the render layer has no font kind of its own
uikit/render/text/glyph_cache_test.cpp	uikit/orl/font/font.h	the glyph cache's tests draw from the movie layer's FontData: the render layer has no font kind of its own
uikit/render/text/glyph_fitter_test.cpp	uikit/orl/font/font.h	the glyph cache's tests draw from the movie layer's FontData: the render layer has no font kind of its own
EOF
)

# The layers, shared by both checks below.
layer_functions=$(cat <<'AWK'
function layer(path) {
  if (path ~ /^platform\//) return "platform";
  if (path ~ /^uikit\/kernel\//) return "kernel";
  if (path ~ /^uikit\/render\//) return "render";
  if (path ~ /^uikit\/orl\/as3\/conformance\//) return "conformance";
  if (path ~ /^uikit\/orl\/as3\/classes\/(toplevel|vec)\//) return "script";
  if (path ~ /^uikit\/orl\/as3\/classes\//) return "classes";
  if (path ~ /^uikit\/orl\/as3\//) return "script";
  if (path ~ /^uikit\/orl\//) return "orl";
  if (path ~ /^uikit\//) return "kernel";
  if (path ~ /^sdk\/foundation\//) return "foundation";
  if (path ~ /^sdk\/cache\//) return "cache";
  if (path ~ /^sdk\/object\//) return "object";
  if (path ~ /^sdk\/(scene|geometry|animation|shading)\//) return "scene";
  if (path ~ /^sdk\/io\//) return "io";
  if (path ~ /^sdk\/utils\//) return "utils";
  if (path ~ /^sdk\/formats\//) return "formats";
  if (path ~ /^viewer\//) return "viewer";
  return "";
}
function kit(name) { return name in kitRank; }
function allowed(from, to) {
  if (kit(to)) return kit(from) ? kitRank[to] <= kitRank[from] : from == "viewer";
  if (kit(from)) return to == "platform";
  return rank[to] <= rank[from];
}
# Whether a class of layer `to` is declared below layer `from`.
function below(to, from) {
  if (kit(to)) return kit(from) ? kitRank[to] < kitRank[from] : from == "viewer";
  if (kit(from)) return to == "platform";
  return rank[to] < rank[from];
}
function excepted(file, path,    i) {
  for (i = 1; i <= nexc; ++i) {
    if (excFile[i] == file && index(path, excPath[i]) == 1) return 1;
  }
  return 0;
}
function setup(exceptions,    i, n, lines, fields) {
  n = split("platform foundation cache object scene io utils formats viewer", order, " ");
  for (i = 1; i <= n; ++i) rank[order[i]] = i;
  n = split("kernel render orl script classes conformance", order, " ");
  for (i = 1; i <= n; ++i) kitRank[order[i]] = i;
  nexc = split(exceptions, lines, "\n");
  for (i = 1; i <= nexc; ++i) {
    split(lines[i], fields, "\t");
    excFile[i] = fields[1];
    excPath[i] = fields[2];
  }
}
AWK
)

includes_ok=0
git grep --untracked -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -- '*.h' '*.hpp' '*.cpp' '*.inl' |
awk -v exceptions="$exceptions" "$layer_functions"'
BEGIN { setup(exceptions); bad = 0; }
{
  # file:line:#include "path"
  file = $0; sub(/:.*/, "", file);
  rest = substr($0, length(file) + 2);
  line = rest; sub(/:.*/, "", line);
  inc = rest; sub(/^[^"]*"/, "", inc); sub(/".*/, "", inc);
  from = layer(file);
  to = layer(inc);
  if (from == "" || to == "" || allowed(from, to) || excepted(file, inc)) next;
  why = kit(to) && !kit(from) ? "only the viewer may use the UI kit" : \
        kit(from) && !kit(to) ? "the UI kit stands on platform alone" : to " is above " from;
  printf "%s:%s: includes \"%s\" (%s)\n", file, line, inc, why;
  bad = 1;
}
END {
  if (bad) {
    print "check-layers: a folder may include only its own layer and those below it." > "/dev/stderr";
    exit 1;
  }
}' || includes_ok=1

# Classes declared in headers (with a body or a base list: not forward declarations), then the
# out-of-class definitions of members: a line starting at the left margin that names
# Class::Member before its first "(".
definitions_ok=0
{
  git grep --untracked -n -E '^[[:space:]]*(template[[:space:]]*<.*>[[:space:]]*)?(class|struct)[[:space:]]+([A-Z_]+_API[[:space:]]+)?[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(final[[:space:]]*)?($|[:{])' -- '*.h' '*.hpp' '*.inl' | sed 's/^/D:/'
  git grep --untracked -n -E '^[~A-Za-z_].*[A-Za-z_][A-Za-z0-9_]*::~?[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(' -- '*.cpp' '*.h' '*.hpp' '*.inl' | sed 's/^/U:/'
} |
awk -v exceptions="$exceptions" "$layer_functions"'
BEGIN { setup(exceptions); bad = 0; }
/^D:/ {
  s = substr($0, 3); file = s; sub(/:.*/, "", file);
  name = s; sub(/^[^:]*:[^:]*:/, "", name);
  sub(/^.*(class|struct)[ \t]+/, "", name); sub(/^[A-Z_]+_API[ \t]+/, "", name); sub(/[^A-Za-z0-9_].*$/, "", name);
  L = layer(file);
  if (L == "") next;
  # A name declared in two layers counts as the lower one, except in a layer that declares it
  # too: classes of one name in two namespaces (Render::ShapeData, Orl::ShapeData) are two classes.
  declared[name, L] = 1;
  if (!(name in classLayer) || below(L, classLayer[name])) { classLayer[name] = L; classFile[name] = file; }
  next;
}
/^U:/ { uses[++nuses] = substr($0, 3); }
END {
  for (k = 1; k <= nuses; ++k) {
    s = uses[k]; file = s; sub(/:.*/, "", file);
    rest = substr(s, length(file) + 2); line = rest; sub(/:.*/, "", line);
    text = substr(rest, length(line) + 2);
    if (text ~ /^(return|if|else|case|for|while|using|typedef|static_assert|#)/) continue;
    q = text; sub(/\(.*/, "", q);
    if (match(q, /[A-Za-z_][A-Za-z0-9_]*(::~?[A-Za-z_][A-Za-z0-9_]*)+[ \t]*$/) == 0) continue;
    member = substr(q, RSTART, RLENGTH); sub(/[ \t]+$/, "", member);
    cls = member; sub(/::.*/, "", cls);
    if (!(cls in classLayer)) continue;
    from = layer(file); to = classLayer[cls];
    if (from == "" || from == to || ((cls, from) in declared) || excepted(file, classFile[cls])) continue;
    if (!below(to, from)) continue;
    printf "%s:%s: defines %s, declared in %s (%s is below %s)\n", file, line, member, classFile[cls], to, from;
    bad = 1;
  }
  if (bad) {
    print "check-layers: a member is defined in the layer of its class; a higher layer adds free functions or a class of its own." > "/dev/stderr";
    exit 1;
  }
}' || definitions_ok=1

# The Alembic archive layer belongs to the Alembic folder: the rest of the SDK reaches Alembic
# archives through the importer and the reader plug-in only.
archive_ok=0
if git grep --untracked -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"sdk/formats/alembic/archive/' -- \
    '*.h' '*.hpp' '*.cpp' '*.inl' ':!sdk/formats/alembic/' ':!bench/' ':!fuzz/'; then
  echo "check-layers: only sdk/formats/alembic (with its benchmark and fuzz target) includes its archive layer." >&2
  archive_ok=1
fi

exit $((includes_ok | definitions_ok | archive_ok))
