#include "config/IniFiles32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <system_error>

#include "Errors.h"
#include "text/TextConvert.h"

namespace {

// Section names are matched without regard to letter case, by ASCII rules
// only: a locale's rules must not make a section unreachable.
bool SameTextAscii(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

std::string ErrorText(int err) {
    return std::generic_category().message(err);
}

[[noreturn]] void ThrowOpenError(const std::string& fileName, const std::string& reason) {
    throw EFOpenError(OpenErrorText(fileName, reason));
}

[[noreturn]] void ThrowCreateError(const std::string& fileName, int err) {
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + ErrorText(err));
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    void Reset(int fd) {
        Close();
        fd_ = fd;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // The result of close(): a delayed write error can show up only here.
    int Close() {
        int result = 0;
        if (fd_ >= 0) result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

// 0 on success, else the error code.
int WriteAll(int fd, const std::string& data, off_t offset, bool positioned) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = positioned ? ::pwrite(fd, data.data() + done, data.size() - done,
                                                offset + static_cast<off_t>(done))
                                     : ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows symbolic links to the file a direct write would reach, so the
// replacement lands on the link's target and the link stays a link. A
// dangling link resolves to the missing target, which is then created.
bool ResolveLinks(const std::string& path, std::string& target, int& err) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = current;
            return true;
        }
        std::string buffer(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : PATH_MAX, '\0');
        for (;;) {
            const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size());
            if (n < 0) {
                err = errno;
                return false;
            }
            if (static_cast<size_t>(n) < buffer.size()) {
                buffer.resize(static_cast<size_t>(n));
                break;
            }
            buffer.assign(buffer.size() * 2, '\0');  // the link grew meanwhile
        }
        if (!buffer.empty() && buffer[0] == '/') {
            current = buffer;
        } else {
            const size_t slash = current.rfind('/');
            current = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) +
                      buffer;
        }
    }
    err = ELOOP;
    return false;
}

// Creates a new, empty temporary file beside the target. Returns the
// descriptor or -1 with errno set.
int CreateTempFile(const std::string& folder, mode_t mode, std::string& tempPath) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "/.~ini" + std::to_string(::getpid()) + "." + std::to_string(++counter);
        const int fd =
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The file's current bytes, read through a name, when that name still
// leads to the file open as fd and it is small enough to hold; otherwise
// nothing.
std::optional<std::string> ReadBack(const std::string& path, int fd) {
    struct stat open;
    if (::fstat(fd, &open) != 0 || open.st_size > TIniFile32::kMaxFileSize) return std::nullopt;
    FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat named;
    if (!in.Valid() || ::fstat(in.Get(), &named) != 0 || named.st_dev != open.st_dev ||
        named.st_ino != open.st_ino) {
        return std::nullopt;
    }
    std::string data(static_cast<size_t>(open.st_size), '\0');
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::pread(in.Get(), data.data() + done, data.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += static_cast<size_t>(n);
    }
    return data;
}

// Writes over the existing file through a descriptor already open for
// writing: for the few files a replacement cannot stand in for (other hard
// links, an owner the program cannot give a new file, a folder the program
// may not create files in). A failure leaves the file as it was. What lies
// beyond the old end goes first and is flushed, so a full disk or a size
// limit shows before any old byte changes, and the old end is then cut back.
// The old bytes are overwritten only where the file already holds blocks;
// should that fail all the same, the bytes read beforehand are put back.
void WriteInPlace(int fd, const std::string& target, const std::string& content,
                  const std::string& fileName) {
    struct stat st;
    if (::fstat(fd, &st) != 0) ThrowCreateError(fileName, errno);
    const size_t oldSize = static_cast<size_t>(st.st_size);
    const std::optional<std::string> old = ReadBack(target, fd);

    if (content.size() > oldSize) {
        int err = WriteAll(fd, content.substr(oldSize), static_cast<off_t>(oldSize), true);
        if (err == 0 && ::fsync(fd) != 0) err = errno;
        if (err != 0) {
            (void)::ftruncate(fd, static_cast<off_t>(oldSize));
            ThrowCreateError(fileName, err);
        }
    }
    int err = WriteAll(fd, content.substr(0, std::min(oldSize, content.size())), 0, true);
    if (err == 0 && ::ftruncate(fd, static_cast<off_t>(content.size())) != 0) err = errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (err != 0) {
        if (old && WriteAll(fd, *old, 0, true) == 0) (void)::ftruncate(fd, st.st_size);
        ThrowCreateError(fileName, err);
    }
}

// Replaces the whole content of fileName. Never leaves a truncated file or
// a temporary file behind, and allows no more than a direct write would.
void ReplaceFile(const std::string& fileName, const std::string& content) {
    std::string target;
    int err = 0;
    if (!ResolveLinks(fileName, target, err)) ThrowCreateError(fileName, err);

    struct stat st;
    const bool exists = ::lstat(target.c_str(), &st) == 0;
    FileDescriptor direct;
    if (exists) {
        if (S_ISDIR(st.st_mode)) ThrowCreateError(fileName, EISDIR);
        if (!S_ISREG(st.st_mode)) ThrowCreateError(fileName, EINVAL);
        // The same permission check a direct write makes; a file the program
        // may not write must not be replaced merely because its folder is
        // writable. Opening for writing without truncating changes nothing.
        direct.Reset(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (!direct.Valid()) ThrowCreateError(fileName, errno);
        if (st.st_nlink > 1) return WriteInPlace(direct.Get(), target, content, fileName);
    }

    std::string tempPath;
    // A new file gets the mode a direct creation would give (the umask
    // applies); an existing one gets its own mode back below.
    FileDescriptor temp(CreateTempFile(FolderOf(target), exists ? 0600 : 0666, tempPath));
    if (!temp.Valid()) {
        err = errno;
        if (exists && (err == EACCES || err == EPERM)) {
            return WriteInPlace(direct.Get(), target, content, fileName);
        }
        ThrowCreateError(fileName, err);
    }
    auto discard = [&](int code) {
        temp.Close();
        ::unlink(tempPath.c_str());
        ThrowCreateError(fileName, code);
    };
    if (exists) {
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::fchown(temp.Get(), st.st_uid, st.st_gid) != 0) {
            temp.Close();
            ::unlink(tempPath.c_str());
            return WriteInPlace(direct.Get(), target, content, fileName);
        }
        // After fchown, which clears set-id bits.
        if (::fchmod(temp.Get(), st.st_mode & 07777) != 0) discard(errno);
    }
    err = WriteAll(temp.Get(), content, 0, false);
    if (err == 0 && ::fsync(temp.Get()) != 0) err = errno;
    if (err != 0) discard(err);
    if (temp.Close() != 0) {
        err = errno;
        ::unlink(tempPath.c_str());
        ThrowCreateError(fileName, err);
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(tempPath.c_str());
        ThrowCreateError(fileName, err);
    }
}

// CR LF, a lone CR and a lone LF each end a line; a last line without an
// end is still a line.
std::vector<std::string> SplitLines(const std::string& data) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(data, start, i - start);
        if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < data.size()) lines.emplace_back(data, start, std::string::npos);
    return lines;
}

}  // namespace

std::string OpenErrorText(const std::string& fileName, const std::string& reason) {
    return "Cannot open file \"" + fileName + "\". " + reason;
}

TIniFile32::TIniFile32(const std::string& fileName) : FileName(fileName) {
    struct stat st;
    // Missing, unreachable or a folder: an empty object, as for a new file.
    if (::stat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;
    // Non-blocking, so a pipe or device under the name cannot hang the program.
    FileDescriptor fd(::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.Valid()) ThrowOpenError(FileName, ErrorText(errno));
    if (::fstat(fd.Get(), &st) != 0) ThrowOpenError(FileName, ErrorText(errno));
    if (!S_ISREG(st.st_mode)) ThrowOpenError(FileName, "Not a regular file");
    // The program's files hold a few lines; a huge one is refused rather than
    // read whole. The bound also holds for a file that grows while it is read.
    if (st.st_size > kMaxFileSize) ThrowOpenError(FileName, ErrorText(EFBIG));
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowOpenError(FileName, ErrorText(errno));
        }
        if (n == 0) break;
        if (data.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxFileSize))
            ThrowOpenError(FileName, ErrorText(EFBIG));
        data.append(buffer, static_cast<size_t>(n));
    }
    Lines = SplitLines(data);
}

TIniFile32::~TIniFile32() = default;

bool TIniFile32::IsSection(const std::string& line) {
    const std::string trimmed = TrimControls(line);
    return !trimmed.empty() && trimmed.front() == '[' && trimmed.back() == ']';
}

std::string TIniFile32::GetKeyName(const std::string& line) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return {};
    return TrimControls(line.substr(0, equals));
}

std::string TIniFile32::GetKeyValue(const std::string& line, const std::string& key) {
    if (line.empty() || key.empty()) return {};
    const size_t at = line.find(key);
    const size_t equals = line.find('=');
    if (at == std::string::npos || equals == std::string::npos || at >= equals) return {};
    return TrimControls(line.substr(equals + 1));
}

int TIniFile32::IndexOfSection(const std::string& section) const {
    const std::string header = "[" + section + "]";
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (SameTextAscii(Lines[i], header)) return static_cast<int>(i);
    }
    return -1;
}

std::string TIniFile32::ReadString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) {
    if (Lines.empty()) return defaultValue;
    const int header = IndexOfSection(section);
    if (header < 0) return defaultValue;
    for (size_t i = static_cast<size_t>(header) + 1; i < Lines.size() && !IsSection(Lines[i]);
         ++i) {
        if (GetKeyName(Lines[i]) != key) continue;
        // Only the first line with the key counts, even when its value is empty.
        std::string value = GetKeyValue(Lines[i], key);
        return value.empty() ? defaultValue : value;
    }
    return defaultValue;
}

int32_t TIniFile32::ReadInteger(const std::string& section, const std::string& key,
                                int32_t defaultValue) {
    std::string text = ReadString(section, key, "");
    // Besides TryStrToInt's forms, a bare "x" or "X" (after the sign, if
    // any) marks hexadecimal here, and "0x" counts only without a sign.
    const size_t afterSign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (afterSign < text.size() && (text[afterSign] == 'x' || text[afterSign] == 'X')) {
        text[afterSign] = '$';
    } else if (afterSign == 1 && text.size() > 2 && text[1] == '0' &&
               (text[2] == 'x' || text[2] == 'X')) {
        return defaultValue;
    }
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

void TIniFile32::WriteString(const std::string& section, const std::string& key,
                             const std::string& value) {
    const int header = IndexOfSection(section);
    if (header < 0) {
        Lines.emplace_back();
        Lines.push_back("[" + section + "]");
        if (!key.empty()) Lines.push_back(key + "=" + value);
    } else {
        size_t i = static_cast<size_t>(header) + 1;
        while (i < Lines.size() && !IsSection(Lines[i]) && GetKeyName(Lines[i]) != key) ++i;
        if (!key.empty()) {
            if (i >= Lines.size() || IsSection(Lines[i])) {
                Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(i), key + "=" + value);
            } else {
                Lines[i] = key + "=" + value;
            }
        }
    }
    UpdateFile();
}

void TIniFile32::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile32::ReadSections(std::vector<std::string>* strings) {
    if (strings == nullptr) throw EAssertionFailed("Param Strings must be assigned");
    strings->clear();
    for (const std::string& line : Lines) {
        if (!IsSection(line)) continue;
        const std::string trimmed = TrimControls(line);
        strings->push_back(TrimControls(trimmed.substr(1, trimmed.size() - 2)));
    }
}

void TIniFile32::EraseSection(const std::string& section) {
    const int header = IndexOfSection(section);
    if (header < 0) return;
    const auto first = Lines.begin() + header;
    auto last = first + 1;
    while (last != Lines.end() && !IsSection(*last)) ++last;
    const auto at = Lines.erase(first, last);
    if (header > 0) Lines.emplace(at);
    UpdateFile();
}

void TIniFile32::UpdateFile() {
    std::string content;
    size_t size = 0;
    for (const std::string& line : Lines) size += line.size() + 2;
    content.reserve(size);
    for (const std::string& line : Lines) {
        content += line;
        content += "\r\n";
    }
    ReplaceFile(FileName, content);
}
