// The handheld's Memory Stick as the output folder: found among the mounted
// volumes, chosen with one click beside the output folder, followed when
// the output type changes and given up when it goes away; and, before a
// batch onto it, the room the files will need against the room it has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Ports.h"

class TCustomProc;

// Whether volume is the handheld's Memory Stick: a FAT volume with a "PSP"
// folder at its root.
bool IsHandheld(const TVolume& volume);
// The first such volume of the table that no later mount on the same
// folder hides.
std::optional<TVolume> FindHandheld(const std::vector<TVolume>& volumes);

// Whether the output type makes video: its codec options begin with
// "-vcodec" (so does the command line's fallback for no type).
bool OutputTypeHasVideo(int outputType);
// The output folder on the device at root (ending in "/") for an output
// type: "VIDEO" for video, "MUSIC" for sound only.
std::string DeviceFolderFor(const std::string& root, int outputType);

class TDeviceLogic {
  public:
    // Room for what a file holds beside its sound and picture: the
    // container, the thumbnail, the last cluster.
    static constexpr int64_t kBytesPerFile = 64 * 1024;
    // The container's own share and the encoder's slips from the bitrate:
    // MPEG-4 came out up to 2.3 % above its bitrates in the handheld's MP4.
    // A question too many costs a click; a file that does not fit, the
    // batch's end.
    static constexpr int kMarginPercent = 5;

    explicit TDeviceLogic(TCustomProc& proc);

    // Reads the mount table again: the device shows or goes. When the
    // device chosen as the output folder has gone, the folder shown before
    // it comes back. Changes nothing while a batch runs.
    void Refresh();
    // The output folder becomes the device's folder for the output type,
    // made when missing; a device that cannot be written is refused with
    // the chooser's message. Clicked while the device is chosen, the folder
    // chosen before comes back.
    void btnSendToPSPClick();
    // The user chose an output type: the device's folder follows it
    // (VIDEO or MUSIC), while the output folder is still the device's.
    void OutputTypeChanged();
    // The bytes the checked rows will take: their video and audio bitrates
    // times their converted lengths, kMarginPercent more, and kBytesPerFile
    // each.
    int64_t EstimatedBytes();
    // Before a batch: when the output folder lies on the device and the
    // estimate is more than its free space, asks whether to convert all the
    // same. False: the user said no, and no batch starts.
    bool RoomConfirmed();

  private:
    void Forget();

    TCustomProc& proc_;
    // Set while the device is chosen: its root, the folder set on it, and
    // the folder shown before.
    std::string chosenRoot_;
    std::string deviceFolder_;
    std::string folderBefore_;
};
