#pragma once
// File, folder and date helpers of the plug-in.
#include "core/HrString.h"

#include <string_view>

class QString;
class ScoreStringArray;
struct WIN32_FIND_DATA;

// A path between a file dialog (or any QString) and the files: its bytes are kept as they
// are, also those that are no UTF-8 (a folder made on another system), which the dialog
// holds as lone surrogates. Plain text conversion would turn them into '?'.
HrString PathFromText(const QString& text);
QString PathToText(const HrString& path);
QString PathToText(std::string_view path);
// Whether anything (a file, a folder, a link) is at the path.
bool PathExists(const HrString& path);

// The file's name with links, "." and ".." resolved; the name as given when the
// file cannot be reached.
HrString CanonicalFileName(const HrString& path);
// Creates that one folder (not its parents); true only when this call made it.
bool CreateFolder(const HrString& folder);
// Creates the folder and every missing folder above it, parents first; true when it is a
// folder afterwards. On failure, failed (when given) names the first folder not made.
bool CreateFolders(const HrString& folder, HrString* failed = nullptr);
// Removes an empty folder; failures are ignored.
void RemoveFolder(const HrString& folder);
// Deletes what the folder holds (never through a symbolic link); the folder stays.
void EmptyFolder(const HrString& folder);
// Appends the names of folder's entries that match pattern (letter case ignored;
// "*.*" matches every name), sorted; only folders when wantFolders, else only
// files; with the folder in front when withFolder.
void ListFolder(const HrString& folder, const HrString& pattern, bool wantFolders,
                ScoreStringArray& list, bool withFolder);
// False for "." and ".." and an empty name; a folder only when folders are
// wanted, else a file only.
bool IsListableEntry(const WIN32_FIND_DATA& data, bool wantFolders);
// Copies the file into the folder under its own name, replacing a file there.
bool CopyFileToFolder(const HrString& folder, const HrString& filePath);
// Copies source to target through a temporary file beside target and a rename, so
// a failed copy leaves the previous target whole.
bool CopyFileReplacing(const HrString& source, const HrString& target);
// yyyymmdd and hhmmss of the local time.
HrString GetDateString();
HrString GetTimeString();
