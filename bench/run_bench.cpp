// Whole runs in one process, through the driver as main calls it: set-up,
// command file, load, trace and listing to a file, which each iteration
// replaces. The console goes to /dev/null.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/driver.h"
#include "bench_files.h"
#include "bench_images.h"
#include "support/text_stream.h"

namespace dadaze::bench {

namespace {

// Runs dadaze on `commands` in `directory` for every iteration; `status`
// is the exit status each run must give.
void MeasureRuns(benchmark::State& state, const std::string& directory, const std::string& commands,
                 const std::string& output, int status) {
    const InDirectory inside(directory);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (!inside.entered || devNull < 0) {
        state.SkipWithError("cannot enter the temporary directory or open /dev/null");
        return;
    }
    auto console = std::make_unique<TextOut>();
    OpenTextOut(*console, devNull, "standard output", false);
    bool allAsExpected = true;
    for (auto _ : state) {
        allAsExpected = RunDadaze({commands, output}, *console) == status && allAsExpected;
        FlushTextOut(*console);
    }
    ::close(devNull);
    if (!allAsExpected) {
        state.SkipWithError("a run ended with another exit status");
    }
}

void BM_WholeRun(benchmark::State& state, const BenchImage& (*image)()) {
    const TempDir directory;
    const BenchImage& bytes = image();
    const std::string_view content(reinterpret_cast<const char*>(bytes.bytes.data()),
                                   bytes.bytes.size());
    if (directory.path.empty() || !WriteBytes(directory.path + "/IMAGE.BIN", content) ||
        !WriteBytes(directory.path + "/IMAGE.CMD", CommandFileFor(bytes, "IMAGE.BIN"))) {
        state.SkipWithError("cannot write the image and its command file");
        return;
    }
    MeasureRuns(state, directory.path, "IMAGE.CMD", "IMAGE.LST", 0);
}

// 64 KB of garbage entered at 3,000 places, so that thousands of bad-opcode
// warnings pass through the console before the listing. The console is
// written out before the listing's first byte; this shows what that costs
// next to the run. Both go to /dev/null.
void BM_WholeRunManyWarnings(benchmark::State& state) {
    const TempDir directory;
    std::string bytes(kImageSize, '\0');
    std::uint32_t seed = 2024;
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 16);
    }
    std::string text = "LOAD GARBAGE.BIN 0000\r\nRST\r\nNMI\r\nSWI\r\nIRQ\r\n";
    char line[16];
    for (int i = 0; i < 3000; ++i) {
        std::snprintf(line, sizeof line, "%s %04X\r\n", i % 2 ? "CODE" : "SUBR",
                      static_cast<unsigned>(i * 21841) & 0xFFFFu);
        text += line;
    }
    if (directory.path.empty() || !WriteBytes(directory.path + "/GARBAGE.BIN", bytes) ||
        !WriteBytes(directory.path + "/GARBAGE.CMD", text)) {
        state.SkipWithError("cannot write the image and its command file");
        return;
    }
    MeasureRuns(state, directory.path, "GARBAGE.CMD", "/dev/null", 0);
}

}  // namespace

BENCHMARK_CAPTURE(BM_WholeRun, code, &CodeImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_WholeRun, data, &DataImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeRunManyWarnings)->Unit(benchmark::kMicrosecond);

}  // namespace dadaze::bench
