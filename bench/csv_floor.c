/* The floor of reading a .csv map: the whole file read into memory, then a
 * plain strtol loop over its numbers, each kept in an array as a reader
 * would keep it. Prints how many numbers it read.
 *
 *   csv_floor FILE.csv
 */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: csv_floor FILE.csv\n");
        return 2;
    }
    FILE *f = fopen(argv[1], "rb");
    if (!f) {
        perror(argv[1]);
        return 1;
    }
    size_t size = 0, capacity = 1 << 16;
    char *text = malloc(capacity + 1);
    for (size_t n; (n = fread(text + size, 1, capacity - size, f)) > 0;) {
        size += n;
        if (size == capacity) text = realloc(text, (capacity *= 2) + 1);
    }
    fclose(f);
    text[size] = '\0';
    size_t count = 0, room = 1 << 16;
    long *numbers = malloc(room * sizeof *numbers);
    for (char *p = text, *end; *p; p = end) {
        long v = strtol(p, &end, 10);
        if (end == p) {
            end = p + 1; /* a comma or a line's end */
            continue;
        }
        if (count == room) numbers = realloc(numbers, (room *= 2) * sizeof *numbers);
        numbers[count++] = v;
    }
    printf("%zu\n", count);
    free(numbers);
    free(text);
    return 0;
}
