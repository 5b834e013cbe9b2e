#pragma once
// The four hardware vectors of the MC6800 in one place: their slots, and
// one table of what each is called (the command-file directive, the label
// of its entry in the listing) and where the image holds it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dadaze {

// In the order in which the vectors are traced and in which a shared entry
// takes its name: RST first.
enum class Vector : std::uint8_t { Rst, Nmi, Swi, Irq };

inline constexpr std::size_t kVectorCount = 4;

enum class VectorState : std::uint8_t { Disabled = 0, FromImage = 1, Defined = 2 };

struct VectorSlot {
    std::uint16_t address = 0;  // meaningful only while the slot is Defined
    VectorState state = VectorState::Disabled;
};

using VectorSlots = std::array<VectorSlot, kVectorCount>;

struct VectorFacts {
    std::string_view directive;  // the command-file line that sets it
    std::string_view label;      // the listing's label for its entry
    std::uint16_t location;      // the address of its high byte in the image
};

inline constexpr std::array<VectorFacts, kVectorCount> kVectorFacts = {{
    {"RST", "RSTLOC", 0xFFFE},
    {"NMI", "NMILOC", 0xFFFC},
    {"SWI", "SWILOC", 0xFFFA},
    {"IRQ", "IRQLOC", 0xFFF8},
}};

// Every vector, in the enum's order, for a loop over the slots.
inline constexpr std::array<Vector, kVectorCount> kVectors = {Vector::Rst, Vector::Nmi, Vector::Swi,
                                                              Vector::Irq};

constexpr std::size_t IndexOf(Vector vector) {
    return static_cast<std::size_t>(vector);
}

constexpr const VectorFacts& FactsOf(Vector vector) {
    return kVectorFacts[IndexOf(vector)];
}

// The lowest vector's high byte: the four vectors are the memory's last eight bytes.
inline constexpr std::uint16_t kFirstVectorLocation = 0xFFF8;

static_assert(IndexOf(Vector::Irq) + 1 == kVectorCount);
static_assert(FactsOf(Vector::Rst).location == 0xFFFE && FactsOf(Vector::Nmi).location == 0xFFFC &&
              FactsOf(Vector::Swi).location == 0xFFFA && FactsOf(Vector::Irq).location == 0xFFF8);
static_assert(FactsOf(Vector::Irq).location == kFirstVectorLocation);
// Each entry's label is its directive and "LOC", six characters like every label.
constexpr bool LabelsFollowDirectives() {
    for (const VectorFacts& facts : kVectorFacts) {
        if (facts.label.size() != 6 || facts.label.substr(0, 3) != facts.directive ||
            facts.label.substr(3) != "LOC") {
            return false;
        }
    }
    return true;
}
static_assert(LabelsFollowDirectives());

}  // namespace dadaze
