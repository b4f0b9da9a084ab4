/* Whole-process wall time and peak memory of a few commands, measured in
 * interleaved rounds: each round runs every command once, in an order that
 * turns by one place from round to round, so that a slow spell of the
 * machine falls on all of them alike. The time runs from the spawn to the
 * end of the wait; the peak memory is the child's maximum resident set.
 *
 *   proctime ROUNDS WARMUP NAME=COMMAND ...
 *
 * A COMMAND is split at blanks; "<file" and ">file" redirect standard input
 * and output (otherwise /dev/null for both); "~pattern" removes the files it
 * matches before each run, outside the time, so that the command makes them
 * anew; "sh:..." runs the rest through /bin/sh -c (after a "~pattern " at
 * its start). Prints one line a command: median, 10th and 90th percentile
 * (ms), the spread (p90 - p10) against the median, the peak RSS (KiB), and
 * the median CPU time (ms, user and system, from the child's rusage): on a
 * machine that others load, the wall time mostly measures the waits for a
 * core, the CPU time what the program itself costs.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <glob.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

enum { MaxCommands = 16, MaxWords = 32 };

struct Command {
    const char *name;
    char *argv[MaxWords + 1];
    const char *in, *out, *removed;
    double *ms, *cpu;
    long maxRss;
};

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void Parse(struct Command *c, char *spec) {
    char *eq = strchr(spec, '=');
    if (eq == NULL) {
        fprintf(stderr, "proctime: %s: want NAME=COMMAND\n", spec);
        exit(2);
    }
    *eq = '\0';
    c->name = spec;
    c->in = c->out = "/dev/null";
    char *text = eq + 1;
    int n = 0;
    if (text[0] == '~' && strchr(text, ' ') != NULL) {
        c->removed = text + 1;
        text = strchr(text, ' ');
        *text++ = '\0';
    }
    if (strncmp(text, "sh:", 3) == 0) {
        c->argv[n++] = "/bin/sh";
        c->argv[n++] = "-c";
        c->argv[n++] = text + 3;
    } else {
        for (char *word = strtok(text, " "); word != NULL && n < MaxWords; word = strtok(NULL, " ")) {
            if (word[0] == '<')
                c->in = word + 1;
            else if (word[0] == '>')
                c->out = word + 1;
            else if (word[0] == '~')
                c->removed = word + 1;
            else
                c->argv[n++] = word;
        }
    }
    c->argv[n] = NULL;
}

static double RunOnce(struct Command *c, double *cpu) {
    if (c->removed != NULL) {
        glob_t found;
        if (glob(c->removed, 0, NULL, &found) == 0)
            for (size_t i = 0; i < found.gl_pathc; ++i) unlink(found.gl_pathv[i]);
        globfree(&found);
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, c->in, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, c->out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const double start = Now();
    pid_t pid;
    if (posix_spawnp(&pid, c->argv[0], &files, NULL, c->argv, environ) != 0) {
        perror(c->argv[0]);
        exit(1);
    }
    int status;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) exit(1);
    const double ms = Now() - start;
    posix_spawn_file_actions_destroy(&files);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "proctime: %s ended with status %d\n", c->name, status);
        exit(1);
    }
    if (usage.ru_maxrss > c->maxRss) c->maxRss = usage.ru_maxrss;
    *cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return ms;
}

static int ByValue(const void *a, const void *b) {
    const double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char **argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: proctime ROUNDS WARMUP NAME=COMMAND ...\n");
        return 2;
    }
    const int rounds = atoi(argv[1]), warmup = atoi(argv[2]);
    const int n = argc - 3 < MaxCommands ? argc - 3 : MaxCommands;
    struct Command commands[MaxCommands] = {0};
    for (int i = 0; i < n; ++i) {
        Parse(&commands[i], argv[3 + i]);
        commands[i].ms = calloc((size_t)rounds, sizeof(double));
        commands[i].cpu = calloc((size_t)rounds, sizeof(double));
    }
    for (int round = -warmup; round < rounds; ++round) {
        for (int k = 0; k < n; ++k) {
            struct Command *c = &commands[((round % n + n) + k) % n];
            double cpu = 0;
            const double ms = RunOnce(c, &cpu);
            if (round >= 0) {
                c->ms[round] = ms;
                c->cpu[round] = cpu;
            }
        }
    }
    printf("%-12s %9s %9s %9s %7s %9s %9s\n", "command", "median", "p10", "p90", "spread", "peak_KiB", "cpu_ms");
    for (int i = 0; i < n; ++i) {
        struct Command *c = &commands[i];
        qsort(c->ms, (size_t)rounds, sizeof(double), ByValue);
        qsort(c->cpu, (size_t)rounds, sizeof(double), ByValue);
        const double median = c->ms[rounds / 2], p10 = c->ms[rounds / 10], p90 = c->ms[rounds * 9 / 10];
        printf("%-12s %9.3f %9.3f %9.3f %6.0f%% %9ld %9.3f\n", c->name, median, p10, p90, 100 * (p90 - p10) / median,
               c->maxRss, c->cpu[rounds / 2]);
    }
    return 0;
}
