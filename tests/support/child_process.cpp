/*
 * Starts test helper programs in their own process group, with stdout piped back, written to a
 * file or discarded, and reaps them with their exit status and peak memory. start_child returns a
 * Child whose pid and stdout_fd the other calls share. read_child_line consumes that pipe.
 * wait_child, wait_child_for, kill_child and stop_child reap the child and set pid to -1, so a
 * later call on the same Child does nothing. run_and_capture starts the child, reads its output to
 * the end, then waits for it.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The signed char cast maps WEXITSTATUS's 0..255 so that an exit with 255 reads back as -1; a
// signal leaves exit_code at -1, and ru_maxrss comes from wait4 for this child alone.
void fill_end(int status, const rusage& usage, ChildEnd& end)
{
    end.exited = WIFEXITED(status);
    end.exit_code = end.exited ? static_cast<signed char>(WEXITSTATUS(status)) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    end.peak_rss_kb = usage.ru_maxrss;
}

// Runs only in the forked child: a file that cannot be opened ends the child with status 126
// instead of letting it run with the wrong stream.
void redirect(int target, const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags, 0644);
    if (fd < 0) _exit(126);
    dup2(fd, target);
    close(fd);
}

}  // namespace

Child start_child(const std::vector<std::string>& argv, const ChildOptions& options)
{
    Child child;
    if (argv.empty()) return child;
    int pipe_fds[2] = {-1, -1};
    if (options.capture_stdout && pipe(pipe_fds) != 0) return child;

    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a forked copy of a threaded test.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // A process group of its own lets kill_child's kill(-pid) reach whatever the child starts
        // in turn.
        setpgid(0, 0);
        if (options.capture_stdout) {
            dup2(pipe_fds[1], STDOUT_FILENO);
            close(pipe_fds[0]);
            close(pipe_fds[1]);
        } else {
            redirect(STDOUT_FILENO, options.stdout_path.empty() ? "/dev/null" : options.stdout_path,
                     O_WRONLY | O_CREAT | O_TRUNC);
        }
        if (!options.stderr_path.empty()) redirect(STDERR_FILENO, options.stderr_path, O_WRONLY | O_CREAT | O_TRUNC);
        redirect(STDIN_FILENO, "/dev/null", O_RDONLY);
        if (!options.working_dir.empty() && chdir(options.working_dir.c_str()) != 0) _exit(126);
        // putenv keeps the pointer, not a copy; the strings outlive it because exec follows in
        // this same process copy, and only the child's environment changes.
        for (const std::string& pair : options.env) putenv(const_cast<char*>(pair.c_str()));
        if (options.as_nobody && geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
        }
        execvp(args[0], args.data());
        // Reached only when execvp fails, so 127 tells a program that could not be run from the
        // 126 of a failed setup step.
        _exit(127);
    }
    child.pid = pid;
    if (options.capture_stdout) {
        close(pipe_fds[1]);
        child.stdout_fd = pipe_fds[0];
    }
    return child;
}

bool read_child_line(Child& child, std::string& line)
{
    while (true) {
        const size_t end = child.pending.find('\n');
        if (end != std::string::npos) {
            line.assign(child.pending, 0, end);
            child.pending.erase(0, end + 1);
            return true;
        }
        if (child.stdout_fd < 0) break;
        char buffer[65536];
        const ssize_t got = read(child.stdout_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            close(child.stdout_fd);
            child.stdout_fd = -1;
            break;
        }
        child.pending.append(buffer, static_cast<size_t>(got));
    }
    if (child.pending.empty()) return false;
    // A last line without '\n' is returned as it is, so output "a\nb" gives "a", then "b", then
    // false.
    line.swap(child.pending);
    child.pending.clear();
    return true;
}

ChildEnd wait_child(Child& child)
{
    ChildEnd end;
    // Closing the read end first means a child still writing gets SIGPIPE instead of blocking on a
    // full pipe while we wait for it.
    if (child.stdout_fd >= 0) {
        close(child.stdout_fd);
        child.stdout_fd = -1;
    }
    if (child.pid <= 0) return end;
    int status = 0;
    rusage usage{};
    while (wait4(child.pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    fill_end(status, usage, end);
    child.pid = -1;
    return end;
}

bool wait_child_for(Child& child, int timeout_ms, ChildEnd& end)
{
    if (child.pid <= 0) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        int status = 0;
        rusage usage{};
        const pid_t done = wait4(child.pid, &status, WNOHANG, &usage);
        if (done == child.pid) {
            fill_end(status, usage, end);
            child.pid = -1;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void kill_child(Child& child)
{
    if (child.pid <= 0) return;
    kill(-child.pid, SIGKILL);
    // Also signalled directly, in case the child has not yet made its own process group.
    kill(child.pid, SIGKILL);
    wait_child(child);
}

void stop_child(Child& child, int timeout_ms)
{
    if (child.pid <= 0) return;
    kill(child.pid, SIGTERM);
    ChildEnd end;
    if (!wait_child_for(child, timeout_ms, end)) kill_child(child);
}

std::string run_and_capture(const std::vector<std::string>& argv, int* exit_code, const ChildOptions& options)
{
    ChildOptions capture = options;
    capture.capture_stdout = true;
    Child child = start_child(argv, capture);
    std::string output;
    char buffer[65536];
    // Reading to the end of output before waiting keeps a talkative child from blocking on the
    // pipe; a child that failed to start has no pipe, giving an empty string and exit code -1.
    while (child.stdout_fd >= 0) {
        const ssize_t got = read(child.stdout_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        output.append(buffer, static_cast<size_t>(got));
    }
    const ChildEnd end = wait_child(child);
    if (exit_code != nullptr) *exit_code = end.exited ? end.exit_code : -1;
    return output;
}
