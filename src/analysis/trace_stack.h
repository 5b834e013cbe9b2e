#pragma once
// One suspended step of the tracer's depth-first walk. The walk keeps these on
// an explicit stack instead of nesting calls, so a deep image cannot overflow
// the machine stack.

#include <cstddef>
#include <cstdint>

namespace dadaze {

enum class MarkRule : std::uint8_t { Subroutine, Jump, Vector };

struct TraceFrame {
    std::uint16_t target;  // the address whose new state waits for its trace to end
    std::uint16_t resume;  // where the suspended path goes on after the mark
    MarkRule rule;         // which state the target takes
    bool pathEnds;         // the suspended path ends after the mark (JMP, BRA, an entry)
};

// Every suspended path waits at an instruction it marked Code, so the walk
// never holds more frames than there are addresses, plus the entry itself.
inline constexpr std::size_t kTraceStackDepth = 65536 + 1;

}  // namespace dadaze
