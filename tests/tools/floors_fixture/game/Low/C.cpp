#include <unistd.h>

// fork() in a comment does not count
int Spawn() {
    return fork();
}
