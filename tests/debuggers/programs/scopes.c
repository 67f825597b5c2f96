/* Nested scopes: a shadowed x in nested blocks, a block that has not started yet,
   and a function without parameters. */
#include <stdio.h>

int total;

__attribute__((noinline)) void note(int v) { total += v; }

__attribute__((noinline)) int shadow(int x) {
  int r = x;
  {
    int x = r * 10;
    note(x);
    {
      int x = r * 100;
      int inner = x + 1;
      note(inner);
    }
    note(x);
  }
  {
    int later = r + 7;
    note(later);
  }
  return r + total;
}

__attribute__((noinline)) int zero(void) { return total - total; }

int main(void) {
  int got = shadow(3) + zero();
  printf("%d\n", got);
  return got == 0;
}
/* stop: note
   stop: note
   stop: note
   stop: note
   stop: zero
   print: total
   print@1(note): x
   print@1(note): r
   ptype: zero
   ptype: shadow
   ptype: note */
