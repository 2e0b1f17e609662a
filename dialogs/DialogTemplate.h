#pragma once
// A dialog's layout is a table: one row per control with its kind, object name, text and
// rectangle in dialog units. Dialog units follow the dialog font as dialog managers measure
// it: the base is the average width of the Latin letters and the height of a line, in
// pixels; one horizontal unit is a quarter of the base width, one vertical unit an eighth
// of the base height.
//   x pixels = round(x units * base width / 4), y pixels = round(y units * base height / 8)
// A static text is then sized to its text in that font, so nothing of it is cut.
#include <QDialog>
#include <QRect>
#include <span>

class QFont;
class QLabel;
class QWidget;

namespace DialogUnits {
struct Base {
    int width = 6; // the 8-point dialog font at 96 dpi
    int height = 13;
};
Base baseOf(const QFont& font);
// The base of the dialogs' font, the application's (6 x 13 without an application).
Base base();
int toPixelsX(int units);
int toPixelsY(int units);
// A rectangle given as x, y, width, height in dialog units.
QRect toPixels(int x, int y, int width, int height);
QRect toPixels(const Base& base, int x, int y, int width, int height);
} // namespace DialogUnits

enum class ControlKind {
    Static,        // text label (transparent)
    Edit,          // one-line edit, byte-limited when the row gives a limit
    Button,        // push button
    DefaultButton, // the push button Enter presses
    CheckBox,
    Radio, // radio button; consecutive radios of one parent form a group
    GroupBox,
    List,    // list box (QListWidget)
    Tree,    // tree control (QTreeWidget)
    Report,  // report list with columns (QTableWidget)
    Combo,   // drop-down list
    Picture, // picture frame
    Progress,
};

struct ControlRow {
    ControlKind kind;
    const char* name; // object name: tests and "@" answers address the control by it
    const char* text;
    int x, y, width, height; // dialog units
    int byteLimit = 0;       // edits: at most this many bytes of narrow text (0: none)
};

struct DialogTemplate {
    int id;
    const char* caption;
    int width, height; // dialog units, client area
    std::span<const ControlRow> controls;
    // The look of the plug-in's dialogs: bitmap 1067 stretched over the client area, and
    // edits, lists and buttons on a solid brush of colour 0xDEC8BC.
    bool paintsBitmap = false;
    bool coloursControls = false;
};

// Object names of the standard buttons.
inline constexpr const char* kIdOk = "IDOK";
inline constexpr const char* kIdCancel = "IDCANCEL";

// A dialog built from its template. OK and Cancel buttons end it through accept/reject,
// which subclasses override for their checks.
class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    explicit TemplateDialog(const DialogTemplate& layout, QWidget* parent = nullptr);

    const DialogTemplate& layoutTemplate() const { return mTemplate; }
    // The control of the row with that object name; null when there is none.
    template <class T> T* control(const char* name) const { return findChild<T*>(name); }

protected:
    void paintEvent(class QPaintEvent* event) override;

private:
    const DialogTemplate& mTemplate;
};

// Builds the template's controls as children of the dialog (also used by pages that are
// not dialogs of their own). Its static texts keep fitting their text as it changes.
void BuildControls(QWidget* owner, const DialogTemplate& layout);
// Sizes a static text to its text in its font: never smaller than its box in the template;
// a one-line box grows wider and no longer wraps, a taller box grows down for wrapped lines.
void FitStaticText(QLabel* label, const QRect& box);
// Gives a static text a new box and keeps fitting its text to it.
void PlaceStaticText(QLabel* label, const QRect& box);
// Cuts the boxes of the owner's controls to the area (a window whose size is not the
// template's, as a picture's; a larger dialog font would push them past its edge).
void KeepControlsWithin(QWidget* owner, const QRect& area);
// Colours edits, lists, combo boxes and buttons below root with a solid brush.
void ColourControls(QWidget* root, const class QColor& brush);
// The brush colour of the plug-in's dialogs, from its Windows value 0x00BBGGRR.
QColor DialogBrushColour(unsigned colorRef = 0xDEC8BC);
