#pragma once
// The file the peer scripts in bench/peers/ hand to the project's peer benchmarks.

#include <benchmark/benchmark.h>

#include <cstdlib>

// The file named by VISTREL_PEER_FILE; without it the benchmark is skipped and null returned.
inline const char* PeerFile(benchmark::State& state) {
  const char* file = std::getenv("VISTREL_PEER_FILE");
  if (!file || !*file) state.SkipWithError("VISTREL_PEER_FILE names no file");
  return file && *file ? file : nullptr;
}
