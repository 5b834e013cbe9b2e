// The phases one at a time, in memory, on full 64 KB images: loading an
// image file, tracing, and writing the listing into memory; and the load
// of an image of 1 GiB that wraps round the address space 16,384 times.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/memory_model.h"
#include "analysis/opcode_table.h"
#include "analysis/tracer.h"
#include "bench_files.h"
#include "bench_images.h"
#include "commandfile/image_loader.h"
#include "lister/listing.h"
#include "support/text_stream.h"

namespace dadaze::bench {

namespace {

constexpr std::size_t kListingReserve = std::size_t{4} << 20;
constexpr std::size_t kWrappingCopies = 16384;  // 1 GiB of 64 KB images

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
    ws.vectorSlots.fill(VectorSlot{0, VectorState::Disabled});
    if (run.image->resetFromImage) {
        SlotOf(ws, Vector::Rst).state = VectorState::FromImage;
    }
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

// LOAD of an image file of `copies` times the image through the name
// lookup and the 512-byte block reader, into a state map emptied before
// each load (the emptying, under 1 us, is timed with it). An image that
// wraps must give the overlap message, once for each load, and nothing else.
void MeasureLoad(benchmark::State& state, const BenchImage& image, std::size_t copies) {
    const TempDir directory;
    const std::string path = directory.path + "/IMAGE.BIN";
    const std::string_view bytes(reinterpret_cast<const char*>(image.bytes.data()),
                                 image.bytes.size());
    if (directory.path.empty() || !WriteRepeated(path, bytes, copies)) {
        state.SkipWithError("cannot write the image file");
        return;
    }
    const auto run = MakeRun(image);
    Workspace& ws = *run->ws;
    for (auto _ : state) {
        for (std::size_t page = 0; page < kPageCount; ++page) {
            static_assert(static_cast<int>(AddressState::Unloaded) == 0);
            std::memset(ws.states.pages[page]->data(), 0, kPageSize);
        }
        LoadImageFile(ws, path, 0x0000);
        benchmark::DoNotOptimize(ws.memory.pages[0]->data());
    }
    FlushTextOut(*run->console);
    std::string messages;
    for (benchmark::IterationCount i = 0; copies > 1 && i < state.iterations(); ++i) {
        messages += " Error - Data overlap, loading file : " + path + "\r\n";
    }
    if (run->consoleText != messages) {
        state.SkipWithError("the image did not load as it should");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size() * copies));
}

void BM_LoadImageFile(benchmark::State& state, const BenchImage& (*image)()) {
    MeasureLoad(state, image(), 1);
}

void BM_LoadWrappingImage(benchmark::State& state) {
    MeasureLoad(state, CodeImage(), kWrappingCopies);
}

}  // namespace

BENCHMARK_CAPTURE(BM_LoadImageFile, code, &CodeImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LoadImageFile, data, &DataImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Trace, code, &CodeImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Trace, data, &DataImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_List, code, &CodeImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_List, data, &DataImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TraceList, code, &CodeImage)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TraceList, data, &DataImage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResetStates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadWrappingImage)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace dadaze::bench
