/*
 * Passes straight to the dynamic loader; RTLD_NOW makes an unresolved symbol fail the load, not a
 * later call.
 */
#include "platform/shared_library.hpp"

#include <dlfcn.h>

namespace stddev::platform {

void* load_library(const char* name) { return ::dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void* library_symbol(void* library, const char* symbol) { return ::dlsym(library, symbol); }

void unload_library(void* library) { ::dlclose(library); }

}  // namespace stddev::platform
