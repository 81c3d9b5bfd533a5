#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages that are missing from one set. When everything is
# present it returns at once without touching the network.
#   tools/install-deps.sh          what building and running the viewer needs (./run.sh)
#   tools/install-deps.sh smoke    that, and what ./test.sh's first steps need besides: the layer
#                                  check's git, and what the smoke run of ./run.sh reads the window with
#   tools/install-deps.sh test     that, and everything else the tests check against (./test.sh),
#                                  with the node packages below
#   tools/install-deps.sh fuzz     the test set, and clang with libFuzzer for tools/fuzz.sh
#   tools/install-deps.sh --list [set]   prints the set's packages instead, one a line; node
#                                  packages as "npm:name@version"
# The node packages go with npm into a folder of the build's own: build/npm, or
# $VISTREL_NPM_PREFIX (the same variable tells CMake).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# What building and running the viewer needs.
viewer_packages=(
  cmake ninja-build g++ pkg-config ccache lld
  # The one Release configuration configures the tests too (./test.sh compiles every header of
  # it, the test helpers' among them), and CMake requires GoogleTest for that, libgcrypt for the
  # IO tests' cipher check and Xlib for the desktop tests.
  libgtest-dev libgmock-dev googletest libgcrypt20-dev libx11-dev
  libxml2-dev zlib1g-dev
  # Zip archives that carry a scene.
  libminizip-dev
  # Alembic archives: the SDK's own Ogawa reader works in Imath's vectors, matrices and halves.
  libimath-dev
  # The viewer: SDL2 window and OpenGL through libepoxy, the Open dialog (zenity), and Mesa's
  # OpenGL (EGL, or GLX on X); glslangValidator checks the renderer's GLSL programs during the
  # build.
  libsdl2-dev libepoxy-dev zenity
  libegl-mesa0 libegl1 libgl1-mesa-dri glslang-tools
  # The error box is drawn with the X server's core fonts: without them it cannot open and the
  # text goes to standard error only.
  xfonts-base
  # The UI kit: HTTP fetches through libcurl, JPEG decoding through libjpeg.
  libcurl4-openssl-dev libjpeg-dev
  # ActionScript regular expressions (RegExp and the String pattern methods) run on PCRE2.
  libpcre2-dev
  # ActionScript's XML class reads XML text through expat.
  libexpat1-dev
  # PNG images through libpng.
  libpng-dev
  # The viewer's interface movies are built from haxe sources with DejaVu Sans embedded; the
  # HUD's clip is written by a Python script (the standard library alone).
  python3 haxe fonts-dejavu-core
  # Image decoding for file textures (PNG, JPEG, BMP, TGA, GIF, PSD, HDR).
  libstb-dev
)

# What ./test.sh's first steps need besides, before the smoke run.
smoke_packages=(
  # The layer check, which runs first, reads the sources with git grep: a copy of the tree that
  # was not cloned brings no git along.
  git
  # The smoke run of ./run.sh; the desktop tests use the same. An X server of their own (Xvfb),
  # keys and clicks sent to the viewer's window with xdotool, and screenshots through
  # ImageMagick's import, judged with Pillow and numpy.
  xvfb xauth xdotool imagemagick python3-pil python3-numpy
)

# What only the tests (and the benchmarks) need: the smoke run's set, and the independent tools
# and models the tests check against. The UI kit's tests also read movies that haxe compiles
# (above) and compare with walkers and models in Python, numpy among them.
test_packages=(
  "${smoke_packages[@]}"
  # The benchmarks under bench/.
  libbenchmark-dev
  # The comma-locale tests build a locale from a charmap; the UTF-8 tests read the Unicode
  # Character Database.
  locales
  unicode-data
  # The image readers' tests compare with Pillow and ImageMagick (above), and djpeg/cjpeg.
  libjpeg-turbo-progs
  # The ActionScript 3 conversions are checked against ECMAScript's own, run by node.
  nodejs
  # The drawable images' flood fill is checked against scikit-image's.
  python3-skimage
  # The drawing API's frames are compared with what cairo draws from the same definitions.
  python3-cairo
  # A public OBJ model (bunny.obj) that the OBJ reader's tests read and count.
  glmark2-data
  # Independent checks of the Collada and DXF readers' fixtures: the COLLADA 1.4.1 schema for
  # xmllint, assimp's raw import, python3-collada with lxml and numpy, and ezdxf, which also
  # writes the DXF fixtures.
  libxml2-utils opencollada-tools assimp-utils python3-collada python3-lxml python3-ezdxf
  # The tessellator's triangles are checked against Clipper's unions (pyclipper) and shapely;
  # its benchmark times Clipper's C++ library as the baseline.
  python3-pyclipper python3-shapely libpolyclipping-dev
  # Fonts: the font tests read DejaVu Sans through fonttools; the glyph rasterizer is checked
  # against FreeType's gray rasterizer and shapely's exact areas, and benchmarked against FreeType.
  python3-fonttools libfreetype-dev
  # Independent checks of the motion readers: scipy's rotations of the BVH channels.
  python3-scipy
  # The 3D matrix classes' decomposition is checked against transforms3d's decompose44.
  python3-transforms3d
  # The OBJ writer's files are counted by meshio, besides assimp and ezdxf for the DXF writer's.
  python3-meshio
  # The file library's tests: files from Debian's compress, decoded in process, and strace to
  # show that no file spec starts a process.
  ncompress strace
  # The HTML writer's output is read back by Python's html.parser and lxml, and the style-sheet
  # parser is compared with tinycss2.
  python3-tinycss2
)
list=false
if [[ "${1:-}" == "--list" ]]; then
  list=true
  shift
fi
set_name=${1:-run}
case "$set_name" in
  run) packages=("${viewer_packages[@]}") ;;
  smoke) packages=("${viewer_packages[@]}" "${smoke_packages[@]}") ;;
  test) packages=("${viewer_packages[@]}" "${test_packages[@]}") ;;
  fuzz) packages=("${viewer_packages[@]}" "${test_packages[@]}" clang libclang-rt-dev) ;;
  *)
    echo "usage: tools/install-deps.sh [--list] [run|smoke|test|fuzz]" >&2
    exit 2
    ;;
esac
with_node=false
if [[ "$set_name" == test || "$set_name" == fuzz ]]; then
  with_node=true
  # npm installs the node packages below. Some builds of nodejs carry their own npm, and
  # Debian's npm package conflicts with them.
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

install_debian_packages() {
  local missing=() p status
  for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0

  echo "Installing missing packages: ${missing[*]}" >&2
  local sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Node packages, pinned, as "name version". Where one cannot be installed (no registry) the tests
# that use it skip with a message, so this warns and goes on; under CI (CI set, as CI services
# set it) such a skip fails the tests, so the failed install fails here first.
#   @astronautlabs/amf: an AMF 0 and 3 codec that ByteArray's readObject and writeObject are
#   checked against.
node_packages=("@astronautlabs/amf 0.0.6")
install_node_packages() {
  local prefix=${VISTREL_NPM_PREFIX:-$root/build/npm} entry name version installed
  for entry in "${node_packages[@]}"; do
    read -r name version <<<"$entry"
    installed=$(sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' "$prefix/node_modules/$name/package.json" 2>/dev/null | head -n 1 || true)
    [[ "$installed" == "$version" ]] && continue
    echo "Installing node package $name@$version into $prefix" >&2
    mkdir -p "$prefix"
    if ! npm install --prefix "$prefix" --no-audit --no-fund --loglevel=error "$name@$version" >&2; then
      if [[ -n "${CI:-}" && "${CI}" != "0" && "${CI}" != "false" ]]; then
        echo "install-deps.sh: could not install $name@$version, which the tests need under CI" >&2
        exit 1
      fi
      echo "install-deps.sh: could not install $name@$version; the tests that use it will skip" >&2
    fi
  done
}

if $list; then
  printf '%s\n' "${packages[@]}"
  if $with_node; then
    for entry in "${node_packages[@]}"; do
      read -r name version <<<"$entry"
      echo "npm:$name@$version"
    done
  fi
  exit 0
fi
install_debian_packages
if $with_node; then install_node_packages; fi
