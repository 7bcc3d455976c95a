/* A preloaded timer of the window's start: exec to the first SDL_RenderPresent.
 *
 *   cc -O2 -shared -fPIC -o first-present.so bench/first-present.c -ldl
 *   TOLLIVAR_T0_NS=$(date +%s%N) LD_PRELOAD=./first-present.so tollivar ...
 *
 * TOLLIVAR_T0_NS is the wall clock (ns since the epoch) taken just before the exec. On the first
 * present the shim writes "first-present-ms N" to stderr (or appends it to the file named by
 * TOLLIVAR_FIRST_PRESENT_OUT) and, when TOLLIVAR_FIRST_PRESENT_EXIT is set, ends the process
 * right after that present, so a round of starts does not wait for a window to be closed. It is
 * not linked into the game. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*PresentFn)(void*);

void SDL_RenderPresent(void* renderer) {
    static int presented = 0;
    static PresentFn real = 0;
    if (!real) real = (PresentFn)dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    if (presented) return;
    presented = 1;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const char* t0 = getenv("TOLLIVAR_T0_NS");
    if (!t0) return;
    const double ms = ((double)now.tv_sec * 1e9 + (double)now.tv_nsec - strtod(t0, 0)) / 1e6;
    const char* out = getenv("TOLLIVAR_FIRST_PRESENT_OUT");
    FILE* f = out ? fopen(out, "a") : stderr;
    if (f) {
        fprintf(f, "first-present-ms %.1f\n", ms);
        if (f != stderr) fclose(f);
    }
    if (getenv("TOLLIVAR_FIRST_PRESENT_EXIT")) _exit(0);
}
