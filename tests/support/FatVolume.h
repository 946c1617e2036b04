// A FAT volume for tests, as the handheld's Memory Stick is one: an image
// made with mkfs.vfat and mounted with fusefat (FUSE; the kernel's own FAT
// driver may be missing), unmounted with fusermount -u when it goes. A test
// that mounts one runs in a mount namespace of its own (see
// own-pid-namespace), so a mount it leaves behind dies with it all the same.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MediaFixtures.h"

class TFatVolume {
  public:
    // Why no FUSE volume can be mounted here, or empty when one can.
    static std::string FuseUnavailable() {
        const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd < 0) return "/dev/fuse cannot be opened";
        ::close(fd);
        for (const char* tool : {"fusefat", "fusermount"})
            if (Find(tool).empty()) return std::string(tool) + " is not installed";
        return {};
    }

    // Makes an image of the size in folder (ending in "/") and mounts it on
    // folder + "stick"; Root is then that folder with a "/". Error says
    // what failed.
    explicit TFatVolume(const std::string& folder, int megabytes = 64)
        : image_(folder + "stick.img"), mountPoint_(folder + "stick") {
        const std::string mkfs = Find("mkfs.vfat");
        if (mkfs.empty()) {
            Error = "mkfs.vfat is not installed";
            return;
        }
        std::filesystem::create_directories(mountPoint_);
        if (RunProgram({mkfs, "-C", image_, std::to_string(megabytes * 1024)}) != 0) {
            Error = "mkfs.vfat could not make " + image_;
            return;
        }
        // fusefat mounts read-only unless told "rw+"; it goes into the
        // background once the volume is mounted.
        if (RunProgram({Find("fusefat"), "-o", "rw+", image_, mountPoint_}) != 0) {
            Error = "fusefat could not mount " + image_;
            return;
        }
        mounted_ = true;
        Root = mountPoint_ + "/";
    }
    ~TFatVolume() {
        if (mounted_) RunProgram({Find("fusermount"), "-u", mountPoint_});
    }
    TFatVolume(const TFatVolume&) = delete;
    TFatVolume& operator=(const TFatVolume&) = delete;

    bool Mounted() const { return mounted_; }

    std::string Root;
    std::string Error;

  private:
    // The tool on PATH or in the system's folders (mkfs.vfat is in sbin,
    // which a user's PATH may lack).
    static std::string Find(const std::string& tool) {
        std::vector<std::string> folders;
        const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
        for (size_t start = 0, end; start <= path.size(); start = end + 1) {
            end = path.find(':', start);
            if (end == std::string::npos) end = path.size();
            folders.push_back(path.substr(start, end - start));
        }
        for (const char* system : {"/usr/sbin", "/sbin", "/usr/bin", "/bin"})
            folders.push_back(system);
        for (const std::string& folder : folders) {
            const std::string candidate = folder + "/" + tool;
            if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        return {};
    }

    std::string image_;
    std::string mountPoint_;
    bool mounted_ = false;
};
