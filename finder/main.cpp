/*
 * Hands the command line to wordfind_main and returns its exit status.
 */
#include "finder/cli.h"

int main(int argc, char **argv) { return wordfind_main(argc, argv); }
