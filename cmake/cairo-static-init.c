/* A cairo linked statically on Windows never runs the DllMain that initialises its locks
 * (critical sections): initialise them before anything of the program can draw. */

void _cairo_mutex_initialize(void);

__attribute__((constructor)) static void initialise_cairo_locks(void) { _cairo_mutex_initialize(); }
