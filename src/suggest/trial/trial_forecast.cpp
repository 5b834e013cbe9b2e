// The forecast of a round's trials: the instructions that fail in any trial, and who reaches them.

#include "suggest/trial/trial_forecast.h"

#include <algorithm>
#include <array>
#include <utility>

#include "analysis/trace_step.h"
#include "analysis/tracer.h"
#include "suggest/trial/trial.h"
#include "suggest/trial/trial_checks.h"
#include "suggest/trial/trial_seals.h"

namespace dadaze::suggest {

namespace {

// What an instruction does in every trial that traces it.
enum class Outcome : std::uint8_t {
    Open,   // passes, or fails only by what else the trial traces
    Fails,  // fails, without meeting the walk into data
    Traced  // the trial must be traced: it may meet the walk, or pass over inline data
};

// The instructions a trial may add: those the tracer would mark, complete
// instructions on bytes that it may trace.
struct Paths {
    std::vector<bool> added;
    std::vector<Instruction> ins;  // per address, decoded where `added`
};

Paths AddablePaths(const TrialBench& bench) {
    Paths paths;
    paths.added.assign(kMemorySize, false);
    paths.ins.resize(kMemorySize);
    for (std::size_t a = 0; a < kMemorySize; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        if (IsTraceable(bench.baseline[a]) && IsValidInstruction(*bench.ws, address)) {
            paths.added[a] = true;
            paths.ins[a] = DecodeAt(*bench.ws, address);
        }
    }
    return paths;
}

// Where an instruction's paths go on: the next one when it falls through,
// its target when it has one in loaded memory.
template <typename Visit>
void ForEachSuccessor(const Workspace& ws, const Instruction& ins, Visit visit) {
    const auto next = static_cast<std::uint16_t>(ins.address + ins.length);
    if (FallsThrough(ins.flow)) {
        visit(next);
    }
    if (ins.hasTarget && StateAt(ws, ins.target) != AddressState::Unloaded &&
        !(FallsThrough(ins.flow) && ins.target == next)) {
        visit(ins.target);
    }
}

// Whether the routine at every call target takes its return address, as a
// trial's first pass sees it: with every instruction a trial may add traced,
// which in the trial that calls it holds for all that its body reaches.
void LearnCalledRoutines(TrialBench& bench, const Paths& paths) {
    Workspace& ws = *bench.ws;
    for (std::size_t a = 0; a < kMemorySize; ++a) {
        if (paths.added[a]) {
            SetState(ws, static_cast<std::uint16_t>(a), AddressState::Code);
        }
    }
    for (std::size_t a = 0; a < kMemorySize; ++a) {
        if (paths.added[a] && paths.ins[a].flow == FlowKind::Call) {
            TakesReturnAddressFirst(bench, paths.ins[a].target);
        }
    }
    for (std::size_t a = 0; a < kMemorySize; ++a) {
        SetState(ws, static_cast<std::uint16_t>(a), bench.baseline[a]);
    }
}

// Where a path of the trial lands: on code traced before or in the trial.
Outcome Landing(const TrialBench& bench, const Paths& paths, std::uint16_t address,
                bool besideDoubtful) {
    if (!BaselineTraced(bench, address) && !paths.added[address]) {
        return Outcome::Fails;
    }
    return MeetsWalk(bench, address, besideDoubtful) ? Outcome::Traced : Outcome::Open;
}

// The checks of the trial's judgement that do not depend on what else the
// trial traces, in the judgement's order.
Outcome Checks(const TrialBench& bench, const Paths& paths, const Instruction& ins,
               bool besideDoubtful) {
    if (!Untouched(bench, ins.address) || StartsInsideTraced(bench, ins.address) ||
        OverlapsTraced(bench, ins) || IsFill(*bench.ws, ins)) {
        return Outcome::Fails;
    }
    if (FallsThrough(ins.flow)) {
        const Outcome next = Landing(
            bench, paths, static_cast<std::uint16_t>(ins.address + ins.length), besideDoubtful);
        if (next != Outcome::Open) {
            return next;
        }
    }
    if (!ins.hasTarget) {
        return Outcome::Open;
    }
    if (StateAt(*bench.ws, ins.target) == AddressState::Unloaded) {
        return ins.relative ? Outcome::Fails : Outcome::Open;
    }
    return Landing(bench, paths, ins.target, besideDoubtful);
}

// Every call is looked at for inline data, whether the trial has failed or not.
Outcome OutcomeOf(TrialBench& bench, const Paths& paths, const Instruction& ins,
                  bool besideDoubtful) {
    if (ins.flow == FlowKind::Call && TakesReturnAddressFirst(bench, ins.target)) {
        return Outcome::Traced;
    }
    return Checks(bench, paths, ins, besideDoubtful);
}

// The paths backwards: for each added instruction, those whose paths go on
// to it.
struct Predecessors {
    std::vector<std::uint32_t> first;  // per address, into `from`; one past the end last
    std::vector<std::uint16_t> from;
};

Predecessors PredecessorsOf(const Workspace& ws, const Paths& paths) {
    Predecessors p;
    p.first.assign(kMemorySize + 1, 0);
    const auto forEachEdge = [&](auto&& edge) {
        for (std::size_t a = 0; a < kMemorySize; ++a) {
            if (paths.added[a]) {
                ForEachSuccessor(ws, paths.ins[a], [&](std::uint16_t to) {
                    if (paths.added[to]) {
                        edge(to, static_cast<std::uint16_t>(a));
                    }
                });
            }
        }
    };
    forEachEdge([&p](std::uint16_t to, std::uint16_t) { ++p.first[to + 1u]; });
    for (std::size_t a = 0; a < kMemorySize; ++a) {
        p.first[a + 1] += p.first[a];
    }
    p.from.resize(p.first[kMemorySize]);
    std::vector<std::uint32_t> fill(p.first.begin(), p.first.end() - 1);
    forEachEdge([&p, &fill](std::uint16_t to, std::uint16_t from) { p.from[fill[to]++] = from; });
    return p;
}

// Marks every address whose paths reach a marked one.
void SpreadBack(const Predecessors& p, std::vector<std::uint8_t>& marks) {
    std::vector<std::uint16_t> work;
    for (std::size_t a = 0; a < kMemorySize; ++a) {
        if (marks[a] != 0) {
            work.push_back(static_cast<std::uint16_t>(a));
        }
    }
    while (!work.empty()) {
        const std::uint16_t to = work.back();
        work.pop_back();
        for (auto i = p.first[to]; i < p.first[to + 1u]; ++i) {
            const std::uint16_t from = p.from[i];
            if (marks[from] == 0) {
                marks[from] = 1;
                work.push_back(from);
            }
        }
    }
}

Successors SuccessorsOf(const Workspace& ws, const Paths& paths) {
    Successors s;
    s.count.assign(kMemorySize, 0);
    s.to.resize(kMemorySize);
    for (std::size_t a = 0; a < kMemorySize; ++a) {
        if (paths.added[a]) {
            ForEachSuccessor(ws, paths.ins[a], [&](std::uint16_t to) {
                if (paths.added[to]) {
                    s.to[a][s.count[a]++] = to;
                }
            });
        }
    }
    return s;
}

// The strongly connected parts of the paths (Tarjan's walk, with its own
// stack of frames instead of recursion).
std::vector<std::int32_t> Components(const Paths& paths, const Successors& s) {
    std::vector<std::int32_t> component(kMemorySize, -1);
    std::vector<std::int32_t> index(kMemorySize, -1);
    std::vector<std::int32_t> low(kMemorySize, 0);
    std::vector<std::uint8_t> onStack(kMemorySize, 0);
    std::vector<std::uint16_t> stack;
    struct Frame {
        std::uint16_t at;
        std::uint8_t next;
    };
    std::vector<Frame> frames;
    std::int32_t counter = 0;
    std::int32_t components = 0;
    const auto enter = [&](std::uint16_t v) {
        index[v] = low[v] = counter++;
        stack.push_back(v);
        onStack[v] = 1;
        frames.push_back({v, 0});
    };
    for (std::size_t root = 0; root < kMemorySize; ++root) {
        if (!paths.added[root] || index[root] >= 0) {
            continue;
        }
        enter(static_cast<std::uint16_t>(root));
        while (!frames.empty()) {
            const std::uint16_t v = frames.back().at;
            if (frames.back().next < s.count[v]) {
                const std::uint16_t w = s.to[v][frames.back().next++];
                if (index[w] < 0) {
                    enter(w);
                } else if (onStack[w] != 0) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            if (low[v] == index[v]) {
                std::uint16_t w = 0;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = 0;
                    component[w] = components;
                } while (w != v);
                ++components;
            }
            frames.pop_back();
            if (!frames.empty()) {
                const std::uint16_t u = frames.back().at;
                low[u] = std::min(low[u], low[v]);
            }
        }
    }
    return component;
}

}  // namespace

void GroupTrials(TrialBench& bench) {
    TrialForecast& forecast = bench.forecast;
    forecast.grouped = true;
    forecast.group.assign(kMemorySize, -1);
    if (!bench.traceClosed) {
        return;
    }
    const Paths paths = AddablePaths(bench);
    forecast.successors = SuccessorsOf(*bench.ws, paths);
    forecast.group = Components(paths, forecast.successors);
    std::vector<std::int32_t> members(kMemorySize, 0);
    std::int32_t most = 0;
    for (std::size_t a = 0; a < kMemorySize; ++a) {
        const std::int32_t g = forecast.group[a];
        if (g >= 0 && ++members[static_cast<std::size_t>(g)] > most) {
            most = members[static_cast<std::size_t>(g)];
            forecast.largestSize = static_cast<std::size_t>(most);
            forecast.largestGroup = g;
            forecast.largestAt = static_cast<std::int32_t>(a);
        }
    }
    for (auto& made : forecast.madeFor) {
        made.assign(kMemorySize, -1);
    }
    for (auto& made : bench.sealedFor) {
        made.assign(kMemorySize, -1);
    }
}

std::vector<std::int32_t> GroupsBeside(const TrialBench& bench,
                                       const std::vector<std::uint16_t>& sealed) {
    Paths paths = AddablePaths(bench);
    for (const std::uint16_t a : sealed) {
        paths.added[a] = false;
    }
    return Components(paths, SuccessorsOf(*bench.ws, paths));
}

void ForecastTrials(TrialBench& bench, bool besideDoubtful) {
    const std::size_t mode = besideDoubtful ? 1 : 0;
    std::vector<std::uint8_t>& surely = bench.forecast.surelyFails[mode];
    surely.assign(kMemorySize, 0);
    // Without the forecast every trial may meet the walk or seal.
    bench.forecast.mayMeet[mode].assign(kMemorySize, 1);
    bench.forecast.made[mode] = true;
    if (!bench.traceClosed) {
        return;
    }
    const Paths paths = AddablePaths(bench);
    LearnCalledRoutines(bench, paths);
    std::vector<std::uint8_t> fails(kMemorySize, 0);
    std::vector<std::uint8_t> traced(kMemorySize, 0);
    for (std::size_t a = 0; a < kMemorySize; ++a) {
        if (paths.added[a]) {
            const Outcome outcome = OutcomeOf(bench, paths, paths.ins[a], besideDoubtful);
            fails[a] = outcome == Outcome::Fails ? 1 : 0;
            traced[a] = outcome == Outcome::Traced ? 1 : 0;
        }
    }
    const Predecessors p = PredecessorsOf(*bench.ws, paths);
    SpreadBack(p, fails);
    SpreadBack(p, traced);
    for (std::size_t a = 0; a < kMemorySize; ++a) {
        surely[a] = fails[a] != 0 && traced[a] == 0 ? 1 : 0;
    }
    bench.forecast.mayMeet[mode] = std::move(traced);
}

bool TraceIsClosed(const Workspace& ws) {
    const auto addable = [&ws](std::uint16_t a) {
        return IsTraceable(StateAt(ws, a)) && IsValidInstruction(ws, a);
    };
    for (std::size_t a = 0; a < kMemorySize; ++a) {
        const auto address = static_cast<std::uint16_t>(a);
        if (!suggest::IsTraced(StateAt(ws, address))) {
            continue;
        }
        bool closed = true;
        ForEachSuccessor(ws, DecodeAt(ws, address),
                         [&](std::uint16_t to) { closed = closed && !addable(to); });
        if (!closed) {
            return false;
        }
    }
    return true;
}

}  // namespace dadaze::suggest
