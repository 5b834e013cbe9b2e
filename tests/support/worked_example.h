#pragma once
// The worked example of the listing: 38 bytes at 1000, a small program
// entered at 1000 (RST) followed by a table that it reads, and the exact
// listing of it with and without the address column.

#include <initializer_list>

namespace dadaze::test {

inline constexpr std::initializer_list<int> kWorkedExampleBytes = {
    0x8E, 0x01, 0xFF, 0xCE, 0x10, 0x20, 0x96, 0x40, 0xA7, 0x00, 0xC6, 0x08, 0xBD,
    0x10, 0x14, 0x5A, 0x26, 0xFA, 0x20, 0xFE, 0xB6, 0x10, 0x1C, 0x39, 0x00, 0x01,
    0x02, 0x03, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A};

inline constexpr const char* kWorkedExamplePlain =
    "RSTLOC   LDS     #$01FF\r\n"
    "         LDX     #$1020\r\n"
    "         LDA A   $0040   \r\n"
    "         STA A   $00,X\r\n"
    "         LDA B   #$08\r\n"
    "L_100C   JSR     S_1014   \r\n"
    "         DEC B\r\n"
    "         BNE     L_100C   \r\n"
    "L_1012   BRA     L_1012   \r\n"
    "S_1014   LDA A   D_101C   \r\n"
    "         RTS  \r\n"
    "\r\n"
    "         FCB     $00,  $01,  $02,  $03\r\n"
    "D_101C   FCB     $41,  $42,  $43,  $44,  $45,  $46,  $47,  $48\r\n"
    "         FCB     $49,  $4A\r\n"
    "\r\n";

inline constexpr const char* kWorkedExampleWithAddresses =
    "1000   RSTLOC   LDS     #$01FF\r\n"
    "1003            LDX     #$1020\r\n"
    "1006            LDA A   $0040   \r\n"
    "1008            STA A   $00,X\r\n"
    "100A            LDA B   #$08\r\n"
    "100C   L_100C   JSR     S_1014   \r\n"
    "100F            DEC B\r\n"
    "1010            BNE     L_100C   \r\n"
    "1012   L_1012   BRA     L_1012   \r\n"
    "1014   S_1014   LDA A   D_101C   \r\n"
    "1017            RTS  \r\n"
    "\r\n"
    "1018            FCB     $00,  $01,  $02,  $03\r\n"
    "101C   D_101C   FCB     $41,  $42,  $43,  $44,  $45,  $46,  $47,  $48\r\n"
    "1024            FCB     $49,  $4A\r\n"
    "\r\n";

}  // namespace dadaze::test
