/* The layout of the .EXE: an MZ header written here, then the load image,
   which DOS puts at the segment behind the PSP. The program's segment
   starts two paragraphs before it, on the PSP's last 32 bytes, so that an
   offset in the program's segment is the same as in the file, header
   included: CS, DS, ES and SS all hold that segment, and every offset
   below is one from its start (the header's bytes are never reached).

   0       the header; then .text, .data, .bss, and the stack up to 64 KiB:
           real mode runs code only there, and clang reaches variables with
           16-bit absolute addresses, which lld refuses to link above it.
   64 KiB  the constants, reached through 32-bit offsets in big real mode
           (start.S); the heap behind them, up to the end of the memory
           DOS gives the program, and in XMS memory above 1 MiB.

   The gap between the stack and the constants is part of the file (zeros),
   which keeps the loader's work to a plain copy. */
ENTRY(_start)

HEADER_SIZE = 32;
MIN_STACK = 0x2000;
/* The heap the program needs beyond the image in conventional memory:
   the two stream buffers and the bounce buffer for XMS memory. */
MIN_HEAP = 0x48000;

SECTIONS
{
  .header 0 :
  {
    SHORT(0x5a4d)
    SHORT(__image_end % 512)          /* bytes in the last 512-byte page */
    SHORT((__image_end + 511) / 512)  /* pages, header included */
    SHORT(0)                          /* relocations */
    SHORT(HEADER_SIZE / 16)
    SHORT(MIN_HEAP / 16)              /* paragraphs needed behind the image */
    SHORT(0xffff)                     /* and as many as DOS has */
    SHORT(0xfffe)                     /* SS: two paragraphs before the image */
    SHORT(__stack_top)
    SHORT(0)                          /* checksum */
    SHORT(_start)
    SHORT(0xfffe)                     /* CS, the same */
    SHORT(0x1c)                       /* relocation table: none */
    SHORT(0)                          /* overlay */
    LONG(0)
  }

  .text HEADER_SIZE :
  {
    KEEP(*(.start))
    *(.text .text.*)
  }
  .data :
  {
    *(.data.start)
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  .bss (NOLOAD) :
  {
    *(.bss .bss.*)
    *(COMMON)
  }
  __variables_end = .;
  /* The stack takes what the code and the variables leave. */
  __stack_top = 0xfff0;
  ASSERT(__variables_end + MIN_STACK <= __stack_top, "code, variables and stack must fit in 64 KiB")

  .rodata 0x10000 :
  {
    *(.rodata .rodata.*)
  }
  . = ALIGN(16);
  __image_end = .;

  /DISCARD/ :
  {
    *(.comment) *(.note*) *(.eh_frame*) *(.debug*)
  }
}
