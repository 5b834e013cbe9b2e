// dadaze-crasm with a notes file: small images listed by dadaze, rewritten
// with notes of every kind, give exactly the source expected, and crasm
// assembles that source to the images' bytes; every line that the notes
// may not hold is refused with one message and status 1.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reassembly.h"
#include "run_binary.h"

namespace dadaze::test {
namespace {

constexpr const char* kHeader =
    "; crasm source of a dadaze listing, written by dadaze-crasm\n"
    "        CPU 6800\n"
    "        OUTPUT SCODE\n";

struct Image {
    int start;
    std::string bytes;
};

// A program at F000 with a message, a table of words and bytes after it,
// output to a port at 8004 and a counter at 0050, and the vectors at FFF8.
const std::vector<Image> kProgram = {
    {0xF000, Bytes({0x8E, 0x00, 0xFF, 0xCE, 0xF0, 0x24, 0xBD, 0xF0, 0x19, 0xB6, 0xF0, 0x33, 0xB7,
                    0x80, 0x04, 0x7C, 0x00, 0x50, 0xFE, 0xF0, 0x35, 0xAD, 0x00, 0x20, 0xFE, 0xA6,
                    0x00, 0x27, 0x06, 0xB7, 0x80, 0x04, 0x08, 0x20, 0xF6, 0x39, 0x48, 0x49, 0x20,
                    0x22, 0x51, 0x22, 0x5C, 0x09, 0x0D, 0x0A, 0x00, 0x42, 0x59, 0x45, 0xC5, 0xF0,
                    0x00, 0xF0, 0x19, 0x12, 0x34, 0x01, 0x02, 0x03, 0x3B, 0x00})},
    {0xFFF8, Bytes({0xF0, 0x3C, 0xF0, 0x00, 0xF0, 0x00, 0xF0, 0x00})},
};

// Loads the images (and `entries`, lines such as "CODE 0000") in a command
// file, lists them with dadaze as ROM.LST, and writes `notes` as ROM.NOTES.
void ListImages(const TempDir& dir, const std::vector<Image>& images, const std::string& entries,
                const std::string& notes) {
    std::string commands;
    for (std::size_t k = 0; k < images.size(); ++k) {
        const std::string name = "IMAGE" + std::to_string(k) + ".BIN";
        WriteFile(dir / name, images[k].bytes);
        char start[8];
        std::snprintf(start, sizeof start, "%04X", images[k].start);
        commands += "LOAD " + name + " " + start + "\r\n";
    }
    WriteFile(dir / "ROM.CMD", commands + entries);
    const RunResult listed = RunDadazeBinary(dir.path, {"ROM.CMD", "ROM.LST"});
    ASSERT_EQ(listed.status, 0) << listed.out;
    WriteFile(dir / "ROM.NOTES", notes);
}

// The source of the images' listing with `notes` must be `expected`, and
// crasm must assemble it to the images' bytes.
void ExpectNotedSource(const std::vector<Image>& images, const std::string& entries,
                       const std::string& notes, const std::string& expected) {
    TempDir dir;
    ListImages(dir, images, entries, notes);
    const RunResult r = RunProgram(dir.path, CrasmCommand({"ROM.LST", "ROM.NOTES"}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected);
    Memory loaded = EmptyMemory();
    for (const Image& image : images) {
        const Memory one = LoadedMemory(image.bytes, image.start);
        for (std::size_t a = 0; a < one.size(); ++a) {
            loaded[a] = one[a] >= 0 ? one[a] : loaded[a];
        }
    }
    ExpectSameMemory(Assemble(dir, r.out), loaded);
}

const std::string kProgramSource =
    std::string(kHeader) +
    "\n"
    "        * = $F000\n"
    "RSTLOC  LDS   #$00FF            ; data at FFFA FFFC FFFE\n"
    "        LDX   #$F024\n"
    "        JSR   S_F019\n"
    "        LDAA  D_F033\n"
    "        STAA  $8004\n"
    "        INC   $0050\n"
    "        LDX   D_F035\n"
    "        JSR   $00,X\n"
    "L_F017  BRA   L_F017            ; jumped to from F017\n"
    "S_F019  LDAA  $00,X             ; called from F006; jumped to from F021\n"
    "        BEQ   L_F023\n"
    "        STAA  $8004\n"
    "        INX\n"
    "        BRA   S_F019\n"
    "L_F023  RTS                     ; jumped to from F01B\n"
    "\n"
    "        DB    $48,  $49,  $20,  $22,  $51,  $22,  $5C,  $09\n"
    "        DB    $0D,  $0A,  $00,  $42,  $59,  $45,  $C5\n"
    "D_F033  DB    $F0,  $00         ; data at F009\n"
    "D_F035  DB    $F0,  $19,  $12,  $34,  $01,  $02,  $03 ; data at F012\n"
    "\n"
    "IRQLOC  RTI                     ; data at FFF8\n"
    "\n"
    "        DB    $00\n"
    "\n"
    "\n"
    "        * = $FFF8\n"
    "        DW    IRQLOC,RSTLOC,RSTLOC,RSTLOC\n"
    "\n";

// Without notes: the vectors as words, each label with who names it.
TEST(CrasmNotes, NoNotesGiveVectorsAsWordsAndCrossReferences) {
    ExpectNotedSource(kProgram, "", "", kProgramSource);
    // No NOTES argument at all says the same.
    TempDir dir;
    ListImages(dir, kProgram, "", "");
    const RunResult r = RunProgram(dir.path, CrasmCommand({"ROM.LST"}));
    EXPECT_EQ(r.out, kProgramSource);
    EXPECT_EQ(r.status, 0);
}

const std::string kProgramNotes =
    "* Notes for the program at F000\n"
    "NAME 8004 PIA      the printer port\n"
    "NAME 50 COUNT\n"
    "NAME F000 START\n"
    "NOTE F000 Entry: prints the message, then waits.\n"
    "NOTE F000 A second comment line.\n"
    "NAME F004 MSGAT    the operand of LDX\n"
    "NAME F017 wait.here\n"
    "NAME F019 PRINT    prints the string at X\n"
    "NOTE F023\n"
    "NAME F024 MSG\n"
    "TEXT F024 F032\n"
    "NAME F02F BYE\n"
    "NAME F033 TABLE\n"
    "WORDS F033 F038\n"
    "NOTE F039 The bytes after the table.\n"
    "NAME F03C IRQH\n";

// Every kind of line: names of I/O and RAM (equates), of code, of an
// address inside an instruction, of an immediate's address; notes above
// lines, one of them empty; text with escapes, a terminator and a last
// letter with bit 7 set, cut where a name stands; words naming labels, cut
// at a label of the listing; the vectors with the notes' names.
TEST(CrasmNotes, EveryKindOfLine) {
    ExpectNotedSource(
        kProgram, "", kProgramNotes,
        std::string(kHeader) +
            "\n"
            "; Names of addresses that no line of the listing holds.\n"
            "COUNT   = $0050                 ; data at F00F\n"
            "PIA     = $8004                 ; the printer port; data at F00C F01D\n"
            "\n"
            "; Labels inside the bytes of other lines.\n"
            "MSGAT   = $F004                 ; the operand of LDX\n"
            "\n"
            "        * = $F000\n"
            "; Entry: prints the message, then waits.\n"
            "; A second comment line.\n"
            "START   LDS   #$00FF            ; data at F033 FFFA FFFC FFFE\n"
            "        LDX   #MSG\n"
            "        JSR   PRINT\n"
            "        LDAA  TABLE\n"
            "        STAA  PIA\n"
            "        INC   COUNT\n"
            "        LDX   D_F035\n"
            "        JSR   $00,X\n"
            "wait.here BRA   wait.here       ; jumped to from F017\n"
            "PRINT   LDAA  $00,X             ; prints the string at X; called from F006; jumped to "
            "from F021; data at F035\n"
            "        BEQ   L_F023\n"
            "        STAA  PIA\n"
            "        INX\n"
            "        BRA   PRINT\n"
            ";\n"
            "L_F023  RTS                     ; jumped to from F01B\n"
            "\n"
            "MSG     ASC   \"HI \\\"Q\\\"\\\\\\t\\r\\n\" ; data at F003\n"
            "        DB    $00\n"
            "BYE     ASC   \"BYE\"\n"
            "        DB    $C5\n"
            "TABLE   DW    START             ; data at F009\n"
            "D_F035  DW    PRINT,$1234       ; data at F012\n"
            "; The bytes after the table.\n"
            "        DB    $01,  $02,  $03\n"
            "\n"
            "IRQH    RTI                     ; data at FFF8\n"
            "\n"
            "        DB    $00\n"
            "\n"
            "\n"
            "        * = $FFF8\n"
            "        DW    IRQH,START,START,START\n"
            "\n");
}

// Any line end, comments with * or ; (after blanks too), tabs between
// tokens, key words in any letter case and a byte-order mark in front
// read as the LF file does.
TEST(CrasmNotes, LineEndsCommentsAndLetterCase) {
    TempDir dir;
    ListImages(dir, kProgram, "", kProgramNotes);
    const RunResult plain = RunProgram(dir.path, CrasmCommand({"ROM.LST", "ROM.NOTES"}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::string mixed = "\xEF\xBB\xBF  ; a comment after blanks\r";
    int line = 0;
    for (std::size_t at = 0; at < kProgramNotes.size();) {
        const std::size_t end = kProgramNotes.find('\n', at);
        std::string text = kProgramNotes.substr(at, end - at);
        at = end + 1;
        if (text.rfind("NAME ", 0) == 0) {
            text = "\tname\t" + text.substr(5);
        } else if (text.rfind("TEXT ", 0) == 0) {
            text = "Text  " + text.substr(5);
        }
        const char* ends[] = {"\r\n", "\r", "\n"};
        mixed += text + ends[line++ % 3];
    }
    WriteFile(dir / "MIXED.NOTES", mixed + "   \n\t\r\n* the end");
    const RunResult r = RunProgram(dir.path, CrasmCommand({"ROM.LST", "MIXED.NOTES"}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, plain.out);
}

// Text: printable runs in quotes with CR, LF and tab as escapes, other
// bytes as numbers; at most 64 bytes a line; a note cuts a string, and a
// name stands at the line where its bytes begin.
TEST(CrasmNotes, TextRanges) {
    const std::string bytes = std::string("HELLO, WORLD\r\n") + '\0' + std::string(70, 'A') +
                              "\"\\';\t*" + Bytes({0x7F, 0x80, 0xC1, 0x01, 0x02}) + "EN\xC4" +
                              "TAIL";
    ExpectNotedSource({{0x2000, bytes}}, "",
                      "TEXT 2000 2062\nNOTE 2007 Inside the string.\nNAME 2055 SIGNS\n",
                      std::string(kHeader) +
                          "\n"
                          "\n"
                          "        * = $2000\n"
                          "        ASC   \"HELLO, \"\n"
                          "; Inside the string.\n"
                          "        ASC   \"WORLD\\r\\n\"\n"
                          "        DB    $00\n"
                          "        ASC   \"" +
                          std::string(64, 'A') +
                          "\"\n"
                          "        ASC   \"AAAAAA\"\n"
                          "SIGNS   ASC   \"\\\"\\\\';\\t*\"\n"
                          "        DB    $7F,  $80,  $C1,  $01,  $02\n"
                          "        ASC   \"EN\"\n"
                          "        DB    $C4\n"
                          "        DB    $54,  $41,  $49,  $4C\n"
                          "\n");
}

// Words: four a line, each naming a labelled address by its label; a
// label at a word's start begins a line, a label at its second byte
// becomes an equate; a note cuts the words.
TEST(CrasmNotes, WordRanges) {
    const Image words{0x3000, Bytes({0xFE, 0x30, 0x0E, 0xB6, 0x30, 0x11, 0xBD, 0x30, 0x0B,
                                     0x20, 0xF5, 0x39, 0x30, 0x00, 0x30, 0x0B, 0x00, 0x00,
                                     0xAB, 0xCD, 0x30, 0x0B, 0x30, 0x00, 0x11, 0x11})};
    ExpectNotedSource(
        {words}, "RST 3000\r\n",
        "WORDS 300C 3019\nNOTE 3010 the zero word\nNAME 3014 TAIL\nNAME 3015 MID\nNAME 300C TBL\n",
        std::string(kHeader) +
            "\n"
            "; Labels inside the bytes of other lines.\n"
            "D_3011  = $3011                 ; data at 3003\n"
            "MID     = $3015\n"
            "\n"
            "        * = $3000\n"
            "RSTLOC  LDX   D_300E            ; jumped to from 3009; data at 300C 3016\n"
            "        LDAA  D_3011\n"
            "        JSR   S_300B\n"
            "        BRA   RSTLOC\n"
            "S_300B  RTS                     ; called from 3006; data at 300E 3014\n"
            "\n"
            "TBL     DW    RSTLOC\n"
            "D_300E  DW    S_300B            ; data at 3000\n"
            "; the zero word\n"
            "        DW    $0000,$ABCD\n"
            "TAIL    DW    S_300B,RSTLOC,$1111\n"
            "\n");
}

// The vectors are four words unless a note stands at the second byte of
// one or a range of the notes takes their bytes; a label at a second byte
// becomes an equate, a name at a word's start cuts the words.
TEST(CrasmNotes, VectorsAsWords) {
    const Image top{0xFFF0, Bytes({0xB6, 0xFF, 0xFB, 0x20, 0xFE, 0x01, 0x02, 0x03, 0xFF, 0xF0, 0xFF,
                                   0xF0, 0xFF, 0xF0, 0xFF, 0xF0})};
    const std::string code =
        "        * = $FFF0\n"
        "RSTLOC  LDAA  D_FFFB            ; data at FFF8 FFFA FFFC FFFE\n"
        "L_FFF3  BRA   L_FFF3            ; jumped to from FFF3\n"
        "\n";
    const std::string inside =
        "; Labels inside the bytes of other lines.\n"
        "D_FFFB  = $FFFB                 ; data at FFF0\n"
        "\n";
    const std::string asData =
        "        * = $FFF0\n"
        "RSTLOC  LDAA  D_FFFB\n"
        "L_FFF3  BRA   L_FFF3            ; jumped to from FFF3\n"
        "\n";
    const struct {
        const char* notes;
        std::string source;
    } cases[] = {
        {"", inside + code +
                 "        DB    $01,  $02,  $03\n"
                 "        DW    RSTLOC,RSTLOC,RSTLOC,RSTLOC\n"
                 "\n"},
        {"NAME FFFC NMIVEC\nNAME FFF0 TOP\n",
         inside + "        * = $FFF0\n"
                  "TOP     LDAA  D_FFFB            ; data at FFF8 FFFA FFFC FFFE\n"
                  "L_FFF3  BRA   L_FFF3            ; jumped to from FFF3\n"
                  "\n"
                  "        DB    $01,  $02,  $03\n"
                  "        DW    TOP,TOP\n"
                  "NMIVEC  DW    TOP,TOP\n"
                  "\n"},
        {"NOTE FFF9 odd", asData + "        DB    $01,  $02,  $03,  $FF\n"
                                   "; odd\n"
                                   "        DB    $F0,  $FF\n"
                                   "D_FFFB  DB    $F0,  $FF,  $F0,  $FF,  $F0 ; data at FFF0\n"
                                   "\n"},
        {"TEXT FFF8 FFF9", asData + "        DB    $01,  $02,  $03\n"
                                    "        DB    $FF,  $F0\n"
                                    "        DB    $FF\n"
                                    "D_FFFB  DB    $F0,  $FF,  $F0,  $FF,  $F0 ; data at FFF0\n"
                                    "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes);
        ExpectNotedSource({top}, "", c.notes, std::string(kHeader) + "\n" + c.source);
    }
}

// A name below 0100 that a direct operand names before its line is an
// equate first; an extended operand below 0100 keeps +FWD-FWD with a name.
TEST(CrasmNotes, NamesInTheZeroPage) {
    ExpectNotedSource(
        {{0x0000, Bytes({0x96, 0x08, 0xB6, 0x00, 0x09, 0x20, 0xFE, 0x55, 0x41, 0x42, 0x00})}},
        "CODE 0000\r\n", "NAME 8 VAR first\nNAME 9 VAR2\nNAME 0 ZERO\n",
        std::string(kHeader) +
            "\n"
            "; Labels below 0100 that direct operands name before their own lines. "
            "crasm\n"
            "; takes a label that it does not know yet for an extended address.\n"
            "VAR     = $0008\n"
            "\n"
            "        * = $0000\n"
            "ZERO    LDAA  VAR\n"
            "        LDAA  VAR2+FWD-FWD\n"
            "L_0005  BRA   L_0005            ; jumped to from 0005\n"
            "\n"
            "        DB    $55\n"
            "VAR     = $0008                 ; first; data at 0000\n"
            "        DB    $41\n"
            "VAR2    DB    $42,  $00         ; data at 0002\n"
            "\n"
            "; Unknown where the operands +FWD-FWD meet it, so that crasm keeps their\n"
            "; addresses below 0100 in the extended form, as in the listing.\n"
            "FWD     = 0\n");
}

// Eight places are listed and the rest counted; a comment that would make
// the label's line too long for crasm stands on a line of its own above it.
TEST(CrasmNotes, ManyReferencesAndALongComment) {
    std::string calls;
    for (int k = 0; k < 10; ++k) {
        calls += Bytes({0xBD, 0x40, 0x1E});
    }
    const Image image{0x4000, calls + Bytes({0x39, 0x20, 0xFE})};
    const std::string name = "A_NAME_OF_THIRTY_SIX_CHARACTERS_ABCD";
    ASSERT_EQ(name.size(), 36U);
    const std::string comment = std::string(99, 'c') + ".";
    std::string jsrs;
    for (int k = 0; k < 10; ++k) {
        jsrs += (k == 0 ? "L_4000  JSR   " : "        JSR   ") + name + "\n";
    }
    const std::string places = "called from 4000 4003 4006 4009 400C 400F 4012 4015 and 2 more";
    const std::string tail = "\n        DB    $20,  $FE\n\n";
    ExpectNotedSource({image}, "CODE 4000\r\n", "NAME 401E " + name + " " + comment + "\n",
                      std::string(kHeader) + "\n        * = $4000\n" + jsrs + "; " + comment +
                          "; " + places + "\n" + name + " RTS\n" + tail);
    std::string labelled;
    for (int k = 0; k < 10; ++k) {
        labelled += std::string(k == 0 ? "L_4000  JSR   " : "        JSR   ") + "S_401E\n";
    }
    ExpectNotedSource({image}, "CODE 4000\r\n", "",
                      std::string(kHeader) + "\n        * = $4000\n" + labelled +
                          "S_401E  RTS                     ; " + places + "\n" + tail);
}

// Every line that the notes may not hold, alone or after the line it
// clashes with: one message with the notes file's name and the line's
// number, status 1, nothing on standard output. The first line at fault
// is told, whether the notes alone or the listing show the fault.
TEST(CrasmNotes, RefusedLines) {
    const std::string long37(37, 'N');
    const struct {
        std::string notes;
        const char* message;
    } cases[] = {
        {"FOO 1234", "1: \"FOO\" is not NAME, NOTE, TEXT or WORDS"},
        {"\n\n NAMES F000 START", "3: \"NAMES\" is not NAME, NOTE, TEXT or WORDS"},
        {"NAME F000", "1: NAME needs an address and a name"},
        {"NAME", "1: NAME needs an address and a name"},
        {"NAME G000 START", "1: \"G000\" is not an address of 1 to 4 hex digits"},
        {"NAME 12345 START", "1: \"12345\" is not an address of 1 to 4 hex digits"},
        {"NAME $F000 START", "1: \"$F000\" is not an address of 1 to 4 hex digits"},
        {"NAME F000 1ST", "1: \"1ST\" begins with a digit, and crasm reads it as a number"},
        {"NAME F000 .START",
         "1: \".START\" begins with a period, which makes it a local label in crasm"},
        {"NAME F000 A-B",
         "1: \"A-B\" holds \"-\", but a crasm name is made of letters, digits, _ and . only"},
        {"NAME F000 CAF\xC3\x89",
         "1: \"CAF\\xC3\\x89\" holds the byte C3, but a crasm name is made of letters, digits, _ "
         "and . only"},
        {"NAME F000 " + long37,
         "1: \"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\" has 37 characters, more than the 36 of a "
         "crasm name"},
        {"NAME F000 ldaa", "1: \"ldaa\" is an MC6800 mnemonic in crasm"},
        {"NAME F000 Tab", "1: \"Tab\" is an MC6800 mnemonic in crasm"},
        {"NAME F000 Nam", "1: \"Nam\" is a pseudo-mnemonic of crasm"},
        {"NAME F000 EQU", "1: \"EQU\" is a pseudo-mnemonic of crasm"},
        {"NAME F000 s_f000",
         "1: \"s_f000\" has the form of the labels that dadaze gives addresses"},
        {"NAME F019 D_1234",
         "1: \"D_1234\" has the form of the labels that dadaze gives addresses"},
        {"NAME F000 RSTLOC", "1: \"RSTLOC\" is the label that dadaze gives a vector's entry"},
        {"NAME F000 fwd", "1: \"fwd\" is the label that dadaze-crasm keeps for itself"},
        {"NAME F000 START\nNAME F019 start",
         "2: the name \"start\" is given on line 1 already, as \"START\", and crasm does not tell "
         "letter cases apart"},
        {"NAME F000 START\nNAME F019 START", "2: the name \"START\" is given on line 1 already"},
        {"NAME F000 START\nNAME F000 BEGIN", "2: F000 is named START on line 1 already"},
        {"NAME F000 START " + std::string(101, 'c'),
         "1: the text has 101 bytes, more than 100; give the rest a NOTE line of its own"},
        {"NOTE F000 " + std::string(101, 'c'),
         "1: the text has 101 bytes, more than 100; give the rest a NOTE line of its own"},
        {"NOTE F000 a\x01z",
         "1: the text holds the control character 01, which crasm would take out with a warning"},
        {"NOTE F000 a\x7Fz",
         "1: the text holds the control character 7F, which crasm would take out with a warning"},
        {"NOTE", "1: NOTE needs an address"},
        {"NOTE F001 x",
         "1: F001 lies inside the instruction at F000; a NOTE stands above the line where an "
         "instruction begins"},
        {"NOTE 1000 x", "1: no line of the listing holds 1000"},
        {"WORDS F033 F038\nNOTE F034 x",
         "2: F034 lies inside the word at F033 of the WORDS range F033-F038 of line 1"},
        {"NOTE F034 x\nWORDS F033 F038",
         "2: the range F033-F038 would put the NOTE of line 1 at F034 inside a word"},
        {"TEXT F024", "1: TEXT needs the first and the last address of its range"},
        {"WORDS", "1: WORDS needs the first and the last address of its range"},
        {"WORDS F033 F038 the table",
         "1: \"the\" stands after the range; a comment is a line of its own that begins with * "
         "or ;"},
        {"TEXT F032 F024", "1: the range F032-F024 ends before it begins"},
        {"TEXT F024 F02X", "1: \"F02X\" is not an address of 1 to 4 hex digits"},
        {"WORDS F033 F035", "1: the range F033-F035 holds 3 bytes, not whole words"},
        {"TEXT F024 F02F\nWORDS F02E F031",
         "2: the range F02E-F031 overlaps the TEXT range F024-F02F of line 1"},
        {"WORDS F033 F038\nTEXT F024 F033",
         "2: the range F024-F033 overlaps the WORDS range F033-F038 of line 1"},
        {"TEXT F020 F030", "1: the range F020-F030 holds the instruction at F020"},
        {"TEXT F01F F030", "1: the range F01F-F030 holds the instruction at F01D"},
        {"TEXT F03D F040", "1: the range F03D-F040 holds F03E, which the listing does not show"},
        {"NOTE 1000 x\nFOO", "1: no line of the listing holds 1000"},
        {"FOO\nNOTE 1000 x", "1: \"FOO\" is not NAME, NOTE, TEXT or WORDS"},
        {"NAME F000 START\r\rTEXT F020 F030\r\nFOO",
         "3: the range F020-F030 holds the instruction at F020"},
    };
    TempDir dir;
    ListImages(dir, kProgram, "", "");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes);
        WriteFile(dir / "ROM.NOTES", c.notes);
        const RunResult r = RunProgram(dir.path, CrasmCommand({"ROM.LST", "ROM.NOTES"}));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("dadaze-crasm: ROM.NOTES:") + c.message + "\n");
    }
    // A listing that cannot be carried over is told first, whatever the notes say.
    WriteFile(dir / "BAD.LST", "Hello\r\n");
    const RunResult bad = RunProgram(dir.path, CrasmCommand({"BAD.LST", "ROM.NOTES"}));
    EXPECT_EQ(bad.err, "dadaze-crasm: BAD.LST:1: not a line of a dadaze listing\n");
    EXPECT_EQ(bad.status, 1);
}

// The notes may come from standard input; a notes file that cannot be
// read, that is longer than 4 MiB or that never ends stops the run before
// anything is written.
TEST(CrasmNotes, NotesFiles) {
    TempDir dir;
    ListImages(dir, kProgram, "", kProgramNotes);
    const RunResult named = RunProgram(dir.path, CrasmCommand({"ROM.LST", "ROM.NOTES"}));
    RunOptions fromInput;
    fromInput.standardInput = dir / "ROM.NOTES";
    const RunResult piped = RunProgram(dir.path, CrasmCommand({"ROM.LST", "-"}), fromInput);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, named.out);
    WriteFile(dir / "BAD.NOTES", "FOO\n");
    fromInput.standardInput = dir / "BAD.NOTES";
    const RunResult badPiped = RunProgram(dir.path, CrasmCommand({"ROM.LST", "-"}), fromInput);
    EXPECT_EQ(badPiped.err,
              "dadaze-crasm: (standard input):1: \"FOO\" is not NAME, NOTE, TEXT or WORDS\n");
    EXPECT_EQ(badPiped.status, 1);

    // Up to 4 MiB are read; one byte more is refused.
    std::string comment = "* ";
    comment.resize(std::size_t{4} << 20, 'x');
    WriteFile(dir / "FULL.NOTES", comment);
    WriteFile(dir / "OVER.NOTES", comment + "x");
    const RunResult full = RunProgram(dir.path, CrasmCommand({"ROM.LST", "FULL.NOTES"}));
    EXPECT_EQ(full.err, "");
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(full.out, kProgramSource);
    const RunResult over = RunProgram(dir.path, CrasmCommand({"ROM.LST", "OVER.NOTES"}));
    EXPECT_EQ(over.err, "dadaze-crasm: OVER.NOTES: longer than any notes file\n");
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.out, "");

    const RunResult missing = RunProgram(dir.path, CrasmCommand({"ROM.LST", "NONE.NOTES"}));
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    if (!TestingWindowsCrasm()) {
        EXPECT_EQ(missing.err, "dadaze-crasm: cannot read NONE.NOTES: No such file or directory\n");
        const RunResult endless = RunProgram(dir.path, CrasmCommand({"ROM.LST", "/dev/zero"}));
        EXPECT_EQ(endless.err, "dadaze-crasm: /dev/zero: longer than any notes file\n");
        EXPECT_EQ(endless.status, 1);
        EXPECT_EQ(endless.out, "");
    }
}

}  // namespace
}  // namespace dadaze::test
