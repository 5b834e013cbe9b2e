// dadaze-suggest end to end: small programs of its own, each hiding code in
// one way, give exactly the expected suggestions; the bundled example's SUBR
// line comes back; --explain tells every address weighed; a table's entries
// come out as one block; vectors at the end of an image. Its messages are in
// suggest_messages_test.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "crasm.h"
#include "run_binary.h"

namespace dadaze::test {
namespace {

// Small MC6800 programs are assembled with crasm or, for the bundled monitor, copied from the
// examples, loaded through a command file in a temporary directory, and given to dadaze-suggest.
// The command file it writes to standard output is compared with the expected CODE, SUBR and
// vector lines, and in several tests its standard error with exact text. Where a test assembles
// its own ROM, the instruction starts that come with the assembly are a second check on the
// addresses, apart from the expected text. Since the output is itself a command file, several
// tests feed it back to dadaze-suggest or dadaze. A test must assemble and write its files before
// the run that reads them; no files are shared between tests.
const std::string kExamples = DADAZE_SOURCE_DIR "/examples";

// With kVectors at the other end, the image runs from F000 to FFFF: 1000 hex, the 4,096 loaded
// bytes that the messages below count. A body placed after this text starts at F000, so the
// expected addresses are F000 plus the lengths of the instructions and data before them. The
// pieces are joined as they stand, so a body must end in a newline or its last line would run into
// the origin line of kVectors.
constexpr const char* kHead =
    "        cpu 6800\n"
    "        output scode\n"
    "        * = $F000\n"
    "        code\n";
// These four words are the IRQ, SWI, NMI and reset vectors of the MC6800, in address order. They
// lie in the loaded image, so tracing begins at START without an RST line in the command file. The
// body must define START or the assembly fails. As all four name START, an interrupt handler in a
// body is never reached through a vector, and only other evidence can bring it out.
constexpr const char* kVectors =
    "        * = $FFF8\n"
    "        dw START, START, START, START\n";

// The directives after the first `skip` lines of the command file written,
// one per address in the order written: "CODE F000 F003" gives "CODE F000"
// and "CODE F003".
std::vector<std::string> Directives(const std::string& written, std::size_t skip) {
    std::vector<std::string> found;
    std::istringstream in(written);
    std::string line;
    // The count n takes in comment lines and blank lines as well, so skip is a number of raw lines
    // at the top of the text, not of directives: 1 for a command file with one LOAD line, 2 for
    // one with two.
    for (std::size_t n = 0; std::getline(in, line); ++n) {
        // getline takes off the LF and leaves the CR, so a line that ended in a bare LF shows up
        // here. The checks are EXPECT and not ASSERT because a fatal assertion returns without a
        // value, which this function cannot do.
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "no CR LF: " << line;
        // The limit is 128 characters of text; the CR, still on the line at this point, makes 129.
        EXPECT_LE(line.size(), 129u) << line;
        // The test is repeated because a failed EXPECT lets the loop go on, and pop_back on an
        // empty string is undefined.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // The skip comes after the two format checks, so the lines copied from the input must keep
        // CR LF and the length limit too. A blank line is empty once its CR is gone, and it has to
        // be ruled out before line[0] is looked at as a character of text.
        if (n < skip || line.empty() || line[0] == '*') {
            continue;
        }
        std::istringstream words(line);
        std::string directive;
        std::string address;
        words >> directive;
        // The directive is repeated in front of its addresses one by one, so the result does not
        // depend on how they were spread over lines. A line with a directive and no address adds
        // nothing.
        while (words >> address) {
            found.push_back(directive + " " + address);
        }
    }
    return found;
}

// Takes its argument by value, so the caller's order is kept. The order is that of the text:
// directives first, then addresses, so CODE F015 comes before SUBR F00F. Duplicates stay, and a
// suggestion made twice therefore still differs from an expected list that has it once.
std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// One case of the table in EachWayOfHidingCode. The name only labels failures. The expected lines
// are in the form that Directives returns, one address to a string, and they may stand in any
// order. An empty list is a claim of its own: the program holds bytes that could pass for code or
// for a table of entries, and nothing may be suggested.
struct Program {
    const char* name;
    const char* body;  // between the origin F000 and the vectors, all four at START
    std::vector<std::string> expected;
};

// Cases with suggestions and cases without stand side by side, so that a change which finds more
// code in one program is also held against the data of the others: messages, segment tables,
// pointer tables and spaced letters that happen to decode as instructions.
TEST(Suggest, EachWayOfHidingCode) {
    // An expected address is found by adding up lengths. In the first program the code from START
    // up to ONE takes 23 bytes, 17 hex, which puts ONE at F017. ONE is 2 + 2 + 3 bytes long, so
    // TWO is at F01E; CLR has no direct mode and takes 3 bytes even for $40, so TWO is 6 bytes and
    // THREE is at F024, FOUR at F02A. Any edit to a body moves the addresses after it. SUBR stands
    // for entries reached by a call, such as BEEP through JSR 0,X, and CODE for those jumped to or
    // left in a RAM vector.
    const Program programs[] = {
        {"a word table read by LDX #, jumped through with JMP 0,X",
         "START   lds #$7F\n"
         "LOOP    jsr $8000       ; a key, from a ROM not loaded\n"
         "        anda #3\n"
         "        asla\n"
         "        ldx #TABLE\n"
         "NEXT    tsta\n"
         "        beq GO\n"
         "        inx\n"
         "        deca\n"
         "        bra NEXT\n"
         "GO      ldx 0,x\n"
         "        jmp 0,x\n"
         "ONE     ldaa #1\n"
         "        staa $40\n"
         "        jmp LOOP\n"
         "TWO     clr $40\n"
         "        jmp LOOP\n"
         "THREE   inc $40\n"
         "        jmp LOOP\n"
         "FOUR    dec $40\n"
         "        jmp LOOP\n"
         "TABLE   dw ONE, TWO, THREE, FOUR\n",
         {"CODE F017", "CODE F01E", "CODE F024", "CODE F02A"}},
        {"a table of JMP instructions for other programs",
         "ENTRY   jmp START\n"
         "        jmp GETC\n"
         "        jmp PUTC\n"
         "        jmp CRLF\n"
         "START   lds #$7F\n"
         "        jsr CRLF\n"
         "LOOP    jsr GETC\n"
         "        jsr PUTC\n"
         "        bra LOOP\n"
         "GETC    ldaa $8000\n"
         "        lsra\n"
         "        bcc GETC\n"
         "        ldaa $8001\n"
         "        rts\n"
         "PUTC    ldab $8000\n"
         "        andb #2\n"
         "        beq PUTC\n"
         "        staa $8001\n"
         "        rts\n"
         "CRLF    ldaa #$0D\n"
         "        bsr PUTC\n"
         "        ldaa #$0A\n"
         "        bra PUTC\n",
         {"CODE F000", "CODE F003", "CODE F006", "CODE F009"}},
        {"addresses loaded into X: called through X, and stored in a RAM vector",
         "START   lds #$7F\n"
         "        ldx #BEEP\n"
         "        jsr 0,x\n"
         "        ldx #HANDLER\n"
         "        stx $50\n"
         "IDLE    bra IDLE\n"
         "BEEP    ldaa #7\n"
         "        staa $8001\n"
         "        rts\n"
         "HANDLER ldaa $8000\n"
         "        staa $41\n"
         "        rti\n",
         {"SUBR F00F", "CODE F015"}},
        {"inline strings after a call, ended by bit 7",
         "START   lds #$7F\n"
         "        jsr PRINT\n"
         "        db \"H\", \"I\", \"!\"+$80\n"
         "        clra\n"
         "        staa $40\n"
         "        jsr PRINT\n"
         "        asc \"OK\"\n"
         "        db \".\"+$80\n"
         "        jmp START\n"
         "PRINT   tsx\n"
         "        ldx 0,x\n"
         "PR1     ldaa 0,x\n"
         "        psha\n"
         "        anda #$7F\n"
         "        staa $8001\n"
         "        inx\n"
         "        pula\n"
         "        bpl PR1\n"
         "        stx $44\n"
         "        ins\n"
         "        ins\n"
         "        ldx $44\n"
         "        jmp 0,x\n",
         {"CODE F009", "CODE F012"}},
        {"a routine after an RTS that only its callers elsewhere know",
         "START   lds #$7F\n"
         "LOOP    jsr GETC\n"
         "        jsr PUTC\n"
         "        bra LOOP\n"
         "GETC    ldaa $8000\n"
         "        lsra\n"
         "        bcc GETC\n"
         "        ldaa $8001\n"
         "        rts\n"
         "PUTC    ldab $8000\n"
         "        andb #2\n"
         "        beq PUTC\n"
         "        staa $8001\n"
         "        rts\n"
         "ECHO2   jsr GETC\n"
         "        jsr PUTC\n"
         "        jsr PUTC\n"
         "        rts\n",
         {"SUBR F020"}},
        {"a word after each call points at the message; the code goes on after the word",
         "START   lds #$7F\n"
         "        jsr PUTMSG\n"
         "        dw MSG\n"
         "        ldaa #1\n"
         "        staa $40\n"
         "        jsr PUTMSG\n"
         "        dw MSG\n"
         "        jmp START\n"
         "PUTMSG  tsx\n"
         "        ldx 0,x\n"
         "        ldx 0,x\n"
         "PM1     ldaa 0,x\n"
         "        beq PM2\n"
         "        staa $8001\n"
         "        inx\n"
         "        bra PM1\n"
         "PM2     tsx\n"
         "        ldaa 1,x\n"
         "        adda #2\n"
         "        staa 1,x\n"
         "        bcc PM3\n"
         "        inc 0,x\n"
         "PM3     rts\n"
         "MSG     asc \"HI\"\n"
         "        db 0\n",
         {"CODE F008", "CODE F011"}},
        {"a switch routine reads key and address records after its call, up to a 00 key",
         "START   lds #$7F\n"
         "LOOP    ldaa $8000\n"
         "        jsr SWITCH\n"
         "        db 'A'\n"
         "        dw ADD\n"
         "        db 'C'\n"
         "        dw CLEAR\n"
         "        db 'S'\n"
         "        dw SHOW\n"
         "        db 0\n"
         "        clr $41\n"
         "        bra LOOP\n"
         "SWITCH  tsx\n"
         "        ldx 0,x\n"
         "SW1     ldab 0,x\n"
         "        beq SW3\n"
         "        cba\n"
         "        beq SW2\n"
         "        inx\n"
         "        inx\n"
         "        inx\n"
         "        bra SW1\n"
         "SW2     ins\n"
         "        ins\n"
         "        ldx 1,x\n"
         "        jmp 0,x\n"
         "SW3     inx\n"
         "        stx $44\n"
         "        ins\n"
         "        ins\n"
         "        ldx $44\n"
         "        jmp 0,x\n"
         "ADD     inc $40\n"
         "        jmp LOOP\n"
         "CLEAR   clr $40\n"
         "        jmp LOOP\n"
         "SHOW    ldaa $40\n"
         "        staa $8001\n"
         "        jmp LOOP\n",
         {"CODE F013", "CODE F036", "CODE F03C", "CODE F042"}},
        {"keywords ended by bit 7, each followed by its handler's word",
         "START   lds #$7F\n"
         "        ldx #WORDS\n"
         "        ldab 0,x\n"
         "        bmi START\n"
         "        ldx 1,x\n"
         "        jmp 0,x\n"
         "WORDS   asc \"GO\"\n"
         "        db 'T'+$80\n"
         "        dw GOTO\n"
         "        asc \"RU\"\n"
         "        db 'N'+$80\n"
         "        dw RUN\n"
         "        asc \"EN\"\n"
         "        db 'D'+$80\n"
         "        dw ENDS\n"
         "        db 0\n"
         "GOTO    ldx $40\n"
         "        stx $42\n"
         "        jmp START\n"
         "RUN     clr $42\n"
         "        clr $43\n"
         "        jmp START\n"
         "ENDS    ldaa #$FF\n"
         "        staa $44\n"
         "        jmp START\n",
         {"CODE F01E", "CODE F025", "CODE F02E"}},
        {"a routine that only reads its caller's address takes no inline data",
         "START   lds #$7F\n"
         "        jsr WHERE\n"
         "        ldx #HANDLER\n"
         "        stx $50\n"
         "IDLE    bra IDLE\n"
         "WHERE   tsx\n"
         "        ldx 0,x\n"
         "        stx $46\n"
         "        rts\n"
         "HANDLER ldaa $8000\n"
         "        staa $41\n"
         "        rti\n",
         {"CODE F013"}},
        {"a routine picks a word, by an index, of the table after its call",
         "START   lds #$7F\n"
         "        ldaa $8000\n"
         "        anda #3\n"
         "        jsr CASE\n"
         "        dw ZERO, ONE, TWO, THREE\n"
         "CASE    asla\n"
         "        tsx\n"
         "        ldx 0,x\n"
         "        ins\n"
         "        ins\n"
         "        stx $44\n"
         "        adda $45\n"
         "        staa $45\n"
         "        bcc CS1\n"
         "        inc $44\n"
         "CS1     ldx $44\n"
         "        ldx 0,x\n"
         "        jmp 0,x\n"
         "ZERO    clr $40\n"
         "        jmp START\n"
         "ONE     ldaa #1\n"
         "        staa $40\n"
         "        jmp START\n"
         "TWO     ldaa #2\n"
         "        staa $40\n"
         "        jmp START\n"
         "THREE   ldaa #3\n"
         "        staa $40\n"
         "        jmp START\n",
         {"CODE F02A", "CODE F030", "CODE F037", "CODE F03E"}},
        {"spaced letters that a routine prints are no table of BRAs",
         "START   lds #$7F\n"
         "        ldx #HELP\n"
         "        jsr PUTS\n"
         "IDLE    bra IDLE\n"
         "PUTS    ldaa 0,x\n"
         "        beq PS1\n"
         "        staa $8001\n"
         "        inx\n"
         "        bra PUTS\n"
         "PS1     rts\n"
         "HELP    asc \" A B C D E F G H\"\n"
         "        db 0\n"
         "BEEP    ldaa #7\n"
         "        staa $8001\n"
         "        rts\n",
         {}},
        {"records of message pointers before an uncalled routine: no suggestion in the records",
         "START   lds #$7F\n"
         "        jsr SHOW\n"
         "IDLE    bra IDLE\n"
         "SHOW    ldx #MSGS\n"
         "        ldaa 1,x\n"
         "        staa $8001\n"
         "        rts\n"
         "MSGS    db 'A'\n"
         "        dw MSG1\n"
         "        db 'B'\n"
         "        dw MSG2\n"
         "        db 'C'\n"
         "        dw MSG3\n"
         "SPARE   jsr SHOW\n"
         "        jsr SHOW\n"
         "        rts\n"
         "MSG1    asc \"ONE\"\n"
         "        db 0\n"
         "MSG2    asc \"TWO\"\n"
         "        db 0\n"
         "MSG3    asc \"SIX\"\n"
         "        db 0\n",
         {}},
        {"message routines that return right after their strings",
         "START   lds #$7F\n"
         "        jsr HELLO\n"
         "        jsr CRLF\n"
         "IDLE    bra IDLE\n"
         "HELLO   jsr PDATA\n"
         "        asc \"HELLO\"\n"
         "        db 4\n"
         "        rts\n"
         "CRLF    jsr PDATA\n"
         "        db $0D,$0A,4\n"
         "        rts\n"
         "PDATA   tsx\n"
         "        ldx 0,x\n"
         "PD1     ldaa 0,x\n"
         "        inx\n"
         "        cmpa #4\n"
         "        beq PD2\n"
         "        staa $8001\n"
         "        bra PD1\n"
         "PD2     stx $44\n"
         "        ins\n"
         "        ins\n"
         "        ldx $44\n"
         "        jmp 0,x\n",
         {"CODE F014", "CODE F01B"}},
        {"an unused interrupt's lone RTI and a handler, put in RAM vectors at reset",
         "START   lds #$7F\n"
         "        ldx #NOIRQ\n"
         "        stx $50\n"
         "        ldx #TICK\n"
         "        stx $52\n"
         "IDLE    bra IDLE\n"
         "TICK    inc $40\n"
         "        rti\n"
         "NOIRQ   rti\n",
         {"CODE F00F", "CODE F013"}},
        {"an address stored a byte at a time in a RAM vector",
         "START   lds #$7F\n"
         "        ldaa #HANDLER>>8\n"
         "        ldab #HANDLER&$FF\n"
         "        staa $50\n"
         "        stab $51\n"
         "IDLE    bra IDLE\n"
         "MSG     asc \"OK\"\n"
         "        db 0\n"
         "HANDLER ldaa $8000\n"
         "        staa $41\n"
         "        jmp START\n",
         {"CODE F010"}},
        {"messages, seven-segment and hex tables, fill and pointers to them: no code",
         "START   lds #$7F\n"
         "        ldx #MSGS\n"
         "        stx $40\n"
         "        ldx PTRS\n"
         "        ldaa 0,x\n"
         "        staa $8001\n"
         "IDLE    bra IDLE\n"
         "PTRS    dw MSG1, MSG2, SEGS, HEX, MSGS\n"
         "MSGS    dw MSG1, MSG2, MSG3\n"
         "MSG1    asc \"\\r\\n> \"\n"
         "        db 0\n"
         "MSG2    asc \"?? WHAT\"\n"
         "        db 4\n"
         "MSG3    asc \"9600 8N1\"\n"
         "        db $8D\n"
         "SEGS    db $3F, $06, $5B, $4F, $66, $6D, $7D, $07, $7F, $6F\n"
         "HEX     asc \"0123456789ABCDEF\"\n"
         "        db $FF, $FF, $FF, $FF, $FF, $FF, $7E, $7E, $7E, $7E\n",
         {}},
        {"inline strings taken by a routine that the called entries jump or fall into",
         "START   lds #$7F\n"
         "        jsr SAYTOP\n"
         "        db \"H\", \"I\", \"!\"+$80\n"
         "        clra\n"
         "        staa $40\n"
         "        bsr SAYLOW\n"
         "        asc \"OK\"\n"
         "        db \".\"+$80\n"
         "        jmp START\n"
         "SAYTOP  ldx #$8000\n"
         "        jmp SAY\n"
         "SAYLOW  clrb\n"
         "        ldx #$8010\n"
         "SAY     stx $44\n"
         "        tsx\n"
         "        ldx 0,x\n"
         "        ins\n"
         "        ins\n"
         "SAY1    ldaa 0,x\n"
         "        bsr PUT\n"
         "        inx\n"
         "        tsta\n"
         "        bpl SAY1\n"
         "        jmp 0,x\n"
         "PUT     stx $46\n"
         "        ldx $44\n"
         "        staa 0,x\n"
         "        inx\n"
         "        stx $44\n"
         "        ldx $46\n"
         "        rts\n",
         {"CODE F009", "CODE F011"}},
        {"strings ended by 00 that a routine called with X at them walks",
         "START   lds #$7F\n"
         "        jsr PRINT\n"
         "        db $07\n"
         "        asc \"READY\"\n"
         "        db 0\n"
         "        clr $40\n"
         "        jsr PRINT\n"
         "        asc \"GO\"\n"
         "        db 0\n"
         "        jmp START\n"
         "PRINT   tsx\n"
         "        ldx 0,x\n"
         "        ins\n"
         "        ins\n"
         "        jsr PUTS\n"
         "        jmp 0,x\n"
         "PUTS    ldaa 0,x\n"
         "        inx\n"
         "        tsta\n"
         "        beq PS1\n"
         "        staa $8001\n"
         "        bra PUTS\n"
         "PS1     rts\n",
         {"CODE F00D", "CODE F016"}},
        {"records of a key and a word named as the record before them and stepped through, an "
         "entry in a ROM not loaded, and the code right after them",
         "START   lds #$7F\n"
         "LOOP    jsr $E003\n"
         "        ldx #KEYS-3\n"
         "K1      inx\n"
         "        inx\n"
         "        inx\n"
         "        tst 0,x\n"
         "        beq LOOP\n"
         "        cmpa 0,x\n"
         "        bne K1\n"
         "        ldx 1,x\n"
         "        jmp 0,x\n"
         "ADD     inc $40\n"
         "        bra LOOP\n"
         "SUB     dec $40\n"
         "        bra LOOP\n"
         "SHOW    ldaa $40\n"
         "        jsr $E006\n"
         "        bra LOOP\n"
         "KEYS    db '+'\n"
         "        dw ADD\n"
         "        db 'R'\n"
         "        dw $E000\n"
         "        db '-'\n"
         "        dw SUB\n"
         "        db '='\n"
         "        dw SHOW\n"
         "        db 0\n"
         "; Started by hand from the ROM at E000: clears 0100-01FF, counts in $40\n"
         "; the bytes that read back as zero, and shows the count.\n"
         "TEST    ldx #$0100\n"
         "        clr $40\n"
         "T1      clr 0,x\n"
         "        tst 0,x\n"
         "        bne T2\n"
         "        inc $40\n"
         "T2      inx\n"
         "        cpx #$0200\n"
         "        bne T1\n"
         "        ldaa $40\n"
         "        jsr $E006\n"
         "        jmp $E000\n",
         {"CODE F018", "CODE F01D", "CODE F022", "CODE F036"}},
        {"a hook in the direct page: its address stored, then loaded and called through",
         "START   lds #$7F\n"
         "        ldx #QUIET\n"
         "        stx $58\n"
         "LOOP    ldaa $8000\n"
         "        ldx $58\n"
         "        jsr 0,x\n"
         "        bra LOOP\n"
         "        db 0\n"
         "QUIET   clra\n"
         "        rts\n",
         {"SUBR F012"}},
        {"a table of pointers to messages stepped through: data, though one message decodes as "
         "code",
         "START   lds #$7F\n"
         "LOOP    ldab $8000\n"
         "        andb #3\n"
         "        ldx #MSGS-2\n"
         "M1      inx\n"
         "        inx\n"
         "        decb\n"
         "        bpl M1\n"
         "        ldx 0,x\n"
         "M2      ldaa 0,x\n"
         "        beq LOOP\n"
         "        staa $8001\n"
         "        inx\n"
         "        bra M2\n"
         "        db $FF\n"
         "MSGS    dw MSGA, MSGB, MSGC, MSGD\n"
         "MSGA    asc \"A\"\n"
         "        db 0\n"
         "MSGB    db $36, $4F, $8D, $20, 0\n"
         "MSGC    db $CE, $F0, $00, $39, 0\n"
         "MSGD    asc \"DONE\"\n"
         "        db 0\n",
         {}},
    };
    for (const Program& p : programs) {
        // Adds the case's name to the failures below, which otherwise would all point at the same
        // source lines.
        SCOPED_TRACE(p.name);
        // A new directory for each program keeps a T.BIN or T2.CMD of the case before from being
        // picked up, which matters because all cases use the same file names.
        TempDir dir;
        // kHead becomes a std::string first, since two plain character pointers cannot be added.
        // The result holds the addresses where the program really has instructions, which the loop
        // over the added lines uses.
        const Assembly truth = AssembleWithCrasm(dir, "T", std::string(kHead) + p.body + kVectors);
        // A program that does not assemble ends the whole test, and the cases after it are not
        // run. The checks that follow are EXPECTs, so a wrong suggestion in one program does not
        // hide the results of the next.
        ASSERT_TRUE(truth.ok);
        // There is no RST, CODE or SUBR line, so whatever is traced before the first suggestion
        // comes from the vectors inside the image.
        WriteFile(dir / "T.CMD", "LOAD T.BIN F000\r\n");
        const RunResult r = RunSuggestBinary(dir.path, {"T.CMD"});
        EXPECT_EQ(r.status, 0);
        // Skips the LOAD line, which the tool repeats at the top of its output. The comment lines
        // with the evidence are dropped by Directives, so the wording is not tied down here.
        const std::vector<std::string> added = Directives(r.out, 1);
        // Only the set of lines counts in this test; their order is pinned down in
        // SuggestionsInAddressOrderATableAsOneBlock.
        EXPECT_EQ(Sorted(added), Sorted(p.expected));
        for (const std::string& line : added) {
            // The address is what follows a four-letter directive and a space, so CODE F017 gives
            // F017, read as hexadecimal. This holds for CODE and SUBR but not for three-letter
            // lines such as RST. The check does not lean on the expected list: when the comparison
            // above fails, it tells whether the stray address lies inside an instruction or in
            // data, or is at least a real start.
            EXPECT_EQ(truth.instructions.count(
                          static_cast<std::uint16_t>(std::stoul(line.substr(5), nullptr, 16))),
                      1u)
                << line << " is no instruction start";
        }
        // The output is taken as the input of a second run and must come back byte for byte. The
        // new lines make the suggested code traced, so this shows that newly traced code does not
        // give rise to further suggestions, and that the comment lines written by the first run
        // are carried over without being doubled. The second file sits in the same directory
        // because it loads T.BIN by name.
        WriteFile(dir / "T2.CMD", r.out);
        EXPECT_EQ(RunSuggestBinary(dir.path, {"T2.CMD"}).out, r.out) << "a second run added lines";
    }
}

// The example's SUBR line, FE95 FE99 FEA5 from crasm's listing, comes out of
// the example without it as one block, in address order, the entries of one
// table, and the listing is the reviewed one.
TEST(Suggest, ExampleSubrLineReproduced) {
    TempDir dir;
    // The comment line at the top is part of the input on purpose of the comparison below: the
    // output has to begin with both of these lines unchanged.
    const std::string input =
        "* The example monitor without its SUBR line\r\n"
        "LOAD monitor.bin FE00\r\n";
    WriteFile(dir / "M.CMD", input);
    WriteFile(dir / "monitor.bin", ReadFile(kExamples + "/monitor.bin"));
    // The image must be in the directory under the name in the LOAD line before this run.
    const RunResult r = RunSuggestBinary(dir.path, {"M.CMD"});
    // The counts tie down the effect of the lines as well as their number: the three entries bring
    // in 248 - 181 = 67 bytes of code that the vectors alone do not reach.
    EXPECT_EQ(r.err,
              "dadaze-suggest: M.CMD: 3 suggestions: 248 of 512 loaded bytes traced as code, up "
              "from 181\n");
    EXPECT_EQ(r.status, 0);
    // The evidence of the table counts for each of its entries: 5 for the records, 4 for the LDX
    // and 2 for the JSR make 11. FE95 adds 3 for following a BRA and 1 for what it decodes to,
    // giving 15; FE99 adds 9, giving 20; FEA5 adds 12, giving 23. All pass the threshold of 10. A
    // change to any weight or to the wording shows up here, since the whole text is compared.
    EXPECT_EQ(r.out,
              input +
                  "* 3 entries of 3 records (key+word) at FF06 (+5), LDX #FF06 at FE2C (+4), JSR "
                  "00,X at FE3E (+2); threshold 10\r\n"
                  "*   FE95: entry 1; follows the BRA at FE93 (+3); decodes as 2 instructions, 1 "
                  "joins (+1); total 15\r\n"
                  "*   FE99: entry 2; decodes as 6 instructions, 2 to labels, 1 joins, 1 shared "
                  "data (+9); total 20\r\n"
                  "*   FEA5: entry 3; decodes as 31 instructions, 4 to labels, 2 loops and "
                  "skips (+12); total 23\r\n"
                  "SUBR FE95 FE99 FEA5\r\n");
    // Runs the written file through dadaze itself, which has to accept the evidence comments and
    // the SUBR line. The result is compared with the example's stored listing byte for byte, so an
    // entry that is missing, extra or of the wrong kind can show even if the text above were
    // changed along with the tool.
    WriteFile(dir / "M2.CMD", r.out);
    EXPECT_EQ(RunDadazeBinary(dir.path, {"M2.CMD"}).out, ReadFile(kExamples + "/monitor.lst"));
}

// --explain writes a line for every address weighed, round by round, with
// its evidence, the points, the threshold and what became of it, on
// standard error; the command file written is the same.
TEST(Suggest, ExplainTellsEveryAddressWeighed) {
    TempDir dir;
    // ECHO2 at F020 comes right after PUTC's RTS at F01F, and SPARE at F02A right after ECHO2's
    // own RTS at F029. SPARE therefore has no RTS of traced code before it until ECHO2 is
    // accepted, which is what brings about a second round. It uses no label of the program, so its
    // only points are those for its place.
    const Assembly rom = AssembleWithCrasm(dir, "T",
                                           std::string(kHead) +
                                               "START   lds #$7F\n"
                                               "LOOP    jsr GETC\n"
                                               "        jsr PUTC\n"
                                               "        bra LOOP\n"
                                               "GETC    ldaa $8000\n"
                                               "        lsra\n"
                                               "        bcc GETC\n"
                                               "        ldaa $8001\n"
                                               "        rts\n"
                                               "PUTC    ldab $8000\n"
                                               "        andb #2\n"
                                               "        beq PUTC\n"
                                               "        staa $8001\n"
                                               "        rts\n"
                                               "ECHO2   jsr GETC\n"
                                               "        jsr PUTC\n"
                                               "        jsr PUTC\n"
                                               "        rts\n"
                                               "SPARE   ldaa #1\n"
                                               "        staa $40\n"
                                               "        rts\n" +
                                               kVectors);
    ASSERT_TRUE(rom.ok);
    WriteFile(dir / "T.CMD", "LOAD T.BIN F000\r\n");
    // This run without the option is the standard for both streams of the runs below. It has to
    // use the same command file name, because the messages contain it.
    const RunResult plain = RunSuggestBinary(dir.path, {"T.CMD"});
    // The points add up as 3 + 10 = 13 in the first round and 3 + 0 = 3 in the second, on either
    // side of the threshold of 10. A rejected address gets its line too, with the same parts as an
    // accepted one, so the reader can see how far it fell short.
    const std::string weighed =
        "dadaze-suggest: T.CMD: round 1: F020: follows the RTS at F01F (+3); decodes as 4 "
        "instructions, 3 to labels (+10); total 13, threshold 10: suggested as SUBR\n"
        "dadaze-suggest: T.CMD: round 2: F02A: follows the RTS at F029 (+3); decodes as 3 "
        "instructions (+0); total 3, threshold 10: not suggested\n";
    // The second form checks that -- ends the options and that the file name after it is still
    // taken. The first element of the list names its type because the loop deduces the element
    // type from it; the bare braces of the second cannot supply one and are converted to it.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--explain", "T.CMD"}, {"--explain", "--", "T.CMD"}}) {
        const RunResult r = RunSuggestBinary(dir.path, arguments);
        EXPECT_EQ(r.out, plain.out);
        // The weighing lines come first and the usual summary after them, unchanged. Comparing the
        // whole stream also proves that no other address was weighed.
        EXPECT_EQ(r.err, weighed + plain.err);
        EXPECT_EQ(r.status, 0);
    }
    // SPARE's address F02A appears only in the explanation and not among the directives written.
    EXPECT_EQ(Directives(plain.out, 1), std::vector<std::string>{"SUBR F020"});
}

// A public table of 30 JMPs: one comment block, the entries in address
// order, and CODE lines of at most 128 characters that dadaze reads back as
// it reads one line per address. The closing line counts the bytes.
TEST(Suggest, ATableIsOneBlock) {
    // Thirty jumps of 3 bytes fill F000 to F059 and put START at F05A. The vectors lead to START,
    // and nothing in the program refers to the table, so its entries stay untraced until they are
    // suggested. The targets alternate between two routines that are traced already.
    std::string table;
    for (int i = 0; i < 30; ++i) {
        table += i % 2 == 0 ? "        jmp GETC\n" : "        jmp PUTC\n";
    }
    TempDir dir;
    const Assembly rom = AssembleWithCrasm(dir, "T",
                                           std::string(kHead) + table +
                                               "START   lds #$7F\n"
                                               "LOOP    jsr GETC\n"
                                               "        jsr PUTC\n"
                                               "        bra LOOP\n"
                                               "GETC    ldaa $8000\n"
                                               "        lsra\n"
                                               "        bcc GETC\n"
                                               "        ldaa $8001\n"
                                               "        rts\n"
                                               "PUTC    ldab $8000\n"
                                               "        andb #2\n"
                                               "        beq PUTC\n"
                                               "        staa $8001\n"
                                               "        rts\n" +
                                               kVectors);
    ASSERT_TRUE(rom.ok);
    WriteFile(dir / "T.CMD", "LOAD T.BIN F000\r\n");
    const RunResult r = RunSuggestBinary(dir.path, {"T.CMD"});
    // The evidence shared by the entries, 11 points, stands once in this heading. The lines below
    // it show only what an entry adds, here 3 for its jump to a known label, and the total of 14.
    std::string block = "* 30 entries of 30 JMPs at F000 (+11); threshold 10\r\n";
    std::string oneLineEach;
    // Builds two texts in step: the expected comment lines, and a command file with one CODE line
    // for each address. Entry i is at F000 + 3 * i, so the last, with i = 29, is at F057 and is
    // called entry 30. The longest line has 74 characters with its CR LF, which fits the buffer of
    // 96.
    for (int i = 0; i < 30; ++i) {
        char line[96];
        std::snprintf(
            line, sizeof line,
            "*   F%03X: entry %d; decodes as 1 instruction, 1 to labels (+3); total 14\r\n", 3 * i,
            i + 1);
        block += line;
        std::snprintf(line, sizeof line, "CODE F%03X\r\n", 3 * i);
        oneLineEach += line;
    }
    // CODE and 24 addresses of five characters each, space included, make 4 + 120 = 124
    // characters. A 25th would make 129, one over the limit, so the remaining six go on a line of
    // their own that repeats the directive.
    block +=
        "CODE F000 F003 F006 F009 F00C F00F F012 F015 F018 F01B F01E F021 F024 F027 F02A F02D "
        "F030 F033 F036 F039 F03C F03F F042 F045\r\n"
        "CODE F048 F04B F04E F051 F054 F057\r\n";
    // The full text is compared, so the addresses must be in order and no second heading may
    // appear where the CODE line breaks.
    EXPECT_EQ(r.out, "LOAD T.BIN F000\r\n" + block);
    // The 32 bytes traced at first are 11 from START on, 10 in GETC and 11 in PUTC. The table adds
    // 30 * 3 = 90, which makes 122. The total is written with a comma between the thousands.
    EXPECT_EQ(r.err,
              "dadaze-suggest: T.CMD: 30 suggestions: 122 of 4,096 loaded bytes traced as code, "
              "up from 32\n");
    EXPECT_EQ(r.status, 0);

    // The two command files name the same entries, one with comments and full lines, the other
    // bare. Equal listings show that dadaze takes in a line of this length to its end and that the
    // comments leave no trace in the listing.
    WriteFile(dir / "T2.CMD", r.out);
    WriteFile(dir / "EACH.CMD", "LOAD T.BIN F000\r\n" + oneLineEach);
    const RunResult written = RunDadazeBinary(dir.path, {"T2.CMD"});
    EXPECT_EQ(written.status, 0);
    EXPECT_EQ(written.out, RunDadazeBinary(dir.path, {"EACH.CMD"}).out);
    // The comparison above would also hold if both files were misread in the same way. The last
    // address of the second CODE line must therefore really be listed as an instruction.
    EXPECT_EQ(ListedInstructions(written.out).count(0xF057), 1u);
}

// A kit ROM below FFF8 whose last eight bytes are the vectors: nothing is
// traced until the RST, NMI and SWI lines that they offer are added (IRQ
// points into RAM).
TEST(Suggest, VectorsAtTheImageEnd) {
    TempDir dir;
    // This source does not use kHead and kVectors because its origin is E000 and its vectors end
    // at E0FF, which makes an image of 256 bytes. The last four words are in the order IRQ, SWI,
    // NMI and reset, so the word at E0FE names RESET. The IRQ word, 0100, lies outside the image
    // and cannot become a suggestion.
    const Assembly rom = AssembleWithCrasm(dir, "KIT",
                                           "        cpu 6800\n"
                                           "        output scode\n"
                                           "        * = $E000\n"
                                           "        code\n"
                                           "RESET   lds #$7F\n"
                                           "LOOP    ldaa $8000\n"
                                           "        staa $40\n"
                                           "        bra LOOP\n"
                                           "NMIH    rti\n"
                                           "SWIH    ldaa #1\n"
                                           "        staa $41\n"
                                           "        rti\n"
                                           "        * = $E0F8\n"
                                           "        dw $0100, SWIH, NMIH, RESET\n");
    ASSERT_TRUE(rom.ok);
    // No vector line is given and nothing is loaded at FFF8, so this run starts with no entry
    // point at all.
    WriteFile(dir / "KIT.CMD", "LOAD KIT.BIN E000\r\n");
    const RunResult r = RunSuggestBinary(dir.path, {"KIT.CMD"});
    EXPECT_EQ(r.err,
              "dadaze-suggest: KIT.CMD: nothing is traced: no vector is defined or loaded at "
              "FFF8-FFFF, and no CODE or SUBR line names loaded code; add RST, NMI, SWI and IRQ "
              "lines, or CODE lines, for the entry points.\n"
              "KIT.CMD:1: the last eight bytes of the image at E000-E0FF look like the four "
              "vectors (RST E000, NMI E00A, SWI E00B and IRQ 0100), as on boards that mirror "
              "them at FFF8; the lines RST E000, NMI E00A and SWI E00B are added to the command "
              "file written.\n"
              "dadaze-suggest: KIT.CMD: 3 suggestions: 16 of 256 loaded bytes traced as code, up "
              "from 0\n");
    // The lines are compared unsorted, so their order is checked as well. No IRQ line may be among
    // them.
    EXPECT_EQ(Directives(r.out, 1), (std::vector<std::string>{"RST E000", "NMI E00A", "SWI E00B"}));
    // The note that nothing is traced is advice and not an error: the status stays 0.
    EXPECT_EQ(r.status, 0);
    // The addresses are written out as numbers here; cutting them from the lines at position 5, as
    // other tests do, would lose the first digit after a three-letter directive.
    for (const int entry : {0xE000, 0xE00A, 0xE00B}) {
        EXPECT_EQ(rom.instructions.count(static_cast<std::uint16_t>(entry)), 1u);
    }
    // With the three lines in place the program has its entry points, so neither the note on
    // missing vectors nor the one on the end of the image may come back. The summary changes its
    // form when there is nothing to add: it gives the 16 traced bytes and leaves out the earlier
    // figure.
    WriteFile(dir / "KIT2.CMD", r.out);
    const RunResult again = RunSuggestBinary(dir.path, {"KIT2.CMD"});
    EXPECT_EQ(again.out, r.out);
    EXPECT_EQ(again.err,
              "dadaze-suggest: KIT2.CMD: no suggestions: 16 of 256 loaded bytes traced as code\n");
}

// The order of the suggestions is part of what dadaze-suggest writes: in
// address order, the entries of one table as one block where its first entry
// falls. The weighing takes the table's entries (ONE, TWO) first, as they
// are the strongest, then the code after the RTS of GETC (ECHO), below
// them; the code after the RTS of ONE (SHOW) only in a second round, once
// ONE is traced. Elsewhere the suggestions are compared as sets.
TEST(Suggest, SuggestionsInAddressOrderATableAsOneBlock) {
    TempDir dir;
    // The FF byte after ECHO keeps ONE from standing directly behind an RTS, and the one after
    // SHOW does the same for TWO. The two table entries thus score by the table and their own code
    // alone, while ECHO and SHOW, which nothing refers to, score by the RTS before them. Without
    // the FF bytes the points in the expected text would differ.
    const Assembly rom = AssembleWithCrasm(dir, "T",
                                           std::string(kHead) +
                                               "START   lds #$7F\n"
                                               "        ldx #TABLE\n"
                                               "        ldx 0,x\n"
                                               "        jsr 0,x\n"
                                               "LOOP    jsr GETC\n"
                                               "        bra LOOP\n"
                                               "GETC    ldaa $8000\n"
                                               "        rts\n"
                                               "ECHO    jsr GETC\n"
                                               "        staa $8001\n"
                                               "        jsr GETC\n"
                                               "        rts\n"
                                               "        db $FF\n"
                                               "ONE     ldaa #1\n"
                                               "        staa $40\n"
                                               "        jsr GETC\n"
                                               "        rts\n"
                                               "SHOW    jsr GETC\n"
                                               "        staa $8002\n"
                                               "        jsr GETC\n"
                                               "        rts\n"
                                               "        db $FF\n"
                                               "TWO     clr $40\n"
                                               "        jsr GETC\n"
                                               "        rts\n"
                                               "TABLE   dw ONE, TWO\n" +
                                               kVectors);
    ASSERT_TRUE(rom.ok);
    WriteFile(dir / "T.CMD", "LOAD T.BIN F000\r\n");
    const RunResult r = RunSuggestBinary(dir.path, {"T.CMD"});
    // The shared evidence is 4 + 4 + 2 = 10, and each table entry adds 4 to reach 14. ECHO and
    // SHOW get 3 + 7 = 10, which equals the threshold and is enough. The block stands at the place
    // of F01E, its first entry, and carries F031 with it, so SHOW at F026 comes after the block
    // although its address is lower than F031. SHOW was found in a later round, yet it is not
    // simply put at the end.
    EXPECT_EQ(
        r.out,
        "LOAD T.BIN F000\r\n"
        "* F013: follows the RTS at F012 (+3); decodes as 4 instructions, 2 to labels (+7); "
        "total 10, threshold 10\r\n"
        "SUBR F013\r\n"
        "* 2 entries of 2 words (word) at F038 (+4), LDX #F038 at F003 (+4), JSR 00,X at "
        "F008 (+2); threshold 10\r\n"
        "*   F01E: entry 1; decodes as 4 instructions, 1 to labels (+4); total 14\r\n"
        "*   F031: entry 2; decodes as 3 instructions, 1 to labels, 1 shared data (+4); total "
        "14\r\n"
        "SUBR F01E F031\r\n"
        "* F026: follows the RTS at F025 (+3); decodes as 4 instructions, 2 to labels (+7); "
        "total 10, threshold 10\r\n"
        "SUBR F026\r\n");
    // The 19 bytes traced at first are F000 to F012. ECHO and SHOW add 10 each, ONE 8 and TWO 7,
    // which makes 54. The FF bytes and the table itself are not counted as code.
    EXPECT_EQ(r.err,
              "dadaze-suggest: T.CMD: 4 suggestions: 54 of 4,096 loaded bytes traced as code, up "
              "from 19\n");
    EXPECT_EQ(r.status, 0);
    // Checks the addresses in the expected text against the assembly, so that a mistake in editing
    // the program and the text together would still be noticed.
    for (const int entry : {0xF013, 0xF01E, 0xF026, 0xF031}) {
        EXPECT_EQ(rom.instructions.count(static_cast<std::uint16_t>(entry)), 1U) << entry;
    }
}

// Two images: a table ROM at E000 whose words name the four command
// handlers of the program ROM at F000, which reads the table through X and
// calls the word it picks. The handlers, in the second image, are suggested
// from the table in the first.
TEST(Suggest, TableInOneImageNamesCodeInTheOther) {
    TempDir dir;
    // The two ROMs are assembled on their own and cannot share labels, so the table gives the
    // handlers' addresses as numbers. They must agree with the origins F040, F048, F050 and F058
    // in the program below. The message after the table ends the run of words with bytes that name
    // no handler.
    const Assembly tables = AssembleWithCrasm(dir, "TABLES",
                                              "        cpu 6800\n"
                                              "        output scode\n"
                                              "        * = $E000\n"
                                              "        code\n"
                                              "COMMANDS dw $F040, $F048, $F050, $F058\n"
                                              "HELLO   asc \"HELLO\"\n"
                                              "        db 4\n");
    ASSERT_TRUE(tables.ok);
    // The address in the table is worked out in RAM: E000 is stored at $40 and $41, and the key,
    // cut down to 0, 2, 4 or 6, is added to the low byte. A key of 4 gives E004, where the word is
    // F050. The LDX that names the table is thus separated from the LDX 0,X and the JSR 0,X that
    // use it by a store and a reload of X, and the table must still be linked to the call.
    const Assembly program = AssembleWithCrasm(dir, "PROGRAM",
                                               std::string(kHead) +
                                                   "START   lds #$7F\n"
                                                   "LOOP    ldaa $8000\n"
                                                   "        anda #6\n"
                                                   "        ldx #$E000\n"
                                                   "        stx $40\n"
                                                   "        adda $41\n"
                                                   "        staa $41\n"
                                                   "        ldx $40\n"
                                                   "        ldx 0,x\n"
                                                   "        jsr 0,x\n"
                                                   "        ldaa #'>'\n"
                                                   "        jsr PUTC\n"
                                                   "        bra LOOP\n"
                                                   "PUTC    ldab $8000\n"
                                                   "        andb #2\n"
                                                   "        beq PUTC\n"
                                                   "        staa $8001\n"
                                                   "        rts\n"
                                                   "        * = $F040\n"
                                                   "        ldaa #'A'\n"
                                                   "        jsr PUTC\n"
                                                   "        rts\n"
                                                   "        * = $F048\n"
                                                   "        ldaa #'B'\n"
                                                   "        jsr PUTC\n"
                                                   "        rts\n"
                                                   "        * = $F050\n"
                                                   "        clr $8001\n"
                                                   "        jsr PUTC\n"
                                                   "        rts\n"
                                                   "        * = $F058\n"
                                                   "        inc $41\n"
                                                   "        rts\n" +
                                                   kVectors);
    ASSERT_TRUE(program.ok);
    // Both images belong to one command file, so the expected output begins with two lines instead
    // of one.
    const std::string input = "LOAD TABLES.BIN E000\r\nLOAD PROGRAM.BIN F000\r\n";
    WriteFile(dir / "TWO.CMD", input);
    const RunResult r = RunSuggestBinary(dir.path, {"TWO.CMD"});
    // The table gives 6 + 4 + 2 = 12 points to each handler. F040 and F048 add 3 for 15, F050 adds
    // 4 for 16 and F058 adds 1 for 13. F058 calls no routine, so it passes the threshold of 10 on
    // the strength of the table. The heading names E000 in the first image and the two
    // instructions in the second.
    EXPECT_EQ(r.out,
              input +
                  "* 4 entries of 4 words (word) at E000 (+6), LDX #E000 at F008 (+4), JSR 00,X at "
                  "F015 (+2); threshold 10\r\n"
                  "*   F040: entry 1; decodes as 3 instructions, 1 to labels (+3); total 15\r\n"
                  "*   F048: entry 2; decodes as 3 instructions, 1 to labels (+3); total 15\r\n"
                  "*   F050: entry 3; decodes as 3 instructions, 1 to labels, 1 shared data (+4); "
                  "total 16\r\n"
                  "*   F058: entry 4; decodes as 2 instructions, 1 shared data (+1); total 13\r\n"
                  "SUBR F040 F048 F050 F058\r\n");
    // The table image has 14 bytes, 8 of words and 6 of message, so 4,096 + 14 = 4,110 are loaded.
    // The handlers are 6, 6, 7 and 4 bytes long, and 41 + 23 = 64.
    EXPECT_EQ(r.err,
              "dadaze-suggest: TWO.CMD: 4 suggestions: 64 of 4,110 loaded bytes traced as code, up "
              "from 41\n");
    EXPECT_EQ(r.status, 0);
    // The 2 passes over both LOAD lines. The addresses are looked up in the program's assembly and
    // not in that of the table, so a suggestion inside the table ROM would fail here.
    for (const std::string& line : Directives(r.out, 2)) {
        EXPECT_EQ(program.instructions.count(
                      static_cast<std::uint16_t>(std::stoul(line.substr(5), nullptr, 16))),
                  1u)
            << line << " is no instruction start";
    }
}

}  // namespace
}  // namespace dadaze::test
