// The mounted volumes, from the kernel's mount table of this process
// (/proc/self/mountinfo), and a volume's free space (statvfs). Reading the
// table asks no volume anything, so an unreachable network volume cannot
// hold the window that looks for the handheld's Memory Stick.
#pragma once

#include <string>
#include <vector>

#include "Ports.h"

class TMountTable : public IVolumes {
  public:
    explicit TMountTable(std::string tablePath = "/proc/self/mountinfo");
    // Empty when the table cannot be read.
    std::vector<TVolume> MountedVolumes() override;
    int64_t FreeBytes(const std::string& path) override;

  private:
    std::string tablePath_;
};

// The volumes of a mountinfo text, in its order; a line that is not of its
// shape is passed over. Folder names come unescaped ("\040" is a blank).
std::vector<TVolume> ParseMountInfo(const std::string& text);
