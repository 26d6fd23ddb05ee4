// The `stddev` executable.
#include "platform.hpp"
#include "program_error.hpp"
#include "stddev.hpp"

int main() {
    return stddev::run_guarded("stddev", [] {
        stddev::main();
        stddev::platform::close_stdout();
    });
}
