/*
 * Finds the handheld among the mounted volumes, makes the main form's output folder a VIDEO or
 * MUSIC folder on it, and estimates whether a batch will fit. The three remembered strings are set
 * together by btnSendToPSPClick and cleared together by Forget, and an empty chosenRoot_ means no
 * device is chosen. Refresh and OutputTypeChanged act on the device only while the output folder's
 * text still equals deviceFolder_; any other text means the user picked another folder.
 * RoomConfirmed compares EstimatedBytes with the free bytes of the volume that holds the output
 * folder.
 */
#include "device/DeviceLogic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config/UnitCustomProc.h"
#include "config/Unit_ConfigInfo.h"
#include "device/FileSystemNames.h"
#include "text/TextConvert.h"

namespace {

constexpr const char* kHandheldFolder = "PSP";
constexpr const char* kVideoFolder = "VIDEO";
constexpr const char* kMusicFolder = "MUSIC";
// Shown when the device's folder can neither be made nor written into.
constexpr const char* kReadOnlyPath = "This is a read-only path.";
// The command line's values for a list without a selection.
constexpr int kFallbackVideoKbits = 512;
// Kbits returns these when the selected text is no whole number.
constexpr int kFallbackAudioKbits = 64;

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Makes folder when missing; true when files can then be made in it.
bool MakeWritableFolder(const std::string& folder) {
    // EEXIST counts as success, because the folder may already be there; a file of that name is
    // caught by the IsFolder test that follows.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
    // Making files needs both write and search permission on the folder; AT_EACCESS checks them
    // with the effective ids.
    return IsFolder(folder) && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string WithSlash(std::string path) {
    // An empty path becomes "/".
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

int Kbits(const TSettingsList& list, int fallback) {
    int32_t value = 0;
    // A selection of "256" gives 256; an empty or non-numeric text gives the fallback.
    return TryStrToInt(list.SelectedText(), value) ? value : fallback;
}

}  // namespace

bool IsHandheld(const TVolume& volume) {
    // The && stops at a volume that is not FAT, so only FAT volumes are stat'ed.
    return IsFatFamily(volume.FileSystemType) &&
           IsFolder(WithSlash(volume.RootPath) + kHandheldFolder);
}

std::optional<TVolume> FindHandheld(const std::vector<TVolume>& volumes) {
    for (size_t i = 0; i < volumes.size(); ++i) {
        const std::string root = WithSlash(volumes[i].RootPath);
        // A volume is skipped when any later entry has the same root, since the later mount hides
        // it: of two mounts on "/media/a", only the second is tested.
        bool hidden = false;
        for (size_t later = i + 1; later < volumes.size() && !hidden; ++later)
            hidden = WithSlash(volumes[later].RootPath) == root;
        // Only FAT volumes are looked into: a network volume that cannot be
        // reached would hold the window.
        if (!hidden && IsHandheld(volumes[i])) return TVolume{root, volumes[i].FileSystemType};
    }
    return std::nullopt;
}

bool OutputTypeHasVideo(int outputType) {
    const std::vector<std::string> codecs = GetCodecOptionList();
    // An index out of range, such as -1 for no selection, counts as video.
    if (outputType < 0 || outputType >= static_cast<int>(codecs.size())) return true;
    // The first seven characters are compared after control characters are trimmed; a shorter text
    // compares unequal.
    return TrimControls(codecs[static_cast<size_t>(outputType)]).compare(0, 7, "-vcodec") == 0;
}

std::string DeviceFolderFor(const std::string& root, int outputType) {
    // For example, root "/media/x" with a sound-only type gives "/media/x/MUSIC".
    return WithSlash(root) + (OutputTypeHasVideo(outputType) ? kVideoFolder : kMusicFolder);
}

TDeviceLogic::TDeviceLogic(TCustomProc& proc) : proc_(proc) {}

void TDeviceLogic::Forget() {
    chosenRoot_.clear();
    deviceFolder_.clear();
    folderBefore_.clear();
}

void TDeviceLogic::Refresh() {
    // The batch reads the output folder for every file.
    if (proc_.BatchRunning()) return;
    TMainFormModel& main = proc_.Forms().FrmMainForm;
    const std::optional<TVolume> device =
        FindHandheld(proc_.Lib().Ports().Volumes->MountedVolumes());
    if (!chosenRoot_.empty()) {
        // This comparison is the only sign that the user has not chosen another folder since.
        const bool folderShown = main.edtOutputFolder.Text() == deviceFolder_;
        // Both roots come from FindHandheld with a trailing slash, so they compare in the same
        // form.
        if (!device || device->RootPath != chosenRoot_) {
            // Gone: the files go where they went before, never into an
            // empty mount folder.
            if (folderShown) main.edtOutputFolder.SetText(folderBefore_);
            Forget();
        } else if (!folderShown) {
            Forget();  // another folder was chosen since
        }
    }
    // The form is updated after any Forget above, so DeviceChosen shows the state that holds now.
    main.DeviceRoot.SetText(device ? device->RootPath : std::string());
    main.DeviceFound.SetChecked(device.has_value());
    main.DeviceChosen.SetChecked(!chosenRoot_.empty());
}

void TDeviceLogic::btnSendToPSPClick() {
    if (proc_.BatchRunning()) return;
    TMainFormModel& main = proc_.Forms().FrmMainForm;
    // A second click while the device folder is still shown undoes the choice.
    if (!chosenRoot_.empty() && main.edtOutputFolder.Text() == deviceFolder_) {
        main.edtOutputFolder.SetText(folderBefore_);
        Forget();
        // Brings the found and chosen marks up to date after Forget.
        Refresh();
        return;
    }
    const std::optional<TVolume> device =
        FindHandheld(proc_.Lib().Ports().Volumes->MountedVolumes());
    if (device) {
        const std::string folder =
            DeviceFolderFor(device->RootPath, main.cbbOutputFiletype.ItemIndex());
        if (!MakeWritableFolder(folder)) {
            // Nothing is remembered, so the output folder stays as it was.
            proc_.Lib().ShowMsg(kReadOnlyPath, 1);
        } else {
            // The old text is saved before SetText below overwrites it.
            folderBefore_ = main.edtOutputFolder.Text();
            chosenRoot_ = device->RootPath;
            deviceFolder_ = folder;
            main.edtOutputFolder.SetText(folder);
        }
    }
    // Runs even when no device was found, so the form shows that.
    Refresh();
}

void TDeviceLogic::OutputTypeChanged() {
    TMainFormModel& main = proc_.Forms().FrmMainForm;
    // This runs only while the device is chosen and its folder is still the output folder.
    if (chosenRoot_.empty() || main.edtOutputFolder.Text() != deviceFolder_) return;
    const std::string folder = DeviceFolderFor(chosenRoot_, main.cbbOutputFiletype.ItemIndex());
    if (folder == deviceFolder_) return;
    // A device that took one folder takes the other; should it not, the
    // conversion says why, as for any output folder.
    MakeWritableFolder(folder);
    deviceFolder_ = folder;
    main.edtOutputFolder.SetText(folder);
}

int64_t TDeviceLogic::EstimatedBytes() {
    const TForms& forms = proc_.Forms();
    const TOptionFormModel& options = forms.frmOption;
    const bool video = OutputTypeHasVideo(forms.FrmMainForm.cbbOutputFiletype.ItemIndex());
    // Sound-only types add no video bitrate: 512 + 64 gives 576 kbit/s for video, 64 for sound
    // only.
    const int64_t kbits = (video ? Kbits(options.cbbVideoBitrate, kFallbackVideoKbits) : 0) +
                          Kbits(options.cbbAudioBitrate, kFallbackAudioKbits);
    const TSourceList& rows = forms.FrmMainForm.dxTreeSourceFileInfo;
    int64_t total = 0;
    for (int row = 0; row < rows.RowCount(); ++row) {
        // Only rows whose check column reads "True" count.
        if (rows.Text(row, colCheck) != "True") continue;
        // The length the conversion will take, found as the batch finds it.
        int32_t seconds = 0;
        if (!TryStrToInt(proc_.GetConvertDuration(rows.Text(row, colFileName)), seconds))
            seconds = 0;
        // 576 kbit/s is 72000 bytes per second; 60 s gives 4,320,000 bytes, and the margin gives
        // 4,536,000. The margin is multiplied in before dividing by 100, so little is lost to
        // truncation.
        if (seconds > 0) total += kbits * 1000 / 8 * seconds * (100 + kMarginPercent) / 100;
        // Every checked row adds this, even one of 0 seconds.
        total += kBytesPerFile;
    }
    return total;
}

bool TDeviceLogic::RoomConfirmed() {
    TPorts& ports = proc_.Lib().Ports();
    const std::vector<TVolume> volumes = ports.Volumes->MountedVolumes();
    const TVolume* volume =
        VolumeOf(volumes, ResolvedPath(proc_.Forms().FrmMainForm.edtOutputFolder.Text()));
    // An output folder off the handheld, or on no listed volume, raises no question.
    if (!volume || !IsHandheld(*volume)) return true;
    const int64_t free = ports.Volumes->FreeBytes(volume->RootPath);
    // A negative free count is taken as unknown, and the batch goes ahead.
    if (free < 0) return true;
    const int64_t needed = EstimatedBytes();
    // An estimate equal to the free space counts as fitting.
    if (needed <= free) return true;
    return ports.Messages->AskYesNo(
        "The converted files will need about " + TCommonLib::FormatFileSize(needed) +
        ", but only " + TCommonLib::FormatFileSize(free) + " is free on the PSP.\nConvert anyway?");
}
