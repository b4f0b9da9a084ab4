/* The floor of a check of a level: a plain C loop that reads a .csv layer
 * as `tiled --export-map csv` writes it, the whole file at once, and takes
 * its numbers with strtol, as the least any reader of the map must do.
 *
 *   csv_floor FILE
 *
 * Prints how many numbers and their sum, so that the loop is not left out.
 */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    FILE *f = fopen(argv[1], "rb");
    if (!f) return 1;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    char *text = malloc((size_t)size + 1);
    if (!text || fread(text, 1, (size_t)size, f) != (size_t)size) return 1;
    text[size] = 0;
    fclose(f);
    long count = 0, sum = 0;
    char *p = text, *end;
    for (;;) {
        long v = strtol(p, &end, 10);
        if (end == p) {
            if (!*p) break;
            ++p;  /* a comma or a line end */
            continue;
        }
        ++count;
        sum += v;
        p = end;
    }
    printf("%ld numbers, sum %ld\n", count, sum);
    free(text);
    return 0;
}
