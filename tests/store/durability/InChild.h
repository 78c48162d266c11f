#pragma once

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// The ordinary user the tests become when root's rights would hide what they look for: folder
// and file permissions do not stop root.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

inline bool becomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNogroup) == 0 && ::setuid(kNobody) == 0;
}

// How a child process ended, and what it reported through its pipe.
struct ChildEnd {
    QByteArray message;
    int status = 0;
};

// Runs `child` in a process of its own, which ends with the exit code it returns after writing
// its message; nothing when the process could not be started.
inline std::optional<ChildEnd> runInChild(const std::function<std::pair<int, QByteArray>()> &child)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const auto [code, message] = child();
        [[maybe_unused]] const auto written = ::write(fds[1], message.constData(), message.size());
        ::_exit(code);
    }
    ::close(fds[1]);
    ChildEnd end;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            end.message.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(fds[0]);
    while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
    }
    return end;
}
