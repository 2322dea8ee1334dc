// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/password_rules.h"
#include "widgets/dialog_template.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QProgressBar;
class QLineEdit;
class QRadioButton;

// Control ids of dialog 140, carried by each widget as the property "controlId"; OK and Cancel
// are kDialogIdOk and kDialogIdCancel.
enum EPasswordDialogControl
{
    kIdPasswordBox = 1000,
    kIdConfirmBox = 1001,
    kIdModerate = 1002,
    kIdHigh = 1003,
    kIdLevelGroup = 1004,
    kIdStrong = 1005,
    kIdCamouflage = 1010,
    kIdWipe = 1012,
    kIdRemember = 1015,
    kIdShowPassword = 1016, // added after the original controls
};

// "Password Entry" (dialog 140): asks for the password of every command that encrypts or
// decrypts, with the level and, for binary files, the camouflage and wipe choices. The rules and
// the results live in its CPasswordEntry (Entry()); this class builds the controls and moves
// their state in and out.
class CPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    // Opens at `level`. Notices go through `ui`; what the run's dialogs share is in `run`. Both
    // must outlive the dialog.
    CPasswordDialog(QWidget* pParent, CPasswordRunState& run, ELevel level, IUserInteraction& ui);
    ~CPasswordDialog() override;

    // The set-up before showing, and the results after OK.
    [[nodiscard]] CPasswordEntry& Entry() { return m_entry; }
    [[nodiscard]] const CPasswordEntry& Entry() const { return m_entry; }

    // The widget of a control id, or null.
    [[nodiscard]] QWidget* Control(int nId) const;

protected:
    void showEvent(QShowEvent* pEvent) override;

public slots:
    void done(int nResult) override;

private:
    void BuildControls();
    void OnInitDialog();
    void OnOk();
    void FocusPasswordBox();
    void ClearBoxes();
    // A click on a level button: the level, the boxes' limit that goes with it, and the
    // remembered password offered only at its own level.
    void ChooseLevel(ELevel level);
    // The level of the button checked.
    [[nodiscard]] ELevel CheckedLevel() const;
    void ShowPrefill();
    void ApplyBoxLimit();
    void ApplyAccessKeys();
    // The tab order of the controls shown, with the chosen level button in it.
    void ApplyTabOrder();
    void OnLevelToggled();
    // OK is off while a new Strong password is shorter than the rule.
    void UpdateOkButton();
    // Places the controls for the level shown (with the strength band of a new Strong
    // password), sets the limits label and fits the dialog to what is shown.
    void Relayout();
    // The strength bar and feedback of the password box's text.
    void ShowStrength();

    CPasswordEntry m_entry;
    IUserInteraction& m_ui;
    bool m_bInitialised = false;
    QLineEdit* m_pPasswordBox = nullptr;
    QLineEdit* m_pConfirmBox = nullptr;
    QRadioButton* m_pModerate = nullptr;
    QRadioButton* m_pHigh = nullptr;
    QRadioButton* m_pStrong = nullptr;
    QCheckBox* m_pCamouflage = nullptr;
    QCheckBox* m_pWipe = nullptr;
    QCheckBox* m_pRemember = nullptr;
    QCheckBox* m_pShowPassword = nullptr;
    QButtonGroup* m_pLevelGroup = nullptr;
    // The boxes hold the remembered password as the dialog put it there, untouched.
    bool m_bPrefillShown = false;
    QLabel* m_pLimitsLabel = nullptr;
    QProgressBar* m_pStrengthBar = nullptr;
    QLabel* m_pStrengthFeedback = nullptr;
};
