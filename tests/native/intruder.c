// What another local user would put where the bridge is expected: a library that
// only says, when it is loaded, which user loaded it.
#include <stdio.h>
#include <unistd.h>

__attribute__((constructor)) static void announce(void) {
  fprintf(stderr, "intruder loaded as uid %d\n", (int)getuid());
}
