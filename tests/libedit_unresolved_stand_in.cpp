// A shared library that stands in for libedit under its soname with every
// function the program looks up, each calling one that no library defines:
// loaded with every symbol bound at once it fails to load, and the
// end-to-end tests see the plain reader take over; bound lazily it would
// load, and the program would die at its first call into it.
extern "C" void libedit_stand_in_nowhere();

extern "C" {
void el_init() { libedit_stand_in_nowhere(); }
void el_end() { libedit_stand_in_nowhere(); }
void el_get() { libedit_stand_in_nowhere(); }
void el_set() { libedit_stand_in_nowhere(); }
void el_wgets() { libedit_stand_in_nowhere(); }
void history_init() { libedit_stand_in_nowhere(); }
void history_end() { libedit_stand_in_nowhere(); }
void history() { libedit_stand_in_nowhere(); }
}
