#pragma once

// The editor's plain functions: system variables, command-line input, selection sets,
// running host commands, temporary graphics, printing and dialogs.
// Every function returns one of the result codes below; none throws.

#include <cstddef>
#include <cstdint>

#include "platform/db/DnResBuf.h"

class DnCmColor;
class DnDbObjectId;
class QWidget;

// Result codes, besides kDnRtNorm (5100), kDnRtError (-5001) and kDnRtCancel (-5002):
constexpr int kDnRtNoInput = 5000; // empty input (Enter) where it is allowed
constexpr int kDnRtKword = -5005; // a keyword was typed at a point or integer prompt (dnedGetInput)
constexpr int kDnRtReject = -5003; // refused: no such variable, read-only, wrong type, bad argument

// An entity name or selection-set name: two 32-bit integers (result-buffer type 5006).
typedef int32_t dn_name[2];
// A point: x, y, z.
typedef double dn_point[3];

// --- system variables ---------------------------------------------------------------
// Host variables ("SAVETIME" short, "FILEDIA" short, "CMDECHO" short, "DWGNAME" text, ...)
// and the header variables of the current document's database ("LUNITS", "INSUNITS" ...;
// with or without the leading "$"). Text values are new copies: release with
// dnResBufRelease. dnedSetVar notifies the editor reactors (sysVarChanged) after each write.
int dnedGetVar(const char* name, DnResBuf* result);
int dnedSetVar(const char* name, const DnResBuf* value);

// --- input ----------------------------------------------------------------------------
// Input flags of dnedInitGet.
enum DnEdInitGetFlags : int {
    kDnRsgNoNull = 0x01, // empty input not accepted
    kDnRsgNoZero = 0x02,
    kDnRsgNoNeg = 0x04,
};
// Sets the flags and keyword list ("Samplename Drawingextent FIxuprule", the capitals
// being the short form) for the next input call only.
int dnedInitGet(int flags, const char* keywordList);
// Keyword: the full keyword into result (bufSize bytes, at least 2). Empty input: 5000.
int dnedGetKword(const char* prompt, char* result, size_t bufSize);
// Text: with allowBlanks the whole line, else up to the first blank. Empty input gives
// 5100 with an empty text. Longer texts are refused (kDnRtError).
int dnedGetString(int allowBlanks, const char* prompt, char* result, size_t bufSize);
// Integer and real: empty input gives 5000 and leaves *result alone.
int dnedGetInt(const char* prompt, int* result);
int dnedGetReal(const char* prompt, double* result);
// Point ("x,y" or "x,y,z"; "@dx,dy" relative to basePoint when given). Empty input: 5000.
int dnedGetPoint(const double* basePoint, const char* prompt, double* result);
// A point of the current user coordinate system in world coordinates. The host keeps
// no user coordinate systems: the world system is always current, so the point is kept.
int dnedUcsToWcs(const double* ucsPoint, double* wcsPoint);
// After kDnRtKword: the keyword typed.
int dnedGetInput(char* result, size_t bufSize);

// --- entities and selection sets --------------------------------------------------------
// One entity picked (by handle, headless); pickPoint receives the point of the pick.
int dnedEntSel(const char* prompt, dn_name entity, double* pickPoint);
// A selection of the current document's model-space entities. mode: null for the free
// choice (window "W p1 p2", crossing "C p1 p2", handles; Enter ends), ":S" for one round,
// "W" or "C" with the corners pt1, pt2 (double[3] each) and no input. filter is not used.
// Nothing selected still gives 5100, with an empty set.
int dnedSSGet(const char* mode, const void* pt1, const void* pt2, const DnResBuf* filter,
              dn_name ss);
// Number of entities: 5100 for a set with entities; an empty or unknown set gives
// kDnRtError (and *length 0).
int dnedSSLength(const dn_name ss, int32_t* length);
int dnedSSName(const dn_name ss, int32_t index, dn_name entity);
int dnedSSFree(const dn_name ss);
// Entity name <-> object id of an entity of an open document.
int dnedGetObjectId(DnDbObjectId& id, const dn_name entity);
int dnedGetEntityName(dn_name entity, const DnDbObjectId& id);

// --- host commands ------------------------------------------------------------------------
// Runs a host command now, inside the running command, with typed arguments: pairs of a
// type code and a value, ended by 0. kDnRtText: const char*; kDnRtPoint: const double*;
// kDnRtReal and kDnRtAngle: double; kDnRtShort: int. The command reads its prompts from
// these arguments; an argument list that ends early cancels it, and arguments left over
// are not used. 5100 when the command ended, -5002 when it was cancelled, -5001 when it
// failed or is unknown. Example:
//   dnedCommand(kDnRtText, "zoom", kDnRtText, "E", 0);
int dnedCommand(int type, ...);
// The running command did not do what it must (a file it had to write is missing): it
// still ends as it ends, but counts as failed, so a script run ends with status 1. From
// any thread; outside a command it counts as a failure of its own.
int dnedFailCommand();

// --- display --------------------------------------------------------------------------------
// A temporary vector in a colour index, erased at the next redraw.
int dnedGrDraw(const double* from, const double* to, int color, int highlight);
// Redraw: entity null (or {0,0}) redraws the whole view (mode 1) and erases temporary
// vectors; with an entity, mode 3 highlights it and mode 4 removes the highlight.
int dnedRedraw(const dn_name entity, int mode);
// Highlight of an entity of an open document, by object id.
int dnedHighlight(const DnDbObjectId& id, bool on);

// --- command line -----------------------------------------------------------------------
// printf-style text on the command line.
int dnutPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --- result buffers the host allocates --------------------------------------------------------
DnResBuf* dnutNewRb(int type);
// Releases a list the host allocated (texts included).
int dnutRelRb(DnResBuf* list);

// --- dialogs and windows --------------------------------------------------------------------
enum DnEdFileNavFlags : int {
    kDnFileNavSave = 0x01,       // a save dialog (asks before replacing a file)
    kDnFileNavMultiple = 0x1000, // several files; the result list holds one text each
};
// The file navigation dialog through the modal service. defaultPath is a folder or a file;
// when empty, the folder the current profile keeps for dialogName ("InitialDirectory" of
// its key "UserInterfaceSettings\<dialogName>"). extension like "dwg" (drawing
// extensions mean DXF drawings here). On 5100 *result is a host list of kDnRtText values
// (release with dnutRelRb). Cancel: -5002; bad arguments: -5001.
int dnedGetFileNavDialog(const char* title, const char* defaultPath, const char* extension,
                         const char* dialogName, int flags, DnResBuf** result);
// The colour dialog through the modal service: color is the colour to edit and receives the
// choice; 1 when confirmed, 0 when cancelled. A chosen colour becomes a true colour unless it
// is exactly a colour index's colour. allowMetaColor, curLayerColor and tabs are kept for the
// window and not used headless.
int dnedSetColorDialogTrueColor(DnCmColor& color, bool allowMetaColor,
                                const DnCmColor& curLayerColor, int tabs = 7);
// The folder browser through the modal service: true with the chosen folder.
bool dnedBrowseForFolder(QWidget* owner, const char* title, const char* startFolder, char* result,
                         size_t bufSize);
// The host main frame (a hidden window when headless); null when the host has none.
QWidget* dnedGetDftnFrame();
// The current drawing view; null when headless or when no document is open.
QWidget* dnedGetDftnDwgView();
