#include "simengine/model/log_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace plexa {

Result<std::FILE*> openLogFile(const std::string& path, bool append)
{
    if (path.empty())
        return because("no file name given");
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return because(std::strerror(errno));
    // Writes block as usual: a full disk is an error, not a retry.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, append ? "a" : "w");
    if (file == nullptr) {
        Refusal refusal = because(std::strerror(errno));
        ::close(fd);
        return refusal;
    }
    return file;
}

} // namespace plexa
