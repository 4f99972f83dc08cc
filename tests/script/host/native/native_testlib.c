/* A small shared library that the native bridge tests call through libffi. */
#include <stdint.h>
#include <string.h>

typedef struct {
  int32_t X, Y;
  int32_t W, H;
} TTestRect;

int32_t zel_add(int32_t a, int32_t b) { return a + b; }
double zel_scale(double v, int32_t times) { return v * times; }
/* As a signed value this would be negative, so a caller must read the result as unsigned
   2147483649. */
uint32_t zel_high_bit(void) { return 0x80000001u; }
int64_t zel_wide(int64_t v) { return v * 4; }
float zel_half(float v) { return v / 2; }
int32_t zel_length(const char* s) { return s ? (int32_t)strlen(s) : -1; }
static char greeting[64];
const char* zel_greet(const char* name) {
  strcpy(greeting, "Hello, ");
  /* The 8 covers the seven characters of the prefix and the terminator, so at most 56 characters
     of name are added and longer names are cut. */
  strncat(greeting, name, sizeof(greeting) - 8);
  return greeting;
}
int32_t zel_area(TTestRect r) { return r.W * r.H; }
TTestRect zel_moved(TTestRect r, int32_t dx) {
  r.X += dx;
  return r;
}
void zel_grow(TTestRect* r, int32_t by) {
  r->W += by;
  r->H += by;
}
void zel_bump(int32_t* v, double* d) {
  *v += 1;
  *d *= 2;
}
void zel_upper(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = (char)(*s - 32);
}
/* safecall: a status, the result through the last pointer. */
int32_t zel_checked_div(int32_t a, int32_t b, int32_t* result) {
  /* The status has its top bit set, which marks failure, and *result stays unwritten. */
  if (b == 0) return (int32_t)0x80004005u;
  *result = a / b;
  return 0;
}
