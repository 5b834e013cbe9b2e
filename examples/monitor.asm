; A small MC6800 monitor, the example program that dadaze disassembles.
;
; Memory: RAM at 0000-007F, an MC6850 ACIA at 8000 (control/status) and
; 8001 (data), an interval timer whose status read at 8010 clears its
; interrupt request, and this program in a 512-byte ROM at FE00-FFFF
; with the hardware vectors in its last eight bytes; the unused ROM
; between the messages and the vectors reads FF.
;
; After reset the monitor sets the stack, resets and sets up the ACIA,
; prints its banner and then echoes what it receives. Return starts a
; fresh prompt line, "!" stops at a software interrupt that shows where it
; came from, and the commands of CMDTAB ("?" help, "T" timer ticks,
; "M" memory) run through an indirect call. The timer interrupt counts
; ticks; NMI restarts the monitor.
;
; Assemble with examples/build-image.sh.

        cpu 6800
        output scode

ACIACS  = $8000         ; ACIA control (write) and status (read)
ACIADA  = $8001         ; ACIA transmit and receive data
TIMER   = $8010         ; timer status; reading it acknowledges the IRQ

RAMTOP  = $007F         ; the stack grows down from the top of RAM
TICKS   = $0040         ; two bytes: timer ticks since reset
COLUMN  = $0042         ; characters echoed on the current line
MSGPTR  = $0043         ; two bytes: the entry of MSGTAB being printed
DUMPAT  = $0045         ; two bytes: the address that command M shows

RDRF    = $01           ; status: a character has been received
TDRE    = $02           ; status: the transmitter can take a character

        * = $FE00
        code

; Reset: stack, ACIA, tick count, banner, then the command loop.
RESET   lds #RAMTOP
        ldaa #$03       ; master reset of the ACIA
        staa ACIACS
        ldaa ACIAMODE
        staa ACIACS
        ldx #0
        stx TICKS
        ldx MSGTAB      ; the banner is the table's first entry
        jsr PUTSTR
        cli             ; timer interrupts from here on

; A new prompt line.
PROMPT  clr COLUMN
        ldab #1
        bsr PRTMSG
MLOOP   bsr GETCH
        cmpa #$0D
        beq PROMPT
        cmpa #'!'
        bne LOOKUP
        swi             ; the breakpoint handler shows this address
LOOKUP  ldx #CMDTAB
NEXTCMD tst 0,x
        beq ECHOCH
        cmpa 0,x
        beq RUNCMD
        inx
        inx
        inx
        bra NEXTCMD
RUNCMD  ldx 1,x
        jsr 0,x
        bra PROMPT
ECHOCH  bsr PUTCH
        ldab COLUMN
        incb
        stab COLUMN
        cmpb LINEMAX
        bne MLOOP
        bra PROMPT      ; a full line wraps onto a new prompt

; Prints message number B of MSGTAB.
PRTMSG  aslb
        addb #MSGTAB&$FF
        ldaa #MSGTAB>>8
        adca #0
        staa MSGPTR
        stab MSGPTR+1
        ldx MSGPTR
        ldx 0,x
; Prints the zero-terminated string at X.
PUTSTR  ldaa 0,x
        beq PUTSEND
        bsr PUTCH
        inx
        bra PUTSTR
PUTSEND rts

; Waits for a received character and returns it in A.
GETCH   ldaa ACIACS
        bita #RDRF
        beq GETCH
        ldaa ACIADA
        rts

; Sends the character in A when the transmitter is free; keeps B.
PUTCH   pshb
PUTWAIT ldab ACIACS
        bitb #TDRE
        beq PUTWAIT
        staa ACIADA
        pulb
        rts

; Sends A as two hexadecimal digits.
PUTHEX  psha
        lsra
        lsra
        lsra
        lsra
        bsr PUTNIB
        pula
PUTNIB  anda #$0F
        adda #'0'
        cmpa #'9'
        bls PUTDIG
        adda #'A'-'9'-1
PUTDIG  bra PUTCH

; Command "?": the help text.
HELP    ldab #2
        bra PRTMSG

; Command "T": the tick count in hexadecimal.
SHOWT   ldab #5
        bsr PRTMSG
        ldaa TICKS
        bsr PUTHEX
        ldaa TICKS+1
        bra PUTHEX

; Command "M": reads a four-digit address and shows the eight bytes there.
MEMORY  bsr GETBYTE
        staa DUMPAT
        bsr GETBYTE
        staa DUMPAT+1
        ldx DUMPAT
        ldab #8
MEMNEXT ldaa #' '
        bsr PUTCH
        ldaa 0,x
        bsr PUTHEX
        inx
        decb
        bne MEMNEXT
        rts

; Reads two hexadecimal digits, echoing them, and returns their value in A.
GETBYTE bsr GETNIB
        asla
        asla
        asla
        asla
        tab
        bsr GETNIB
        aba
        rts

; Reads and echoes one hexadecimal digit; returns its value in A.
GETNIB  bsr GETCH
        bsr PUTCH
        suba #'0'
        cmpa #9
        bls GETNEND
        suba #'A'-'9'-1
GETNEND anda #$0F
        rts

; Timer interrupt: acknowledge it and count the tick.
IRQSVC  ldaa TIMER
        ldx TICKS
        inx
        stx TICKS
        rti

; Software interrupt: report the return address that SWI stacked.
SWISVC  ldab #4
        jsr PRTMSG
        tsx             ; X points at the stacked CC, B, A, X, PC
        ldaa 5,x
        bsr PUTHEX
        ldaa 6,x
        bsr PUTHEX
        rti

; NMI: start again from the top.
NMISVC  ldab #3
        jsr PRTMSG
        jmp RESET

; Constants and the messages.
ACIAMODE db $15         ; clock / 16, 8 data bits, 1 stop bit, no interrupts
LINEMAX db 64           ; characters per line before the echo wraps

MSGTAB  dw BANNER, PRMPT, HELPTX, NMITX, BRKTX, TICKTX

; Command letters and their routines, ended by a zero.
CMDTAB  db '?'
        dw HELP
        db 'T'
        dw SHOWT
        db 'M'
        dw MEMORY
        db 0

BANNER  asc "\r\nMC6800 MONITOR 1.0"
        db 0
PRMPT   asc "\r\n> "
        db 0
HELPTX  asc "\r\n? HELP  T TICKS  M MEMORY  ! BREAK"
        db 0
NMITX   asc "\r\nNMI"
        db 0
BRKTX   asc "\r\nBREAK AT "
        db 0
TICKTX  asc "\r\nTICKS "
        db 0

; The hardware vectors.
        * = $FFF8
        dw IRQSVC, SWISVC, NMISVC, RESET
