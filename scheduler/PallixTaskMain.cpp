// pallix_task: the suite's task scheduler. Creates, changes, lists, deletes
// and runs the tasks of the task store, and as a service runs each enabled
// task at its daily start time (see scheduler/TaskCommand.h).
#include <iostream>
#include <string>
#include <vector>

#include "scheduler/TaskCommand.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return pallix::TaskCommand(args, std::cout, std::cerr);
}
