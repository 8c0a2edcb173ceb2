#include <Framework.h>

#include <cstdio>

int main() {
    std::printf("host %s\n", Framework::mode() >= 0 || Framework::mode() < 0 ? "ok" : "");
    return 0;
}
