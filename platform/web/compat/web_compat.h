// What the Linux side of the PC asks of its C library and the browser's
// lacks, included ahead of every file of the web build.
//
// renameat2: the page's folder is the program's alone (the storage is copied
// in at the start and out after changes, and no other process shares the
// copy), so a look and a rename in one call without a wait between them is
// as safe as the kernel's flag against replacing. An exchange of names is
// not there: EINVAL, as from a Linux file system without it, and the careful
// save falls back to its plain rename.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

// Open file description locks: the browser's fcntl knows only the process
// locks, which it grants at once. In the page that is the truth: the folder
// is a copy of the program's own, which no other program opens.
#undef F_OFD_SETLK
#define F_OFD_SETLK F_SETLK
#undef F_OFD_SETLKW
#define F_OFD_SETLKW F_SETLKW
#undef F_OFD_GETLK
#define F_OFD_GETLK F_GETLK

#ifdef __cplusplus
extern "C" {
#endif
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#define RENAME_EXCHANGE (1 << 1)
static inline int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    if (flags & RENAME_EXCHANGE) {
        errno = EINVAL;
        return -1;
    }
    if (flags & RENAME_NOREPLACE) {
        struct stat there;
        if (fstatat(toFolder, to, &there, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = EEXIST;
            return -1;
        }
        if (errno != ENOENT) return -1;
    }
    return renameat(fromFolder, from, toFolder, to);
}
#endif
#ifdef __cplusplus
}
#endif
