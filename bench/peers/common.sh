# Shared by the peer scripts: the Release build of the project's peer benchmarks and a timer
# that prints a command's wall seconds and peak resident MiB.
peers_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
peers_build=${VISTREL_PEER_BUILD:-$peers_root/build/bench}

peers_build_bench() {
  cmake -S "$peers_root" -B "$peers_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTREL_BENCH=ON \
    -DVISTREL_TESTS=OFF >/dev/null
  cmake --build "$peers_build" --target peer_file_bench peer_import_bench -j "${VISTREL_PEER_JOBS:-3}" >/dev/null
}

# Installs Debian packages the comparison needs, when missing (root, as on the project's machines).
peers_install() {
  local missing=()
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# peers_time LABEL COMMAND...: runs the command, output discarded, and prints
# "LABEL <wall s> <peak MiB>"; a failed command prints its label and FAILED. The wall time is
# taken to the millisecond around the command (time's own %e has hundredths, too coarse for
# small models).
peers_time() {
  local label=$1
  shift
  local out start end
  out=$(mktemp)
  start=$EPOCHREALTIME
  if /usr/bin/time -f '%M' -o "$out" "$@" >/dev/null 2>&1; then
    end=$EPOCHREALTIME
    read -r kib <"$out"
    printf '%s %.3f %.0f\n' "$label" "$(echo "$end - $start" | bc -l)" "$(echo "$kib / 1024" | bc -l)"
  else
    echo "$label FAILED"
  fi
  rm -f "$out"
}

# The median of the numbers on standard input.
peers_median() {
  sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

peers_load() { cut -d' ' -f1-3 /proc/loadavg; }
