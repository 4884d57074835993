/* The layout of the .EXE: an MZ header written here, then the load image,
   which DOS puts at the segment behind the PSP. Two segments, as in the
   small model of DOS compilers:

   code (CS)  starts two paragraphs before the image, on the PSP's last 32
              bytes, so that a code offset is the offset in the file:
              0x20 on, .text; real mode runs code only in its first 64 KiB.
   data (DS, ES, SS)  starts at the first paragraph behind the code, less
              one, so that no object has the address 0:
              0x10 on, .data and .bss, which clang reaches with 16-bit
              absolute addresses (lld refuses to link them above 64 KiB),
              then the stack up to 64 KiB;
              64 KiB on, the constants, reached through 32-bit offsets in
              big real mode (start.S); behind them the heap, up to the end
              of the memory DOS gives the program, and in XMS memory above
              1 MiB. Pointers are data offsets; function pointers, code
              offsets.

   The gap between the stack and the constants is part of the file (zeros),
   which keeps the loader's work to a plain copy. The ELF file that lld
   writes is made a plain image by llvm-objcopy, which places each section
   at its load address (cmake/dos.cmake). */
ENTRY(_start)

HEADER_SIZE = 32;
MIN_STACK = 0x8000;
/* The conventional memory that a run needs beyond the image at least: the
   bounce buffer for XMS memory, and some. Without XMS memory a conversion
   needs about 300 KB more (the two stream buffers), and a program that
   does not get it says so. */
MIN_HEAP = 0xc000;
DATA_START = 0x10;

SECTIONS
{
  .header 0 : AT(0)
  {
    SHORT(0x5a4d)
    SHORT(__file_end % 512)           /* bytes in the last 512-byte page */
    SHORT((__file_end + 511) / 512)   /* pages, header included */
    SHORT(0)                          /* relocations */
    SHORT(HEADER_SIZE / 16)
    SHORT(MIN_HEAP / 16)              /* paragraphs needed behind the image */
    SHORT(0xffff)                     /* and as many as DOS has */
    SHORT(__data_segment - 2)         /* SS, relative to the image */
    SHORT(__stack_top)
    SHORT(0)                          /* checksum */
    SHORT(_start)
    SHORT(0xfffe)                     /* CS: two paragraphs before the image */
    SHORT(0x1c)                       /* relocation table: none */
    SHORT(0)                          /* overlay */
    LONG(0)
  }

  .text HEADER_SIZE : AT(HEADER_SIZE)
  {
    KEEP(*(.start))
    *(.text .text.*)
  }
  __code_end = .;
  ASSERT(__code_end <= 0x10000, "the code must fit in 64 KiB")

  /* The data segment, in paragraphs from the code segment. */
  __data_segment = ALIGN(__code_end, 16) / 16;
  .data DATA_START : AT(__data_segment * 16 + DATA_START)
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
  /* The stack takes what the variables leave. */
  __stack_top = 0xfff0;
  ASSERT(__variables_end + MIN_STACK <= __stack_top, "variables and stack must fit in 64 KiB")

  .rodata 0x10000 : AT(__data_segment * 16 + 0x10000)
  {
    *(.rodata .rodata.*)
    . = ALIGN(16);
  }
  __image_end = .;
  __file_end = LOADADDR(.rodata) + SIZEOF(.rodata);

  /DISCARD/ :
  {
    *(.comment) *(.note*) *(.eh_frame*) *(.debug*)
  }
}
