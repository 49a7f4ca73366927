// Linked into every program built with AddressSanitizer (the sanitizer build and the fuzz
// targets), nowhere else. The options here apply before ASAN_OPTIONS, which can still add to them.
//
// intercept_tls_get_addr=0: the runtime of GCC 12 and clang 14 records the range of each
// thread-local block a shared library allocates on demand (`__tls_get_addr`), and guesses its
// bounds: when the block's address is 16 past a page boundary, it takes the two words before the
// block for a header of glibc 2.19 and reads the block's start and size from them. glibc has not
// written that header since 2.25. The test programs here allocate one such block of a few bytes
// while they start; the allocator puts it 16 bytes into a 32-byte slot, so it lands on that offset
// once in 128, depending on what was allocated before. The range recorded is then garbage, and
// the leak check at exit crashes while reading it ("Tracer caught signal 11 ... LeakSanitizer has
// encountered a fatal error"), after the program has passed. Newer runtimes look the block up in
// the allocator instead. Without the interception those blocks are not scanned for pointers; they
// stay in the heap, referenced from the thread's table of blocks, so nothing they hold is reported
// as leaked.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}
