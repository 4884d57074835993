// Where DOS starts the program: the machine is checked, the segment limits
// are raised, and the C++ side is entered with DS, ES and SS holding the
// program's data segment.
//
// The memory model (exe.ld): code in its own segment, the first 64 KiB of
// which real mode runs; variables and the stack in the first 64 KiB of the
// data segment, where clang's 16-bit absolute addresses reach; constants
// and the heap above, reached with 32-bit offsets. Those need "big real
// mode": data segment limits of 4 GiB, which only a short trip through
// protected mode sets. Under a V86 monitor (EMM386, QEMM, a Windows DOS
// box) that trip is impossible, and the program refuses to run. clang emits
// bswap, so the processor must be a 486 or later; an 8086 or a 286 is told
// so before any 32-bit instruction runs.
        .code16
        .section .start, "ax"
        .globl _start
_start:
        // DS and ES hold the PSP. The PSP's word at 2 is the segment just
        // behind the memory DOS gave the program; at 80h lies the command tail.
        mov     %cs, %ax
        add     $__data_segment, %ax
        cli
        mov     %ax, %ss
        mov     $__stack_top, %sp
        sti
        mov     %ds, %bx
        mov     %ax, %es
        mov     $0x80, %si
        mov     $qvl_dos_command_tail, %di
        mov     $128, %cx
        cld
        rep movsb
        mov     %ax, %ds
        mov     %bx, qvl_dos_psp_segment
        mov     %bx, %es
        mov     %es:2, %ax
        mov     %ax, qvl_dos_memory_top
        mov     %ds, %ax
        mov     %ax, %es
        mov     %cs, qvl_dos_code_segment

        // An 8086 keeps flag bits 12 to 15 set; a 286 keeps them clear in
        // real mode; a 386 cannot set the alignment-check flag.
        pushf
        pop     %ax
        and     $0x0fff, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        and     $0xf000, %ax
        cmp     $0xf000, %ax
        je      .Lnot_486
        or      $0xf000, %ax
        push    %ax
        popf
        pushf
        pop     %ax
        test    $0xf000, %ax
        jz      .Lnot_486
        pushfl
        popl    %eax
        movl    %eax, %ecx
        xorl    $0x40000, %eax
        pushl   %eax
        popfl
        pushfl
        popl    %eax
        pushl   %ecx
        popfl
        xorl    %ecx, %eax
        testl   $0x40000, %eax
        jz      .Lnot_486

        // The machine status word's PE bit is set in V86 mode.
        smsw    %ax
        test    $1, %al
        jnz     .Lv86

        // Big real mode: the GDT's base is linear, so it is computed from CS.
        xorl    %eax, %eax
        mov     %ds, %ax
        shll    $4, %eax
        movl    %eax, qvl_dos_base
        addl    $.Lgdt, %eax
        movl    %eax, .Lgdt_pointer + 2
        cli
        lgdtl   .Lgdt_pointer
        movl    %cr0, %eax
        orb     $1, %al
        movl    %eax, %cr0
        jmp     1f
1:      mov     $8, %bx
        mov     %bx, %ds
        mov     %bx, %es
        mov     %bx, %fs
        mov     %bx, %gs
        andb    $0xfe, %al
        movl    %eax, %cr0
        jmp     2f
2:      mov     %ss, %ax
        mov     %ax, %ds
        mov     %ax, %es
        mov     %ax, %fs
        mov     %ax, %gs
        sti

        // 32-bit code needs the high halves of the stack and frame
        // pointers clear.
        movzwl  %sp, %esp
        xorl    %ebp, %ebp
        calll   qvl_dos_start
        // Never returns: it ends the process itself.
        hlt

.Lnot_486:
        mov     $.Lnot_486_text, %dx
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4c03, %ax
        int     $0x21
.Lv86:
        mov     $.Lv86_text, %dx
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4c03, %ax
        int     $0x21

// Ctrl-C and Ctrl-Break: qvl_dos_break decides. It returns 0 to go on (an
// interruption held off for now), else the program ends as DOS ends it.
        .globl qvl_dos_break_entry
qvl_dos_break_entry:
        pushal
        push    %ds
        push    %es
        mov     %cs, %ax
        add     $__data_segment, %ax
        mov     %ax, %ds
        mov     %ax, %es
        cld
        calll   qvl_dos_break
        testl   %eax, %eax
        pop     %es
        pop     %ds
        popal
        jnz     3f
        iret
3:      ljmp    *%ss:qvl_dos_previous_break

// A critical error (a drive not ready, a write-protected disk): the call
// fails and the program says so, never "Abort, Retry, Ignore".
        .globl qvl_dos_critical_error_entry
qvl_dos_critical_error_entry:
        mov     $3, %al
        iret

        .section .data.start, "aw"
        .p2align 3
.Lgdt:
        .quad   0
        // A data segment: base 0, limit 4 GiB, writable.
        .quad   0x008f92000000ffff
.Lgdt_pointer:
        .word   15
        .long   0
.Lnot_486_text:
        .ascii  "This program needs a 486 or a later processor.\r\n$"
.Lv86_text:
        .ascii  "This program needs real mode: it can't run under EMM386, QEMM or Windows.\r\n$"

// qvl_dos_call(DosRegisters*), qvl_dos_multiplex(DosRegisters*) and
// qvl_dos_xms(DosRegisters*): int 21h, int 2Fh and a far call to the XMS
// driver with the registers of the record, which lies on the stack (it is
// reached through SS while DS holds what the call wants). The record gets
// the registers and the flags that the call returns.
        .macro  dos_call name, instruction:vararg
        .section .text.\name, "ax"
        .globl  \name
\name:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    20(%esp), %ebp
        push    %ds
        push    %es
        movw    2(%ebp), %bx
        movw    4(%ebp), %cx
        movw    6(%ebp), %dx
        movw    8(%ebp), %si
        movw    10(%ebp), %di
        movw    14(%ebp), %ax
        mov     %ax, %es
        movw    12(%ebp), %ax
        mov     %ax, %ds
        movw    0(%ebp), %ax
        // Some calls (the extended error, AH=59h) change BP.
        pushl   %ebp
        \instruction
        popl    %ebp
        pushf
        movw    %ax, 0(%ebp)
        movw    %bx, 2(%ebp)
        movw    %cx, 4(%ebp)
        movw    %dx, 6(%ebp)
        movw    %si, 8(%ebp)
        movw    %di, 10(%ebp)
        movw    %ds, 12(%ebp)
        movw    %es, 14(%ebp)
        popw    16(%ebp)
        pop     %es
        pop     %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl
        .endm

        dos_call qvl_dos_call, int $0x21
        dos_call qvl_dos_multiplex, int $0x2f
        dos_call qvl_dos_xms, lcallw *%ss:qvl_dos_xms_entry
