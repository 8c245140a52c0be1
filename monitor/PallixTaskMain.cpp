// pallix_task: runs one task of the task store as the scheduler would.
//   pallix_task run NAME
// Marks the task running, runs its program, records the exit code and the
// ready status. Exits with the program's code; 2 on bad usage, 1 when the
// task is missing or its program does not start.
#include <cstdio>
#include <cstring>

#include "platform/TaskStore.h"

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "run") != 0) {
        std::fputs("usage: pallix_task run NAME\n", stderr);
        return 2;
    }
    const pallix::TaskStore store;
    if (store.Connect() != 0) {
        std::fputs("pallix_task: the task folder does not exist\n", stderr);
        return 1;
    }
    const auto code = store.RunNow(argv[2]);
    if (!code) {
        std::fprintf(stderr, "pallix_task: task %s missing or its program could not start\n", argv[2]);
        return 1;
    }
    return *code;
}
