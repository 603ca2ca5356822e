/*
 * Entry point: passes arguments to RunQuib, returning its exit status.
 */
#include "app/quib_entry.h"

int main(int argc, char** argv) { return quib::RunQuib(argc, argv); }
