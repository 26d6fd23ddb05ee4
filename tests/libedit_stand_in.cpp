// A shared library that stands in for libedit under its soname but has none
// of its functions: the end-to-end tests put it first on the library path to
// see the plain reader take over when libedit cannot be used.
extern "C" int libedit_stand_in();
extern "C" int libedit_stand_in() { return 0; }
