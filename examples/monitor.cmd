* The example monitor: a 512-byte ROM at the top of memory. Its reset,
* NMI, SWI and IRQ vectors are taken from the image (FFF8-FFFF).
LOAD monitor.bin FE00
* The command routines are reached only through CMDTAB (JSR 0,X), so the
* trace cannot find them: HELP, SHOWT and MEMORY, at the addresses that
* crasm's listing of monitor.asm gives.
SUBR FE95 FE99 FEA5
