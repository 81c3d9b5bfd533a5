#!/usr/bin/env bash
# The viewer against f3d (Debian) on the same file, interleaved, five runs each by default:
# start to first frame at 1024 x 768 (the whole process: f3d renders one image with --output
# under Xvfb, the viewer core loads, draws and reads back one frame offscreen), wall seconds
# and peak resident MiB; then the steady frame of both, the file framed as each frames it.
# f3d renders once per mouse move of an interaction log it plays (a drag of one pixel back and
# forth, so that the view stays as framed): its frame is the difference between the runs of a
# long and a short log over the difference in moves. The viewer's is BM_PeerFrame, with
# BM_PeerFrameGeneral (the general pixel programs alone) beside it. Run by hand only.
#   bench/peers/viewer_vs_f3d.sh [FILE]
# Without a file it writes and uses the 1M-triangle grid (make_grid.sh).
set -euo pipefail
source "$(dirname "$0")/common.sh"
runs=${VISTREL_PEER_RUNS:-5}
peers_install f3d xvfb xauth bc
peers_build_bench
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
file=${1:-}
if [[ -z "$file" ]]; then
  "$(dirname "$0")/make_grid.sh" "$scratch/grid.obj"
  file=$scratch/grid.obj
fi
echo "== $(basename "$file"); load before: $(peers_load)"
: >"$scratch/ours" && : >"$scratch/theirs"
for ((i = 1; i <= runs; i++)); do
  VISTREL_PEER_FILE=$file peers_time vistrel "$peers_build/bench/peer_file_bench" \
    --benchmark_filter=BM_PeerFirstFrame/ | tee -a "$scratch/ours"
  peers_time f3d xvfb-run -a -s "-screen 0 1024x768x24" f3d --resolution=1024,768 \
    --output="$scratch/f3d.png" "$file" | tee -a "$scratch/theirs"
done
echo "first frame median: vistrel $(cut -d' ' -f2 "$scratch/ours" | peers_median) s" \
  "$(cut -d' ' -f3 "$scratch/ours" | peers_median) MiB," \
  "f3d $(cut -d' ' -f2 "$scratch/theirs" | peers_median) s $(cut -d' ' -f3 "$scratch/theirs" | peers_median) MiB"
echo "== steady frame (wall ms per frame); load before: $(peers_load)"
short=${VISTREL_PEER_SHORT_MOVES:-10}
long=${VISTREL_PEER_LONG_MOVES:-40}
for moves in "$short" "$long"; do
  {
    echo "# StreamVersion 1.1"
    echo "LeftButtonPressEvent 500 380 0 0 0 0 0"
    for ((m = 0; m < moves; m++)); do echo "MouseMoveEvent $((500 + m % 2)) 380 0 0 0 0 0"; done
    echo "LeftButtonReleaseEvent 500 380 0 0 0 0 0"
  } >"$scratch/moves$moves.log"
done
# "wall CPU" seconds of one f3d run playing the log of $1 moves (CPU: user and system, of
# every process of the run).
f3d_seconds() {
  local out
  out=$(mktemp)
  /usr/bin/time -f '%e %U %S' -o "$out" xvfb-run -a -s "-screen 0 1024x768x24" f3d --resolution=1024,768 \
    --interaction-test-play="$scratch/moves$1.log" --output="$scratch/f3d.png" "$file" >/dev/null 2>&1
  read -r wall user system <"$out"
  echo "$wall $(echo "$user + $system" | bc -l)"
  rm -f "$out"
}
: >"$scratch/frames"
for ((i = 1; i <= runs; i++)); do
  # Wall and whole-process CPU milliseconds per frame, specialised and general programs.
  VISTREL_PEER_FILE=$file "$peers_build/bench/peer_file_bench" --benchmark_filter="BM_PeerFrame(General)?/" \
    --benchmark_format=csv 2>/dev/null >"$scratch/frame.csv"
  read -r ours ourCpu < <(grep '^"BM_PeerFrame/' "$scratch/frame.csv" | cut -d, -f3,4 | tr , ' ')
  read -r general generalCpu < <(grep '^"BM_PeerFrameGeneral/' "$scratch/frame.csv" | cut -d, -f3,4 | tr , ' ')
  read -r a aCpu < <(f3d_seconds "$short")
  read -r b bCpu < <(f3d_seconds "$long")
  theirs=$(echo "($b - $a) * 1000 / ($long - $short)" | bc -l | cut -c1-6)
  theirCpu=$(echo "($bCpu - $aCpu) * 1000 / ($long - $short)" | bc -l | cut -c1-6)
  echo "vistrel $ours ms, CPU $ourCpu ms (general programs $general ms, CPU $generalCpu ms);" \
    "f3d $theirs ms, CPU $theirCpu ms ($short moves $a s, $long moves $b s)"
  echo "$ours $ourCpu $general $generalCpu $theirs $theirCpu" >>"$scratch/frames"
done
column() { cut -d' ' -f"$1" "$scratch/frames" | peers_median; }
echo "steady frame median (wall / CPU ms): vistrel $(column 1) / $(column 2)," \
  "general programs $(column 3) / $(column 4), f3d $(column 5) / $(column 6);" \
  "ratio $(echo "$(column 1) / $(column 5)" | bc -l | cut -c1-5) / $(echo "$(column 2) / $(column 6)" | bc -l | cut -c1-5)"
echo "load after: $(peers_load)"
