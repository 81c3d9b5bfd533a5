#!/usr/bin/env bash
# Checks every GLSL program of the viewer with glslangValidator, built the way the renderer
# builds it at run time: the version line, the program's defines, the shared constant buffers,
# then the stage's source. Exits non-zero, naming the program, at the first error.
#   tools/check-shaders.sh [shader folder] [stamp file to touch on success]
set -euo pipefail
dir=${1:-"$(dirname "$0")/../viewer/shaders"}
stamp=${2:-}
if ! command -v glslangValidator >/dev/null; then
  echo "check-shaders: glslangValidator is missing (tools/install-deps.sh installs it)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | stage file | defines
programs=(
  "vertex0|line.vert|"
  "vertex1|mesh.vert|SCENE_SKINNED 0;SCENE_TANGENTS 0"
  "vertex2|mesh.vert|SCENE_SKINNED 1;SCENE_TANGENTS 0"
  "vertex3|mesh.vert|SCENE_SKINNED 0;SCENE_TANGENTS 1"
  "vertex4|mesh.vert|SCENE_SKINNED 1;SCENE_TANGENTS 1"
  "vertex1-lean|mesh.vert|SCENE_SKINNED 0;SCENE_TANGENTS 0;SCENE_LEAN_OUTPUTS 1"
  "vertex4-lean|mesh.vert|SCENE_SKINNED 1;SCENE_TANGENTS 1;SCENE_LEAN_OUTPUTS 1"
  "pixel0|line.frag|"
  "pixel1|mesh.frag|SCENE_SHADING_MODE 1"
  "pixel2|mesh.frag|SCENE_SHADING_MODE 2"
  "pixel3|mesh.frag|SCENE_SHADING_MODE 3;SCENE_SHADOWS 1"
  "pixel3-unshadowed|mesh.frag|SCENE_SHADING_MODE 3;SCENE_SHADOWS 0"
  # Specialised programs (SCENE_FEATURES): none of the features, each group alone, all of them.
  "pixel1-head-light|mesh.frag|SCENE_SHADING_MODE 1;SCENE_SHADOWS 0;SCENE_FEATURES 0"
  "pixel2-faceted-sun|mesh.frag|SCENE_SHADING_MODE 2;SCENE_SHADOWS 0;SCENE_FEATURES 608"
  "pixel3-head-light|mesh.frag|SCENE_SHADING_MODE 3;SCENE_SHADOWS 0;SCENE_FEATURES 0"
  "pixel3-textures|mesh.frag|SCENE_SHADING_MODE 3;SCENE_SHADOWS 0;SCENE_FEATURES 31"
  "pixel3-normal-map|mesh.frag|SCENE_SHADING_MODE 3;SCENE_SHADOWS 0;SCENE_FEATURES 8"
  "pixel3-diffuse-point|mesh.frag|SCENE_SHADING_MODE 3;SCENE_SHADOWS 0;SCENE_FEATURES 193"
  "pixel3-spot-shadowed|mesh.frag|SCENE_SHADING_MODE 3;SCENE_SHADOWS 1;SCENE_FEATURES 320"
  "pixel3-everything|mesh.frag|SCENE_SHADING_MODE 3;SCENE_SHADOWS 1;SCENE_FEATURES 1023"
  "pixel4|wire.frag|"
  "hull|mesh.tesc|"
  "domain|mesh.tese|"
)
for entry in "${programs[@]}"; do
  IFS='|' read -r name file defines <<<"$entry"
  out="$work/$name.${file##*.}"
  {
    echo "#version 450 core"
    IFS=';' read -ra list <<<"$defines"
    for d in "${list[@]}"; do [[ -n "$d" ]] && echo "#define $d"; done
    cat "$dir/scene_common.glsl"
    cat "$dir/$file"
  } >"$out"
  if ! glslangValidator "$out" >"$work/log" 2>&1; then
    echo "check-shaders: $name ($file) failed:" >&2
    cat "$work/log" >&2
    exit 1
  fi
done
[[ -n "$stamp" ]] && touch "$stamp"
exit 0
