#include "browser/kit/backend.h"
