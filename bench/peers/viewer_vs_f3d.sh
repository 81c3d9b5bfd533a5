#!/usr/bin/env bash
# The viewer against f3d (Debian) on the same file, interleaved, five runs each by default:
# start to first frame at 1024 x 768 (the whole process: f3d renders one image with --output
# under Xvfb, the viewer core loads, draws and reads back one frame offscreen), wall seconds
# and peak resident MiB; then the viewer's steady frame. Run by hand only.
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
    --benchmark_filter=BM_PeerFirstFrame | tee -a "$scratch/ours"
  peers_time f3d xvfb-run -a -s "-screen 0 1024x768x24" f3d --resolution=1024,768 \
    --output="$scratch/f3d.png" "$file" | tee -a "$scratch/theirs"
done
echo "first frame median: vistrel $(cut -d' ' -f2 "$scratch/ours" | peers_median) s" \
  "$(cut -d' ' -f3 "$scratch/ours" | peers_median) MiB," \
  "f3d $(cut -d' ' -f2 "$scratch/theirs" | peers_median) s $(cut -d' ' -f3 "$scratch/theirs" | peers_median) MiB"
echo "== steady frame of the viewer (wall time per frame)"
VISTREL_PEER_FILE=$file "$peers_build/bench/peer_file_bench" --benchmark_filter=BM_PeerFrame \
  --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true
echo "load after: $(peers_load)"
