// Small program the launcher tests start:
//   args ...       prints each argument between [ and ] on its own line, exits 0
//   exit N         exits with status N
//   echo           copies standard input to standard output
//   stderr TEXT    writes TEXT to standard error, exits 3
//   hang           never ends
//   hangtree FILE  starts a child that never ends, writes its pid to FILE, never ends
//   term           ends by SIGTERM
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 100;
    const char* mode = argv[1];
    if (std::strcmp(mode, "args") == 0) {
        for (int i = 2; i < argc; ++i)
            std::printf("[%s]\n", argv[i]);
        return 0;
    }
    if (std::strcmp(mode, "exit") == 0 && argc > 2)
        return std::atoi(argv[2]);
    if (std::strcmp(mode, "echo") == 0) {
        int c;
        while ((c = std::getchar()) != EOF)
            std::putchar(c);
        return 0;
    }
    if (std::strcmp(mode, "stderr") == 0 && argc > 2) {
        std::fputs(argv[2], stderr);
        return 3;
    }
    if (std::strcmp(mode, "hang") == 0) {
        for (;;)
            pause();
    }
    if (std::strcmp(mode, "hangtree") == 0 && argc > 2) {
        pid_t pid = fork();
        if (pid == 0) {
            for (;;)
                pause();
        }
        FILE* f = std::fopen(argv[2], "w");
        if (f) {
            std::fprintf(f, "%d\n", static_cast<int>(pid));
            std::fclose(f);
        }
        for (;;)
            pause();
    }
    if (std::strcmp(mode, "term") == 0) {
        std::raise(SIGTERM);
        return 0;
    }
    return 101;
}
