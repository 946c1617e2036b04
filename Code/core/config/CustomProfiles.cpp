// TCustomProc: adding, saving and deleting custom profiles. A profile is a
// section of Config/UserProfileInfo.ini whose one key, named like the
// section, holds the six selected indexes; Config/UserProfileCount.ini counts
// the additions so that each one proposes a fresh name.
#include <array>
#include <cstdint>
#include <unordered_set>

#include "AppTitle.h"
#include "config/IniFiles32.h"
#include "config/UnitCustomProc.h"
#include "text/TextConvert.h"

namespace {

constexpr const char* kProfileFile = "Config/UserProfileInfo.ini";
constexpr const char* kCountFile = "Config/UserProfileCount.ini";
constexpr const char* kCountName = "count";
constexpr const char* kProposedPrefix = "UserProfileInfo";
constexpr const char* kNamePrompt = "Plese input a name";
constexpr const char* kBadName = "Please enter a profile name without = or line breaks.";

// The INI file keeps neither: an "=" would end the key early and a line
// break would split the section, so the stored row could never be read back.
bool FitsTheFile(const std::string& name) {
    return name.find_first_of("=\r\n") == std::string::npos;
}

// The six selections a profile stores, in the order of the row's fields.
std::string BuildProfileRow(const TOptionFormModel& options) {
    const std::array<const TSettingsList*, 6> lists = {
        &options.cbbVideoSize,    &options.cbbFramerate,     &options.cbbVideoBitrate,
        &options.cbbAudioBitrate, &options.cbbAudioChannels, &options.cbbAudioSample};
    std::string row;
    for (const TSettingsList* list : lists) {
        if (!row.empty()) row += '|';
        row += std::to_string(list->ItemIndex());
    }
    return row;
}

// Without a readable counter: the lowest number whose proposed name no
// stored profile holds, so the proposal replaces nothing.
int32_t FirstFreeNumber(const std::vector<std::string>& names) {
    std::unordered_set<std::string> taken;
    for (const std::string& name : names) taken.insert(AsciiLowerText(name));
    const std::string prefix = AsciiLowerText(kProposedPrefix);
    int32_t number = 1;
    while (number < INT32_MAX && taken.count(prefix + std::to_string(number)) > 0) ++number;
    return number;
}

}  // namespace

bool TCustomProc::AddCustomProfile() {
    // Counted before the prompt, so a failing write stops here with nothing asked.
    int32_t count = 0;
    lib_.PrepareConfigFolder();
    if (const auto counter = lib_.OpenSettingsFile(lib_.DataPath + kCountFile)) {
        count = counter->ReadInteger(kCountName, kCountName, 0);
        // A hand-edited maximum stays where it is instead of overflowing.
        if (count < INT32_MAX) ++count;
        counter->WriteInteger(kCountName, kCountName, count);
    } else {
        count = FirstFreeNumber(lib_.ReadConfigSections("UserProfileInfo.ini"));
    }

    std::string answer = kProposedPrefix + std::to_string(count);
    // A user who cancels expects nothing stored; the count has moved on all the same.
    if (!lib_.Ports().Messages->InputQuery(kAppTitle, kNamePrompt, answer)) return false;
    const std::string name = TrimControls(answer);
    if (!FitsTheFile(name)) {
        lib_.ShowMsg(kBadName, 1);
        return false;
    }

    TIniFile32 profiles(lib_.DataPath + kProfileFile);
    profiles.WriteString(name, name, BuildProfileRow(forms_.frmOption));
    return true;
}

bool TCustomProc::SaveCustomProfile() {
    const std::string name = TrimControls(forms_.frmOption.cbbCustomProfile.EditText());
    if (!FitsTheFile(name)) {
        lib_.ShowMsg(kBadName, 1);
        return false;
    }
    lib_.PrepareConfigFolder();
    TIniFile32 profiles(lib_.DataPath + kProfileFile);
    profiles.WriteString(name, name, BuildProfileRow(forms_.frmOption));
    return true;
}

void TCustomProc::DeleteCustomProfile() {
    const TEditableList& list = forms_.frmOption.cbbCustomProfile;
    if (list.Count() < 1) return;
    TIniFile32 profiles(lib_.DataPath + kProfileFile);
    profiles.EraseSection(list.EditText());
}
