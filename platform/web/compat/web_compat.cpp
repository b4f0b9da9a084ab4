// The Linux calls of the careful save that the browser's C library declares
// but does not carry. The page's storage keeps no extended attributes, has
// no blocks to reserve, and takes its randomness from the browser.
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

extern "C" {

ssize_t flistxattr(int, char*, size_t) {
    errno = ENOTSUP;
    return -1;
}
ssize_t fgetxattr(int, const char*, void*, size_t) {
    errno = ENOTSUP;
    return -1;
}
int fsetxattr(int, const char*, const void*, size_t, int) {
    errno = ENOTSUP;
    return -1;
}
int fremovexattr(int, const char*) {
    errno = ENOTSUP;
    return -1;
}
// Memory grows as it is written: there is nothing to reserve.
int fallocate(int, int, off_t, off_t) { return 0; }
ssize_t getrandom(void* into, size_t bytes, unsigned) {
    if (bytes > 256) bytes = 256;
    return getentropy(into, bytes) == 0 ? static_cast<ssize_t>(bytes) : -1;
}

}
