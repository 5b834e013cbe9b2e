// Name tables, for the address-table finder: names each followed by a handler's word.
// Keywords or command names, each a string of printable characters that
// ends in one with bit 7 set (or in a 00), followed by the word of its
// handler. Interpreters look their statements and functions up in such
// tables and jump through the word after the name that matched.

#include "suggest/finders/table_runs.h"

namespace dadaze::suggest {

namespace {

constexpr int kLongestName = 12;

enum class NameEnd : std::uint8_t { HighBit, Zero };

// The bytes of the name at `at`, its end included, or 0 when none is there.
int NameLength(const Workspace& ws, std::uint16_t at, NameEnd end) {
    for (int k = 0; k < kLongestName && at + k < kMemorySize; ++k) {
        const auto a = static_cast<std::uint16_t>(at + k);
        if (StateAt(ws, a) == AddressState::Unloaded) {
            return 0;
        }
        const std::uint8_t byte = ByteAt(ws, a);
        if (end == NameEnd::HighBit && byte >= 0x80) {
            return IsPrintable(static_cast<std::uint8_t>(byte & 0x7F)) ? k + 1 : 0;
        }
        if (end == NameEnd::Zero && byte == 0) {
            return k > 0 ? k + 1 : 0;
        }
        if (!IsPrintable(byte)) {
            return 0;
        }
    }
    return 0;
}

// The record at `at`: a name and a word that points at code.
bool RecordAt(FinderContext& context, int at, NameEnd end, Entry& entry) {
    const auto start = static_cast<std::uint16_t>(at);
    const int name = NameLength(context.ws, start, end);
    const auto word = static_cast<std::uint16_t>(at + name);
    if (name == 0 || at + name + 2 > kMemorySize || !WordLoaded(context.ws, word) ||
        !FreeOfCode(context, start, name + 2)) {
        return false;
    }
    const std::uint16_t target = WordAt(context.ws, word);
    entry = {start, target, KindOfTarget(context, target), name + 2};
    return entry.kind != TargetKind::NotCode;
}

}  // namespace

void CollectNameRuns(FinderContext& context, std::vector<TableRun>& runs) {
    for (const NameEnd end : {NameEnd::HighBit, NameEnd::Zero}) {
        const RecordShape shape{0, end == NameEnd::HighBit ? "name+word" : "name+00+word", false};
        for (int p = 0; p < kMemorySize;) {
            Run run;
            int q = p;
            Entry entry{};
            while (q < kMemorySize && RecordAt(context, q, end, entry) &&
                   (run.entries.empty() || run.entries.back().target != entry.target)) {
                run.entries.push_back(entry);
                q += entry.length;
            }
            if (run.entries.size() < 2) {
                p = NextUntraced(context, p + 1, 1);
                continue;
            }
            runs.push_back(MakeTableRun(context, run, shape));
            p = q;
        }
    }
}

}  // namespace dadaze::suggest
