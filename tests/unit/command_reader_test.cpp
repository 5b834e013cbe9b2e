#include "commandfile/command_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/text_stream.h"

namespace dadaze {
namespace {

// A Workspace as the driver leaves it before the command file is read, with
// the console captured. Lines are observed through what they do: the CODE
// list they fill and the messages (with line numbers) they raise.
struct ReaderRun {
    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    std::unique_ptr<TextOut> console = std::make_unique<TextOut>();
    std::unique_ptr<TextIn> in = std::make_unique<TextIn>();
    std::string out;

    explicit ReaderRun(const std::string& text) {
        OpenTextOutCapture(*console, out);
        SetUpRun(*ws, *console);
        OpenTextInMemory(*in, text);
        ws->commandFile = in.get();
        ReadCommandFile(*ws);
        FlushTextOut(*console);
    }

    std::vector<std::uint16_t> Code() const {
        return {ws->codeList.begin(), ws->codeList.begin() + ws->codeCount};
    }
};

std::string Unrecognised(int line) {
    return " Error : Unrecognised directive on line " + std::to_string(line) + "\r\n";
}

std::string BadAddress(int line) {
    return " Error : Bad address specification at line " + std::to_string(line) + "\r\n";
}

TEST(NextToken, TokensAndPositions) {
    const struct {
        std::string line;
        std::size_t start;
        std::string token;
        std::size_t after;
    } cases[] = {
        {"LOAD x.bin", 0, "LOAD", 5},
        {"LOAD x.bin", 5, "X.BIN", 10},
        {"LOAD x.bin", 10, "", 10},
        {"", 0, "", 0},
        // A run of separators, mixed in any way, is one separation.
        {"CODE \t, ,\t1", 0, "CODE", 10},
        {"0,1 2", 0, "0", 2},
        {"0,1 2", 2, "1", 4},
        // Separators in front are not skipped: the token there is empty.
        {" RST 0", 0, "", 1},
        {"\tRST", 0, "", 1},
        {",RST", 0, "", 1},
        {" , \t", 0, "", 4},
        // Only a to z change; everything else stays as it is.
        {"aZz09-$;\xE4", 0, "AZZ09-$;\xE4", 9},
        // LF, CR and other control characters are not separators.
        {"1\n2\r3 4", 0, "1\n2\r3", 6},
        {"trailing   ", 0, "TRAILING", 11},
    };
    for (const auto& c : cases) {
        std::size_t position = c.start;
        EXPECT_EQ(NextToken(c.line, position), c.token) << c.line << " @" << c.start;
        EXPECT_EQ(position, c.after) << c.line << " @" << c.start;
    }
}

TEST(NextToken, LongTokenIsCutAt80AndItsRestSkipped) {
    const std::string line = std::string(79, 'a') + "bcdef 12";
    std::size_t position = 0;
    EXPECT_EQ(NextToken(line, position), std::string(79, 'A') + "B");
    EXPECT_EQ(position, 85u);
    EXPECT_EQ(NextToken(line, position), "12");
}

TEST(ReadCommandFile, LineEnds) {
    const struct {
        std::string text;
        std::vector<std::uint16_t> code;
        std::string messages;
        std::uint64_t lines;
    } cases[] = {
        {"", {}, "", 0},
        {"\x1A"
         "CODE 1\r\n",
         {},
         "",
         0},
        {"CODE 1", {1}, "", 1},
        {"CODE 1\rCODE 2\r\nCODE 3\r\n", {1, 2, 3}, "", 3},
        // LF after CR belongs to the line end; a second LF ends an empty line.
        {"CODE 1\r\n\nCODE 2\r", {1, 2}, "", 3},
        // CR CR is an empty line between, and so is LF LF.
        {"CODE 1\r\rX", {1}, Unrecognised(3), 3},
        {"CODE 1\n\nX", {1}, Unrecognised(3), 3},
        // A lone LF ends a line as CR does.
        {"CODE 1\nCODE 2", {1, 2}, "", 2},
        {"CODE 1\nCODE 2\n", {1, 2}, "", 2},
        {"X\nCODE 5\r", {5}, Unrecognised(1), 2},
        // LF CR is two line ends, the second one ending an empty line.
        {"CODE 1\n\rCODE 2\n\rX", {1, 2}, Unrecognised(5), 5},
        // Ctrl-Z ends the file wherever it stands; a last line needs no CR.
        {"CODE 1\r\nCODE 2\x1A"
         "CODE 3\rCODE 4\r",
         {1, 2},
         "",
         2},
        {"CODE 1\r\x1A\rX\r", {1}, "", 1},
        {"CODE 1\r\n\x1A", {1}, "", 1},
        // Empty lines and lines of separators count for the line numbers.
        {"\r\r \t,\r* note\rX\r", {}, Unrecognised(5), 5},
    };
    for (const auto& c : cases) {
        const ReaderRun run(c.text);
        EXPECT_EQ(run.Code(), c.code) << c.text;
        EXPECT_EQ(run.out, c.messages) << c.text;
        EXPECT_EQ(run.ws->sourceErrors, !c.messages.empty()) << c.text;
        EXPECT_EQ(run.ws->lineNumber, c.lines) << c.text;
    }
}

TEST(ReadCommandFile, LongLineIsCutAfter128Characters) {
    // Characters 125 to 128 are "1234"; the rest of the physical line
    // ("56" and a further address) is dropped and forms no line of its own.
    const std::string first = "CODE" + std::string(120, ' ') + "123456 0777" + std::string(69, ' ');
    ASSERT_EQ(first.size(), 204u);
    for (const char* end : {"\r\n", "\n", "\r"}) {
        const ReaderRun run(first + end + "X" + end);
        EXPECT_EQ(run.Code(), std::vector<std::uint16_t>{0x1234}) << end;
        EXPECT_EQ(run.out, Unrecognised(2)) << end;
    }
}

TEST(ReadCommandFile, ALineFeedInTheCutRestEndsTheLine) {
    // The rest after the 128th character is skipped up to the line end, and
    // a lone LF there is one: what follows it is the next line.
    const std::string first = "CODE" + std::string(120, ' ') + "0777";
    ASSERT_EQ(first.size(), 128u);
    const ReaderRun run(first + "  0999\nCODE 0111 \r\nX\r\n");
    EXPECT_EQ(run.Code(), (std::vector<std::uint16_t>{0x0777, 0x0111}));
    EXPECT_EQ(run.out, Unrecognised(3));
}

TEST(ReadCommandFile, LoadNameIsCutAt80Characters) {
    const std::string name(100, 'n');
    const ReaderRun run("LOAD " + name + "\r\n");
    EXPECT_EQ(run.out, " Error - File missing or empty : " + std::string(80, 'N') + "\r\n");
}

TEST(ReadCommandFile, TheRestOfACutTokenIsNoFurtherToken) {
    // Read as a further token, the 81st character would append 0001.
    const ReaderRun run("CODE " + std::string(80, '0') + "1 2\r\n");
    EXPECT_EQ(run.Code(), std::vector<std::uint16_t>{2});
    EXPECT_EQ(run.out, BadAddress(1));
}

TEST(ReadCommandFile, LineNumbersBeyond32767AreTrue) {
    std::string text;
    for (int i = 0; i < 40000; ++i) {
        text += "*\r\n";
    }
    text += "X\r\n";
    const ReaderRun run(text);
    EXPECT_EQ(run.out, Unrecognised(40001));
}

}  // namespace
}  // namespace dadaze
