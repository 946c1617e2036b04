// Which volume holds a folder, and the names its file system accepts: a
// FAT volume (a memory card, the handheld's Memory Stick) refuses
// characters that Linux allows in a name, and the encoder would only learn
// that when it renames its finished output.
#pragma once

#include <string>
#include <vector>

#include "Ports.h"

// The volume that holds path: of the volumes whose root is path or one of
// its parents, the one with the longest root; of two on the same root the
// later, which hides the earlier. nullptr when none holds it. path is taken
// as it stands; see ResolvedPath.
const TVolume* VolumeOf(const std::vector<TVolume>& volumes, const std::string& path);

// path with its links and "." and ".." resolved as far as it exists, with
// a trailing "/"; path itself with a "/" when it cannot be resolved.
std::string ResolvedPath(const std::string& path);

// The FAT family of file systems: FAT12/16/32 and exFAT, mounted by the
// kernel ("vfat", "msdos", "exfat") or through FUSE ("fuse.fusefat",
// "fuseblk", which also serves exFAT).
bool IsFatFamily(const std::string& fileSystemType);

// A byte that FAT refuses in a name though Linux allows it:
// : * ? " < > | \ and the control characters.
bool FatRefuses(unsigned char c);
// name with each byte FAT refuses replaced by "_".
std::string FatSafeName(const std::string& name);
// name with each character outside printable ASCII (a UTF-8 sequence, or a
// byte that belongs to none) replaced by one "_".
std::string PlainAsciiName(const std::string& name);

// Whether folder (ending in "/") takes a file of that name: one is made
// and removed again. True as well when that cannot be learnt (a folder
// that cannot be written, a full volume): only a refusal of the name counts.
bool FolderAcceptsName(const std::string& folder, const std::string& name);

// The base name an output in folder (ending in "/") gets, so the rename
// at the end of its conversion cannot fail on the name: on a FAT volume
// the refused characters become "_"; a folder that still refuses the name
// gets those characters replaced too, and then everything outside ASCII.
std::string OutputBaseNameFor(IVolumes& volumes, const std::string& folder, const std::string& base,
                              const std::string& ext);
