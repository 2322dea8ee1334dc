#pragma once

#include <QDialog>

#include <initializer_list>

class QFont;

// The controls of a small fixed dialog, laid out in dialog units of its font (x a quarter of the
// average character width, y an eighth of the height). Each control carries its id as the
// property "controlId" (-1 for controls without one).
// Ids of the two buttons, which are also the results of a dialog's DoModal.
inline constexpr int kDialogIdOk = 1;
inline constexpr int kDialogIdCancel = 2;

enum class EDialogControl
{
    DefaultButton,
    Button,
    Label,
    Icon,
    FolderBox,   // read-only, multi-line, bordered, scrolls sideways
    MessageLine, // read-only, without border
    CheckBox,
};

struct CDialogControl
{
    int nId;
    EDialogControl eKind;
    const char* pszText;
    int x, y, cx, cy;
};

// Builds the controls into `dialog` (sized cx by cy units, titled) and wires OK and Cancel.
void BuildDialogTemplate(QDialog& dialog, const char* pszTitle, int cx, int cy,
                         std::initializer_list<CDialogControl> controls);
// The control of an id in a dialog built this way, or null.
QWidget* DialogControl(const QDialog& dialog, int nId);
