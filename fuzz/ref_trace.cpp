/*
 * Finds the code in a loaded 64K memory by following control flow from the vectors, the CODE list
 * and the SUBR list, and records the result in the machine itself as a state for each address and
 * a list of warnings. Trace walks straight on through instructions and recurses, by way of
 * MarkJumpTarget and MarkSubroutine, into each target it meets. A machine is reset, then loaded,
 * then given to RefAnalyse once, after which WarningLines can turn its warnings into text. The
 * order of the steps matters, since it decides the order of the warnings.
 */
#include "ref_trace.h"

#include <pthread.h>

#include "analysis/opcode_table.h"
#include "harness.h"

namespace dadaze::fuzz {

namespace {

// The recursion nests once for every fresh path, so up to about 65,536
// levels on a full memory: it runs on a thread with a stack of its own.
constexpr std::size_t kModelStackBytes = std::size_t{512} << 20;

// Entry v is where slot v of the machine finds its address, so this order must stay that of the
// slots.
constexpr std::uint16_t kVectorLocations[4] = {0xFFFE, 0xFFFC, 0xFFFA, 0xFFF8};

// Works on the caller's machine through a reference; nothing is kept here between runs.
struct Model {
    RefMachine& m;

    bool IsLoaded(std::uint16_t a) const { return m.states[a] != RefState::Unloaded; }

    // A complete, defined instruction starts at `a`.
    bool Valid(std::uint16_t a) const {
        // FFFE and FFFF are refused even for a one-byte instruction. The limit also keeps a + 1
        // and a + 2 from wrapping round to 0000.
        if (a > 0xFFFD || !IsLoaded(a)) {
            return false;
        }
        const int operandBytes = RefOperandBytes(m.bytes[a]);
        if (operandBytes < 0) {
            return false;
        }
        for (int i = 1; i <= operandBytes; ++i) {
            if (!IsLoaded(static_cast<std::uint16_t>(a + i))) {
                return false;
            }
        }
        return true;
    }

    // The signed offset counts from the byte after the instruction: FE in a branch at F000 gives
    // F000 + 2 - 2 = F000. The cast wraps the sum to 16 bits.
    std::uint16_t RelativeTarget(std::uint16_t a) const {
        const int offset = static_cast<std::int8_t>(m.bytes[static_cast<std::uint16_t>(a + 1)]);
        return static_cast<std::uint16_t>(a + 2 + offset);
    }

    std::uint16_t ExtendedAddress(std::uint16_t a) const {
        return static_cast<std::uint16_t>(m.bytes[static_cast<std::uint16_t>(a + 1)] * 256 +
                                          m.bytes[static_cast<std::uint16_t>(a + 2)]);
    }

    // Warnings are kept in the order found, and an address reached twice by bad jumps is listed
    // twice.
    void Warn(std::uint16_t a) { m.warnings.push_back(a); }

    void ReferData(std::uint16_t a) {
        // Marks just plain loaded bytes: code keeps its state, and an address outside the loaded
        // memory stays unloaded without a warning.
        if (m.states[a] == RefState::Loaded) {
            m.states[a] = RefState::DataRef;
        }
    }

    void Trace(std::uint16_t a) {
        for (;;) {
            // Stops without a warning at memory that is not loaded and at instructions already
            // traced, which is what ends loops in the code. A byte seen as data so far may still
            // turn out to be code.
            if (m.states[a] != RefState::Loaded && m.states[a] != RefState::DataRef) {
                return;
            }
            if (!Valid(a)) {
                Warn(a);
                return;
            }
            // Set before any target is followed, so that a jump back to here finds it done. Only
            // the first byte is marked; operand bytes keep their state, so a jump into the middle
            // of an instruction is still traced.
            m.states[a] = RefState::Code;
            const std::uint8_t opcode = m.bytes[a];
            const AddrClass addrClass = ClassOf(opcode);
            // The first group ends the path with no target to follow, since the instruction itself
            // does not say where control goes.
            switch (opcode) {
                case 0x39:  // RTS
                case 0x3B:  // RTI
                case 0x3F:  // SWI
                case 0x6E:  // JMP indexed
                    return;
                case 0x7E:  // JMP extended
                    MarkJumpTarget(ExtendedAddress(a));
                    return;
                case 0x20:  // BRA
                    MarkJumpTarget(RelativeTarget(a));
                    return;
                case 0x8D:  // BSR
                    // The subroutine is traced to its end before the code after the call, which
                    // puts its warnings first.
                    MarkSubroutine(RelativeTarget(a));
                    break;
                case 0xBD:  // JSR extended
                    MarkSubroutine(ExtendedAddress(a));
                    break;
                default:
                    if (addrClass == AddrClass::Relative) {
                        // A conditional branch: the target is followed first, then the path goes
                        // on below it.
                        MarkJumpTarget(RelativeTarget(a));
                    } else if (addrClass == AddrClass::Direct) {
                        ReferData(m.bytes[static_cast<std::uint16_t>(a + 1)]);
                    } else if (addrClass == AddrClass::Extended) {
                        ReferData(ExtendedAddress(a));
                    }
                    break;
            }
            // The opcode passed Valid, so the count is not -1. After three bytes at FFFD the
            // address wraps to 0000.
            a = static_cast<std::uint16_t>(a + 1 + RefOperandBytes(opcode));
        }
    }

    void MarkSubroutine(std::uint16_t t) {
        if (!Valid(t)) {
            Warn(t);
            return;
        }
        // Trace must run before the mark is set: with the mark in place it would take `t` for
        // traced and return at once. A vector's mark outranks this one.
        Trace(t);
        if (m.states[t] != RefState::VectorEntry) {
            m.states[t] = RefState::SubrEntry;
        }
    }

    void MarkJumpTarget(std::uint16_t t) {
        if (!Valid(t)) {
            Warn(t);
            return;
        }
        Trace(t);
        // The weakest of the three marks: it replaces Code but leaves a subroutine or vector entry
        // alone, including one set while `t` was being traced.
        if (m.states[t] != RefState::SubrEntry && m.states[t] != RefState::VectorEntry) {
            m.states[t] = RefState::JumpTarget;
        }
    }

    void ResolveFromImage(RefSlot& slot, std::uint16_t location) {
        const auto low = static_cast<std::uint16_t>(location + 1);
        // Both bytes must be loaded; otherwise the slot stays FromImage and TraceVector passes
        // over it.
        if (slot.state == RefSlotState::FromImage && IsLoaded(location) && IsLoaded(low)) {
            slot.address = static_cast<std::uint16_t>(m.bytes[location] * 256 + m.bytes[low]);
            slot.state = RefSlotState::Defined;
        }
    }

    void TraceVector(const RefSlot& slot) {
        // Unlike a bad jump or call, a vector that leads to no valid instruction gives no warning.
        if (slot.state == RefSlotState::Defined && Valid(slot.address)) {
            Trace(slot.address);
            m.states[slot.address] = RefState::VectorEntry;
        }
    }

    // All slots are resolved before the first trace. An address on both lists ends as SubrEntry,
    // because the SUBR list comes last and its mark replaces JumpTarget.
    void Analyse() {
        for (int v = 0; v < 4; ++v) {
            ResolveFromImage(m.slots[static_cast<std::size_t>(v)], kVectorLocations[v]);
        }
        for (const RefSlot& slot : m.slots) {
            TraceVector(slot);
        }
        for (std::uint16_t t : m.codeList) {
            MarkJumpTarget(t);
        }
        for (std::uint16_t t : m.subrList) {
            MarkSubroutine(t);
        }
    }
};

// Has the signature that pthread_create asks for; the result is left in the machine, not in the
// return value.
void* AnalyseOnThisThread(void* machine) {
    Model{*static_cast<RefMachine*>(machine)}.Analyse();
    return nullptr;
}

}  // namespace

// Gives -1 for an undefined opcode, so callers that add 1 for the length must rule that out or
// allow for a length of 0.
int RefOperandBytes(std::uint8_t opcode) {
    switch (ClassOf(opcode)) {
        case AddrClass::Undefined:
            return -1;
        case AddrClass::Inherent:
            return 0;
        case AddrClass::Relative:
        case AddrClass::Indexed:
        case AddrClass::Direct:
        case AddrClass::Immediate8:
            return 1;
        case AddrClass::Immediate16:
        case AddrClass::Extended:
            return 2;
    }
    return -1;
}

// Wipes the bytes as well, so it belongs before loading. Slots start as FromImage, which lets the
// analysis read them from memory unless something defines them first.
void ResetMachine(RefMachine& machine) {
    machine.bytes.fill(0);
    machine.states.fill(RefState::Unloaded);
    machine.slots.fill(RefSlot{0, RefSlotState::FromImage});
    machine.codeList.clear();
    machine.subrList.clear();
    machine.warnings.clear();
}

// Waits for the thread to end, so the caller sees the finished machine and the two do not use it
// at once. It expects a machine not yet analysed: warnings are appended, and addresses already
// traced are not walked again.
void RefAnalyse(RefMachine& machine) {
    pthread_attr_t attributes;
    pthread_t thread;
    if (pthread_attr_init(&attributes) != 0 ||
        pthread_attr_setstacksize(&attributes, kModelStackBytes) != 0 ||
        pthread_create(&thread, &attributes, AnalyseOnThisThread, &machine) != 0 ||
        pthread_join(thread, nullptr) != 0) {
        HarnessFailure("cannot run the trace model on a thread of its own");
    }
    pthread_attr_destroy(&attributes);
}

std::string WarningLines(const RefMachine& machine) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint16_t a : machine.warnings) {
        text += " Warning : Bad opcode at/near address ";
        // From the highest digit to the lowest, so that F00C comes out with its zeros as four
        // digits.
        for (int shift = 12; shift >= 0; shift -= 4) {
            text.push_back(kDigits[(a >> shift) & 0xF]);
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace dadaze::fuzz
