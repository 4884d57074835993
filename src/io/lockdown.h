// Confining a process that handles outside input with code it did not
// write: qvlunpack, which unpacks with a library. The bounds are set before
// the input is read; the lock, once it has been read, leaves the process
// only what unpacking needs: memory, reading and writing the descriptors it
// already has, and ending. Linux only (lockdown_posix.cc, with seccomp);
// the builds without the helper do not compile it.
#pragma once

#include <cstdint>

namespace qvl {

// Lowers the address space the process may have to bytes, never raising it:
// an allocation beyond fails (std::bad_alloc) instead of taking the
// machine's memory. False when the system refuses.
bool limit_address_space(std::uint64_t bytes);

// From here on the process can no longer gain privileges, and any system
// call but read, write, the memory calls (brk, mmap, munmap, mremap), futex,
// rt_sigreturn, exit and exit_group ends it (SIGSYS): it can open, create or
// run nothing. False when the system refuses; the process is then unlocked.
bool lock_down();

}  // namespace qvl
