// quarry [-d DIR] NAME [WORD...]: the search screen over index NAME.
#include "quarry/cli.h"

int main(int argc, char **argv) { return quarry_main(argc, argv); }
