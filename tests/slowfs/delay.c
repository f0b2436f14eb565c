// Holds one delay in an atomic, read by the FUSE threads and written by delay_set and the follower
// thread without a lock. delay_wait compares its own start with the current delay on every pass,
// so a change reaches waits already under way. delay_follow starts a detached thread that copies
// the control file's value into the delay and acknowledges each new one.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include "delay.h"

#include <errno.h>
#include <fuse.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

static atomic_long delay_ms;
static const char* control_file;

void delay_set(long ms) { atomic_store(&delay_ms, ms); }

static long long now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

int delay_wait(void) {
    const long long start = now_ms();
    for (;;) {
        // Example: a wait started at 1000 with a 500 ms delay has 300 left at 1200; cut the delay
        // to 100 and left is -100, so the wait ends.
        const long long left = start + atomic_load(&delay_ms) - now_ms();
        if (left <= 0) return 0;
        if (fuse_interrupted()) return -EINTR;
        // A changed delay or an interrupt is seen within 10 ms.
        const long long step = left < 10 ? left : 10;
        const struct timespec pause = {0, (long)step * 1000000L};
        nanosleep(&pause, NULL);
    }
}

// Tells whoever changed the delay that it is now in force: CONTROL.applied holds the delay.
static void acknowledge(long ms) {
    char path[4096], temporary[4096];
    if (snprintf(path, sizeof path, "%s.applied", control_file) >= (int)sizeof path ||
        snprintf(temporary, sizeof temporary, "%s.applied.new", control_file) >=
            (int)sizeof temporary) {
        return;
    }
    FILE* file = fopen(temporary, "w");
    if (!file) return;
    const int written = fprintf(file, "%ld\n", ms) > 0;
    // Writing a new file and renaming it over the old one means a reader finds the old value or
    // the whole new one, never part of one.
    if (fclose(file) == 0 && written) rename(temporary, path);
}

static void* follow(void* unused) {
    (void)unused;
    long applied = -1;
    for (;;) {
        FILE* file = fopen(control_file, "r");
        long ms = 0;
        if (file) {
            // A missing file, unreadable text or a negative value keeps the delay as it was.
            if (fscanf(file, "%ld", &ms) == 1 && ms >= 0) delay_set(ms);
            fclose(file);
        }
        // applied starts at -1, so the first pass always acknowledges the delay in force.
        if (atomic_load(&delay_ms) != applied) {
            applied = atomic_load(&delay_ms);
            acknowledge(applied);
        }
        usleep(20000);
    }
    return NULL;
}

void delay_follow(const char* control) {
    control_file = control;
    pthread_t thread;
    if (pthread_create(&thread, NULL, follow, NULL) == 0) pthread_detach(thread);
}
