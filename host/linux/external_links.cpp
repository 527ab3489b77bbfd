/*
 * Forks a child that turns into xdg-open and reduces its exit status to a bool.
 */
#include "external_links.h"

#include <cerrno>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

bool openWithXdgOpen(const std::string &address)
{
    const char *const arguments[] = { "xdg-open", address.c_str(), nullptr };
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        execvp(arguments[0], const_cast<char *const *>(arguments));
        // Reached only when execvp fails; the parent sees 127 and returns false.
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
