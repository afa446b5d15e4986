/*
 * Returns 0 at once; the parameters stay unnamed because neither is read.
 */
#include "nullrun/nullrun.h"

int nullrun_main(int, char **) { return 0; }
