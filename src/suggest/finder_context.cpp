#include "suggest/finders.h"

namespace dadaze::suggest {

FinderContext MakeFinderContext(const Workspace& ws, const CodeFacts& facts, TrialBench& bench) {
    FinderContext context{ws, facts, bench, GatherReferences(ws, facts), {}};
    context.kinds.assign(0x10000, TargetKind::Unknown);
    return context;
}

TargetKind KindOfTarget(FinderContext& context, std::uint16_t target) {
    TargetKind& kind = context.kinds[target];
    if (kind != TargetKind::Unknown) {
        return kind;
    }
    if (IsSoundCode(context.ws, context.facts, target)) {
        kind = TargetKind::Traced;
    } else if (StateAt(context.ws, target) == AddressState::Loaded &&
               (LooksLikeCode(TrialFrom(context.bench, target)) ||
                LooksLikeCode(TrialFrom(context.bench, target, true)))) {
        // Judged beside the trace's walk into data too: real code under
        // such a walk falls in step with it; the weighing decides which
        // trial the evidence deserves.
        kind = TargetKind::NewCode;
    } else {
        kind = TargetKind::NotCode;
    }
    return kind;
}

bool Untraced(const FinderContext& context, std::uint16_t start, int length) {
    for (int k = 0; k < length; ++k) {
        const auto a = static_cast<std::uint16_t>(start + k);
        // Doubtful instructions are the trace's walk into data: they do not count.
        const AddressState state = StateAt(context.ws, a);
        const std::uint8_t back = context.facts.inside[a];
        if (state == AddressState::Unloaded || IsSoundCode(context.ws, context.facts, a) ||
            (back != 0 && !context.facts.doubtful[static_cast<std::uint16_t>(a - back)])) {
            return false;
        }
    }
    return true;
}

EntryRule RuleByShape(const TrialResult& result) {
    return result.returns && !result.returnsFromInterrupt ? EntryRule::Subr : EntryRule::Code;
}

}  // namespace dadaze::suggest
