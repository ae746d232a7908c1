// The memory bench's launcher: runs the program named by its arguments and prints the peak
// resident set of that program in KiB (the child's ru_maxrss) on its output, then exits with the
// program's exit code (125 when it could not be run or did not exit normally). Linux keeps, as a
// child's peak, the peak of the memory it had before it ran the program too; this launcher is
// small and forks a copy of itself, so the figure is the program's own. The benches cannot fork
// themselves: their stores and libraries would be the figure.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) return 125;
    const pid_t pid = fork();
    if (pid < 0) return 125;
    if (pid == 0) {
        execv(argv[1], argv + 1);
        _exit(125);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return 125;
    std::printf("%ld\n", usage.ru_maxrss);
    return WEXITSTATUS(status);
}
