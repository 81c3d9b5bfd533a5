#!/usr/bin/env bash
# Does what a new user does first: ./run.sh with a model, on an X server of its own. Passes when
# run.sh has built the viewer, its window shows the model (the red cube's colour covers a share
# of it after A frames the scene), the viewer ends cleanly when asked to, and started with no
# display it says so and ends.
#   tools/smoke-run.sh            the red cube of viewer/testdata
#   tools/smoke-run.sh MODEL      any model whose drawing has strongly red pixels
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
model=${1:-$root/viewer/testdata/red_cube.obj}

if [[ -z "${VISTREL_SMOKE_INSIDE:-}" ]]; then
  VISTREL_SMOKE_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$model"
fi

work=$(mktemp -d)
viewer_pid=
cleanup() {
  if [[ -n "$viewer_pid" ]] && kill -0 "$viewer_pid" 2>/dev/null; then kill -KILL "$viewer_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "smoke-run: $*" >&2
  echo "--- ./run.sh's output (last lines) ---" >&2
  tail -n 40 "$work/run.log" >&2 || true
  exit 1
}

# Settings of its own: a user's stored choices must not change what is drawn, nor be changed.
export XDG_CONFIG_HOME="$work/config"
"$root/run.sh" "$model" >"$work/run.log" 2>&1 &
viewer_pid=$!

# run.sh builds first; the window comes once the viewer starts (run.sh execs it, keeping the pid).
window=
while kill -0 "$viewer_pid" 2>/dev/null; do
  window=$(xdotool search --onlyvisible --pid "$viewer_pid" 2>/dev/null | head -n 1 || true)
  [[ -n "$window" ]] && break
  sleep 1
done
[[ -n "$window" ]] || fail "run.sh ended before the viewer showed a window"

# The share of the window's pixels in the model's red, after A frames everything. Frames are
# drawn continuously, so a few tries allow for the loading screen and the first frames.
shot="$work/window.png"
share=0
for _ in $(seq 1 10); do
  sleep 1
  xdotool key --window "$window" a 2>/dev/null || true
  sleep 0.5
  import -window "$window" "$shot" 2>/dev/null || continue
  # Debian's Python, which has Pillow (another python3 may come first on the PATH).
  share=$(/usr/bin/python3 - "$shot" <<'EOF'
import sys
import numpy
from PIL import Image
rgb = numpy.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(numpy.int32)
r, g, b = rgb[..., 0], rgb[..., 1], rgb[..., 2]
red = (r >= 60) & (r > 2 * g) & (r > 2 * b)
print(f"{red.mean():.4f}")
EOF
)
  python3 -c "import sys; sys.exit(0 if float('$share') >= 0.02 else 1)" && break
done
python3 -c "import sys; sys.exit(0 if float('$share') >= 0.02 else 1)" ||
  { cp "$shot" "${TMPDIR:-/tmp}/vistrel-smoke.png" 2>/dev/null || true
    fail "the model is not drawn: $share of the window is red (the last screenshot is in ${TMPDIR:-/tmp}/vistrel-smoke.png)"; }

kill -TERM "$viewer_pid"
status=0
wait "$viewer_pid" || status=$?
viewer_pid=
[[ $status -eq 0 ]] || fail "the viewer ended with status $status when asked to close"

# Without a display (an SSH session, a container) the viewer says so on one line and ends, where
# SDL would take a driver that draws into memory and the viewer would run on, showing nothing.
# The Wayland variables go too, and the runtime folder, in which a Wayland socket may wait.
no_display() {
  local expected=$1 status=0
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER "$@" \
    timeout 30 "$root/build/release/vistrel" "$model" >"$work/no-display.log" 2>&1 || status=$?
  [[ $status -ne 0 && $status -ne 124 ]] ||
    { cat "$work/no-display.log" >&2; fail "with no display ($*) the viewer ended with status $status (124: still running after 30 s)"; }
  [[ "$(cat "$work/no-display.log")" == "Error: Failed to create the main window! Reason: no display to show the window on: $expected" ]] ||
    { cat "$work/no-display.log" >&2; fail "with no display ($*) the viewer did not say so on one line"; }
}
no_display "DISPLAY and WAYLAND_DISPLAY are not set"
# A display number no X server listens on.
no_display "the X server that DISPLAY names (\":4093\") refuses the connection" DISPLAY=:4093
echo "smoke-run: ./run.sh built the viewer, which drew the model ($share of the window) and closed cleanly;" \
  "without a display it said so and ended"
