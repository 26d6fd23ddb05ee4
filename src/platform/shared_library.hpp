// Libraries loaded while the program runs, rather than linked: POSIX only
// (the line editor's libedit).
#pragma once

namespace stddev::platform {

// Loads the shared library `name` (a soname, looked up as the system looks
// up libraries), resolving all its symbols now and keeping them local to
// it. Gives its handle, or nullptr when it cannot be loaded.
void* load_library(const char* name);

// The address of `symbol` in `library`, or nullptr when it has none.
void* library_symbol(void* library, const char* symbol);

// Unloads a library that load_library gave.
void unload_library(void* library);

}  // namespace stddev::platform
