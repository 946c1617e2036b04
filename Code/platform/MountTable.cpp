#include "MountTable.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

namespace {

// A table of tens of thousands of mounts still fits; a larger one is read
// as far as this.
constexpr size_t kTableBound = 8 * 1024 * 1024;

// The table is made by the kernel as it is read: no read of it can block.
std::string ReadTable(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return text;
    char buffer[16384];
    while (text.size() < kTableBound) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// The kernel writes a blank, a tab, a line feed and a backslash in a
// folder name as "\" and three octal digits.
std::string Unescaped(const std::string& field) {
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                text += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

}  // namespace

TMountTable::TMountTable(std::string tablePath) : tablePath_(std::move(tablePath)) {}

std::vector<TVolume> TMountTable::MountedVolumes() {
    return ParseMountInfo(ReadTable(tablePath_));
}

int64_t TMountTable::FreeBytes(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) return -1;
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

// A line: id, parent id, device, root within the volume, the folder it is
// mounted on, its options, optional fields, "-", the type, the source and
// the volume's options.
std::vector<TVolume> ParseMountInfo(const std::string& text) {
    std::vector<TVolume> volumes;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string part; fields >> part;) parts.push_back(part);
        size_t separator = 6;
        while (separator < parts.size() && parts[separator] != "-") ++separator;
        if (parts.size() < 6 || separator + 1 >= parts.size()) continue;
        std::string folder = Unescaped(parts[4]);
        if (folder.empty() || folder[0] != '/') continue;
        if (folder.back() != '/') folder += '/';
        volumes.push_back({folder, parts[separator + 1]});
    }
    return volumes;
}
