#!/usr/bin/env bash
# Builds every libFuzzer target under fuzz/ with clang in build/fuzz and runs each on its seed
# corpus for the given time.
#   tools/fuzz.sh [seconds-per-target]   (default 60)
#   tools/fuzz.sh --write-corpus         rewrites fuzz/corpus/ with the project's own writers
# VISTREL_FUZZ_WORKERS sets how many fuzzing processes run at once (default: every core).
# VISTREL_FUZZ_TARGETS, a space-separated list, limits the run to those targets.
# A crash, a leak, a time-out or running out of memory prints the target and the saved input,
# and the script exits non-zero. Inputs found to add coverage collect in build/fuzz/corpus/,
# so later runs start from where earlier ones got to; fuzz/corpus/ itself is only read.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mode=run
seconds=60
case "${1:-}" in
  --write-corpus) mode=corpus ;;
  "") ;;
  *)
    if [[ ! "$1" =~ ^[0-9]+$ || "$1" -lt 1 ]]; then
      echo "usage: tools/fuzz.sh [seconds-per-target] | --write-corpus" >&2
      exit 2
    fi
    seconds=$1
    ;;
esac
workers=${VISTREL_FUZZ_WORKERS:-$(nproc)}
if [[ ! "$workers" =~ ^[0-9]+$ || "$workers" -lt 1 ]]; then
  echo "VISTREL_FUZZ_WORKERS must be a positive number" >&2
  exit 2
fi

tools/install-deps.sh fuzz

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVISTREL_FUZZ=ON -DVISTREL_TESTS=OFF >/dev/null

if [[ "$mode" == corpus ]]; then
  cmake --build "$build" -j "$workers" --target fuzz_corpus_writer
  "$build/fuzz/fuzz_corpus_writer" fuzz/corpus
  # The C3D reader's seeds also take the files a Python writer of the format's description makes.
  if command -v python3 >/dev/null; then
    python3 sdk/formats/motion/testdata/c3d_files.py write fuzz/corpus/c3d_reader_fuzz
  fi
  # The ABC reader's seeds also take the DoABC payloads of the haxe-built test movie.
  if command -v haxe >/dev/null && command -v python3 >/dev/null; then
    scratch=$(mktemp -d)
    haxe -cp uikit/orl/as3/runtime/testdata/haxe -main Main -swf "$scratch/main.swf" -swf-version 10.3
    python3 uikit/orl/as3/runtime/testdata/abc_from_swf.py "$scratch/main.swf" fuzz/corpus/abc_reader_fuzz/haxe_main
    # The method-body target's seeds also take the largest bodies of the conformance programs.
    programs=uikit/orl/as3/conformance/programs
    for source in "$programs"/*.hx; do
      name=$(basename "$source" .hx)
      haxe -cp "$programs" -main "$name" -swf "$scratch/$name.swf" -swf-version 10.3 -D dontWaitStage -D native_trace
    done
    python3 fuzz/abc_method_seeds_from_swf.py fuzz/corpus/abc_method_fuzz 2 "$scratch"/*.swf
    rm -rf "$scratch"
    # The movie-play target's seeds also take the haxe movies of fuzz/movie_seeds/ (typed calls,
    # Loader.loadBytes).
    python3 fuzz/movie_play_seeds.py fuzz/corpus/movie_play_fuzz
  fi
  # The Alembic reader's seeds are the independent fixture writer's archives.
  if [[ -x /usr/bin/python3 ]]; then
    scratch=$(mktemp -d)
    /usr/bin/python3 sdk/formats/alembic/testdata/ogawa_writer.py "$scratch"
    for name in cube cube_deform normals uv parallel_edges materials nested_sampling camera_mesh rotate_z \
                custom_channel topology_change acyclic bad_topology cyclic layout_limits nan_step; do
      cp "$scratch/$name.abc" fuzz/corpus/alembic_reader_fuzz/
    done
    rm -rf "$scratch"
  fi
  # The IFF stream target also starts from the chunk files Python builds from the format's rules,
  # each behind the byte that picks the build.
  if command -v python3 >/dev/null; then
    scratch=$(mktemp -d)
    python3 sdk/cache/iff/testdata/iff_fixtures.py "$scratch"
    for fixture in "$scratch"/*.iff; do
      name=$(basename "$fixture")
      case "$name" in *8.iff) flag='\001' ;; *) flag='\000' ;; esac
      { printf "$flag"; cat "$fixture"; } > "fuzz/corpus/iff_stream_fuzz/fixture_$name"
    done
    rm -rf "$scratch"
  fi
  echo "seed corpora written to fuzz/corpus/"
  exit 0
fi

targets=()
for source in fuzz/*_fuzz.cpp; do
  name=$(basename "$source" .cpp)
  if [[ -n "${VISTREL_FUZZ_TARGETS:-}" && " $VISTREL_FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  targets+=("$name")
done
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "no fuzz target to run" >&2
  exit 2
fi
# A run limited to some targets builds only those.
if [[ -n "${VISTREL_FUZZ_TARGETS:-}" ]]; then
  cmake --build "$build" -j "$workers" --target "${targets[@]}"
else
  cmake --build "$build" -j "$workers"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=0
summary=()
for name in "${targets[@]}"; do
  seeds=$root/fuzz/corpus/$name
  if [[ ! -d "$seeds" ]] || [[ -z "$(ls -A "$seeds")" ]]; then
    echo "$name: no seed corpus in fuzz/corpus/$name" >&2
    failed=1
    summary+=("$name: no seed corpus")
    continue
  fi
  work=$root/$build/runs/$name
  corpus=$root/$build/corpus/$name
  rm -rf "$work"
  mkdir -p "$work/artifacts" "$corpus"
  echo "== $name: $seconds s on $workers worker(s)"
  # Every job fuzzes for the whole time, writing new inputs to the working corpus and any
  # faulty input to the artifacts folder.
  status=0
  (cd "$work" && "$root/$build/fuzz/$name" -jobs="$workers" -workers="$workers" \
    -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$corpus" "$seeds" >"$work/run.log" 2>&1) || status=$?
  runs=0
  for log in "$work"/fuzz-*.log; do
    [[ -f "$log" ]] || continue
    n=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$log" | tail -1 | grep -Eo '[0-9]+$' || true)
    runs=$((runs + ${n:-0}))
  done
  faults=()
  while IFS= read -r -d '' artifact; do
    faults+=("$artifact")
  done < <(find "$work/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
    -o -name 'oom-*' \) -print0)
  summary+=("$name: $runs inputs run, ${#faults[@]} faulty input(s)")
  if [[ ${#faults[@]} -gt 0 || $status -ne 0 ]]; then
    failed=1
    echo "FAILED $name (exit $status); logs in $work" >&2
    for artifact in "${faults[@]}"; do
      echo "  saved input: $artifact" >&2
    done
    for log in "$work"/fuzz-*.log; do
      [[ -f "$log" ]] && grep -E -m3 'ERROR: |SUMMARY: ' "$log" | sed 's/^/  /' >&2 || true
    done
  fi
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit $failed
