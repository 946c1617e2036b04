// Custom profiles and the Options dialog's handlers, over a fresh program
// folder with the name prompt scripted.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Errors.h"
#include "FileText.h"
#include "Forms.h"
#include "PortDoubles.h"
#include "Ports.h"
#include "Unit_CommonLib.h"
#include "Unprivileged.h"
#include "config/OptionLogic.h"
#include "config/UnitCustomProc.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps CRLF endings exact and trunc drops earlier content, so a file can later be
// compared byte for byte.
void WriteAll(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The shared objects at their start-up state over a program folder with an
// empty Config folder.
class CustomProfile : public ::testing::Test {
  protected:
    CustomProfile() {
        // mkdtemp replaces the trailing XXXXXX in place and creates a unique folder per test.
        // appDir ends in a slash because file names are appended to it directly.
        std::string pattern = (fs::temp_directory_path() / "orv-profiles-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        appDir = pattern + "/";
        fs::create_directory(appDir + "Config");
        // Only the name prompt and warnings are expected.
        messages.OnCall = [this](const TRecordingMessages::Call& call) {
            // Any message other than a name prompt or ShowMsg fails the test, and so does a prompt
            // for which Add queued no answer.
            if (call.Method == "InputQuery") {
                if (messages.InputAnswers.empty()) ADD_FAILURE() << "unexpected prompt";
            } else if (call.Method != "ShowMsg") {
                ADD_FAILURE() << "unexpected " << call.Method << ": " << call.Text;
            }
        };
        ports.Messages = &messages;
        // Built in this order because each object takes the one before it by reference. Filling
        // every list and applying the profile then gives the start-up row 1|4|2|5|1|2.
        lib = std::make_unique<TCommonLib>(appDir, ports);
        proc = std::make_unique<TCustomProc>(*lib, forms);
        logic = std::make_unique<TOptionLogic>(*proc);
        proc->FillAllLists();
        proc->ApplyProfile();
    }
    ~CustomProfile() override {
        // The read-only case leaves Config at 0555, so owner rights are added back before removal.
        // Both calls take an error_code so the destructor does not throw.
        std::error_code ec;
        fs::permissions(appDir + "Config", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(appDir, ec);
    }

    std::string ProfileFile() const { return appDir + "Config/UserProfileInfo.ini"; }
    std::string CountFile() const { return appDir + "Config/UserProfileCount.ini"; }
    TOptionFormModel& Options() { return forms.frmOption; }
    TEditableList& Profiles() { return forms.frmOption.cbbCustomProfile; }
    std::vector<std::string> Items() { return Profiles().Items(); }

    // Add as the user does it: a name to confirm, or nothing for Cancel.
    void Add(std::optional<std::string> answer) {
        // The answer is queued before the click, so it is waiting when the handler prompts.
        messages.InputAnswers.push_back(std::move(answer));
        logic->btnAddClick();
    }
    void Save(const std::string& typed) {
        // UserTyped puts the text in the edit field as typing does. btnSaveClick then stores under
        // that text without a prompt.
        Profiles().UserTyped(typed);
        logic->btnSaveClick();
    }
    // Picks a listed profile as the user does: it is applied.
    void Pick(int index) {
        Profiles().SetItemIndex(index);
        logic->cbbCustomProfileChange();
    }
    void Delete(const std::string& name) {
        // Delete goes by the typed name, not by the selected item.
        Profiles().UserTyped(name);
        logic->btnDelClick();
    }
    std::vector<std::string> Proposals() const { return messages.Proposed(); }
    // The six stored selections, as Add and Save write them.
    std::string CurrentRow() {
        TOptionFormModel& o = Options();
        // Joins the indexes with | in the order size, frame rate, video bitrate, audio bitrate,
        // channels, sample. Aspect ratio and volume are not in a row, so tests note those
        // separately.
        std::string row;
        for (const TSettingsList* l : {&o.cbbVideoSize, &o.cbbFramerate, &o.cbbVideoBitrate,
                                       &o.cbbAudioBitrate, &o.cbbAudioChannels, &o.cbbAudioSample})
            row += (row.empty() ? "" : "|") + std::to_string(l->ItemIndex());
        return row;
    }

    // Declared before lib, proc and logic, which hold references to them. Members are destroyed in
    // reverse order, so these outlive their users.
    std::string appDir;
    TRecordingMessages messages;
    TPorts ports;
    TForms forms;
    std::unique_ptr<TCommonLib> lib;
    std::unique_ptr<TCustomProc> proc;
    std::unique_ptr<TOptionLogic> logic;
};

TEST_F(CustomProfile, FirstAddStoresTheStartupSettingsUnderTheProposedName) {
    logic->FormShow();
    Add("UserProfileInfo1");

    // The first proposal counts from 1, and the counter file then holds 1.
    ASSERT_EQ(messages.Prompts.size(), 1u);
    EXPECT_EQ(messages.Prompts[0].Caption, "Orvanel");
    EXPECT_EQ(messages.Prompts[0].Text, "Plese input a name");
    EXPECT_EQ(messages.Prompts[0].Proposed, "UserProfileInfo1");
    // The start-up row is stored under a section and a key both named after the profile.
    EXPECT_EQ(ReadAll(ProfileFile()), "\r\n[UserProfileInfo1]\r\nUserProfileInfo1=1|4|2|5|1|2\r\n");
    EXPECT_EQ(ReadAll(CountFile()), "\r\n[count]\r\ncount=1\r\n");
    // The new name becomes the only item, selected and shown in the field.
    EXPECT_EQ(Items(), std::vector<std::string>{"UserProfileInfo1"});
    EXPECT_EQ(Profiles().ItemIndex(), 0);
    EXPECT_EQ(Profiles().EditText(), "UserProfileInfo1");
}

TEST_F(CustomProfile, ProposalsCountAdditionsNotStoredProfiles) {
    Add("Mine");
    Add(std::nullopt);  // a cancelled prompt stores nothing, but it counted
    Add("Other");

    // Every Add moved the counter on, cancelled or not: proposals 1, 2 and 3 and a counter of 3,
    // with only two profiles stored.
    EXPECT_EQ(Proposals(), (std::vector<std::string>{"UserProfileInfo1", "UserProfileInfo2",
                                                     "UserProfileInfo3"}));
    EXPECT_EQ(Items(), (std::vector<std::string>{"Mine", "Other"}));
    EXPECT_EQ(ReadAll(CountFile()), "\r\n[count]\r\ncount=3\r\n");
}

// A user who cancels expects nothing stored: neither a new profile under
// the proposed name nor a stored one replaced. Only the counter moves on.
TEST_F(CustomProfile, CancelledPromptStoresNothing) {
    // Runs with no profile stored and with one stored under the proposal, under the proposal in
    // other case, and under another name.
    for (const char* stored : {"", "UserProfileInfo1", "USERPROFILEINFO1", "Other"}) {
        SCOPED_TRACE(stored);
        // The counter is removed every round, so the proposal is UserProfileInfo1 again and the
        // counter ends at 1.
        fs::remove(CountFile());
        const std::string kept =
            *stored ? "\r\n[" + std::string(stored) + "]\r\n" + stored + "=0|0|0|0|0|0\r\n" : "";
        WriteAll(ProfileFile(), kept);
        logic->FormShow();
        // With a profile stored it is picked first and the frame rate then changed, so a
        // replacement would show as a different stored row.
        if (*stored) Pick(0);
        Options().cbbFramerate.SetItemIndex(3);

        Add(std::nullopt);

        EXPECT_EQ(ReadAll(ProfileFile()), kept);
        EXPECT_EQ(ReadAll(CountFile()), "\r\n[count]\r\ncount=1\r\n");
        // The pick's selection survives the cancel. With nothing stored there is none.
        EXPECT_EQ(Profiles().ItemIndex(), *stored ? 0 : -1);
    }
}

// A counter file that cannot be read is skipped with one message and left
// as it is; the proposals then take the first names no profile holds.
TEST_F(CustomProfile, UnreadableCounterIsSkippedAndProposalsTakeFreeNames) {
    WriteAll(ProfileFile(),
             "\r\n[UserProfileInfo1]\r\nUserProfileInfo1=0|0|0|0|0|0\r\n"
             "\r\n[userprofileinfo2]\r\nuserprofileinfo2=0|0|0|0|0|0\r\n");
    // A FIFO at the counter's path exists but is not a regular file, so the counter cannot be
    // read. The last check shows it was not replaced.
    ASSERT_EQ(::mkfifo(CountFile().c_str(), 0600), 0);
    logic->FormShow();
    Add("UserProfileInfo3");  // the proposal taken as it stands
    Add("Mine");

    // With no counter, proposals skip stored names compared without regard to case.
    // userprofileinfo2 holds 2, so the first proposal is 3, and once 3 is stored the next is 4.
    EXPECT_EQ(Proposals(), (std::vector<std::string>{"UserProfileInfo3", "UserProfileInfo4"}));
    EXPECT_EQ(Items(), (std::vector<std::string>{"UserProfileInfo1", "userprofileinfo2",
                                                 "UserProfileInfo3", "Mine"}));
    EXPECT_EQ(messages.Boxes(), std::vector<std::string>{"1 Cannot open file \"" + CountFile() +
                                                         "\". Not a regular file.\nThe file is "
                                                         "skipped."});
    EXPECT_EQ(fs::status(CountFile()).type(), fs::file_type::fifo);
}

TEST_F(CustomProfile, AddingAnExistingNameReplacesItsRowInPlace) {
    Add("A");
    Add("B");
    Options().cbbFramerate.SetItemIndex(0);
    Options().cbbAudioSample.SetItemIndex(0);
    const std::string changed = CurrentRow();

    // The frame rate and sample were changed after B was added. Adding A again stores that changed
    // row over A's without moving A, B keeps the start-up row, and the selection is at index 1,
    // not A's 0.
    Add("A");

    EXPECT_EQ(Items(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(Profiles().ItemIndex(), 1);
    EXPECT_EQ(lib->ReadConfigValue("UserProfileInfo.ini", "A"), changed);
    EXPECT_EQ(lib->ReadConfigValue("UserProfileInfo.ini", "B"), "1|4|2|5|1|2");
}

// Surrounding spaces, tabs and line breaks are trimmed and inner tabs kept. A name with = or an
// inner line break is refused with one warning.
TEST_F(CustomProfile, NamesAreTrimmedAndRefusedWhenTheFileCouldNotHoldThem) {
    const struct {
        const char* typed;
        const char* stored;  // nullptr: refused
    } cases[] = {
        {"  Travel \t", "Travel"},    {"\r\nEnds broken\r\n", "Ends broken"},
        {"Inner\tTab", "Inner\tTab"}, {"a=b", nullptr},
        {"two\nlines", nullptr},      {"two\rlines", nullptr},
    };
    const std::string kWarning = "1 Please enter a profile name without = or line breaks.";
    for (const auto& c : cases) {
        // Add and Save both run for every case, against a file reset to the single profile Kept.
        for (const bool viaAdd : {true, false}) {
            SCOPED_TRACE(std::string(viaAdd ? "Add " : "Save ") + c.typed);
            WriteAll(ProfileFile(), "\r\n[Kept]\r\nKept=0|0|0|0|0|0\r\n");
            const std::string before = ReadAll(ProfileFile());
            logic->FormShow();
            // Earlier calls are cleared so Boxes holds only this round's warnings.
            messages.Calls.clear();

            if (viaAdd)
                Add(c.typed);
            else
                Save(c.typed);

            if (c.stored) {
                EXPECT_TRUE(messages.Boxes().empty());
                EXPECT_EQ(Items(), (std::vector<std::string>{"Kept", c.stored}));
                // An accepted name stores the current selections under the trimmed text.
                EXPECT_EQ(lib->ReadConfigValue("UserProfileInfo.ini", c.stored), CurrentRow());
            } else {
                EXPECT_EQ(messages.Boxes(), std::vector<std::string>{kWarning});
                // A refusal writes nothing and leaves the list unchanged.
                EXPECT_EQ(ReadAll(ProfileFile()), before);
                EXPECT_EQ(Items(), std::vector<std::string>{"Kept"});
                // Left as typed, so the user can mend it.
                if (!viaAdd) {
                    EXPECT_EQ(Profiles().EditText(), c.typed);
                }
            }
        }
    }
}

TEST_F(CustomProfile, SaveStoresUnderTheEditTextAndSelectsTheLastProfile) {
    Add("A");
    Add("B");
    Add("C");
    // The counter is removed to show that Save neither needs nor recreates it.
    fs::remove(CountFile());

    Pick(0);
    Options().cbbVideoSize.SetItemIndex(0);
    // After the pick the field reads A, so the change to the size is stored under A. The selection
    // then moves to the last item, C, instead of staying on A.
    logic->btnSaveClick();
    EXPECT_EQ(lib->ReadConfigValue("UserProfileInfo.ini", "A"), CurrentRow());
    EXPECT_EQ(Items(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Profiles().ItemIndex(), 2);
    EXPECT_EQ(Profiles().EditText(), "C");

    // A new name is appended at the end and selected.
    Save("New");
    EXPECT_EQ(Items(), (std::vector<std::string>{"A", "B", "C", "New"}));
    EXPECT_EQ(Profiles().ItemIndex(), 3);
    EXPECT_FALSE(fs::exists(CountFile()));
    EXPECT_EQ(messages.Prompts.size(), 3u);  // Save asks nothing
}

TEST_F(CustomProfile, DeleteRemovesTheNamedProfileAndSelectsTheNewLast) {
    Add("A");
    Add("B");
    Add("C");

    // Deleting B from A, B and C leaves C selected at index 1.
    Delete("B");
    EXPECT_EQ(Items(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(Profiles().ItemIndex(), 1);
    EXPECT_EQ(Profiles().EditText(), "C");

    // A name that is not stored changes nothing.
    Delete("Not stored");
    EXPECT_EQ(Items(), (std::vector<std::string>{"A", "C"}));

    // Deleting every profile leaves index -1 and an empty field.
    Delete("C");
    Delete("A");
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(Profiles().ItemIndex(), -1);
    EXPECT_EQ(Profiles().EditText(), "");
}

TEST_F(CustomProfile, TypingClearsTheSelectionSoNothingIsApplied) {
    WriteAll(ProfileFile(), "\r\n[Zero]\r\nZero=0|0|0|0|0|0\r\n");
    logic->FormShow();
    Profiles().SetItemIndex(0);
    const std::string before = CurrentRow();

    // Typing clears the selection even when the text equals a stored name, so the handler finds no
    // item and keeps the lists as they were.
    Profiles().UserTyped("Zero");
    logic->cbbCustomProfileChange();

    EXPECT_EQ(Profiles().ItemIndex(), -1);
    EXPECT_EQ(CurrentRow(), before);
}

// The main window's list is rebuilt only by OK, the dialog's at every show,
// Add, Save and Delete: the custom profile is paired with its name.
TEST_F(CustomProfile, ProfileChosenInTheMainWindowIsFoundByName) {
    // The main list holds the levels at 0 to 4, then A at 5 and B at 6.
    WriteAll(ProfileFile(), "\r\n[A]\r\nA=0|0|0|0|0|0\r\n\r\n[B]\r\nB=2|3|3|3|1|0\r\n");
    TSettingsList& mainList = forms.FrmMainForm.cbbProfile;
    mainList.Clear();
    proc->FillProfileList(mainList);
    ASSERT_EQ(mainList.Item(6), "B");

    // A is deleted elsewhere: the dialog's list holds B at item 0 only.
    WriteAll(ProfileFile(), "\r\n[B]\r\nB=2|3|3|3|1|0\r\n");
    logic->FormShow();
    // Main item 6 still reads B, so ApplyProfile finds B by that name at dialog item 0 rather than
    // by position.
    mainList.SetItemIndex(6);
    proc->ApplyProfile();
    EXPECT_EQ(Profiles().ItemIndex(), 0);
    EXPECT_EQ(CurrentRow(), "2|3|3|3|1|0");

    // The show picks the same one when nothing is typed, none for a
    // quality level, and leaves a typed text alone.
    const struct {
        int mainIndex;
        const char* editText;
        int selected;
    } shows[] = {{6, "", 0}, {2, "", -1}, {6, "Typed", -1}, {5, "", -1}};
    for (const auto& s : shows) {
        SCOPED_TRACE(s.mainIndex);
        Profiles().UserTyped(s.editText);
        mainList.SetItemIndex(s.mainIndex);
        logic->FormShow();
        EXPECT_EQ(Profiles().ItemIndex(), s.selected);
        // A selection puts B in the field; otherwise the typed text stays.
        EXPECT_EQ(Profiles().EditText(), s.selected == 0 ? "B" : s.editText);
    }
}

TEST_F(CustomProfile, CancelRestoresTheSelectionsOfTheShow) {
    Add("A");
    Add("B");
    Add("C");
    TSettingsList& mainList = forms.FrmMainForm.cbbProfile;
    mainList.Clear();
    proc->FillProfileList(mainList);
    mainList.SetItemIndex(6);  // B
    Profiles().UserTyped("");
    // The main list holds A, B and C after the levels, so item 6 is B. With the field empty, the
    // show selects B at dialog item 1.
    logic->FormShow();
    ASSERT_EQ(Profiles().ItemIndex(), 1);
    const std::string row = CurrentRow();
    // Aspect and volume are noted apart because CurrentRow leaves them out.
    const int volume = Options().cbbAudioVolumeGain.ItemIndex();
    const int aspect = Options().cbbAspectratio.ItemIndex();

    Options().cbbFramerate.SetItemIndex(0);
    Options().cbbVideoSize.SetItemIndex(0);
    Options().cbbAudioVolumeGain.SetItemIndex(0);
    Options().cbbAspectratio.SetItemIndex(0);
    Delete("A");  // B moves to item 0; item 1 is now C
    // Cancel restores every selection noted at the show, the two outside the row included, and
    // reselects B by name at its new index 0.
    logic->btnCancelClick();

    EXPECT_EQ(CurrentRow(), row);
    EXPECT_EQ(Options().cbbAudioVolumeGain.ItemIndex(), volume);
    EXPECT_EQ(Options().cbbAspectratio.ItemIndex(), aspect);
    EXPECT_EQ(Profiles().ItemIndex(), 0);
    EXPECT_EQ(Profiles().EditText(), "B");

    // Deleted meanwhile: nothing is selected, so nothing is applied later.
    Profiles().UserTyped("");
    logic->FormShow();
    ASSERT_EQ(Profiles().SelectedText(), "B");
    Delete("B");
    ASSERT_EQ(Profiles().SelectedText(), "C");
    // B is gone and C is selected, yet Cancel leaves index -1 instead of keeping C.
    logic->btnCancelClick();
    EXPECT_EQ(Profiles().ItemIndex(), -1);
}

// Cancel undoes a profile picked in the dialog: the settings come back, and
// so does the empty profile field, which must not name a profile no longer
// in effect; a typed text comes back as it was.
TEST_F(CustomProfile, CancelAfterAPickShowsTheProfileFieldAsItWas) {
    WriteAll(ProfileFile(), "\r\n[A]\r\nA=0|0|0|0|0|0\r\n");
    for (const char* typed : {"", "Draft"}) {
        SCOPED_TRACE(typed);
        // The field is first left empty, then holds a typed Draft. The pick makes the row
        // 0|0|0|0|0|0 before the cancel.
        Profiles().UserTyped(typed);
        logic->FormShow();
        const std::string row = CurrentRow();
        Pick(0);
        ASSERT_EQ(CurrentRow(), "0|0|0|0|0|0");
        logic->btnCancelClick();
        EXPECT_EQ(CurrentRow(), row);
        EXPECT_EQ(Profiles().ItemIndex(), -1);
        EXPECT_EQ(Profiles().EditText(), typed);
    }
}

TEST_F(CustomProfile, OkRebuildsTheMainProfileListAndCancelDoesNot) {
    TSettingsList& mainList = forms.FrmMainForm.cbbProfile;
    logic->FormShow();
    Add("Mine");
    logic->btnCancelClick();
    // A profile added and then cancelled stays in the file, but the main list still holds only its
    // five levels.
    EXPECT_EQ(mainList.Count(), 5);

    logic->FormShow();
    Options().cbbFramerate.SetItemIndex(0);
    const std::string row = CurrentRow();
    // Index 0 is set on the main list without ApplyProfile, to show that OK does not apply it.
    mainList.SetItemIndex(0);
    logic->btnApplyClick();

    EXPECT_EQ(mainList.Count(), 6);
    // OK lists the added profile after the levels, at item 5.
    EXPECT_EQ(mainList.Item(5), "Mine");
    EXPECT_EQ(CurrentRow(), row);  // OK applies no profile
}

// After OK rebuilds the main window's list, it goes on showing the profile
// chosen there, whose settings are the ones in the lists.
TEST_F(CustomProfile, OkKeepsTheMainWindowShowingItsChoice) {
    WriteAll(ProfileFile(), "\r\n[A]\r\nA=0|0|0|0|0|0\r\n\r\n[B]\r\nB=2|3|3|3|1|0\r\n");
    TSettingsList& mainList = forms.FrmMainForm.cbbProfile;
    const struct {
        const char* name;
        std::function<void()> choose;
        const char* shown;
    } cases[] = {
        {"a level chosen in the main window",
         [&] {
             mainList.SetItemIndex(0);
             proc->ApplyProfile();
         },
         "Low Quality"},
        {"a level after a profile picked in the dialog",
         [&] {
             Pick(1);
             mainList.SetItemIndex(4);
             proc->ApplyProfile();
         },
         "Superb Quality"},
        {"a profile that moved up",
         [&] {
             // B is chosen at item 6 and then A is deleted. After OK, B sits at item 5 and is
             // still shown.
             mainList.SetItemIndex(6);
             proc->ApplyProfile();
             Delete("A");
         },
         "B"},
        {"a profile deleted in the dialog",
         [&] {
             // A is deleted while it is the main window's choice. OK then shows Normal Quality,
             // with the row left as it was.
             mainList.SetItemIndex(5);
             proc->ApplyProfile();
             Delete("A");
         },
         "Normal Quality"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from A and B stored and the main list refilled, so A is at 5 and B at
        // 6.
        WriteAll(ProfileFile(), "\r\n[A]\r\nA=0|0|0|0|0|0\r\n\r\n[B]\r\nB=2|3|3|3|1|0\r\n");
        mainList.Clear();
        proc->FillProfileList(mainList);
        logic->FormShow();
        c.choose();
        // The row is noted after the choice, so OK must leave it as it stands.
        const std::string row = CurrentRow();
        logic->btnApplyClick();
        EXPECT_EQ(mainList.SelectedText(), c.shown);
        EXPECT_EQ(CurrentRow(), row);
    }
}

TEST_F(CustomProfile, HandEditedFileIsListedAndAppliedByTheRules) {
    // Sections with too few fields, out-of-range and negative indexes, a repeated name and a
    // non-numeric field.
    const std::string file =
        "[Short]\r\nShort=1|2|3\r\n"
        "[Far]\r\nFar=99|0|0|0|0|-1\r\n"
        "[Twice]\r\nTwice=0|0|0|0|0|0\r\n"
        "[Twice]\r\nTwice=1|1|1|1|1|1\r\n"
        "[Words]\r\nWords=2|x|3|4|5|6\r\n";
    WriteAll(ProfileFile(), file);
    logic->FormShow();
    // Every section is listed as it appears, the repeated one twice.
    EXPECT_EQ(Items(), (std::vector<std::string>{"Short", "Far", "Twice", "Twice", "Words"}));
    const std::string start = CurrentRow();
    Options().cbbAspectratio.SetItemIndex(0);
    Options().cbbAudioVolumeGain.SetItemIndex(0);

    // Short has only three fields and changes nothing. Far's 99 becomes -1, and its -1 stays -1.
    Pick(0);
    EXPECT_EQ(CurrentRow(), start);
    Pick(1);
    EXPECT_EQ(CurrentRow(), "-1|0|0|0|0|-1");
    Pick(3);  // the first section of the name is the profile
    EXPECT_EQ(CurrentRow(), "0|0|0|0|0|0");
    // Words sets the size to 2, then throws at x.
    EXPECT_THROW(Pick(4), EConvertError);
    EXPECT_EQ(CurrentRow(), "2|0|0|0|0|0");  // the fields before the bad one stay
    // Picks never touch aspect ratio or volume, and the file is never rewritten by reading it.
    EXPECT_EQ(Options().cbbAspectratio.ItemIndex(), 0);
    EXPECT_EQ(Options().cbbAudioVolumeGain.ItemIndex(), 0);
    EXPECT_EQ(ReadAll(ProfileFile()), file);
}

TEST_F(CustomProfile, UnwritableConfigFailsNamingTheFileAndLosesNothing) {
    // Runs once with Config missing and once with Config and both files read-only.
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing Config" : "read-only Config");
        const std::string config = appDir + "Config";
        std::string kept;
        if (missing) {
            fs::remove_all(config);
        } else {
            fs::create_directories(config);
            kept = "\r\n[Kept]\r\nKept=0|0|0|0|0|0\r\n";
            WriteAll(ProfileFile(), kept);
            WriteAll(CountFile(), "\r\n[count]\r\ncount=4\r\n");
            // The program folder stays writable, so only Config and its files refuse writes.
            fs::permissions(appDir, fs::perms(0755));
            fs::permissions(config, fs::perms(0555));
            fs::permissions(ProfileFile(), fs::perms(0444));
            fs::permissions(CountFile(), fs::perms(0444));
        }
        std::optional<TUnprivileged> unprivileged;
        // Root is not bound by file modes, so the read-only case drops root's rights and is
        // skipped when it cannot.
        if (!missing) {
            unprivileged.emplace();
            if (!TUnprivileged::Effective()) GTEST_SKIP() << "cannot drop root's rights";
        }

        logic->FormShow();
        try {
            // Add fails with EFCreateError naming the counter file before any prompt appears.
            logic->btnAddClick();
            ADD_FAILURE() << "Add did not fail";
        } catch (const EFCreateError& e) {
            EXPECT_NE(std::string(e.what()).find(CountFile()), std::string::npos) << e.what();
        }
        EXPECT_TRUE(messages.Prompts.empty());
        try {
            // Save fails naming the profile file.
            Save("New");
            ADD_FAILURE() << "Save did not fail";
        } catch (const EFCreateError& e) {
            EXPECT_NE(std::string(e.what()).find(ProfileFile()), std::string::npos) << e.what();
        }
        if (missing) {
            // A missing Config is not created.
            EXPECT_FALSE(fs::exists(config));
        } else {
            EXPECT_EQ(ReadAll(ProfileFile()), kept);
            EXPECT_EQ(ReadAll(CountFile()), "\r\n[count]\r\ncount=4\r\n");
            // Config still holds exactly its two files, so neither failure left another file
            // behind.
            EXPECT_EQ(std::distance(fs::directory_iterator(config), fs::directory_iterator()), 2);
        }
    }
}

}  // namespace
