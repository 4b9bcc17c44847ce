// Compiled into every sanitized program that links the emulator (CMakeLists.txt). Unicorn 2.1
// keeps a few bytes of each engine's initialisation past uc_close, so LeakSanitizer is told to
// pass over what the library allocates itself. A leaked engine is still reported: the object of
// ours that owns it was allocated by our own code.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libunicorn.so\n";
}

// Without the table of suppressions used that LeakSanitizer would print at every exit.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif
#endif
