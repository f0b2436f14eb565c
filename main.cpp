#include <cstdio>

int main() {
    std::puts("Hidenooks: the windows are not built yet; the core library and its tests are.");
    return 0;
}
