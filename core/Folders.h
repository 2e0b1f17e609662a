#pragma once
// Where the plug-in keeps its files, and the deployment of the sample library
// "样卷库" and the exam folder "考生试卷" from beside the plug-in module into the
// application-data folder. Folder texts end with "/" unless said otherwise.
#include "core/HrString.h"

// The folder of the loaded plug-in module; empty when it cannot be had.
HrString GetModuleFolder();
// $XDG_DATA_HOME/Orvelle/ or ~/.local/share/Orvelle/, created with its parents
// (0700) and in canonical form; else a private <temp>/Orvelle-<uid>/ (made by and
// for this user only); else the module folder.
HrString GetAppDataFolder();
// <app data>/配置/Orvelle.ini (the folder is created when missing, except in the launcher).
HrString GetIniFilePath();
HrString GetResourceFolder();
// Deploys both library folders when their version differs; the sample library.
HrString GetSampleLibraryFolder();
// The sample library, plus the sub-folder of the setting "样卷路径" when set.
HrString GetCurrentLibraryFolder();

// The program version that deployed folders are marked with.
HrString ProgramVersion();

// target and source without a trailing "/". Copies the shipped files over when
// the target's version file differs; always true.
bool DeployFolderIfVersionDiffers(const HrString& target, const HrString& source);
// "x.0.0.x" unless folder/BLINFO holds 1 to 511 bytes.
void ReadVersionFile(const HrString& folder, HrString& text);
void WriteVersionFile(const HrString& folder, const HrString& version);
// Copies new and changed files of source into target, recursively, and records what
// it shipped in target/BLMANIFEST. A shipped file the user changed since (or one no
// record vouches for) is kept beside the new one as "<stem>(我的修改)<ext>" (then
// "(我的修改2)", ...). Files only the target holds stay; symbolic links are neither
// followed nor replaced; a target that is, holds or lies in its own source is left alone.
bool CopyFolderContents(const HrString& target, const HrString& source);
