#include "crasm/listing_reader.h"

#include <algorithm>
#include <array>

#include "crasm/operand_forms.h"

namespace dadaze::crasm {

namespace {

constexpr std::string_view kGap = "   ";
constexpr std::string_view kBlankLabel = "      ";
constexpr std::size_t kLabelWidth = 6;
constexpr std::size_t kFieldWidth = 5;
// Where the label column and the mnemonic field begin behind the address column.
constexpr std::size_t kLabelAt = 7;
constexpr std::size_t kFieldAt = kLabelAt + kLabelWidth + 3;
constexpr std::size_t kOperandAt = kFieldAt + kFieldWidth;
constexpr std::string_view kDataField = "FCB  ";

constexpr std::string_view kNotListing = "not a line of a dadaze listing";
constexpr std::string_view kNoAddressColumn =
    "no address column, so the listing cannot show where its bytes go; list again"
    " to a name that does not end in .ASM";

// The beginnings of dadaze's console messages; with the listing on standard
// output they stand in the same stream.
constexpr std::array<std::string_view, 6> kMessageStarts = {
    " Error : ",
    " Error - ",
    " Warning : ",
    "NB. Source error(s) detected.",
    "File Read Error code ",
    "Abort, Retry or Ignore ? ",
};

constexpr std::array<std::string_view, 4> kVectorNames = {"RSTLOC", "NMILOC", "SWILOC", "IRQLOC"};

bool IsHex(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

int HexValue(std::string_view text) {
    int value = 0;
    for (const char c : text) {
        value = 16 * value + (c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return value;
}

bool IsVectorName(std::string_view name) {
    for (const std::string_view vector : kVectorNames) {
        if (name == vector) {
            return true;
        }
    }
    return false;
}

bool IsMessage(std::string_view text) {
    for (const std::string_view start : kMessageStarts) {
        if (text.substr(0, start.size()) == start) {
            return true;
        }
    }
    return false;
}

bool IsLabelColumn(std::string_view column) {
    return column == kBlankLabel || IsAddressLabel(column) || IsVectorName(column);
}

// The mnemonic field at `at`, padded with the blanks that a stripped line end took.
std::string FieldAt(std::string_view text, std::size_t at) {
    std::string field(text.substr(std::min(at, text.size()), kFieldWidth));
    field.resize(kFieldWidth, ' ');
    return field;
}

// A line as dadaze writes it to a name ending in .ASM: no address column.
bool LooksLikePlainLine(std::string_view text) {
    const std::size_t fieldAt = kLabelWidth + kGap.size();
    if (text.size() <= fieldAt || !IsLabelColumn(text.substr(0, kLabelWidth)) ||
        text.substr(kLabelWidth, kGap.size()) != kGap) {
        return false;
    }
    const std::string field = FieldAt(text, fieldAt);
    return field == kDataField || ClassesOf(field) != 0;
}

// The bytes of an FCB line: "   $hh" and up to seven more ",  $hh".
std::optional<std::string> ReadDataBytes(std::string_view rest, ListingLine& line) {
    constexpr std::string_view kFirst = "   $";
    constexpr std::string_view kNext = ",  $";
    std::size_t at = 0;
    while (at < rest.size() && line.byteCount < 8) {
        const std::string_view lead = line.byteCount == 0 ? kFirst : kNext;
        if (rest.size() < at + lead.size() + 2 || rest.substr(at, lead.size()) != lead ||
            !IsHex(rest.substr(at + lead.size(), 2))) {
            return std::string(kNotListing);
        }
        at += lead.size() + 2;
        ++line.byteCount;
    }
    if (at != rest.size() || line.byteCount == 0) {
        return std::string(kNotListing);
    }
    line.kind = LineKind::Data;
    line.operand = rest.substr(kFirst.size() - 1);
    return std::nullopt;
}

// The kind of an operand token, and the address that it names when it has one.
OperandKind KindOf(std::string_view token, int& address) {
    if (token.size() == 4 && token.substr(0, 2) == "#$" && IsHex(token.substr(2))) {
        return OperandKind::Immediate8;
    }
    if (token.size() == 6 && token.substr(0, 2) == "#$" && IsHex(token.substr(2))) {
        return OperandKind::Immediate16;
    }
    if (token.size() == 5 && token[0] == '$' && IsHex(token.substr(1, 2)) &&
        token.substr(3) == ",X") {
        return OperandKind::Indexed;
    }
    if (token.size() == 5 && token[0] == '$' && IsHex(token.substr(1))) {
        address = HexValue(token.substr(1));
        return OperandKind::Address;
    }
    if (IsAddressLabel(token)) {
        address = AddressInLabel(token);
        return OperandKind::Address;
    }
    return IsVectorName(token) ? OperandKind::Address : OperandKind::None;
}

bool FitsClasses(OperandKind kind, ClassSet classes) {
    switch (kind) {
        case OperandKind::None:
            return HasClass(classes, AddrClass::Inherent);
        case OperandKind::Address:
            return HasClass(classes, AddrClass::Relative) || HasClass(classes, AddrClass::Direct) ||
                   HasClass(classes, AddrClass::Extended);
        case OperandKind::Indexed:
            return HasClass(classes, AddrClass::Indexed);
        case OperandKind::Immediate8:
            return HasClass(classes, AddrClass::Immediate8);
        case OperandKind::Immediate16:
            return HasClass(classes, AddrClass::Immediate16);
    }
    return false;
}

// The mnemonic and operand of an instruction line: nothing, or three blanks
// and one token that one of the mnemonic's classes writes.
std::optional<std::string> ReadInstruction(const std::string& field, std::string_view rest,
                                           ListingLine& line) {
    const ClassSet classes = ClassesOf(field);
    if (!rest.empty()) {
        const std::string_view token = rest.substr(std::min(kGap.size(), rest.size()));
        if (rest.substr(0, kGap.size()) != kGap || token.empty() ||
            token.find(' ') != std::string_view::npos) {
            return std::string(kNotListing);
        }
        line.operandKind = KindOf(token, line.operandAddress);
        if (line.operandKind == OperandKind::None) {
            return std::string(kNotListing);
        }
        line.operand = token;
    }
    if (!FitsClasses(line.operandKind, classes)) {
        return std::string(kNotListing);
    }
    line.kind = LineKind::Instruction;
    line.mnemonic = field;
    return std::nullopt;
}

// A line with the address column, its trailing blanks already taken off.
std::optional<std::string> ReadListedLine(std::string_view text, ListingLine& line) {
    if (text.size() < kLabelAt || !IsHex(text.substr(0, 4)) || text.substr(4, 3) != kGap) {
        return std::string(LooksLikePlainLine(text) ? kNoAddressColumn : kNotListing);
    }
    line.address = static_cast<std::uint16_t>(HexValue(text.substr(0, 4)));
    const std::string_view column = text.substr(kLabelAt, kLabelWidth);
    if (text.size() <= kFieldAt || !IsLabelColumn(column) ||
        text.substr(kLabelAt + kLabelWidth, kGap.size()) != kGap) {
        return std::string(kNotListing);
    }
    if (IsAddressLabel(column) && AddressInLabel(column) != line.address) {
        return "the label " + std::string(column) + " stands on the line of another address";
    }
    line.label = column == kBlankLabel ? "" : column;
    const std::string field = FieldAt(text, kFieldAt);
    const std::string_view rest = text.substr(std::min(kOperandAt, text.size()));
    if (field == kDataField) {
        return ReadDataBytes(rest, line);
    }
    return ReadInstruction(field, rest, line);
}

std::optional<std::string> ReadLine(std::string_view text, ListingLine& line) {
    if (text.empty()) {
        return std::nullopt;
    }
    if (IsMessage(text)) {
        line.kind = LineKind::Message;
        line.text = text;
        return std::nullopt;
    }
    const std::size_t end = text.find_last_not_of(' ');
    return ReadListedLine(text.substr(0, end == std::string_view::npos ? 0 : end + 1), line);
}

}  // namespace

bool IsAddressLabel(std::string_view name) {
    return name.size() == 6 && (name[0] == 'S' || name[0] == 'L' || name[0] == 'D') &&
           name[1] == '_' && IsHex(name.substr(2));
}

std::uint16_t AddressInLabel(std::string_view name) {
    return static_cast<std::uint16_t>(HexValue(name.substr(2)));
}

Listing ReadListing(std::string_view text) {
    Listing listing;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        std::string_view content = text.substr(start, end - start);
        if (!content.empty() && content.back() == '\r') {
            content.remove_suffix(1);
        }
        start = end + 1;
        ListingLine line;
        line.number = ++number;
        if (std::optional<std::string> reason = ReadLine(content, line)) {
            listing.problem = ListingProblem{line.number, *reason};
            return listing;
        }
        listing.lines.push_back(std::move(line));
    }
    return listing;
}

}  // namespace dadaze::crasm
