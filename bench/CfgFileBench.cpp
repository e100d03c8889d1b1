// Load and macro substitution of configuration files of 1 000 to 100 000
// lines, from a real file, to see the cost per launch and that it grows
// linearly.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "CfgBenchInput.h"
#include "CfgFile.h"

namespace {

void loadAndSubstitute(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string text = benchConfig(lines);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("halyard-bench-" + std::to_string(lines) + ".cfg");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    const NativeString path = tstrings::fromUtf8(file.u8string());
    const CfgFile::MacroTable macros = benchMacros();

    for (auto _ : state) {
        const CfgFile cfg = CfgFile::load(path).substituteMacros(macros);
        benchmark::DoNotOptimize(&cfg);
    }
    state.SetComplexityN(lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

} // namespace

BENCHMARK(loadAndSubstitute)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
