#include <benchmark/benchmark.h>

// The one main of the benchmark binary; every bench/*.cpp only registers its benchmarks.
BENCHMARK_MAIN();
