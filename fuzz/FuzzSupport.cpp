// Linked into every fuzz target. The system font library keeps a few blocks for
// the process's life once it has loaded its configuration; they are not leaks of
// ours, and the leak checker is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so"; }
