#include <cstdio>

int main()
{
    std::puts("Tovrek: the program window is not built yet; the libraries and their tests are.");
    return 0;
}
