#include <cstdio>

int main(int argc, char** argv)
{
    std::printf("usage: routersim [--help]\n");
    return 0;
}
