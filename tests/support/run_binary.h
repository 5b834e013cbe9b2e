#pragma once
// Helpers for end-to-end tests: a scratch directory, files in it, and runs of
// the real dadaze binary with its standard output and exit status captured,
// or of another program with its standard error captured as well.

#include <string>
#include <vector>

namespace dadaze::test {

// A fresh directory under the system's temporary folder, removed with its contents.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Bytes from a list of values, for images.
std::string Bytes(std::initializer_list<int> values);
// `length` bytes in which blocks 512 apart differ, so that a block read
// twice or skipped shows.
std::string Pattern(std::size_t length);

struct RunResult {
    std::string out;  // everything written to standard output
    int status = -1;  // exit status; 128 + signal number when killed
    std::string err;  // everything written to standard error, when RunProgram captured it
};

// How a file given for standard output is opened: as a shell's >, >> or 1<> opens it.
enum class OutputOpening { Replace, Append, ReadWrite };

struct RunOptions {
    std::vector<std::string> environment;  // extra NAME=value entries
    std::string standardOutput;            // a file for standard output instead of a pipe
    OutputOpening outputOpening = OutputOpening::Replace;
    bool noTerminal = true;     // run in a new session, without a controlling terminal
    std::string programName;    // argv[0] instead of the binary's path, looked up in PATH
    bool noArguments = false;   // start it with an empty argument vector (argc 0)
    long openFileLimit = 0;     // the most descriptors it may have open; 0: as inherited
    long memoryLimit = 0;       // the most bytes of address space it may take; 0: as inherited
    std::string standardInput;  // a file for standard input instead of /dev/null
};

// The process's environment with `extra` NAME=value entries, which replace
// inherited ones of the same name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra);
// The program the end-to-end tests run as dadaze: the build's own binary,
// or the one that DADAZE_TEST_PROGRAM names, started through
// DADAZE_TEST_LAUNCHER when that is set (for instance wine, for dadaze.exe).
std::vector<std::string> ProgramUnderTest();
// Whether that program is the Windows build (its name ends in .exe).
bool TestingWindowsProgram();
// Whether the dadaze-crasm under test is the Windows build.
bool TestingWindowsCrasm();
// Whether the dadaze-suggest under test is the Windows build.
bool TestingWindowsSuggest();
// The program under test followed by `arguments`.
std::vector<std::string> DadazeCommand(const std::vector<std::string>& arguments);

// Skips a test that needs what only the POSIX build has (a terminal, a
// preloaded library, strace, POSIX file names and devices).
#define DADAZE_POSIX_PROGRAM_ONLY(why)                            \
    if (::dadaze::test::TestingWindowsProgram()) {                \
        GTEST_SKIP() << "not for the Windows program: " << (why); \
    }
// The same for a test of dadaze-suggest.
#define DADAZE_POSIX_SUGGEST_ONLY(why)                                   \
    if (::dadaze::test::TestingWindowsSuggest()) {                       \
        GTEST_SKIP() << "not for the Windows dadaze-suggest: " << (why); \
    }
// Null-terminated pointers to the strings, for execve; valid while they live.
std::vector<char*> PointersTo(std::vector<std::string>& strings);

// Runs the dadaze binary in `directory` with `arguments`; standard input is
// /dev/null and standard error is the test's own.
RunResult RunDadazeBinary(const std::string& directory, const std::vector<std::string>& arguments,
                          const RunOptions& options = {});

// Runs `command` (the program's path, then its arguments) in `directory`,
// capturing standard output and standard error apart.
RunResult RunProgram(const std::string& directory, const std::vector<std::string>& command,
                     const RunOptions& options = {});

// The dadaze-crasm program followed by `arguments`: the build's own, or the
// one that DADAZE_TEST_CRASM names (through DADAZE_TEST_LAUNCHER as above).
std::vector<std::string> CrasmCommand(const std::vector<std::string>& arguments);

// The dadaze-suggest program followed by `arguments`: the build's own, or
// the one that DADAZE_TEST_SUGGEST names (through DADAZE_TEST_LAUNCHER as above).
std::vector<std::string> SuggestCommand(const std::vector<std::string>& arguments);

// Runs dadaze-suggest in `directory` with `arguments`, standard error captured.
RunResult RunSuggestBinary(const std::string& directory, const std::vector<std::string>& arguments,
                           const RunOptions& options = {});

}  // namespace dadaze::test
