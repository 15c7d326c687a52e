// Many thumbnails: worker processes, each with its own graphics device, taking jobs one at a time from a
// counter they share and reporting each job on one pipe to the caller. Processes rather than threads: the
// graphics layer keeps one registry of contexts per process, and a worker that a broken file brings down
// takes only its job with it.
#include "thumbnails.h"

#include "platform/sys/sys.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One report on the pipe, written with one write() below PIPE_BUF so that reports of several workers never
// interleave: the job, whether it starts or ends, and on the end its outcome.
enum class ReportKind : std::uint32_t { Started = 1, Written = 2, Failed = 3 };
struct ReportHead {
    std::uint32_t job;
    ReportKind kind;
    std::uint32_t length; // bytes of the error text that follow
};
constexpr std::size_t kMaxReportText = 1024;

void WriteAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // the caller is gone: nothing to report to
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void Report(int fd, std::uint32_t job, ReportKind kind, const std::string& text = std::string()) {
    char buf[sizeof(ReportHead) + kMaxReportText];
    const ReportHead head{job, kind, static_cast<std::uint32_t>(std::min(text.size(), kMaxReportText))};
    std::memcpy(buf, &head, sizeof head);
    std::memcpy(buf + sizeof head, text.data(), head.length);
    WriteAll(fd, buf, sizeof head + head.length);
}

bool ReadAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The worker's life: a device of its own, then jobs until the counter passes the last one.
[[noreturn]] void RunWorker(const std::vector<ThumbnailJob>& jobs, const std::vector<std::uint32_t>& order,
                            std::atomic<std::uint32_t>& next, int width, int height, int out) {
    GfxWindow target;
    target.clientWidth = width;
    target.clientHeight = height;
    std::string why;
    GfxDevice* device = CreateDevice(target, &why);
    for (;;) {
        const std::uint32_t at = next.fetch_add(1);
        if (at >= order.size()) break;
        const std::uint32_t job = order[at];
        Report(out, job, ReportKind::Started);
        ThumbnailOutcome o;
        if (!device)
            o.error = "no graphics device: " + why;
        else
            o = DrawThumbnailJob(device, jobs[job]);
        Report(out, job, o.written ? ReportKind::Written : ReportKind::Failed, o.error);
    }
    ReleaseDevice(device);
    _exit(0);
}

} // namespace

ThumbnailOutcome DrawThumbnailJob(GfxDevice* device, const ThumbnailJob& job) {
    ThumbnailOutcome o;
    try {
        Thumbnail t = DrawThumbnail(device, job.ansiXDir, job.ansiXFileName);
        if (!t.error.empty()) {
            o.error = t.error;
            return o;
        }
        std::string png;
        if (!EncodePng(t.picture, png)) {
            o.error = "the picture cannot be encoded as PNG";
            return o;
        }
        t = Thumbnail{};
        const std::string why = WriteFileAtomic(job.ansiPng, png, false);
        if (!why.empty()) {
            o.error = AnsiToUtf8(job.ansiPng) + ": " + why;
            return o;
        }
        o.written = true;
    } catch (const std::bad_alloc&) {
        o.error = "not enough memory for the picture";
    }
    return o;
}

std::vector<ThumbnailOutcome> DrawThumbnails(const std::vector<ThumbnailJob>& jobs, int width, int height,
                                             int workers, const std::function<void(std::size_t job)>& done) {
    std::vector<ThumbnailOutcome> outcomes(jobs.size());
    // 0 not started, 1 started, 2 finished.
    std::vector<std::uint8_t> state(jobs.size(), 0);
    std::size_t finished = 0;

    // Rounds: normally one. When a worker dies, the job it held fails, and the jobs nobody took yet are
    // handed to the next round's workers.
    while (finished < jobs.size()) {
        std::vector<std::uint32_t> order;
        for (std::uint32_t i = 0; i < jobs.size(); ++i)
            if (state[i] == 0) order.push_back(i);
        const std::size_t count =
            std::clamp<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), 1, order.size());

        void* shared = mmap(nullptr, sizeof(std::atomic<std::uint32_t>), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        int fds[2];
        if (shared == MAP_FAILED || pipe2(fds, O_CLOEXEC) != 0) {
            const std::string why = std::strerror(errno);
            if (shared != MAP_FAILED) munmap(shared, sizeof(std::atomic<std::uint32_t>));
            for (std::uint32_t job : order) {
                outcomes[job].error = "no worker could be started: " + why;
                if (done) done(job);
            }
            break;
        }
        auto* next = new (shared) std::atomic<std::uint32_t>(0);
        std::vector<pid_t> pids;
        std::string forkError;
        for (std::size_t w = 0; w < count; ++w) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                RunWorker(jobs, order, *next, width, height, fds[1]);
            }
            if (pid < 0) {
                forkError = std::strerror(errno);
                break;
            }
            pids.push_back(pid);
        }
        close(fds[1]);

        std::string text;
        for (;;) {
            ReportHead head{};
            if (!ReadAll(fds[0], &head, sizeof head)) break;
            text.resize(std::min<std::size_t>(head.length, kMaxReportText));
            if (!text.empty() && !ReadAll(fds[0], text.data(), text.size())) break;
            if (head.job >= jobs.size()) continue;
            if (head.kind == ReportKind::Started) {
                state[head.job] = 1;
                continue;
            }
            state[head.job] = 2;
            ++finished;
            outcomes[head.job].written = head.kind == ReportKind::Written;
            outcomes[head.job].error = head.kind == ReportKind::Written ? std::string() : text;
            if (done) done(head.job);
        }
        close(fds[0]);
        std::string death;
        for (pid_t pid : pids) {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFSIGNALED(status))
                death = std::string("the drawing process ended on signal ") + strsignal(WTERMSIG(status));
            else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
                death = "the drawing process ended with code " + std::to_string(WEXITSTATUS(status));
        }
        munmap(shared, sizeof(std::atomic<std::uint32_t>));
        if (pids.empty()) {
            for (std::uint32_t job : order) {
                outcomes[job].error = "no worker could be started: " + forkError;
                if (done) done(job);
            }
            break;
        }
        // Jobs a worker started but never finished: it died on them.
        bool progressed = false;
        for (std::uint32_t job : order) {
            if (state[job] == 2) progressed = true;
            if (state[job] != 1) continue;
            state[job] = 2;
            ++finished;
            progressed = true;
            outcomes[job].error = death.empty() ? "the drawing process ended unexpectedly" : death;
            if (done) done(job);
        }
        if (!progressed) break; // nothing moved: do not loop forever
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (state[i] == 0 && outcomes[i].error.empty()) {
            outcomes[i].error = "not drawn: the drawing processes ended";
            if (done) done(i);
        }
    }
    return outcomes;
}

std::string GetThumbnailFileName(std::string_view ansiXFileName, std::set<std::string>& taken) {
    std::string_view name = ansiXFileName;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    std::string base;
    for (char c : name) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        const bool keep =
            (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9') || lower == '-' || lower == '_';
        base += keep ? lower : '_';
    }
    if (base.empty()) base = "model";
    std::string file = base + ".png";
    for (int n = 2; taken.count(file) != 0; ++n)
        file = base + "-" + std::to_string(n) + ".png";
    taken.insert(file);
    return file;
}
