// What the finders share: the references, the untraced bytes, the kinds of targets.

#include "suggest/finders/finders.h"

#include <algorithm>

#include "suggest/facts/opcodes.h"

namespace dadaze::suggest {

namespace {

// Whether no sound traced instruction covers the loaded byte. Doubtful
// instructions are the trace's walk into data: they do not count.
bool ByteUntraced(const Workspace& ws, const CodeFacts& facts, std::uint16_t a) {
    const std::uint8_t back = facts.inside[a];
    return StateAt(ws, a) != AddressState::Unloaded && !IsSoundCode(ws, facts, a) &&
           (back == 0 || facts.doubtful[static_cast<std::uint16_t>(a - back)]);
}

// Whether the loaded byte lies in no traced instruction at all.
bool ByteFree(const Workspace& ws, const CodeFacts& facts, std::uint16_t a) {
    const AddressState state = StateAt(ws, a);
    return state != AddressState::Unloaded && !IsTraced(state) && facts.inside[a] == 0;
}

}  // namespace

FinderContext MakeFinderContext(const Workspace& ws, const CodeFacts& facts, TrialBench& bench) {
    FinderContext context{ws, facts, bench, GatherReferences(ws, facts), {}, {}, {}, {}};
    context.kinds.assign(kMemorySize, TargetKind::Unknown);
    context.untracedRun.assign(kMemorySize, 0);
    context.nextUntraced.assign(kMemorySize, kMemorySize);
    context.freeRun.assign(kMemorySize, 0);
    int run = 0;
    int free = 0;
    std::uint32_t next = kMemorySize;
    for (int a = kMemorySize - 1; a >= 0; --a) {
        run = ByteUntraced(ws, facts, static_cast<std::uint16_t>(a)) ? std::min(run + 1, 255) : 0;
        next = run > 0 ? static_cast<std::uint32_t>(a) : next;
        context.untracedRun[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(run);
        context.nextUntraced[static_cast<std::size_t>(a)] = next;
        free = ByteFree(ws, facts, static_cast<std::uint16_t>(a)) ? std::min(free + 1, 255) : 0;
        context.freeRun[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(free);
    }
    return context;
}

namespace {

// The trial from `target`, made again beside the trace's walk into data
// where it ran onto that walk: real code under such a walk falls in step
// with it; the weighing decides which trial the evidence deserves.
const TrialResult& LenientTrial(FinderContext& context, std::uint16_t target) {
    const TrialResult& strict = TrialFrom(context.bench, target);
    return LooksLikeCode(strict) || !strict.metWalk ? strict
                                                    : TrialFrom(context.bench, target, true);
}

}  // namespace

TargetKind KindOfTarget(FinderContext& context, std::uint16_t target) {
    TargetKind& kind = context.kinds[target];
    if (kind != TargetKind::Unknown) {
        return kind;
    }
    if (IsSoundCode(context.ws, context.facts, target)) {
        kind = TargetKind::Traced;
    } else if (StateAt(context.ws, target) == AddressState::Loaded &&
               !TrialSurelyFails(context.bench, target) &&
               LooksLikeCode(LenientTrial(context, target))) {
        kind = TargetKind::NewCode;
    } else {
        kind = TargetKind::NotCode;
    }
    return kind;
}

bool IsLoneRti(FinderContext& context, std::uint16_t address) {
    return StateAt(context.ws, address) == AddressState::Loaded &&
           ByteAt(context.ws, address) == kRti && TrialFrom(context.bench, address).plausible;
}

EntryRule RuleByShape(const TrialResult& result) {
    return result.returns && !result.returnsFromInterrupt ? EntryRule::Subr : EntryRule::Code;
}

}  // namespace dadaze::suggest
