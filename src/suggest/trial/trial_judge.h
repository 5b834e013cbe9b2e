#pragma once
// The judgement of the instructions that a trial adds.
// Each new instruction is judged against the code traced before the round
// and the trial's own: where its paths land, what it joins, how much of it
// reads as text. A trial is judged from its changed pages; a trial told from
// another is judged on the few instructions it adds to that one.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/memory_model.h"
#include "suggest/facts/decode.h"
#include "suggest/trial/trial.h"

namespace dadaze::suggest {

// A run of this many printable bytes in new code is text, not instructions.
inline constexpr int kTextRun = 8;
// Bytes from the candidate in which its opening lies.
inline constexpr int kNearStart = 16;

inline std::size_t PageStart(std::size_t page) {
    return page * kPageSize;
}

// A judgement in progress, from `start`: the counts so far, and the run of
// printable bytes that the last instruction ended in.
struct Judge {
    TrialBench& bench;
    bool besideDoubtful;
    std::uint16_t start;
    TrialResult result;
    std::uint16_t textEnd = 0;
    int textRun = 0;
    // The first printable byte of the run that is no one-byte operation on
    // an accumulator, or -1; and whether another such byte followed. Text
    // has letters of many kinds; shifts and rotates in a row ("HHHYHY") and
    // one instruction repeated (INS eight times, "11111111") are code.
    int textRunFirst = -1;
    bool textRunWordy = false;
    std::vector<std::uint16_t>* oddAt = nullptr;  // where the rare instructions are
};

// Adds the instruction's bytes to the run of printable bytes it continues
// (or starts a run where it does not follow the last one).
void CountText(Judge& judge, const Instruction& ins);
// Judges the new instruction at `a` into the judgement; false where it fails
// (the result then says where).
bool JudgeInstruction(Judge& judge, std::uint16_t a);
// Judges the instructions that the trial added (on `pages`) and lists its
// calls, all of them, for the seals of the next pass.
TrialResult JudgeTrial(TrialBench& bench, std::uint16_t start,
                       const std::vector<std::size_t>& pages, bool besideDoubtful,
                       std::vector<std::uint16_t>& calls, std::vector<std::uint16_t>& oddAt,
                       std::vector<std::uint16_t>& added);
// What a trial says of its start alone.
void JudgeStart(const Workspace& ws, std::uint16_t start, TrialResult& result);

}  // namespace dadaze::suggest
