// Speed of the three phases on full 64 KB images: loading an image file,
// tracing, and writing the listing into memory.
//
//   dadaze_bench                      runs the benchmarks
//   dadaze_bench --write-images DIR   writes CODE.BIN, CODE.CMD, DATA.BIN and
//                                     DATA.CMD into DIR, for timing the real binary

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/memory_model.h"
#include "analysis/opcode_table.h"
#include "analysis/tracer.h"
#include "app/driver.h"
#include "bench_images.h"
#include "commandfile/image_loader.h"
#include "lister/listing.h"
#include "support/text_stream.h"

namespace dadaze::bench {

namespace {

constexpr std::size_t kListingReserve = std::size_t{4} << 20;

const BenchImage& CodeImage() {
    static const BenchImage image = MakeCodeImage();
    return image;
}

const BenchImage& DataImage() {
    static const BenchImage image = MakeDataImage();
    return image;
}

// One Workspace with the image loaded, and the loaded states kept aside so
// that every traced iteration starts from the same map.
struct Run {
    const BenchImage* image = nullptr;
    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    std::unique_ptr<TextOut> console = std::make_unique<TextOut>();
    std::unique_ptr<TextOut> listing = std::make_unique<TextOut>();
    std::string consoleText;
    std::string listingText;
    std::unique_ptr<StatePage[]> loadedStates = std::make_unique<StatePage[]>(kPageCount);
};

std::unique_ptr<Run> MakeRun(const BenchImage& image) {
    auto run = std::make_unique<Run>();
    run->image = &image;
    OpenTextOutCapture(*run->console, run->consoleText);
    Workspace& ws = *run->ws;
    ws.console = run->console.get();
    ws.listing = run->listing.get();
    ws.showAddresses = true;
    SetUpMemory(ws);
    for (std::size_t a = 0; a < kImageSize; ++a) {
        SetByte(ws, static_cast<std::uint16_t>(a), image.bytes[a]);
        SetState(ws, static_cast<std::uint16_t>(a), AddressState::Loaded);
    }
    for (std::size_t page = 0; page < kPageCount; ++page) {
        run->loadedStates[page] = *ws.states.pages[page];
    }
    run->listingText.reserve(kListingReserve);
    return run;
}

// Back to the state right after loading, with the entries a command file would give.
void ResetForAnalysis(Run& run) {
    Workspace& ws = *run.ws;
    for (std::size_t page = 0; page < kPageCount; ++page) {
        *ws.states.pages[page] = run.loadedStates[page];
    }
    ws.rstSlot = {0, run.image->resetFromImage ? VectorState::FromImage : VectorState::Disabled};
    ws.nmiSlot = {0, VectorState::Disabled};
    ws.swiSlot = {0, VectorState::Disabled};
    ws.irqSlot = {0, VectorState::Disabled};
    ws.codeCount = 0;
    for (std::uint16_t entry : run.image->codeEntries) {
        ws.codeList[static_cast<std::size_t>(ws.codeCount++)] = entry;
    }
    ws.subrCount = 0;
}

void Analyse(Run& run) {
    ResetForAnalysis(run);
    RunAnalysis(*run.ws);
}

void List(Run& run) {
    run.listingText.clear();
    OpenTextOutCapture(*run.listing, run.listingText);
    WriteListing(*run.ws);
    FlushTextOut(*run.listing);
}

// Whether the trace met no bad opcode and, for code, left no byte below
// FFFE outside an instruction: the benchmark must measure the image it claims.
bool TracedAsIntended(Run& run) {
    FlushTextOut(*run.console);
    if (!run.consoleText.empty()) {
        return false;
    }
    if (!run.image->resetFromImage) {
        return true;
    }
    std::uint32_t a = 0;
    while (a <= 0xFFFD) {
        const auto address = static_cast<std::uint16_t>(a);
        const AddressState state = StateAt(*run.ws, address);
        if (state == AddressState::Loaded || state == AddressState::DataRef) {
            return false;
        }
        a += static_cast<std::uint32_t>(1 + OperandLengthOf(ClassOf(ByteAt(*run.ws, address))));
    }
    return a == 0xFFFE;
}

void SetListingCounters(benchmark::State& state, const Run& run) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(run.listingText.size()));
    state.counters["listing_bytes"] = static_cast<double>(run.listingText.size());
}

void BM_Trace(benchmark::State& state, const BenchImage& (*image)()) {
    const auto run = MakeRun(image());
    for (auto _ : state) {
        Analyse(*run);
        benchmark::DoNotOptimize(run->ws->states.pages[0]->data());
    }
    if (!TracedAsIntended(*run)) {
        state.SkipWithError("the image was not traced as intended");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kImageSize));
}

void BM_List(benchmark::State& state, const BenchImage& (*image)()) {
    const auto run = MakeRun(image());
    Analyse(*run);
    if (!TracedAsIntended(*run)) {
        state.SkipWithError("the image was not traced as intended");
    }
    for (auto _ : state) {
        List(*run);
        benchmark::DoNotOptimize(run->listingText.data());
    }
    SetListingCounters(state, *run);
}

void BM_TraceList(benchmark::State& state, const BenchImage& (*image)()) {
    const auto run = MakeRun(image());
    for (auto _ : state) {
        Analyse(*run);
        List(*run);
        benchmark::DoNotOptimize(run->listingText.data());
    }
    if (!TracedAsIntended(*run)) {
        state.SkipWithError("the image was not traced as intended");
    }
    SetListingCounters(state, *run);
}

// The cost that every traced iteration above carries besides the trace:
// restoring the loaded state map.
void BM_ResetStates(benchmark::State& state) {
    const auto run = MakeRun(CodeImage());
    for (auto _ : state) {
        ResetForAnalysis(*run);
        benchmark::DoNotOptimize(run->ws->states.pages[0]->data());
    }
}

// LOAD of a 64 KB image file through the name lookup and the 512-byte block
// reader, into a state map emptied before each load.
void BM_LoadImageFile(benchmark::State& state) {
    char pattern[] = "/tmp/dadaze-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string directory = pattern;
    const std::string path = directory + "/CODE.BIN";
    {
        std::ofstream out(path, std::ios::binary);
        const std::vector<std::uint8_t>& bytes = CodeImage().bytes;
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    const auto run = MakeRun(CodeImage());
    Workspace& ws = *run->ws;
    for (auto _ : state) {
        for (std::size_t page = 0; page < kPageCount; ++page) {
            ws.states.pages[page]->fill(AddressState::Unloaded);
        }
        LoadImageFile(ws, path, 0x0000);
        benchmark::DoNotOptimize(ws.memory.pages[0]->data());
    }
    FlushTextOut(*run->console);
    if (ws.sourceErrors || !run->consoleText.empty()) {
        state.SkipWithError("the image did not load cleanly");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kImageSize));
    std::remove(path.c_str());
    ::rmdir(directory.c_str());
}

// A whole run through the driver, the console and the listing both on
// /dev/null: 64 KB of garbage entered at 3,000 places, so that thousands of
// bad-opcode warnings pass through the console before the listing. The
// console is written out before the listing's first byte; this shows what
// that costs next to the run.
void BM_WholeRunManyWarnings(benchmark::State& state) {
    char pattern[] = "/tmp/dadaze-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string directory = pattern;
    // Relative names: a first argument that begins with "/" is a switch.
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr || ::chdir(directory.c_str()) != 0) {
        state.SkipWithError("cannot enter the temporary directory");
        return;
    }
    const std::string image = "GARBAGE.BIN";
    const std::string commands = "GARBAGE.CMD";
    std::string bytes(kImageSize, '\0');
    std::uint32_t seed = 2024;
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 16);
    }
    std::string text = "LOAD " + image + " 0000\r\nRST\r\nNMI\r\nSWI\r\nIRQ\r\n";
    char line[16];
    for (int i = 0; i < 3000; ++i) {
        std::snprintf(line, sizeof line, "%s %04X\r\n", i % 2 ? "CODE" : "SUBR",
                      static_cast<unsigned>(i * 21841) & 0xFFFFu);
        text += line;
    }
    std::ofstream(image, std::ios::binary) << bytes;
    std::ofstream(commands, std::ios::binary) << text;
    const int devNull = ::open("/dev/null", O_WRONLY);
    auto console = std::make_unique<TextOut>();
    OpenTextOut(*console, devNull, "standard output", false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RunDadaze({commands, "/dev/null"}, *console));
        FlushTextOut(*console);
    }
    ::close(devNull);
    std::remove(image.c_str());
    std::remove(commands.c_str());
    if (::chdir(here) != 0) {
        state.SkipWithError("cannot return to the working directory");
    }
    ::rmdir(directory.c_str());
}

BENCHMARK(BM_WholeRunManyWarnings)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Trace, code, &CodeImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Trace, data, &DataImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_List, code, &CodeImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_List, data, &DataImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TraceList, code, &CodeImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TraceList, data, &DataImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResetStates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadImageFile)->Unit(benchmark::kMicrosecond);

bool WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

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
