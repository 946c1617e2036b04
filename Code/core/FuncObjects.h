// The four utility objects the whole program shares: the program folder and
// the log, the process query, a text helper and the file helpers with the
// free output name rule. Reach them through AppFunc, SysFunc, StrFunc and
// FileFunc after InitFuncObjects.
#pragma once

#include <string>
#include <vector>

#include "Ports.h"

class TAppFunc {
  public:
    // The folder of the running program, with a trailing "/": the one place
    // that finds it; the program hands it on (TCommonLib::AppPath, the runner).
    std::string GetAppPath() const;
    // For tests only: makes GetAppPath answer folder (a trailing "/" is
    // added when missing); an empty text goes back to the program's folder.
    static void SetAppPath(const std::string& folder);
    // The folder of the program's own data (log.txt, Config/): see
    // DataFolderFor. The encoder and the libraries stay in GetAppPath.
    std::string GetDataPath() const;
    // Appends "Castemir Soft <date> <time>|<message>" and CR LF to log.txt
    // in the data folder, creating a per-user data folder on the way. A
    // failure is reported on standard error and never reaches the caller.
    void WriteLog(const std::string& message) const;
};

// The user's home folder with a trailing "/": $HOME, or "/" when it is
// unset or empty.
std::string HomeFolder();
// The same rule on a given value of $HOME (nullptr when unset).
std::string HomeFolderFrom(const char* home);

// Where log.txt and Config/ live, with a trailing "/": the program folder
// while the user may write there (a build tree, a copy in the home folder),
// otherwise the user's own $XDG_CONFIG_HOME/orvanel/ (~/.config/orvanel/
// when that is unset or not absolute), as for an installed program.
std::string DataFolderFor(const std::string& programFolder);
// The rule of DataFolderFor on given facts; configHome and home are the
// environment's values (nullptr when unset).
std::string ChooseDataFolder(const std::string& programFolder, bool programFolderWritable,
                             const char* configHome, const char* home);
// Creates folder and its missing parents (mode 0700, as for the user's
// own data) unless it lies in the program folder, where nothing is
// created. False when it is still not a folder afterwards.
bool MakeDataFolder(const std::string& programFolder, const std::string& folder);

class TSysFunc {
  public:
    // The process id of a running process of that image name in the ports'
    // process list, or 0. Logs nothing.
    int ProcessExists(const TPorts& ports, const std::string& name);
};

class TStrFunc {
  public:
    // The text after the last separator; the whole text when it holds none.
    std::string GetLastPart(const std::string& text, const std::string& separator) const;
    std::string GetLastPart(const std::string& text, char separator) const {
        return GetLastPart(text, std::string(1, separator));
    }
};

class TFileFunc {
  public:
    // Everything up to and including the last "/"; empty when there is none.
    std::string GetFilePath(const std::string& path) const;
    // The file name part without its last extension.
    std::string GetFileNameNoExt(const std::string& path) const;
    // folder + name of each entry of folder (which ends in "/"), in the
    // system's order; filter is an extension with its dot (exact match), or
    // empty for all. A folder that cannot be read gives an empty list.
    std::vector<std::string> GetFileList(const std::string& folder,
                                         const std::string& filter) const;
    // path itself, or path with "_1", "_2", ... after its base name: the
    // first whose base name no entry of the folder has.
    std::string GetUniqueFileName(const std::string& path);
    // The search step of GetUniqueFileName; reads FBaseName.
    std::string FindFreeFileName(const std::string& path) const;

    // The base name of the path of the latest GetUniqueFileName.
    std::string FBaseName;
};

// Points the four references at their instances. Safe to call again: the
// instances stay the same, so references taken earlier remain valid.
void InitFuncObjects();

extern TAppFunc* AppFunc;
extern TSysFunc* SysFunc;
extern TStrFunc* StrFunc;
extern TFileFunc* FileFunc;
