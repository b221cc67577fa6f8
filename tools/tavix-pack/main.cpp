#include <cstdio>

int main() {
    std::fputs("tavix-pack: not built yet\n", stderr);
    return 2;
}
