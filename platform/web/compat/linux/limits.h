// The browser's C library keeps PATH_MAX and the rest in <limits.h>.
#pragma once
#include <limits.h>
