// A library with one function and no dependency of its own: the floor of a library's load.
extern "C" __attribute__((visibility("default"))) int emptyLibraryAnswer() { return 42; }
