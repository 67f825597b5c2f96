/* A tokenizer: a structure with an enum of negative values, a const pointer
   member, globals, and a stop two calls below main. */
#include <stdio.h>

enum kind { ST_NONE = -1, ST_SPACE = 0, ST_DIGITS = 2, ST_WORD = 4 };
struct tok {
  enum kind kind;
  int len;
  const char *start;
};

int depth = 3;
const char *const text = "abc 123";
static int calls[4] = {1, 2, 3, 4};

__attribute__((noinline)) int weigh(const struct tok *t, int scale) {
  int sum = t->len * scale + depth;
  calls[depth & 3] += sum;
  return sum;
}

__attribute__((noinline)) int classify(struct tok *t, const char *p) {
  int n = 0;
  while (p[n] >= 'a' && p[n] <= 'z') n++;
  t->kind = n ? ST_WORD : ST_NONE;
  t->len = n;
  t->start = p;
  int weight = weigh(t, n + 1); /* no tail call: classify keeps its frame */
  return weight * 2 - n;
}

int main(int argc, char **argv) {
  struct tok t = {ST_SPACE, 0, 0};
  int weight = classify(&t, text + (argc > 5));
  (void)argv;
  printf("%d %d\n", weight, t.len);
  return weight == 0;
}
/* stop: weigh
   print: depth
   print: calls
   print: text
   print: *t
   print: t->len
   print@1: *t
   print@1: n
   ptype: struct tok
   ptype: enum kind
   ptype: weigh */
