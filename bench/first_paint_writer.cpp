// The yardstick for the start to the first complete paint: a program that
// writes its one argument, the bytes the real program writes up to that
// paint, in one write, and then waits as the real program does.
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::size_t length = std::strlen(argv[1]);
    if (write(1, argv[1], length) != static_cast<ssize_t>(length)) {
        return 1;
    }
    pause();
    return 0;
}
