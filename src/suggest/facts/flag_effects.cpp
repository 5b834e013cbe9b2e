#include "suggest/facts/flag_effects.h"

#include "analysis/tracer.h"
#include "suggest/facts/code_facts.h"

namespace dadaze::suggest {

namespace {

constexpr std::uint8_t kNZV = kFlagN | kFlagZ | kFlagV;
constexpr std::uint8_t kAll = kNZV | kFlagC;
constexpr int kLookAhead = 4;  // instructions followed after a test

// Rows 8 to F: the accumulator and index operations, by the low digit.
FlagEffect AccumulatorEffect(int low) {
    switch (low) {
        case 0x2:  // SBC
        case 0x9:  // ADC
            return {kFlagC, kAll};
        case 0x0:  // SUB
        case 0x1:  // CMP
        case 0xB:  // ADD
            return {0, kAll};
        case 0xD:  // BSR, JSR
            return {kAll, 0};
        default:  // AND, BIT, LDA, STA, EOR, ORA, CPX, LDS, LDX, STS, STX
            return {0, kNZV};
    }
}

// Rows 4 to 7: the one-operand operations, by the low digit.
FlagEffect UnaryEffect(int low) {
    switch (low) {
        case 0x6:  // ROR
        case 0x9:  // ROL
            return {kFlagC, kAll};
        case 0xA:  // DEC
        case 0xC:  // INC
            return {0, kNZV};
        case 0xE:  // JMP
            return {kAll, 0};
        default:  // NEG, COM, LSR, ASR, ASL, TST, CLR
            return {0, kAll};
    }
}

FlagEffect InherentEffect(std::uint8_t opcode) {
    switch (opcode) {
        case 0x06:  // TAP
            return {0, kAll};
        case 0x08:  // INX
        case 0x09:  // DEX
            return {0, kFlagZ};
        case 0x0A:  // CLV
        case 0x0B:  // SEV
            return {0, kFlagV};
        case 0x0C:  // CLC
        case 0x0D:  // SEC
            return {0, kFlagC};
        case 0x10:  // SBA
        case 0x11:  // CBA
        case 0x1B:  // ABA
            return {0, kAll};
        case 0x16:  // TAB
        case 0x17:  // TBA
            return {0, kNZV};
        case 0x19:  // DAA
            return {kFlagC, kAll};
        case 0x07:  // TPA
        case 0x39:  // RTS
        case 0x3B:  // RTI
        case 0x3E:  // WAI
        case 0x3F:  // SWI
            return {kAll, 0};
        default:
            return {};
    }
}

bool IsTest(std::uint8_t opcode) {
    const int high = opcode >> 4;
    const int low = opcode & 0xF;
    if (high >= 8) {
        return low == 0x1 || low == 0x5 || (low == 0xC && high <= 0xB);  // CMP, BIT, CPX
    }
    return opcode == 0x11 || (high >= 4 && high <= 7 && low == 0xD);  // CBA, TST
}

}  // namespace

FlagEffect FlagEffectOf(std::uint8_t opcode) {
    const int high = opcode >> 4;
    if (high >= 8) {
        return AccumulatorEffect(opcode & 0xF);
    }
    if (high >= 4) {
        return UnaryEffect(opcode & 0xF);
    }
    if (high == 2) {
        return {opcode == 0x20 ? std::uint8_t{0} : kAll, 0};
    }
    return InherentEffect(opcode);
}

bool ReadsFlags(const Instruction& ins) {
    const bool passes = ins.flow == Flow::Next || ins.flow == Flow::Branch;
    return passes && FlagEffectOf(ins.opcode).reads != 0;
}

bool IsDeadTest(const Workspace& ws, const Instruction& ins) {
    // A skip byte (CPX #, BIT #) is a test that only hides the next bytes.
    if (!IsTest(ins.opcode) || IsSkipOpcode(ins.opcode)) {
        return false;
    }
    std::uint8_t pending = FlagEffectOf(ins.opcode).writes;
    auto a = static_cast<std::uint16_t>(ins.address + ins.length);
    for (int step = 0; step < kLookAhead; ++step) {
        if (!IsValidInstruction(ws, a)) {
            return false;
        }
        const Instruction next = DecodeAt(ws, a);
        const FlagEffect effect = FlagEffectOf(next.opcode);
        if ((effect.reads & pending) != 0 || next.flow != Flow::Next || IsSkipOpcode(next.opcode)) {
            return false;
        }
        pending = static_cast<std::uint8_t>(pending & ~effect.writes);
        if (pending == 0) {
            return true;
        }
        a = static_cast<std::uint16_t>(a + next.length);
    }
    return false;
}

}  // namespace dadaze::suggest
