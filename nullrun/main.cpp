/*
 * Hands the process arguments to nullrun_main and exits with its result.
 */
#include "nullrun/nullrun.h"

int main(int argc, char **argv) { return nullrun_main(argc, argv); }
