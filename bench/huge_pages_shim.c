// A measurement aid for bench/kdf_cores.sh, never linked into the program: preloaded
// (LD_PRELOAD), it gives large anonymous mappings huge pages before they are first touched, as a
// kernel whose transparent huge pages are "always" gives them to every program. libsodium maps
// Argon2id's memory with MAP_POPULATE, which would fill it with small pages at once: the shim
// maps it without, advises huge pages, then populates it.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t off)
{
    static void* (*real)(void*, size_t, int, int, int, off_t);
    if (real == NULL)
        real = (void* (*)(void*, size_t, int, int, int, off_t))dlsym(RTLD_NEXT, "mmap");
    const size_t huge = (size_t)2 << 20;
    if (!(flags & MAP_ANONYMOUS) || len < 2 * huge)
        return real(addr, len, prot, flags, fd, off);
    void* p = real(addr, len, prot, flags & ~MAP_POPULATE, fd, off);
    if (p == MAP_FAILED)
        return p;
    const uintptr_t start = ((uintptr_t)p + huge - 1) & ~(uintptr_t)(huge - 1);
    const uintptr_t end = ((uintptr_t)p + len) & ~(uintptr_t)(huge - 1);
    if (end > start)
        madvise((void*)start, end - start, MADV_HUGEPAGE);
    if (flags & MAP_POPULATE)
        madvise(p, len, MADV_POPULATE_WRITE);
    return p;
}
