// The yardstick for start-up time: a program that writes one byte and ends.
#include <unistd.h>

int main() { return write(1, "x", 1) == 1 ? 0 : 1; }
