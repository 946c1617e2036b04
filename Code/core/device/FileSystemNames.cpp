/*
 * Tells which mounted volume holds a folder, whether a file system type string names a FAT-family
 * file system, and how to rewrite a name byte by byte for such a volume. Whether a folder takes a
 * name is learnt by making a file and removing it again. OutputBaseNameFor joins these: it
 * resolves the folder, finds its volume, cleans the name first on FAT, then tries it and falls
 * back to stricter rewrites.
 */
#include "device/FileSystemNames.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr char kReplacement = '_';

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace

const TVolume* VolumeOf(const std::vector<TVolume>& volumes, const std::string& path) {
    const std::string folder = WithSlash(path);
    const TVolume* best = nullptr;
    for (const TVolume& volume : volumes) {
        const std::string root = WithSlash(volume.RootPath);
        // Both strings end in "/", so root "/media/a/" does not match the path "/media/ab/x/".
        if (!StartsWith(folder, root)) continue;
        // The >= lets a later volume on the same root replace an earlier one.
        if (!best || root.size() >= WithSlash(best->RootPath).size()) best = &volume;
    }
    return best;
}

std::string ResolvedPath(const std::string& path) {
    std::error_code error;
    // The error_code overload reports failure instead of throwing; the part of the path that does
    // not exist is kept and normalised lexically.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error || resolved.empty()) return WithSlash(path);
    return WithSlash(resolved.string());
}

bool IsFatFamily(const std::string& fileSystemType) {
    std::string type = fileSystemType;
    for (const char* fuse : {"fuse.", "fuseblk."}) {
        // At most one prefix is stripped: "fuse.exfat" becomes "exfat", while a bare "fuseblk"
        // stays as it is for the test below.
        if (StartsWith(type, fuse)) {
            type.erase(0, std::strlen(fuse));
            break;
        }
    }
    // A FUSE block volume does not say what it holds; exFAT cards come
    // that way. Taking it for FAT costs at most a "_" in a name.
    if (type == "fuseblk") return true;
    for (const char* fat : {"vfat", "msdos", "exfat"})
        if (type == fat) return true;
    // FUSE drivers name themselves: "fusefat", "exfat-fuse", ...
    return StartsWith(fileSystemType, "fuse") && type.find("fat") != std::string::npos;
}

bool FatRefuses(unsigned char c) {
    // A zero byte is caught by c < 0x20 before strchr, which would otherwise match the string's
    // terminator.
    return c < 0x20 || c == 0x7f || std::strchr(":*?\"<>|\\", c) != nullptr;
}

std::string FatSafeName(const std::string& name) {
    std::string safe = name;
    // Bytes of 0x80 and above pass, so UTF-8 text is kept.
    for (char& c : safe)
        if (FatRefuses(static_cast<unsigned char>(c))) c = kReplacement;
    return safe;
}

std::string PlainAsciiName(const std::string& name) {
    std::string plain;
    plain.reserve(name.size());
    for (size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c < 0x7f) {
            plain += name[i++];
            continue;
        }
        plain += kReplacement;
        ++i;
        // The rest of a UTF-8 sequence belongs to the same character.
        if (c >= 0xc2 && c <= 0xf4)
            while (i < name.size() && (static_cast<unsigned char>(name[i]) & 0xc0) == 0x80) ++i;
    }
    return plain;
}

bool FolderAcceptsName(const std::string& folder, const std::string& name) {
    const std::string path = folder + name;
    // O_EXCL means an existing file is never opened or removed here.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return true;
    }
    // EINVAL: a kernel FAT driver; EPERM: a FUSE one; EILSEQ: a name that
    // is no text in the volume's character set.
    return errno != EINVAL && errno != EPERM && errno != EILSEQ;
}

std::string OutputBaseNameFor(IVolumes& volumes, const std::string& folder, const std::string& base,
                              const std::string& ext) {
    std::string name = base;
    const TVolume* volume = VolumeOf(volumes.MountedVolumes(), ResolvedPath(folder));
    // On a known FAT volume the name is cleaned before it is tried.
    if (volume && IsFatFamily(volume->FileSystemType)) name = FatSafeName(name);
    if (FolderAcceptsName(folder, name + ext)) return name;
    // Cleaning again changes nothing on a name already cleaned; it matters on volumes that were
    // not recognised as FAT.
    name = FatSafeName(name);
    if (FolderAcceptsName(folder, name + ext)) return name;
    // This last form is returned without being tried.
    return PlainAsciiName(name);
}
