// Stands in for the suite's launcher in tests: writes its argument list (argv[0] included) and its
// current directory, one per line, to launch.rec in that directory, then stays a moment so that
// the screen it was handed can be read.
#include <unistd.h>

#include <climits>
#include <cstdio>

int main(int argc, char** argv) {
    char cwd[PATH_MAX] = "";
    if (!getcwd(cwd, sizeof cwd)) return 1;
    FILE* f = std::fopen("launch.rec.tmp", "w");
    if (!f) return 1;
    for (int i = 0; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    std::fprintf(f, "%s\n", cwd);
    std::fclose(f);
    std::rename("launch.rec.tmp", "launch.rec");
    sleep(30);
    return 0;
}
