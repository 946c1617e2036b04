// The hidden working file a conversion is written to, beside its output,
// and the left-overs of killed runs.
//
// A working file is named ".kodra-PID-N<ext>" and stays locked (flock) by
// the kodra that made it for as long as that kodra runs. The kernel drops
// the lock when the process ends, however it ends, so an unlocked working
// file belongs to nobody: a re-used process id cannot make it look alive.
// Making one and clearing left-overs both happen under a lock on the folder,
// so a cleaner never sees a new file in the moment before it is locked.
#pragma once

#include <string>
#include <string_view>

// True for the names working files get: ".kodra-", digits, "-", digits and
// an optional extension (one dot, at most 16 characters with it).
bool IsWorkFileName(std::string_view name);

// Removes the working files in the folder that no running kodra holds.
// Files it cannot open or lock are left alone. Returns how many it removed.
int RemoveLeftOverWorkFiles(const std::string& folder);

class TWorkFile {
  public:
    TWorkFile() = default;
    TWorkFile(const TWorkFile&) = delete;
    TWorkFile& operator=(const TWorkFile&) = delete;
    // Closing releases the lock; a file still here then counts as a left-over.
    ~TWorkFile();

    // Clears the folder's left-overs, then makes and locks a new working
    // file with the extension ext. Returns an error text, or "" on success.
    std::string Create(const std::string& folder, const std::string& ext);

    const std::string& Path() const { return path_; }
    // Bytes written so far; 0 when there is no file.
    long long Size() const;

    // Renames the file onto output (replacing it only when overwrite). On
    // failure error names the output (as what, "the output" or "the
    // thumbnail") and the reason; the file stays.
    bool Publish(const std::string& output, bool overwrite, std::string& error,
                 const std::string& what = "the output");

    // Removes the file. Where the folder refuses (it turned read-only), the
    // file is emptied instead, so no hidden copy of the conversion stays;
    // the next kodra in that folder removes it. Returns "" or what was left.
    std::string Discard();

  private:
    std::string path_;
    int fd_ = -1;
};
