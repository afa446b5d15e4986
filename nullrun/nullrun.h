// The null program: started with any arguments, it does nothing and ends
// with status 0. It reads no input and writes no output.
#pragma once

// Entry of the null program. ARGC and ARGV are ignored; returns 0.
int nullrun_main(int argc, char **argv);
