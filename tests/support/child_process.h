// Programs started from a test and watched to their end: the replay tool
// with its trace streamed through a pipe, the game under Xvfb, the X server
// itself. Unlike std::system, the caller gets the child's own peak memory.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ChildOptions {
    std::string working_dir;            // empty: the test's own
    std::vector<std::string> env;       // NAME=VALUE added to the test's environment
    std::string stderr_path;            // empty: the test's stderr
    std::string stdout_path;            // empty: /dev/null, unless capture_stdout
    bool capture_stdout = false;        // read it back with read_child_line
    bool as_nobody = false;             // when root, run as uid and gid 65534
};

struct Child {
    pid_t pid = -1;
    int stdout_fd = -1;
    std::string pending;                // bytes read past the last full line
};

struct ChildEnd {
    bool exited = false;                // false: killed by a signal (or not waited for)
    int exit_code = -1;
    int signal = 0;
    long peak_rss_kb = 0;               // the child's own maximum resident set
};

// Starts argv[0] (a path, or a name looked up in PATH) with the arguments.
Child start_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

// The next line of the child's standard output without its '\n'; false at
// the end of the output.
bool read_child_line(Child& child, std::string& line);

// Waits for the child's end.
ChildEnd wait_child(Child& child);
// Waits at most timeout_ms; false when the child still runs.
bool wait_child_for(Child& child, int timeout_ms, ChildEnd& end);
// Ends a child that the test started, and reaps it.
void kill_child(Child& child);
// Asks the child to end (SIGTERM), and kills it if it has not within timeout_ms.
void stop_child(Child& child, int timeout_ms = 3000);

// Runs the command to its end and returns its standard output, byte for byte.
std::string run_and_capture(const std::vector<std::string>& argv, int* exit_code = nullptr,
                            const ChildOptions& options = {});
