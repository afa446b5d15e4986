/*
 * Passes the command line to wordcat_main, whose result becomes the exit status.
 */
#include "indexer/driver.h"

int main(int argc, char **argv) { return wordcat_main(argc, argv); }
