#include "app/run_module.h"

int main(int argc, char** argv) { return run_module(argc, argv); }
