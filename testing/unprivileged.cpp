// A test's case run in a child process as an unprivileged user (root reads and writes every file).
#include "testing/test_support.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/wait.h>

std::string RunAsUnprivilegedUser(const std::function<std::string()>& body) {
    int fds[2];
    // Setup failures return the same "child failed:" prefix as a child that could not start the
    // body.
    if (pipe(fds) != 0) return std::string("child failed: pipe: ") + std::strerror(errno);
    const pid_t pid = fork();
    if (pid < 0) return std::string("child failed: fork: ") + std::strerror(errno);
    if (pid == 0) {
        close(fds[0]);
        std::string result;
        // Groups first, then gid, then uid: once the uid is dropped the process may no longer
        // change its groups.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(kNobodyId, kNobodyId, kNobodyId) != 0 ||
             setresuid(kNobodyId, kNobodyId, kNobodyId) != 0))
            result = std::string("child failed: cannot become nobody: ") + std::strerror(errno);
        else
            result = body();
        // Short writes are retried; a failed write ends the loop and the parent sees a truncated
        // result.
        const char* p = result.data();
        std::size_t left = result.size();
        while (left > 0) {
            const ssize_t n = write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        _exit(0); // no destructors or test-framework state of the parent run twice
    }
    // The parent must close its write end, or read never returns 0 and the loop below never ends.
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal yields this error even when part of its result already arrived.
    if (!WIFEXITED(status)) return "child failed: it ended by a signal";
    return out;
}
