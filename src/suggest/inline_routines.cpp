/*
 * Recognises routines that read data placed after their call, and finds where such data ends. The
 * routine's opening is scanned for the return address being taken off the stack, and a longer
 * stretch of it for the test that stops its reading. The terminator found there can then be
 * matched against single bytes, put into words, or used to search for the data's last byte. No
 * state is kept between calls.
 */
#include "suggest/inline_routines.h"

#include <vector>

#include "suggest/decode.h"
#include "suggest/evidence.h"
#include "suggest/references.h"

namespace dadaze::suggest {

namespace {

constexpr int kShapeReach = 8;  // instructions of the routine's opening
constexpr int kBodyReach = 40;  // instructions searched for the terminator test

// The straight-line traced instructions from `start`, at most `reach`.
std::vector<Instruction> Body(const Workspace& ws, std::uint16_t start, int reach) {
    std::vector<Instruction> body;
    std::uint16_t a = start;
    // Goes by address, not by control flow: branches and calls are stepped over, and the first
    // untraced byte ends the list, which is empty if `start` itself is untraced.
    for (int k = 0; k < reach && IsTraced(StateAt(ws, a)); ++k) {
        body.push_back(DecodeAt(ws, a));
        a = static_cast<std::uint16_t>(a + body.back().length);
    }
    return body;
}

bool IsIndexedRead(std::uint8_t opcode) {
    return opcode == 0xA6 || opcode == 0xE6 || opcode == 0x6D;
}

}  // namespace

std::string ReturnAddressShape(const Workspace& ws, std::uint16_t routine) {
    // TSX points X at the top byte of the stack, so each push moves the return address one further
    // from X: after one PSH A its high byte is at 01,X and its low byte at 02,X.
    int pushed = 0;
    int pulled = 0;
    bool tsx = false;
    for (const Instruction& ins : Body(ws, routine, kShapeReach)) {
        const std::uint8_t offset = ByteAt(ws, static_cast<std::uint16_t>(ins.address + 1));
        switch (ins.opcode) {
            case 0x36:  // PSH A
            case 0x37:  // PSH B
                ++pushed;
                continue;
            case 0x32:  // PUL A
            case 0x33:  // PUL B
                // After a push, a pull may only take the saved register back, so pulls count only
                // while nothing has been pushed.
                if (pushed == 0 && ++pulled == 2) {
                    return "PUL A, PUL B";
                }
                continue;
            case 0x30:
                tsx = true;
                continue;
            case 0xEE:  // LDX n,X
                if (tsx && offset == pushed) {
                    return "TSX, LDX " + Hex4(offset).substr(2) + ",X";
                }
                return "";
            case 0xA6:  // LDA A n,X
            case 0xE6:  // LDA B n,X
                if (tsx && (offset == pushed || offset == pushed + 1)) {
                    return "TSX, " + MnemonicOf(ins.opcode) + " " + Hex4(offset).substr(2) + ",X";
                }
                return "";
            default:
                break;
        }
        if (ins.flow != Flow::Next) {
            return "";
        }
    }
    return "";
}

// A compare with an immediate right after a byte is read through X, a
// branch on zero, or a branch on the sign bit.
Terminator TerminatorOf(const Workspace& ws, std::uint16_t routine) {
    const std::vector<Instruction> body = Body(ws, routine, kBodyReach);
    bool signTest = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // A sign branch seen so far is only the fallback: an indexed read with its test right
        // after it returns first.
        signTest = signTest || body[i].opcode == 0x2A || body[i].opcode == 0x2B;
        if (!IsIndexedRead(body[i].opcode) || i + 1 == body.size()) {
            continue;
        }
        const Instruction& test = body[i + 1];
        if (test.opcode == 0x81 || test.opcode == 0xC1) {
            return {Ending::Byte, ByteAt(ws, static_cast<std::uint16_t>(test.address + 1))};
        }
        // The read itself sets the zero flag, so a BNE or BEQ directly after it tests for 00.
        if (test.opcode == 0x26 || test.opcode == 0x27) {
            return {Ending::Byte, 0};
        }
        if (test.opcode == 0x2A || test.opcode == 0x2B) {
            return {Ending::HighBit, 0};
        }
    }
    return signTest ? Terminator{Ending::HighBit, 0} : Terminator{};
}

bool Ends(const Terminator& t, std::uint8_t byte) {
    // Unknown takes the byte comparison too, so a default Terminator matches 00.
    return t.ending == Ending::HighBit ? byte >= 0x80 : byte == t.byte;
}

bool MayEnd(std::uint8_t byte) {
    return byte == 0x00 || byte == 0x04 || byte >= 0x80;
}

std::string EndingText(const Terminator& t) {
    return t.ending == Ending::HighBit ? "a byte with bit 7 set" : "a " + Hex4(t.byte).substr(2);
}

bool DataEnd(const Workspace& ws, std::uint16_t from, int reach, const Terminator* known,
             std::uint16_t& end) {
    for (int k = 0; k < reach; ++k) {
        const auto a = static_cast<std::uint16_t>(from + k);
        if (StateAt(ws, a) == AddressState::Unloaded) {
            return false;
        }
        // The terminator counts as data, so `end` may equal `from`; on failure `end` is left
        // unchanged.
        if (known != nullptr ? Ends(*known, ByteAt(ws, a)) : MayEnd(ByteAt(ws, a))) {
            end = a;
            return true;
        }
    }
    return false;
}

}  // namespace dadaze::suggest
