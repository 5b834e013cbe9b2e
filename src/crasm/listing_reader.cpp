/*
 * Splits listing text into lines and turns each into a ListingLine, checking column by column so
 * that nothing unknown gets through. ReadListing cuts the lines and merges runs of empty ones;
 * ReadLine sorts out empty lines and messages; ReadListedLine checks address and label, then hands
 * the remainder to ReadDataBytes or ReadInstruction. These readers return nullopt on success or
 * the reason for a refusal, and the first reason ends the reading. Records before the refused line
 * stay in the result.
 */
#include "crasm/listing_reader.h"

#include <algorithm>
#include <array>

#include "analysis/tracer.h"
#include "analysis/vector_slots.h"
#include "commandfile/command_reader.h"
#include "commandfile/directives.h"
#include "commandfile/image_loader.h"
#include "crasm/operand_forms.h"
#include "lister/listing_layout.h"
#include "support/bin_file.h"
#include "support/hex.h"
#include "support/run_files.h"

namespace dadaze::crasm {

namespace {

// Where the mnemonic field and the operand begin in a line with the address column.
constexpr std::size_t kFieldAt = kLabelColumnAt + kMnemonicAfterLabel;
constexpr std::size_t kOperandAt = kFieldAt + kMnemonicWidth;

constexpr std::string_view kNotListing = "not a line of a dadaze listing";
constexpr std::string_view kNoAddressColumn =
    "no address column, so the listing cannot show where its bytes go; list again"
    " to a name that does not end in .ASM";

// dadaze's console messages that may stand among the lines of a listing
// that went to standard output, in the same stream: the command file's and
// the loader's errors, the trace's warning, the closing note, a failed
// image read and its prompt. Each is followed by its number, name or answer.
constexpr std::array<std::string_view, 11> kMessageStarts = {
    kBadAddressError,      kRedefinitionError, kUnknownDirectiveError, kFileMissingError,
    kAddressOverflowError, kDataOverlapError,  kCouldNotOpenFile,      kBadOpcodeWarning,
    kSourceErrorNote,      kReadErrorMessage,  kReadErrorPrompt,
};

// Empty text is refused, so a missing field cannot pass as the number zero.
bool IsHex(std::string_view text) {
    return !text.empty() && text.find_first_not_of(kHexDigits) == std::string_view::npos;
}

// The value of digits that IsHex took.
int HexValue(std::string_view text) {
    // Each digit moves the earlier ones up by a factor of 16: "1F" gives 16 * 1 + 15 = 31.
    int value = 0;
    for (const char c : text) {
        value = 16 * value + HexDigitValue(c);
    }
    return value;
}

bool IsVectorName(std::string_view name) {
    for (const VectorFacts& vector : kVectorFacts) {
        if (name == vector.label) {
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
    std::string field(text.substr(std::min(at, text.size()), kMnemonicWidth));
    field.resize(kMnemonicWidth, ' ');
    return field;
}

// A line as dadaze writes it to a name ending in .ASM: no address column.
bool LooksLikePlainLine(std::string_view text) {
    // Serves only to choose the reason for a refusal: ReadListedLine asks it when the address
    // column is missing, and refuses the line either way.
    if (text.size() <= kMnemonicAfterLabel || !IsLabelColumn(text.substr(0, kLabelWidth)) ||
        text.substr(kLabelWidth, kColumnGap.size()) != kColumnGap) {
        return false;
    }
    const std::string field = FieldAt(text, kMnemonicAfterLabel);
    return field == kDataMnemonic || ClassesOf(field) != 0;
}

// The bytes of an FCB line: "   $hh" and up to seven more ",  $hh".
std::optional<std::string> ReadDataBytes(std::string_view rest, ListingLine& line) {
    // For "   $01,  $02" the first lead and its digits move `at` to 6 and the second to 12, the
    // end of the text, with byteCount 2. The lead differs for the first byte because no comma
    // stands before it.
    std::size_t at = 0;
    while (at < rest.size() && line.byteCount < static_cast<int>(kDataBytesPerLine)) {
        const std::string_view lead = line.byteCount == 0 ? kFirstDataByte : kNextDataByte;
        if (rest.size() < at + lead.size() + 2 || rest.substr(at, lead.size()) != lead ||
            !IsHex(rest.substr(at + lead.size(), 2))) {
            return std::string(kNotListing);
        }
        line.bytes.push_back(static_cast<std::uint8_t>(HexValue(rest.substr(at + lead.size(), 2))));
        at += lead.size() + 2;
        ++line.byteCount;
    }
    // The loop also ends at the full byte count, so text after the last byte allowed is caught
    // here, as is an FCB with no bytes.
    if (at != rest.size() || line.byteCount == 0) {
        return std::string(kNotListing);
    }
    line.kind = LineKind::Data;
    line.operand = rest.substr(kColumnGap.size());
    return std::nullopt;
}

// The kind of an operand token, and the address that it names when it has one.
OperandKind KindOf(std::string_view token, int& address) {
    // `address` is written only for $hhhh and the S_, L_ and D_ labels. A vector name is an
    // Address too but leaves it alone, so the record keeps its -1.
    constexpr std::size_t kImmediateAt = kImmediateSign.size();
    constexpr std::size_t kNumberAt = kNumberSign.size();
    if (token.substr(0, kImmediateAt) == kImmediateSign && IsHex(token.substr(kImmediateAt))) {
        // The count of digits tells the width: #$12 is an 8-bit immediate, #$0012 a 16-bit one,
        // and #$123 is no operand at all.
        switch (token.size() - kImmediateAt) {
            case 2:
                return OperandKind::Immediate8;
            case kAddressDigits:
                return OperandKind::Immediate16;
            default:
                return OperandKind::None;
        }
    }
    if (token.size() == kNumberAt + 2 + kIndexedTail.size() &&
        token.substr(0, kNumberAt) == kNumberSign && IsHex(token.substr(kNumberAt, 2)) &&
        token.substr(kNumberAt + 2) == kIndexedTail) {
        return OperandKind::Indexed;
    }
    if (token.size() == kNumberAt + kAddressDigits && token.substr(0, kNumberAt) == kNumberSign &&
        IsHex(token.substr(kNumberAt))) {
        address = HexValue(token.substr(kNumberAt));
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
            // Relative, direct and extended operands look alike in the listing, so one class out
            // of the three is enough.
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
    // An unknown mnemonic gives an empty set here. It needs no test of its own, since FitsClasses
    // then fails for every operand kind.
    const ClassSet classes = ClassesOf(field);
    if (!rest.empty()) {
        const std::string_view token = rest.substr(std::min(kColumnGap.size(), rest.size()));
        if (rest.substr(0, kColumnGap.size()) != kColumnGap || token.empty() ||
            token.find(' ') != std::string_view::npos) {
            return std::string(kNotListing);
        }
        line.operandKind = KindOf(token, line.operandAddress);
        // This has to stop here: None also means that no operand was written, so an inherent
        // mnemonic followed by an unreadable token would otherwise pass FitsClasses.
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
    if (text.size() < kLabelColumnAt || !IsHex(text.substr(0, kAddressDigits)) ||
        text.substr(kAddressDigits, kColumnGap.size()) != kColumnGap) {
        return std::string(LooksLikePlainLine(text) ? kNoAddressColumn : kNotListing);
    }
    line.address = static_cast<std::uint16_t>(HexValue(text.substr(0, kAddressDigits)));
    const std::string_view column = text.substr(kLabelColumnAt, kLabelWidth);
    if (text.size() <= kFieldAt || !IsLabelColumn(column) ||
        text.substr(kLabelColumnAt + kLabelWidth, kColumnGap.size()) != kColumnGap) {
        return std::string(kNotListing);
    }
    // S_FE16 on a line whose address column says FE20 is refused. Blank columns and vector names
    // hold no address to compare.
    if (IsAddressLabel(column) && AddressInLabel(column) != line.address) {
        return "the label " + std::string(column) + " stands on the line of another address";
    }
    line.label = column == kBlankLabel ? "" : column;
    const std::string field = FieldAt(text, kFieldAt);
    // A line without an operand may end before the operand column, and then the rest is empty
    // instead of a thrown exception.
    const std::string_view rest = text.substr(std::min(kOperandAt, text.size()));
    if (field == kDataMnemonic) {
        return ReadDataBytes(rest, line);
    }
    return ReadInstruction(field, rest, line);
}

std::optional<std::string> ReadLine(std::string_view text, ListingLine& line) {
    if (text.empty()) {
        return std::nullopt;
    }
    // Messages are tested before the columns, which they would fail, and before the trailing
    // blanks come off, so that their text stays whole.
    if (IsMessage(text)) {
        line.kind = LineKind::Message;
        line.text = text;
        return std::nullopt;
    }
    // A line of blanks alone is cut down to nothing and then refused by ReadListedLine; only a
    // line with no characters counts as empty.
    const std::size_t end = text.find_last_not_of(' ');
    return ReadListedLine(text.substr(0, end == std::string_view::npos ? 0 : end + 1), line);
}

}  // namespace

bool IsAddressLabel(std::string_view name) {
    // The three prefixes must be equally long, since the name is cut at the length of the first
    // for all of them.
    const std::string_view prefix = name.substr(0, kSubroutinePrefix.size());
    return name.size() == kLabelWidth &&
           (prefix == kSubroutinePrefix || prefix == kJumpPrefix || prefix == kDataPrefix) &&
           IsHex(name.substr(prefix.size()));
}

// Call this only for a name that IsAddressLabel takes: the digits are not checked again. S_FE16
// gives FE16.
std::uint16_t AddressInLabel(std::string_view name) {
    return static_cast<std::uint16_t>(HexValue(name.substr(kSubroutinePrefix.size())));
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
        ++number;
        if (content.empty() && !listing.lines.empty() &&
            listing.lines.back().kind == LineKind::Empty) {
            ++listing.lines.back().emptyLines;
            continue;
        }
        ListingLine line;
        line.number = number;
        if (std::optional<std::string> reason = ReadLine(content, line)) {
            listing.problem = ListingProblem{line.number, *reason};
            return listing;
        }
        listing.lines.push_back(std::move(line));
    }
    return listing;
}

}  // namespace dadaze::crasm
