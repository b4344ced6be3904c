// What building the launch parameters costs per byte of command line, against
// the stand-in Windows layer (single-byte stepping). The launcher reads the line
// in one pass, so its bytes per second should hold from 1 KiB to 32 KiB; the
// per-index route (ArgumentAt(i) for each i) rescans the line for every
// argument and slows with the line's length once it has many arguments.
#include <benchmark/benchmark.h>

#include <string>

#include "cmdline/arguments.h"
#include "launcher/launch.h"
#include "tests/support/stand_in_platform.h"

namespace {

enum Shape { kOneArgument, kTwoByteArguments };

// A line of exactly `size` bytes: the program name and then either one long
// argument or arguments of two bytes each.
std::string Line(long size, Shape shape) {
  std::string line = "launch.exe";
  if (shape == kOneArgument) {
    line += ' ';
  } else {
    while (static_cast<long>(line.size()) + 3 <= size) line += " ab";
  }
  line.resize(size, 'x');
  return line;
}

// The stand-in records every GetCommandLineA call; forget them now and then so
// the record does not grow across iterations.
void UseLine(const std::string& line) {
  standin::Reset();
  standin::UseCommandLine(line.c_str());
}

template <class Build>
void Measure(benchmark::State& state, Shape shape, Build build) {
  const std::string line = Line(state.range(0), shape);
  UseLine(line);
  for (auto _ : state) {
    Text parameters = build();
    benchmark::DoNotOptimize(parameters.data());
    if (standin::Calls().size() > 4096) {
      state.PauseTiming();
      UseLine(line);
      state.ResumeTiming();
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(line.size()));
}

// The launcher's route: one pass over the line.
void OnePass(benchmark::State& state, Shape shape) {
  Measure(state, shape, [] { return LaunchParameters(); });
}

// The same string through ArgumentCount and ArgumentAt(i).
void PerIndex(benchmark::State& state, Shape shape) {
  Measure(state, shape, [] {
    Text parameters("-game tovaldrine ");
    const int count = ArgumentCount();
    for (int i = 1; i <= count; ++i) {
      parameters += ' ';
      parameters += ArgumentAt(i);
    }
    return parameters;
  });
}

// Line lengths in bytes.
void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1 << 10)->Arg(32 << 10)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(OnePass, one_argument, kOneArgument)->Apply(Sizes);
BENCHMARK_CAPTURE(OnePass, two_byte_arguments, kTwoByteArguments)->Apply(Sizes);
BENCHMARK_CAPTURE(PerIndex, one_argument, kOneArgument)->Apply(Sizes);
BENCHMARK_CAPTURE(PerIndex, two_byte_arguments, kTwoByteArguments)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
