// The halvorin program's entry point.
#include "platform/Version.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    using namespace halvorin;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: %s [--version] [--help]\n"
                        "Arranges other applications' windows on an X11 desktop.\n",
                        info::kExecutable);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") != 0) {
            std::fprintf(stderr, "%s: unknown argument '%s' (try --help)\n", info::kExecutable, argv[i]);
            return 2;
        }
    }
    std::printf("%s %s\n", info::kName, info::kVersion);
    return 0;
}
