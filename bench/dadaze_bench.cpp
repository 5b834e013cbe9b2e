// Google Benchmark measurements of dadaze, run by hand (never as a test):
// the phases one at a time (stage_bench.cpp) and whole runs in one process
// (run_bench.cpp), on a 64 KB image of dense code and one of pure data.
//
//   dadaze_bench                      runs the benchmarks
//   dadaze_bench --write-images DIR   writes CODE.BIN, CODE.CMD, DATA.BIN and
//                                     DATA.CMD into DIR, for timing the real binary

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "bench_files.h"
#include "bench_images.h"

namespace dadaze::bench {

namespace {

int WriteImages(const std::string& directory) {
    const struct {
        const BenchImage& image;
        const char* name;
    } images[] = {{CodeImage(), "CODE"}, {DataImage(), "DATA"}};
    for (const auto& entry : images) {
        const std::string base = directory + "/" + entry.name;
        const std::string_view bytes(reinterpret_cast<const char*>(entry.image.bytes.data()),
                                     entry.image.bytes.size());
        if (!WriteBytes(base + ".BIN", bytes) ||
            !WriteBytes(base + ".CMD",
                        CommandFileFor(entry.image, std::string(entry.name) + ".BIN"))) {
            std::fprintf(stderr, "cannot write %s.BIN or %s.CMD\n", base.c_str(), base.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

}  // namespace dadaze::bench

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--write-images") {
        return dadaze::bench::WriteImages(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
