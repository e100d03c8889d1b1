// The same load and substitution as the host benchmark, timed with the
// performance counter, for a comparison of the Windows build (under Wine).
// Usage: halyard_bench_cfg_win [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "CfgBenchInput.h"
#include "CfgFile.h"

namespace {

// QuadPart holds counter ticks and freq holds ticks per second, so 25,000 ticks at 10,000,000 per
// second give 0.0025 s.
double seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to, const LARGE_INTEGER& freq) {
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(freq.QuadPart);
}

// GetTempPathW ends its result with a backslash, so the file name is appended without a separator.
NativeString tempFile(int lines) {
    wchar_t dir[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, dir);
    return NativeString(dir) + L"halyard-bench-" + std::to_wstring(lines) + L".cfg";
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // _wtoi gives 0 for text that is no number; raising it to 1 keeps the division for the mean
    // below from dividing by zero.
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 20;
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    const CfgFile::MacroTable macros = benchMacros();

    for (const int lines : {1000, 10000, 100000}) {
        const NativeString path = tempFile(lines);
        const std::string text = benchConfig(lines);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the first load.
        std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << text;

        double best = 1e9;
        double total = 0;
        std::size_t values = 0;
        for (int i = 0; i < rounds; ++i) {
            LARGE_INTEGER start;
            LARGE_INTEGER end;
            QueryPerformanceCounter(&start);
            const CfgFile cfg = CfgFile::load(path).substituteMacros(macros);
            QueryPerformanceCounter(&end);
            // Read after the second time stamp, so neither this lookup nor the destruction of cfg
            // counts towards the round.
            values = cfg.sectionData(CfgFile::SectionKey::Application).size();
            const double s = seconds(start, end, freq);
            best = std::min(best, s);
            total += s;
        }
        DeleteFileW(path.c_str());
        std::printf("loadAndSubstitute/%d: best %.3f ms, mean %.3f ms over %d rounds (%zu keys)\n",
                    lines, best * 1e3, total * 1e3 / rounds, rounds, values);
    }
    return 0;
}
