/* Types: unions, arrays, a function pointer in a structure, typedefs, const. */
#include <stdio.h>

typedef unsigned char byte;
typedef int (*op_t)(int, int);
union number {
  int i;
  float f;
  byte raw[4];
};
struct machine {
  const char *name;
  op_t op;
  union number regs[2];
  struct machine *next;
  short flags;
};

__attribute__((noinline)) int add(int a, int b) { return a + b; }

struct machine first = {"first", add, {{7}, {8}}, 0, -2};
const int limits[3] = {10, 20, 30};

__attribute__((noinline)) int run(struct machine *m, int steps) {
  int acc = 0;
  for (int i = 0; i < steps; i++) acc = m->op(acc, m->regs[i & 1].i);
  return acc + limits[steps & 1];
}

int main(void) {
  struct machine local = first;
  local.next = &first;
  int out = run(&local, 3);
  printf("%d\n", out);
  return out == 0;
}
/* stop: add
   print: first
   print: first.regs[1]
   print: limits
   print@1: *m
   print@1: m->next->name
   print@1: acc
   ptype: struct machine
   ptype: union number
   ptype: op_t
   ptype: run */
