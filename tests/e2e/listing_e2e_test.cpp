/*
 * Runs the real binary on one worked example and compares all it writes with the expected listing.
 * ExampleDir fills a scratch directory before each run. The output name's extension picks the
 * form: .ASM, in either case, the plain listing, .LST the addressed one, which also goes to
 * standard output without an output name.
 */
#include <gtest/gtest.h>

#include "run_binary.h"
#include "worked_example.h"

namespace dadaze::test {
namespace {

std::string ExampleImage() {
    return Bytes(kWorkedExampleBytes);
}

const char* const kPlainListing = kWorkedExamplePlain;
const char* const kAddressedListing = kWorkedExampleWithAddresses;

struct ExampleDir {
    TempDir dir;
    ExampleDir() {
        WriteFile(dir / "EXAMPLE.BIN", ExampleImage());
        WriteFile(dir / "EXAMPLE.CMD",
                  "* the example program and its table\r\n"
                  "LOAD EXAMPLE.BIN 1000\r\n"
                  "RST 1000\r\n");
    }
};

TEST(ListingEndToEnd, WorkedExampleToFiles) {
    const struct {
        const char* output;
        const char* listing;
    } cases[] = {
        {"OUT.ASM", kPlainListing},
        {"out.asm", kPlainListing},
        {"OUT.LST", kAddressedListing},
    };
    for (const auto& c : cases) {
        // A new directory for each case, so that no run can pass on a listing that an earlier one
        // left behind.
        ExampleDir example;
        const RunResult r = RunDadazeBinary(example.dir.path, {"EXAMPLE.CMD", c.output});
        EXPECT_EQ(r.status, 0) << c.output;
        EXPECT_EQ(r.out, "") << c.output;
        EXPECT_EQ(ReadFile(example.dir / c.output), c.listing) << c.output;
    }
}

TEST(ListingEndToEnd, WorkedExampleToStandardOutput) {
    ExampleDir example;
    const RunResult r = RunDadazeBinary(example.dir.path, {"EXAMPLE.CMD"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kAddressedListing);
}

}  // namespace
}  // namespace dadaze::test
