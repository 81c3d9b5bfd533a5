#!/usr/bin/env bash
# The project's OBJ import against assimp's raw import (`assimp info FILE -r`, Debian's
# assimp-utils) on the same files, interleaved, five runs each by default. Run by hand only.
#   bench/peers/obj_vs_assimp.sh [FILE.obj ...]
# Without files it writes and uses the 1M-triangle grid (make_grid.sh). Prints each run and
# the medians (wall seconds, peak resident MiB) and their ratio, with the load average.
set -euo pipefail
source "$(dirname "$0")/common.sh"
runs=${VISTREL_PEER_RUNS:-5}
peers_install assimp-utils bc
peers_build_bench
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
files=("$@")
if [[ ${#files[@]} -eq 0 ]]; then
  "$(dirname "$0")/make_grid.sh" "$scratch/grid.obj"
  files=("$scratch/grid.obj")
fi
for file in "${files[@]}"; do
  echo "== $(basename "$file") ($(du -h "$file" | cut -f1)); load before: $(peers_load)"
  : >"$scratch/ours" && : >"$scratch/theirs"
  for ((i = 1; i <= runs; i++)); do
    VISTREL_PEER_FILE=$file peers_time vistrel "$peers_build/bench/peer_import_bench" \
      --benchmark_filter=BM_PeerImport | tee -a "$scratch/ours"
    peers_time assimp assimp info "$file" -r | tee -a "$scratch/theirs"
  done
  ours=$(cut -d' ' -f2 "$scratch/ours" | peers_median)
  theirs=$(cut -d' ' -f2 "$scratch/theirs" | peers_median)
  ourMem=$(cut -d' ' -f3 "$scratch/ours" | peers_median)
  theirMem=$(cut -d' ' -f3 "$scratch/theirs" | peers_median)
  echo "median: vistrel $ours s $ourMem MiB, assimp $theirs s $theirMem MiB," \
    "time ratio $(echo "$ours / $theirs" | bc -l | cut -c1-5); load after: $(peers_load)"
done
