/*
 * Looks up mnemonic fields in the opcode table by exact comparison, so a field must keep its
 * trailing blanks to be found.
 */
#include "crasm/operand_forms.h"

namespace dadaze::crasm {

ClassSet ClassesOf(std::string_view field) {
    ClassSet classes = 0;
    for (const OpcodeEntry& entry : OpcodeTable) {
        if (entry.addrClass != AddrClass::Undefined && entry.mnemonic == field) {
            // A mnemonic can have an opcode in several classes, so the bits add up.
            classes |= ClassBit(entry.addrClass);
        }
    }
    return classes;
}

int OpcodeOf(std::string_view field, AddrClass addrClass) {
    for (std::size_t opcode = 0; opcode < OpcodeTable.size(); ++opcode) {
        if (OpcodeTable[opcode].addrClass == addrClass && OpcodeTable[opcode].mnemonic == field) {
            // The lowest matching opcode wins if the table holds more than one.
            return static_cast<int>(opcode);
        }
    }
    return -1;
}

bool CrasmPrefersDirect(std::string_view field) {
    return HasClass(ClassesOf(field), AddrClass::Direct) || field == "JSR  ";
}

std::string CrasmMnemonic(std::string_view field) {
    std::string name;
    for (const char c : field) {
        if (c != ' ') {
            name += c;
        }
    }
    return name;
}

}  // namespace dadaze::crasm
