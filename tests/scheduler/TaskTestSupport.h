#pragma once
// What the task scheduler's tests share.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scheduler/TaskCommand.h"

namespace pallix::testutil {

// A `pallix_task` command run in this process; what it printed goes to
// `output` and `errors` when given.
inline int RunTaskCommand(const std::vector<std::string>& args, std::string* output = nullptr,
                          std::string* errors = nullptr)
{
    std::ostringstream out, err;
    const int rc = TaskCommand(args, out, err);
    if (output)
        *output = out.str();
    if (errors)
        *errors = err.str();
    return rc;
}

// How many lines `file` holds (a job's runs, one line each); 0 without it.
inline int LinesIn(const std::filesystem::path& file)
{
    std::ifstream in(file);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        ++n;
    return n;
}

}  // namespace pallix::testutil
