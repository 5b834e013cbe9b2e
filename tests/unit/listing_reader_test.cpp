// dadaze-crasm's listing reader: text in, one record per line or the first
// line refused and why.

#include "crasm/listing_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dadaze::crasm {
namespace {

// Gives the operand kind as the word that Described writes after the mnemonic. The expected
// records in the tables spell these words out, so a word changed here must be changed there too.
std::string KindName(OperandKind kind) {
    switch (kind) {
        case OperandKind::None:
            return "none";
        case OperandKind::Address:
            return "address";
        case OperandKind::Indexed:
            return "indexed";
        case OperandKind::Immediate8:
            return "immediate8";
        case OperandKind::Immediate16:
            return "immediate16";
    }
    // A value outside the cases above ends up here. No expected record has "?" in the place of the
    // kind, so such a value shows up as a mismatch.
    return "?";
}

// Exactly four upper-case digits with leading zeros, the form the listing itself uses, so 0x0040
// gives "0040". Only the low 16 bits show. A negative value has no meaning here, which is why
// Described tests operandAddress before it calls.
std::string Hex4(int value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(4, '0');
    // Filled from the last digit to the first, with the value moved down one digit each time:
    // 0x100B sets B at index 3, then 0, 0, and 1 at index 0.
    for (int i = 3; i >= 0; --i, value >>= 4) {
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    }
    return text;
}

// One record on one line: "2 instruction 1000 RSTLOC [LDA A] address $0040 =0040".
std::string Described(const ListingLine& line) {
    // The number leads in each kind of record. It counts lines of the text, not records, so the
    // record after "1 empty x3" has number 4.
    std::string text = std::to_string(line.number) + " ";
    switch (line.kind) {
        // The count is added only from two lines up: one empty line reads "1 empty", three in a
        // row read "1 empty x3".
        case LineKind::Empty:
            return text + "empty" +
                   (line.emptyLines > 1 ? " x" + std::to_string(line.emptyLines) : "");
        case LineKind::Message:
            // The brackets make blanks at either end visible, such as the one that begins " Error
            // : ..." but not "File Read Error code 5".
            return text + "message [" + line.text + "]";
        case LineKind::Data:
            // The label keeps its place even when it is empty, so an unlabelled line shows two
            // blanks: "3 data 2001  8 [...]". The expected strings rely on that.
            return text + "data " + Hex4(line.address) + " " + line.label + " " +
                   std::to_string(line.byteCount) + " [" + line.operand + "]";
        case LineKind::Instruction:
            // Brackets around the mnemonic show its padding. "NOP" at the very end of a line must
            // still come out as the full field of five characters, "[NOP  ]".
            text += "instruction " + Hex4(line.address) + " " + line.label + " [" + line.mnemonic +
                    "] " + KindName(line.operandKind);
            // Without an operand nothing is added, so the record ends at "none" with no trailing
            // blank.
            if (!line.operand.empty()) {
                text += " " + line.operand;
            }
            // Only an address operand has a resolved address to show. A negative operandAddress
            // stands for a name that does not tell its address: NMILOC gives "=?", while S_1014
            // gives "=1014". The test is for below zero because 0000 is a valid address.
            if (line.operandKind == OperandKind::Address) {
                text += line.operandAddress < 0 ? " =?" : " =" + Hex4(line.operandAddress);
            }
            return text;
    }
    return text + "?";
}

// Flattens the whole result into strings, so that a single comparison checks the records, their
// order and the refusal together.
std::vector<std::string> Read(const std::string& text) {
    const Listing listing = ReadListing(text);
    std::vector<std::string> lines;
    for (const ListingLine& line : listing.lines) {
        lines.push_back(Described(line));
    }
    // The refusal comes after the records that were kept. Accepted text gets no such entry, so a
    // table that expects only records also checks that nothing was refused.
    if (listing.problem) {
        lines.push_back("refused " + std::to_string(listing.problem->line) + ": " +
                        listing.problem->reason);
    }
    return lines;
}

// The reason expected for a refused line unless its case gives another.
constexpr const char* kNotListing = "not a line of a dadaze listing";

TEST(ListingReader, LinesBecomeRecords) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> records;
    } cases[] = {
        {"nothing", "", {}},
        {"every operand kind",
         "1000   RSTLOC   NOP  \r\n"
         "1001            LDA A   #$7F\r\n"
         "1003            LDX     #$01FF\r\n"
         "1006            STA A   $FF,X\r\n"
         "1008            LDA A   $0040   \r\n"
         "100B   L_100B   JSR     S_1014   \r\n"
         "100E            BRA     NMILOC   \r\n",
         {"1 instruction 1000 RSTLOC [NOP  ] none", "2 instruction 1001  [LDA A] immediate8 #$7F",
          "3 instruction 1003  [LDX  ] immediate16 #$01FF",
          "4 instruction 1006  [STA A] indexed $FF,X",
          "5 instruction 1008  [LDA A] address $0040 =0040",
          "6 instruction 100B L_100B [JSR  ] address S_1014 =1014",
          "7 instruction 100E  [BRA  ] address NMILOC =?"}},
        {"data lines of one and of eight bytes between empty lines",
         "\r\n"
         "2000   D_2000   FCB     $41\r\n"
         "2001            FCB     $00,  $01,  $02,  $03,  $04,  $05,  $06,  $FF\r\n"
         "\r\n",
         {"1 empty", "2 data 2000 D_2000 1 [$41]",
          "3 data 2001  8 [$00,  $01,  $02,  $03,  $04,  $05,  $06,  $FF]", "4 empty"}},
        {"a run of empty lines is one record that counts them",
         "\r\n\n\r\n1000            NOP\r\n\r\n1001            NOP\n\n\n",
         {"1 empty x3", "4 instruction 1000  [NOP  ] none", "5 empty",
          "6 instruction 1001  [NOP  ] none", "7 empty x2"}},
        {"LF line ends, trailing blanks gone, no end after the last line",
         "1000            NOP\n1001            JMP     L_1000\n1004   S_1004   RTS",
         {"1 instruction 1000  [NOP  ] none", "2 instruction 1001  [JMP  ] address L_1000 =1000",
          "3 instruction 1004 S_1004 [RTS  ] none"}},
        {"every console message that may stand in the listing",
         " Error : Bad address specification at line 3\r\n"
         " Error : Illegal redefinition - line 4\r\n"
         " Error : Unrecognised directive on line 5\r\n"
         " Error - File missing or empty : X.BIN\r\n"
         " Error - Address overflow, loading file : X.BIN\r\n"
         " Error - Data overlap, loading file : X.BIN\r\n"
         " Error - Could not open file : X.LST\r\n"
         " Warning : Bad opcode at/near address 1001\r\n"
         "File Read Error code 5\r\n"
         "Abort, Retry or Ignore ? I\r\n"
         "NB. Source error(s) detected.\r\n",
         {"1 message [ Error : Bad address specification at line 3]",
          "2 message [ Error : Illegal redefinition - line 4]",
          "3 message [ Error : Unrecognised directive on line 5]",
          "4 message [ Error - File missing or empty : X.BIN]",
          "5 message [ Error - Address overflow, loading file : X.BIN]",
          "6 message [ Error - Data overlap, loading file : X.BIN]",
          "7 message [ Error - Could not open file : X.LST]",
          "8 message [ Warning : Bad opcode at/near address 1001]",
          "9 message [File Read Error code 5]", "10 message [Abort, Retry or Ignore ? I]",
          "11 message [NB. Source error(s) detected.]"}},
        {"the lowest and the highest address",
         "0000   L_0000   BRA     $FF82   \r\nFFFF   SWILOC   RTS  \r\n",
         {"1 instruction 0000 L_0000 [BRA  ] address $FF82 =FF82",
          "2 instruction FFFF SWILOC [RTS  ] none"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.text), c.records) << c.what;
    }
}

// The first line that dadaze does not write stops the reading; the lines
// before it are kept.
TEST(ListingReader, LinesThatDadazeDoesNotWriteAreRefused) {
    // A case with two values takes kNotListing from the member's default. The last three give
    // their own reason, because there the reader must say more than that the line is foreign.
    const struct {
        const char* what;
        std::string line;
        std::string reason = kNotListing;
    } cases[] = {
        {"a word", "Hello"},
        {"a bad digit in an immediate operand", "1000            LDA A   #$G3"},
        {"a lower-case digit in an immediate operand", "1000            LDA A   #$0f"},
        {"an immediate operand of three digits", "1000            LDX     #$123"},
        {"an immediate operand of five digits", "1000            LDX     #$12345"},
        {"an 8-bit immediate operand for a 16-bit register", "1000            LDX     #$12"},
        {"a 16-bit immediate operand for an 8-bit register", "1000            LDA A   #$1234"},
        {"an immediate operand where there is none", "1000            NOP     #$12"},
        {"an immediate operand for a jump", "1000            JMP     #$1234"},
        {"a bad digit in an indexed operand", "1000            LDA A   $G0,X"},
        {"an indexed offset of four digits", "1000            LDA A   $0040,X"},
        {"an indexed operand on Y", "1000            LDA A   $40,Y"},
        {"an indexed operand where there is none", "1000            BRA     $40,X"},
        {"a bad digit in an address", "1000            JMP     $10G0"},
        {"an address of three digits", "1000            JMP     $100"},
        {"an address where there is none", "1000            RTS     $1000"},
        {"no operand where one is needed", "1000            JMP"},
        {"a label of five digits", "1000            LDA A   L_12345"},
        {"a bad digit in a label", "1000            JSR     S_10G0"},
        {"a label of another kind", "1000            JSR     X_1000"},
        {"a vector name of another", "1000            JMP     FOOLOC"},
        {"two blanks before the operand", "1000            LDA A  #$12"},
        {"a blank inside the operand", "1000            JMP     $10 00"},
        {"an unknown mnemonic", "1000            FOO  "},
        {"a lower-case address", "100a            NOP  "},
        {"a tab for the gap", "1000\t         NOP  "},
        {"a label column shifted by one", "1000             NOP  "},
        {"a label of its own making", "1000   LABEL1   NOP  "},
        {"nine bytes on a data line",
         "1000            FCB     $01,  $02,  $03,  $04,  $05,  $06,  $07,  $08,  $09"},
        {"a data byte of one digit", "1000            FCB     $1"},
        {"a bad digit in a data byte", "1000            FCB     $01,  $0G"},
        {"one blank between data bytes", "1000            FCB     $01, $02"},
        {"no data bytes", "1000            FCB     "},
        {"a message that dadaze does not write", " Error : something else"},
        {"a message's beginning in another case", " warning : Bad opcode at/near address 1000"},
        {"a label on the line of another address", "1000   L_1002   NOP  ",
         "the label L_1002 stands on the line of another address"},
        {"a line without the address column", "RSTLOC   NOP  ",
         "no address column, so the listing cannot show where its bytes go; list again to a "
         "name that does not end in .ASM"},
        {"a data line without the address column", "         FCB     $01",
         "no address column, so the listing cannot show where its bytes go; list again to a "
         "name that does not end in .ASM"},
    };
    for (const auto& c : cases) {
        const std::string text = "1000   RSTLOC   NOP  \r\n\r\n" + c.line + "\r\n1001   NOP  \r\n";
        // The extra parentheses around the vector are needed: the preprocessor does not group by
        // braces, and would take the commas in the list as separators of macro arguments.
        EXPECT_EQ(Read(text), (std::vector<std::string>{"1 instruction 1000 RSTLOC [NOP  ] none",
                                                        "2 empty", "refused 3: " + c.reason}))
            << c.what;
    }
}

// AddressInLabel is called here only with names that IsAddressLabel accepts. The samples cover
// each of the three letters and both ends of the address range.
TEST(ListingReader, LabelsThatNameTheirAddresses) {
    for (const char* label : {"S_0000", "L_FFFF", "D_1A2B"}) {
        EXPECT_TRUE(IsAddressLabel(label)) << label;
    }
    EXPECT_EQ(AddressInLabel("S_0000"), 0x0000);
    EXPECT_EQ(AddressInLabel("L_FFFF"), 0xFFFF);
    EXPECT_EQ(AddressInLabel("D_1A2B"), 0x1A2B);
    // Near misses, each wrong in its own way: a vector name of the same length, a digit too few or
    // too many, another letter, a dash for the underscore, lower case in the letter or in a digit,
    // a digit that is not hexadecimal, and no text at all.
    for (const char* name :
         {"RSTLOC", "S_1A2", "S_1A2B3", "X_1A2B", "S-1A2B", "s_1A2B", "S_1a2B", "S_1G2B", ""}) {
        EXPECT_FALSE(IsAddressLabel(name)) << name;
    }
}

}  // namespace
}  // namespace dadaze::crasm
