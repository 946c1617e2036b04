#include "KodraWorkFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::string_view kPrefix = ".kodra-";
constexpr size_t kMaxExtension = 16;
constexpr int kMaxAttempts = 100;

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Length of the run of digits at the start of text.
size_t DigitsAt(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    return n;
}

// The folder's lock, held while this lives. Where the folder cannot be
// opened or its file system has no locks, nothing is held.
class TFolderLock {
  public:
    explicit TFolderLock(const std::string& folder)
        : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // Held only for a scan of the folder and one new file, so the wait
        // for another kodra is short.
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~TFolderLock() {
        if (fd_ >= 0) close(fd_);
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    int Fd() const { return fd_; }

  private:
    int fd_;
};

// A working file nobody holds is removed: the lock is taken without
// waiting, and the name must still lead to the very file that was locked.
bool RemoveIfLeftOver(int dirFd, const char* name) {
    int fd = openat(dirFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat locked {};
    struct stat named {};
    bool removed =
        fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == locked.st_dev &&
        named.st_ino == locked.st_ino && unlinkat(dirFd, name, 0) == 0;
    close(fd);
    return removed;
}

// Clears the left-overs of a folder whose lock is held through dirFd.
int RemoveLeftOvers(int dirFd) {
    int listFd = fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (listFd < 0) return 0;
    DIR* dir = fdopendir(listFd);
    if (!dir) {
        close(listFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(dir))
        if (IsWorkFileName(entry->d_name) && RemoveIfLeftOver(dirFd, entry->d_name)) ++removed;
    closedir(dir);
    return removed;
}

}  // namespace

bool IsWorkFileName(std::string_view name) {
    if (name.substr(0, kPrefix.size()) != kPrefix) return false;
    name.remove_prefix(kPrefix.size());
    size_t pid = DigitsAt(name);
    if (pid == 0 || pid >= name.size() || name[pid] != '-') return false;
    name.remove_prefix(pid + 1);
    size_t n = DigitsAt(name);
    if (n == 0) return false;
    name.remove_prefix(n);
    // The extension is the output's last one: one dot, at its start.
    return name.empty() || (name[0] == '.' && name.size() <= kMaxExtension &&
                            name.find('.', 1) == std::string_view::npos);
}

int RemoveLeftOverWorkFiles(const std::string& folder) {
    TFolderLock lock(folder);
    return lock.Fd() >= 0 ? RemoveLeftOvers(lock.Fd()) : 0;
}

TWorkFile::~TWorkFile() {
    if (fd_ >= 0) close(fd_);
}

std::string TWorkFile::Create(const std::string& folder, const std::string& ext) {
    TFolderLock lock(folder);
    // Without the folder's lock a cleaner could take a file made by another
    // kodra in the moment before that one locks it; so no cleaning then.
    if (lock.Fd() >= 0) RemoveLeftOvers(lock.Fd());
    const std::string suffix = ext.size() <= kMaxExtension ? ext : "";
    const std::string prefix = folder + "/" + std::string(kPrefix) + std::to_string(getpid()) + "-";
    for (int k = 0; k < kMaxAttempts; ++k) {
        std::string candidate = prefix + std::to_string(k) + suffix;
        int fd =
            open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            // A file system without locks still gets its file; such
            // folders are never cleaned (see above), so nothing is lost.
            flock(fd, LOCK_EX | LOCK_NB);
            fd_ = fd;
            path_ = candidate;
            return "";
        }
        // The name is taken by a kodra of the same id in another process
        // namespace, or by a left-over that could not be removed.
        if (errno != EEXIST)
            return "cannot write to the output folder " + Quoted(folder) + ": " +
                   std::strerror(errno);
    }
    return "cannot create a file in the output folder " + Quoted(folder);
}

long long TWorkFile::Size() const {
    struct stat st {};
    return fd_ >= 0 && fstat(fd_, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

bool TWorkFile::Publish(const std::string& output, bool overwrite, std::string& error,
                        const std::string& what) {
    int rc;
    if (overwrite) {
        rc = rename(path_.c_str(), output.c_str());
    } else {
        rc = renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, output.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && errno == EINVAL) {
            // A file system without the flag: check, then rename.
            struct stat st {};
            if (lstat(output.c_str(), &st) == 0)
                errno = EEXIST;
            else
                rc = rename(path_.c_str(), output.c_str());
        }
    }
    if (rc != 0) {
        error = "cannot write " + what + " " + Quoted(output) + ": " + std::strerror(errno);
        return false;
    }
    path_.clear();
    return true;
}

std::string TWorkFile::Discard() {
    if (path_.empty()) return "";
    std::string left;
    if (unlink(path_.c_str()) != 0 && errno != ENOENT) {
        const int e = errno;
        if (fd_ >= 0 && ftruncate(fd_, 0) == 0)
            left = "the working file " + Quoted(path_) + " could not be removed (" +
                   std::strerror(e) + ") and was emptied";
        else
            left =
                "the working file " + Quoted(path_) + " could not be removed: " + std::strerror(e);
    }
    path_.clear();
    return left;
}
