#pragma once

// Counts the opens of one file through inotify (Linux), so that a test can show that nothing
// read a file, whichever part of Qt would have read it and whether or not it went through
// the engine's URL interception.

#include <QByteArray>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

class FileOpenWatch
{
public:
    explicit FileOpenWatch(const QString &path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, path.toLocal8Bit().constData(), IN_OPEN);
    }
    ~FileOpenWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileOpenWatch(const FileOpenWatch &) = delete;
    FileOpenWatch &operator=(const FileOpenWatch &) = delete;

    [[nodiscard]] bool isWatching() const { return m_fd >= 0 && m_watch >= 0; }

    // The opens of the file since the watch began. The kernel queues an event at each open,
    // so an open that happened before the call is counted.
    [[nodiscard]] int opens()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t read = ::read(m_fd, buffer, sizeof buffer);
            if (read <= 0)
                break;
            for (ssize_t at = 0; at < read;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++m_opens;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_opens;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
    int m_opens = 0;
};

} // namespace testsupport
