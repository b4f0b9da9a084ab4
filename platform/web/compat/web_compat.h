// What the Linux side of the PC asks of its C library and the browser's
// lacks, included ahead of every file of the web build. The storage there
// has no exchange of names and no flag against replacing: renameat2 answers
// EINVAL, as a Linux file system without the flags does, and the careful save
// falls back to its plain rename.
#pragma once

#include <errno.h>

#ifdef __cplusplus
extern "C" {
#endif
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#define RENAME_EXCHANGE (1 << 1)
static inline int renameat2(int, const char*, int, const char*, unsigned) {
    errno = EINVAL;
    return -1;
}
#endif
#ifdef __cplusplus
}
#endif
