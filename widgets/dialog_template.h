// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <span>

// Ids of the two buttons, the same in every dialog of the program.
inline constexpr int kDialogIdOk = 1;
inline constexpr int kDialogIdCancel = 2;
// The id of controls that are never looked up (captions, icons).
inline constexpr int kDialogIdNone = -1;

enum class EDialogControl
{
    DefaultButton, // the button that Enter presses
    Button,
    Label,        // plain text, left and top aligned
    CentredLabel, // plain text, centred on its line
    WrappedLabel, // plain text, centred, wrapped at the control's width
    Icon,         // the application icon at 32 by 32 pixels, top left
    FittedIcon,   // the application icon as large as the control allows, centred
    FittedDocumentIcon,
    Picture,      // an empty picture that the dialog draws itself
    Link,         // a link label, centred; the dialog gives it its text and target
    PasswordEdit, // a single-line box that shows bullets
    FolderBox,    // read-only, multi-line, bordered, scrolls sideways
    MessageLine,  // read-only, single line, without border, never takes the focus
    NoticeText,   // read-only, multi-line, wrapped, without border
    GroupBox,
    Radio,
    CheckBox,
};

// One control of a template, placed in dialog units. Texts are UTF-8.
struct CDialogControl
{
    int nId = kDialogIdNone;
    EDialogControl eKind = EDialogControl::Label;
    const char* pszText = "";
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    const char* pszName = nullptr; // the widget's object name, if it has one
};

// A small fixed dialog: its title, its size in dialog units and its controls in tab order.
struct CDialogTemplate
{
    const char* pszTitle;
    int cx, cy;
    std::span<const CDialogControl> controls;
};

// Titles the dialog, gives it the application icon, fixes its size and creates the controls in
// template order, which is also their tab order. Each control carries its id as the property
// "controlId". Nothing is wired: see ConnectOkCancel.
void BuildDialogTemplate(QDialog& dialog, const CDialogTemplate& dialogTemplate);
// OK (id 1) accepts the dialog and Cancel (id 2) rejects it, for dialogs with no check on OK.
void ConnectOkCancel(QDialog& dialog);
// The control of an id in a dialog built this way, or null.
QWidget* DialogControl(const QDialog& dialog, int nId);
