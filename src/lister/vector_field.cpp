// The name of a vector's entry, as its label and as an operand.

#include "lister/line_assembly.h"

namespace dadaze {

// A VectorEntry is named after the first Defined slot, in the order of the
// Vector enum, that holds its address. Slots that are not Defined hold no
// real address (0000 at the start) and must not lend their name.
std::string_view VectorName(const Workspace& ws, std::uint16_t address) {
    for (const Vector vector : kVectors) {
        const VectorSlot& slot = SlotOf(ws, vector);
        if (slot.state == VectorState::Defined && slot.address == address) {
            return FactsOf(vector).label;
        }
    }
    // The tracer marks VectorEntry only where a Defined slot points.
    return FactsOf(Vector::Rst).label;
}

Field VectorField(const Workspace& ws, std::uint16_t address) {
    return {WordOf(VectorName(ws, address)) | Later(WordOf("  "), kLabelWidth), kLabelWidth};
}

}  // namespace dadaze
