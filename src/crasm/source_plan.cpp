#include "crasm/source_plan.h"

#include <string>
#include <utility>

#include "analysis/memory_model.h"
#include "crasm/operand_forms.h"

namespace dadaze::crasm {

namespace {

// The address of each label in a label column.
using Definitions = std::map<std::string, std::uint16_t>;

bool IsListed(const ListingLine& line) {
    return line.kind == LineKind::Instruction || line.kind == LineKind::Data;
}

ListingProblem ProblemAt(const ListingLine& line, std::string reason) {
    return ListingProblem{line.number, std::move(reason)};
}

std::optional<ListingProblem> CollectDefinitions(const Listing& listing, Definitions& definitions) {
    for (const ListingLine& line : listing.lines) {
        if (IsListed(line) && !line.label.empty() &&
            !definitions.emplace(line.label, line.address).second) {
            return ProblemAt(line, "the label " + line.label + " stands on two lines");
        }
    }
    return std::nullopt;
}

// The address that an address operand names. A vector name that no label
// column holds lies inside another line's bytes, and nothing in the listing
// tells its address.
std::optional<ListingProblem> ResolveTarget(const ListingLine& line, const Definitions& definitions,
                                            SourcePlan& plan, int& target) {
    target = line.operandAddress;
    if (line.operand[0] == '$') {
        return std::nullopt;
    }
    if (const auto found = definitions.find(line.operand); found != definitions.end()) {
        target = found->second;
        return std::nullopt;
    }
    if (IsAddressLabel(line.operand)) {
        plan.insideLabels.emplace(line.operand, AddressInLabel(line.operand));
        return std::nullopt;
    }
    return ProblemAt(line, line.operand +
                               " lies inside the bytes of another line, so the listing does"
                               " not show its address");
}

// The listing prints an address below 0100 alike in the direct and the
// extended form; the address of the next line shows the instruction's
// length when that line follows at once. Otherwise the direct form is taken.
AddrClass FormOf(const ListingLine& line, int target, const ListingLine* next) {
    const ClassSet classes = ClassesOf(line.mnemonic);
    switch (line.operandKind) {
        case OperandKind::None:
            return AddrClass::Inherent;
        case OperandKind::Indexed:
            return AddrClass::Indexed;
        case OperandKind::Immediate8:
            return AddrClass::Immediate8;
        case OperandKind::Immediate16:
            return AddrClass::Immediate16;
        case OperandKind::Address:
            break;
    }
    if (HasClass(classes, AddrClass::Relative)) {
        return AddrClass::Relative;
    }
    if (HasClass(classes, AddrClass::Direct) && target <= 0xFF) {
        const bool threeBytes = next != nullptr && next->address == line.address + 3;
        return threeBytes ? AddrClass::Extended : AddrClass::Direct;
    }
    return AddrClass::Extended;
}

// crasm measures a branch on plain numbers, without the processor's wrap
// from FFFF to 0000; a target across that edge is moved by 10000 so that
// crasm sees the distance that the processor goes.
std::optional<ListingProblem> PlanBranch(const ListingLine& line, int target, LinePlan& plan) {
    const int distance = target - (line.address + 2);
    const int wrapped = ((distance + 0x8000) & 0xFFFF) - 0x8000;
    if (wrapped < -128 || wrapped > 127) {
        return ProblemAt(line, "the branch target is out of a branch's reach");
    }
    if (distance > wrapped) {
        plan.operandTail = "-$10000";
    } else if (distance < wrapped) {
        plan.operandTail = "+$10000";
    }
    return std::nullopt;
}

// The form of an address operand, and what keeps crasm to it.
std::optional<ListingProblem> PlanAddressOperand(const ListingLine& line, std::size_t index,
                                                 const ListingLine* next,
                                                 const Definitions& definitions, SourcePlan& plan) {
    LinePlan& linePlan = plan.lines[index];
    int target = 0;
    if (auto problem = ResolveTarget(line, definitions, plan, target)) {
        return problem;
    }
    linePlan.target = target;
    linePlan.form = FormOf(line, target, next);
    if (linePlan.form == AddrClass::Relative) {
        return PlanBranch(line, target, linePlan);
    }
    if (linePlan.form == AddrClass::Extended && target <= 0xFF &&
        CrasmPrefersDirect(line.mnemonic)) {
        std::string tail = "+";
        tail += kForwardLabel;
        tail += '-';
        tail += kForwardLabel;
        linePlan.operandTail = std::move(tail);
        plan.usesForwardLabel = true;
    }
    return std::nullopt;
}

std::optional<ListingProblem> PlanLength(const ListingLine& line, const ListingLine* next,
                                         LinePlan& linePlan) {
    linePlan.length =
        line.kind == LineKind::Data ? line.byteCount : 1 + OperandLengthOf(linePlan.form);
    if (line.address + linePlan.length > kMemorySize) {
        return ProblemAt(line, "the line's bytes run past FFFF");
    }
    if (next != nullptr && next->address < line.address + linePlan.length) {
        return ProblemAt(*next, "the address lies below the end of the line before");
    }
    return std::nullopt;
}

std::optional<ListingProblem> PlanLine(const Listing& listing, std::size_t index,
                                       const ListingLine* next, const Definitions& definitions,
                                       SourcePlan& plan) {
    const ListingLine& line = listing.lines[index];
    if (line.kind == LineKind::Instruction) {
        if (line.operandKind == OperandKind::Address) {
            if (auto problem = PlanAddressOperand(line, index, next, definitions, plan)) {
                return problem;
            }
        } else {
            plan.lines[index].form = FormOf(line, 0, next);
        }
    }
    return PlanLength(line, next, plan.lines[index]);
}

}  // namespace

SourcePlan PlanSource(const Listing& listing) {
    SourcePlan plan;
    plan.lines.resize(listing.lines.size());
    Definitions definitions;
    if ((plan.problem = CollectDefinitions(listing, definitions))) {
        return plan;
    }
    // The line after each listed line, found from the end backwards.
    std::vector<const ListingLine*> nextOf(listing.lines.size(), nullptr);
    const ListingLine* next = nullptr;
    for (std::size_t i = listing.lines.size(); i-- > 0;) {
        nextOf[i] = next;
        next = IsListed(listing.lines[i]) ? &listing.lines[i] : next;
    }
    if (next == nullptr) {
        plan.problem = ListingProblem{0, "holds no instruction or FCB line"};
        return plan;
    }
    for (std::size_t i = 0; i < listing.lines.size(); ++i) {
        if (IsListed(listing.lines[i]) &&
            (plan.problem = PlanLine(listing, i, nextOf[i], definitions, plan))) {
            return plan;
        }
    }
    return plan;
}

}  // namespace dadaze::crasm
