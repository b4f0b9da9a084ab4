/* The floor line of the converter benchmark: the least a program can do to
 * turn NAME.PCX into NAME.btm. It reads the whole picture with one read,
 * decodes the 200 run-length lines of 320 bytes, takes the palette from the
 * end of the file (divided by 4) and writes the 64769 bytes with one write.
 * No display, no key, no checks beyond what keeps it in its buffers.
 *
 *   pcx_floor NAME
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    char name[4096];
    snprintf(name, sizeof name, "%s.PCX", argv[1]);
    int fd = open(name, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < 128 + 769) return 1;
    unsigned char *pcx = malloc((size_t)st.st_size);
    if (pcx == NULL || read(fd, pcx, (size_t)st.st_size) != st.st_size) return 1;
    close(fd);

    static unsigned char btm[768 + 64001];
    const unsigned char *palette = pcx + st.st_size - 768;
    for (int i = 0; i < 768; ++i) btm[i] = palette[i] >> 2;
    unsigned char *out = btm + 768;
    const unsigned char *in = pcx + 128, *end = pcx + st.st_size;
    for (int at = 0; at < 64000 && in < end;) {
        unsigned char b = *in++;
        int count = 1;
        if ((b & 0xC0) == 0xC0 && in < end) {
            count = b & 0x3F;
            b = *in++;
        }
        if (count > 64000 - at) count = 64000 - at;
        memset(out + at, b, (size_t)count);
        at += count;
    }

    snprintf(name, sizeof name, "%s.btm", argv[1]);
    fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || write(fd, btm, sizeof btm) != (ssize_t)sizeof btm || close(fd) != 0) return 1;
    puts("done");
    return 0;
}
