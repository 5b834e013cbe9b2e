// Tables that the code steps through, for the address-table finder. An LDX #
// names the table, or the record before it when the loop moves X on before
// it reads (LDX #TABLE-2, then INX, INX, DEC A, BPL on an index; LDX
// #TABLE-3, then INX, INX, INX and a compare with the record's key); the
// loop moves X on by a record's length each time round; after it, the word
// of the record is read through X and jumped through (LDX n,X then JMP 0,X,
// or its two bytes pushed and an RTS; a word that is only read points at
// data). The records run from there to the first that holds no address of
// code, or to one whose key is 00 or FF; an entry may lie outside the
// loaded images (in a ROM that is not loaded).

#include <array>
#include <string>
#include <vector>

#include "suggest/facts/opcodes.h"
#include "suggest/finders/table_runs.h"
#include "support/hex.h"

namespace dadaze::suggest {

namespace {

constexpr int kLoopReach = 12;   // instructions from the LDX # to the loop's branch back
constexpr int kAfterReach = 20;  // instructions after the loop that may take the word
constexpr int kLongestRecord = 16;
constexpr int kMostRecords = 128;
constexpr int kLeastCode = 3;  // entries whose words point at code

// Whether the instruction gives X a new value (LDX, TSX) rather than
// moving it on.
bool LoadsX(std::uint8_t opcode) {
    const XEffect x = XEffectOf(opcode);
    return x == XEffect::Load || x == XEffect::FromStack;
}

// What the code after an LDX # shows of a table that it steps through.
struct Stepping {
    std::uint16_t load = 0;   // the LDX #
    std::uint16_t named = 0;  // its operand
    std::uint16_t top = 0;    // the loop, from its top to its branch back
    std::uint16_t back = 0;
    int step = 0;                           // bytes X moves on each time round
    bool stepsFirst = false;                // X moves on before the loop reads through it
    int wordAt = -1;                        // where in a record the word taken after the loop lies
    const Instruction* dispatch = nullptr;  // JMP n,X or JSR n,X through the word
    std::uint16_t returnAt = 0;             // or the RTS into its pushed bytes
    bool returns = false;
};

// The traced instruction after code[i] in address order when it is the next
// one on the straight path, or code.size().
std::size_t NextInLine(const std::vector<Instruction>& code, std::size_t i) {
    const std::size_t j = i + 1;
    const bool next = j < code.size() && code[j].address == code[i].address + code[i].length;
    return next ? j : code.size();
}

// The loop after the LDX # at code[i]: a branch back to an instruction after
// the load, with X moved on only by INX between its top and the branch.
// Returns the index of the branch back, or code.size().
std::size_t FindLoop(const std::vector<Instruction>& code, std::size_t i, Stepping& s) {
    std::size_t j = NextInLine(code, i);
    for (int n = 0; j < code.size() && n < kLoopReach; ++n, j = NextInLine(code, j)) {
        const Instruction& ins = code[j];
        if (LoadsX(ins.opcode) || !FallsThrough(ins.flow) || ins.flow == FlowKind::Call) {
            return code.size();
        }
        if (ins.relative && ins.target <= ins.address && ins.target > code[i].address) {
            s.top = ins.target;
            s.back = ins.address;
            return j;
        }
    }
    return code.size();
}

// How far the loop moves X on each time round, and whether it does so
// before it first reads through X.
bool MeasureLoop(const std::vector<Instruction>& code, std::size_t i, std::size_t back,
                 Stepping& s) {
    bool readFirst = false;
    for (std::size_t j = i + 1; j <= back; ++j) {
        if (code[j].address < s.top) {
            continue;
        }
        if (code[j].opcode == kInx) {
            ++s.step;
        } else if (code[j].opcode == kDex) {
            return false;
        } else if (ClassOf(code[j].opcode) == AddrClass::Indexed && s.step == 0) {
            readFirst = true;
        }
    }
    s.stepsFirst = !readFirst;
    return s.step >= 2 && s.step <= kLongestRecord;
}

// Where, after the loop, the code takes the word of the record: LDX n,X
// (then JMP or JSR through X), or its two bytes read with LDA A or LDA B,
// each pushed right away, and returned into with RTS. Other bytes of the
// record read on the way are its key.
void FindWordTaken(const Workspace& ws, const std::vector<Instruction>& code, std::size_t back,
                   Stepping& s) {
    std::array<bool, 256> pushed{};
    int pushes = 0;
    int pending = -1;  // the offset of the byte just read, until it is pushed
    bool loaded = false;
    std::size_t j = NextInLine(code, back);
    for (int n = 0; j < code.size() && n < kAfterReach; ++n, j = NextInLine(code, j)) {
        const Instruction& ins = code[j];
        const std::uint8_t offset = ByteAt(ws, static_cast<std::uint16_t>(ins.address + 1));
        if (loaded && (ins.flow == FlowKind::JumpIndexed || ins.flow == FlowKind::CallIndexed)) {
            s.dispatch = s.wordAt >= 0 ? &ins : nullptr;
            return;
        }
        const int read = pending;
        pending = -1;
        if (ins.opcode == kLdxIndexed && !loaded) {
            s.wordAt = offset;
            loaded = true;
        } else if (LoadsX(ins.opcode)) {
            loaded = true;  // the record is left behind
        } else if ((ins.opcode == kLdaAIndexed || ins.opcode == kLdaBIndexed) && !loaded) {
            pending = offset;
        } else if ((ins.opcode == kPshA || ins.opcode == kPshB) && read >= 0) {
            const auto at = static_cast<std::size_t>(read);
            pushed[at] = true;
            ++pushes;
            if (s.wordAt < 0 && at > 0 && pushed[at - 1]) {
                s.wordAt = read - 1;
            } else if (s.wordAt < 0 && at + 1 < pushed.size() && pushed[at + 1]) {
                s.wordAt = read;
            }
        } else if (ins.opcode == kRts && pushes >= 2 && s.wordAt >= 0) {
            s.returnAt = ins.address;
            s.returns = true;
            return;
        }
        if (!FallsThrough(ins.flow)) {
            return;
        }
    }
}

bool IsEndKey(std::uint8_t key) {
    return key == 0x00 || key == 0xFF;
}

struct Records {
    Run run;
    std::uint16_t keyEnd = 0;  // SteppedBy::keyEnd
    int code = 0;              // entries whose words point at code, traced or not
    int outside = 0;           // entries whose words point outside the loaded images
};

// The records from `start` on, `step` bytes each with the word at `wordAt`.
Records ReadRecords(FinderContext& context, int start, int step, int wordAt) {
    Records r;
    for (int k = 0; k < kMostRecords; ++k) {
        const int record = start + k * step;
        if (record + step > kMemorySize ||
            !FreeOfCode(context, static_cast<std::uint16_t>(record), step)) {
            break;
        }
        const std::uint16_t target =
            WordAt(context.ws, static_cast<std::uint16_t>(record + wordAt));
        if (target == 0x0000 || target == 0xFFFF ||
            (!r.run.entries.empty() && r.run.entries.back().target == target)) {
            break;
        }
        Entry entry{static_cast<std::uint16_t>(record), target, TargetKind::NotCode, step};
        const int key = wordAt == 0 ? 2 : 0;
        const bool last =
            step > 2 && IsEndKey(ByteAt(context.ws, static_cast<std::uint16_t>(record + key)));
        if (StateAt(context.ws, target) == AddressState::Unloaded) {
            // The record that ends the table may hold no word of its own.
            r.outside += last ? 0 : 1;
            r.keyEnd = last && key == 0 ? static_cast<std::uint16_t>(record + 1) : r.keyEnd;
        } else {
            entry.kind = KindOfTarget(context, target);
            // The code jumps through the table: a lone instruction there
            // (an RTS, a JMP through X) is a handler too.
            if (entry.kind == TargetKind::NotCode &&
                StateAt(context.ws, target) == AddressState::Loaded &&
                TrialFrom(context.bench, target).plausible) {
                entry.kind = TargetKind::NewCode;
            }
            if (entry.kind == TargetKind::NotCode) {
                break;
            }
            ++r.code;
        }
        r.run.entries.push_back(entry);
        if (last) {
            break;
        }
    }
    return r;
}

// The record's name as the other layouts are named: the bytes before the
// word are its key, those after it a byte or more ("word", "key+word",
// "word+key", "key+word+byte", "4-byte key+word", "word+2-byte").
std::string RecordName(int step, int wordAt) {
    const int after = step - 2 - wordAt;
    std::string name = wordAt == 0   ? std::string("word")
                       : wordAt == 1 ? std::string("key+word")
                                     : std::to_string(wordAt) + "-byte key+word";
    if (after == 1) {
        return name + (wordAt == 0 ? "+key" : "+byte");
    }
    return after > 1 ? name + "+" + std::to_string(after) + "-byte" : name;
}

const Reference* ReferenceAt(const FinderContext& context, std::uint16_t at, std::uint16_t value) {
    for (const Reference& ref : context.refs) {
        if (ref.at == at && ref.value == value && !ref.pair) {
            return &ref;
        }
    }
    return nullptr;
}

// "stepped 3 bytes a turn by the loop at F009-F012".
std::string LoopText(const Stepping& s) {
    return "stepped " + std::to_string(s.step) + " bytes a turn by the loop at " +
           HexText(s.top, 4) + "-" + HexText(s.back, 4);
}

// "JMP 00,X at F016", "the word pushed and returned into by the RTS at F041".
std::string DispatchText(const Workspace& ws, const Stepping& s) {
    if (s.dispatch != nullptr) {
        const std::uint8_t offset = ByteAt(ws, static_cast<std::uint16_t>(s.dispatch->address + 1));
        return std::string(MnemonicName(s.dispatch->opcode)) + " " + HexText(offset, 2) + ",X at " +
               HexText(s.dispatch->address, 4);
    }
    return "the word pushed and returned into by the RTS at " + HexText(s.returnAt, 4);
}

// The best reading of the table that the stepping names: the one whose
// words point at code most often, where the code does not say where in a
// record the word lies.
bool ReadTable(FinderContext& context, const Stepping& s, Records& best, int& wordAt) {
    const int start = s.named + (s.stepsFirst ? s.step : 0);
    for (int at = 0; at + 2 <= s.step; ++at) {
        if (s.wordAt >= 0 && at != s.wordAt) {
            continue;
        }
        Records r = ReadRecords(context, start, s.step, at);
        if (r.code > best.code) {
            best = std::move(r);
            wordAt = at;
        }
    }
    return best.code >= kLeastCode && best.outside * 3 <= best.code;
}

}  // namespace

void CollectSteppedRuns(FinderContext& context, std::vector<TableRun>& runs) {
    const std::vector<Instruction>& code = context.facts.code;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i].opcode != kLdxImmediate) {
            continue;
        }
        Stepping s;
        s.load = code[i].address;
        s.named = WordAt(context.ws, static_cast<std::uint16_t>(code[i].address + 1));
        const std::size_t back = FindLoop(code, i, s);
        if (back == code.size() || !MeasureLoop(code, i, back, s)) {
            continue;
        }
        FindWordTaken(context.ws, code, back, s);
        // A word loaded and used as a pointer (to a message, say) is data.
        if (s.dispatch == nullptr && !s.returns) {
            continue;
        }
        Records records;
        int wordAt = 0;
        const Reference* ref = ReferenceAt(context, s.load, s.named);
        if (ref == nullptr || !ReadTable(context, s, records, wordAt)) {
            continue;
        }
        TableRun table{
            std::move(records.run), {wordAt, RecordName(s.step, wordAt), s.step == 2}, ref, {}};
        table.steps.stepped = true;
        table.steps.loop = LoopText(s);
        table.steps.dispatch = DispatchText(context.ws, s);
        table.steps.keyEnd = records.keyEnd;
        table.steps.throughX = s.dispatch != nullptr;
        table.steps.rule = s.dispatch != nullptr && s.dispatch->flow == FlowKind::CallIndexed
                               ? EntryRule::Subr
                               : EntryRule::Code;
        runs.push_back(std::move(table));
    }
}

}  // namespace dadaze::suggest
