// placeholder until the driver lands
#include "indexer/driver.h"

#include <cstdio>

int wordcat_main(int, char **) { return 2; }
