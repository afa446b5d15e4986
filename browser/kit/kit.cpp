#include "browser/kit/kit.h"
