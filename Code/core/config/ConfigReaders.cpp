#include <cstring>
#include <filesystem>

#include "Errors.h"
#include "FuncObjects.h"
#include "Unit_CommonLib.h"
#include "config/IniFiles32.h"

// Each reader opens its own engine on the file, so it sees the file as it
// is on disk now.

std::unique_ptr<TIniFile32> TCommonLib::OpenSettingsFile(const std::string& path) const {
    std::string reason;
    std::error_code ec;
    // The engine takes a folder for a missing file; here it is a settings
    // file that cannot be read, and the user learns why it is skipped.
    if (std::filesystem::is_directory(path, ec)) {
        reason = OpenErrorText(path, std::strerror(EISDIR));
    } else {
        try {
            auto ini = std::make_unique<TIniFile32>(path);
            unreadableSettings_.erase(path);
            return ini;
        } catch (const EFOpenError& e) {
            reason = e.what();
        }
    }
    // Once for each reason until the file reads again: a skipped file that
    // is read at every conversion must not stop each one with a box.
    std::string& known = unreadableSettings_[path];
    if (known != reason) {
        known = reason;
        ports_.Messages->ShowMsg(reason + ".\nThe file is skipped.", 1);
    }
    return nullptr;
}

std::vector<std::string> TCommonLib::ReadConfigSections(const std::string& fileName) const {
    std::vector<std::string> sections;
    if (const auto ini = OpenSettingsFile(DataPath + "Config/" + fileName))
        ini->ReadSections(&sections);
    return sections;
}

void TCommonLib::PrepareConfigFolder() const {
    // A folder that cannot be made shows as the write's own error.
    MakeDataFolder(AppPath, DataPath + "Config/");
}

std::string TCommonLib::ReadConfigValue(const std::string& fileName,
                                        const std::string& name) const {
    const auto ini = OpenSettingsFile(DataPath + "Config/" + fileName);
    return ini ? ini->ReadString(name, name, "") : std::string();
}
