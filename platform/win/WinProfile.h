#pragma once

#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

// Profile (ini) files. Files are UTF-8; section and key names compare without regard to
// ASCII letter case; names and values are trimmed of surrounding blanks. Every write is a
// read-modify-write under a lock on the file, saved to a temporary file beside it and
// renamed over it, so a failed write never damages the previous file.
//
// Buffers are sized in bytes; a text that does not fit is cut at a character boundary,
// never inside a UTF-8 sequence. After a read, GetLastError() is ERROR_SUCCESS when all
// fitted, ERROR_MORE_DATA when something was cut, ERROR_FILE_NOT_FOUND when there is no
// file (the reads then return the default or an empty list).
//
// Refused with ERROR_INVALID_PARAMETER: any name or value holding a line break, a key
// holding "=" or starting with ";" or "[", a section name holding "]".

// section null: the section names (as GetPrivateProfileSectionNames).
// key null: the key names of the section, each NUL-ended, then a final NUL.
// Otherwise the value of the key, or `defaultValue` (null = "") when absent.
// Returns the bytes copied without the terminator; a cut list returns size - 2.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD size, LPCSTR fileName);

// The integer at the start of the value (decimal, optional sign), 0 when the value
// holds none, `defaultValue` when the key is absent.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// The lines of the section, as stored ("key=value"), in file order, each NUL-ended,
// then a final NUL. Comment lines (";" or "#") and blank lines are left out.
// Returns the bytes copied without the final NUL; size - 2 when cut.
DWORD GetPrivateProfileSection(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);

// The section names in file order, each once, NUL-ended, then a final NUL.
DWORD GetPrivateProfileSectionNames(LPSTR buffer, DWORD size, LPCSTR fileName);

// Sets a key (replacing the first of that name, else appending it to the section; the
// section and the file are created when missing). key null: deletes the whole section.
// value null: deletes the key.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Replaces the contents of the section with the given lines ("key=value\0...\0\0");
// the header stays (an empty list "\0" clears the section but keeps it). The section is
// created when missing. lines null: deletes the section.
BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR lines, LPCSTR fileName);

// One edit of WritePrivateProfileEdits: set key=value in the section (as
// WritePrivateProfileString), or empty the section keeping its header (as
// WritePrivateProfileSection with no lines).
struct ProfileEdit {
    std::string section;
    std::string key;
    std::string value;
    bool clearSection = false;
};

// Applies the edits in order in one read-modify-write of the file: one write at most,
// none when nothing changes. Any refused name or value refuses the whole list and
// leaves the file as it was. (No such call on the system this stands in for: it
// saves a whole settings set at once.)
BOOL WritePrivateProfileEdits(const std::vector<ProfileEdit>& edits, LPCSTR fileName);
