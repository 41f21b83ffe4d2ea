#include "app/run_module.h"

int run_module(int, char**) { return 0; }
