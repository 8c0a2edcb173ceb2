#include <Rezorez.h>

#include <cstdio>

int main() {
    SetLogLevel(3); // above every line: nothing is written
    Log("HOST", 1, "not shown");
    std::puts("host ok");
    return 0;
}
