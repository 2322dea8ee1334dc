// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/password_dialog.h"

#include "documents/strong_password_policy.h"
#include "platform/text_bytes.h"
#include "widgets/dialog_template.h"
#include "widgets/dialog_units.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QShowEvent>

namespace
{
using EKind = EDialogControl;

// Template order, which is also the tab order of the controls that take the focus.
constexpr CDialogControl kControls[] = {
    {kIdPasswordBox, EKind::PasswordEdit, "", 34, 14, 90, 12, "passwordBox"},
    {kIdConfirmBox, EKind::PasswordEdit, "", 34, 38, 90, 12, "confirmBox"},
    {kDialogIdOk, EKind::DefaultButton, "OK", 130, 14, 46, 14, "okButton"},
    {kDialogIdCancel, EKind::Button, "Cancel", 130, 32, 46, 14, "cancelButton"},
    {kDialogIdNone, EKind::Label, "Password", 34, 5, 80, 8, "passwordLabel"},
    {kDialogIdNone, EKind::Picture, "", 7, 6, 21, 20, "icon"},
    {kIdLevelGroup, EKind::GroupBox, "Security Level", 7, 62, 100, 47, "levelGroup"},
    {kIdModerate, EKind::Radio, "Moderate (faster)", 13, 72, 90, 10, "moderateButton"},
    {kIdHigh, EKind::Radio, "High  ", 13, 84, 60, 10, "highButton"},
    {kIdStrong, EKind::Radio, "Strong", 13, 96, 60, 10, "strongButton"},
    {kIdCamouflage, EKind::CheckBox, "Generate Camouflaged File Name", 7, 123, 170, 10,
     "camouflageBox"},
    {kDialogIdNone, EKind::Label, "Confirm ", 34, 29, 80, 8, "confirmLabel"},
    {kIdWipe, EKind::CheckBox, "Wipe/Delete source file", 7, 134, 170, 10, "wipeBox"},
    {kDialogIdNone, EKind::CentredLabel, kLegacyLimitsLabel, 3, 52, 152, 8, "limitsLabel"},
    {kIdRemember, EKind::CheckBox, "  Remember password", 7, 112, 120, 10, "rememberButton"},
};
constexpr int kDialogWidth = 183;
// With every control shown; the dialog then fits itself to the controls that are shown.
constexpr CDialogTemplate kTemplate = {"Password Entry", kDialogWidth, 146, kControls};
static_assert(kDialogIdOk == kDialogIdOk && kDialogIdCancel == kDialogIdCancel);

// The show-password check box sits in a row of its own under the boxes; the controls from its top
// down move below it.
constexpr int kShowPasswordTop = 52;
constexpr int kShowPasswordBand = 12;
constexpr CDialogControl kShowPassword = {
    kIdShowPassword, EKind::CheckBox, "&Show password", 34, 52, 90, 10, "showPasswordBox"};

// Access keys over the template's texts: every control that takes the focus is reached with Alt
// and a letter (a label's key focuses its box); OK and Cancel are Enter and Esc.
struct SAccessKey
{
    const char* pszName;
    const char* pszText;
};
constexpr SAccessKey kAccessKeys[] = {
    {"passwordLabel", "&Password"},
    {"confirmLabel", "&Confirm "},
    {"moderateButton", "&Moderate (faster)"},
    {"highButton", "&High  "},
    {"strongButton", "S&trong"},
    {"camouflageBox", "&Generate Camouflaged File Name"},
    {"wipeBox", "&Wipe/Delete source file"},
    {"rememberButton", "  &Remember password"},
};

// The strength bar's colour: red for a password that is too short or very weak, orange for a
// weak one, green for a good or strong one.
QColor StrengthColour(EStrengthColour eColour)
{
    switch (eColour)
    {
    case EStrengthColour::Red:
        return QColor(0xD3, 0x2F, 0x2F);
    case EStrengthColour::Orange:
        return QColor(0xEF, 0x8A, 0x17);
    case EStrengthColour::Green:
        return QColor(0x2E, 0x9D, 0x3E);
    }
    return {};
}

// While a new Strong password is typed, a band under the boxes shows its strength; the controls
// from its top down move below it.
constexpr int kStrengthTop = 62;
constexpr int kStrengthBand = 40;
constexpr CDialogControl kStrengthBar = {kDialogIdNone, EKind::Label, "", 7, 63, 169, 8,
                                         "strengthBar"};
constexpr CDialogControl kStrengthFeedback = {kDialogIdNone,     EKind::Label, "", 7, 73, 169, 26,
                                              "strengthFeedback"};
// Room below the lowest control that is shown.
constexpr int kBottomMargin = 2;

// The dialog's padlock, drawn rather than loaded so that the dialog needs no resource file.
QPixmap PadlockPixmap(const QSize& size, const QPalette& palette)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    QPen shackle(palette.color(QPalette::WindowText), w * 0.12);
    painter.setPen(shackle);
    painter.drawArc(QRectF(w * 0.25, h * 0.06, w * 0.5, h * 0.6), 0, 180 * 16);
    painter.drawLine(QPointF(w * 0.25, h * 0.36), QPointF(w * 0.25, h * 0.46));
    painter.drawLine(QPointF(w * 0.75, h * 0.36), QPointF(w * 0.75, h * 0.46));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC8, 0x9B, 0x2C));
    painter.drawRoundedRect(QRectF(w * 0.12, h * 0.44, w * 0.76, h * 0.52), w * 0.08, w * 0.08);
    painter.setBrush(palette.color(QPalette::WindowText));
    painter.drawEllipse(QPointF(w * 0.5, h * 0.64), w * 0.07, w * 0.07);
    painter.drawRect(QRectF(w * 0.47, h * 0.66, w * 0.06, h * 0.16));
    return pixmap;
}

// The bars of the strength estimate, 0 to 4.
QProgressBar* MakeStrengthBar(QDialog& dialog)
{
    auto* pBar = new QProgressBar(&dialog);
    pBar->setObjectName(QString::fromLatin1(kStrengthBar.pszName));
    pBar->setRange(0, 4);
    pBar->setTextVisible(true);
    return pBar;
}

// The estimate's advice under the bar, wrapped.
QLabel* MakeStrengthFeedback(QDialog& dialog)
{
    auto* pFeedback = new QLabel(&dialog);
    pFeedback->setObjectName(QString::fromLatin1(kStrengthFeedback.pszName));
    pFeedback->setWordWrap(true);
    pFeedback->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return pFeedback;
}

// Text of a box as UTF-8, in a buffer that is zeroed when freed.
CSecretString BoxText(const QLineEdit& box)
{
    QByteArray utf8 = box.text().toUtf8();
    CSecretString text(std::string(utf8.constData(), static_cast<size_t>(utf8.size())));
    SecureZero(utf8.data(), static_cast<size_t>(utf8.size()));
    return text;
}

// Puts Windows-1252 password bytes into a box as characters.
void SetBoxText(QLineEdit& box, const CSecretString& cp1252)
{
    const CSecretString utf8(Cp1252ToUtf8(cp1252.str()));
    box.setText(QString::fromUtf8(utf8.str().data(), static_cast<qsizetype>(utf8.size())));
}
} // namespace

CPasswordDialog::CPasswordDialog(QWidget* pParent, CPasswordRunState& run, ELevel level,
                                 IUserInteraction& ui)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      m_entry(run, level), m_ui(ui)
{
    setModal(true);
    BuildControls();
}

CPasswordDialog::~CPasswordDialog() = default;

void CPasswordDialog::BuildControls()
{
    BuildDialogTemplate(*this, kTemplate);
    m_pPasswordBox = static_cast<QLineEdit*>(Control(kIdPasswordBox));
    m_pConfirmBox = static_cast<QLineEdit*>(Control(kIdConfirmBox));
    m_pModerate = static_cast<QRadioButton*>(Control(kIdModerate));
    m_pHigh = static_cast<QRadioButton*>(Control(kIdHigh));
    m_pStrong = static_cast<QRadioButton*>(Control(kIdStrong));
    m_pCamouflage = static_cast<QCheckBox*>(Control(kIdCamouflage));
    m_pWipe = static_cast<QCheckBox*>(Control(kIdWipe));
    m_pRemember = static_cast<QCheckBox*>(Control(kIdRemember));
    m_pLimitsLabel = findChild<QLabel*>(QStringLiteral("limitsLabel"));
    ApplyAccessKeys();
    for (QLineEdit* pBox : {m_pPasswordBox, m_pConfirmBox})
        pBox->setMaxLength(PasswordBoxLimit(m_entry.Level()));
    auto* pIcon = findChild<QLabel*>(QStringLiteral("icon"));
    pIcon->setPixmap(PadlockPixmap(pIcon->size().boundedTo(QSize(32, 32)), palette()));
    m_pCamouflage->setVisible(false);
    m_pWipe->setVisible(false);

    // The strength band, placed by Relayout.
    m_pStrengthBar = MakeStrengthBar(*this);
    m_pStrengthFeedback = MakeStrengthFeedback(*this);
    m_pShowPassword = new QCheckBox(QString::fromLatin1(kShowPassword.pszText), this);
    m_pShowPassword->setObjectName(QString::fromLatin1(kShowPassword.pszName));
    m_pShowPassword->setProperty("controlId", kShowPassword.nId);
    connect(m_pShowPassword, &QCheckBox::toggled, this,
            [this](bool bShow)
            {
                for (QLineEdit* pBox : {m_pPasswordBox, m_pConfirmBox})
                    pBox->setEchoMode(bShow ? QLineEdit::Normal : QLineEdit::Password);
            });

    m_pLevelGroup = new QButtonGroup(this);
    m_pLevelGroup->addButton(m_pModerate);
    m_pLevelGroup->addButton(m_pHigh);
    m_pLevelGroup->addButton(m_pStrong);
    connect(m_pPasswordBox, &QLineEdit::textChanged, this, &CPasswordDialog::ShowStrength);
    // Once typed in, the boxes no longer hold the password the dialog offered: Remember is
    // the user's to tick again.
    for (QLineEdit* pBox : {m_pPasswordBox, m_pConfirmBox})
        connect(pBox, &QLineEdit::textEdited, this,
                [this]
                {
                    if (!m_bPrefillShown)
                        return;
                    m_bPrefillShown = false;
                    m_entry.WithdrawRememberedOffer();
                    m_pRemember->setChecked(false);
                });
    connect(m_pLevelGroup, &QButtonGroup::buttonToggled, this,
            [this](QAbstractButton*, bool bChecked)
            {
                if (bChecked)
                    OnLevelToggled();
            });
    connect(m_pPasswordBox, &QLineEdit::textChanged, this, &CPasswordDialog::UpdateOkButton);
    connect(m_pModerate, &QRadioButton::clicked, this, [this] { ChooseLevel(ELevel::Moderate); });
    connect(m_pHigh, &QRadioButton::clicked, this, [this] { ChooseLevel(ELevel::High); });
    connect(m_pStrong, &QRadioButton::clicked, this, [this] { ChooseLevel(ELevel::Strong); });
    for (QAbstractButton* pButton : std::initializer_list<QAbstractButton*>{
             m_pModerate, m_pHigh, m_pStrong, m_pCamouflage, m_pWipe, m_pRemember, m_pShowPassword})
        connect(pButton, &QAbstractButton::clicked, this, &CPasswordDialog::FocusPasswordBox);
    connect(static_cast<QPushButton*>(Control(kDialogIdOk)), &QPushButton::clicked, this,
            &CPasswordDialog::OnOk);
    connect(static_cast<QPushButton*>(Control(kDialogIdCancel)), &QPushButton::clicked, this,
            &QDialog::reject);
    Relayout();
}

QWidget* CPasswordDialog::Control(int nId) const
{
    if (nId == kIdShowPassword)
        return m_pShowPassword;
    return DialogControl(*this, nId);
}

void CPasswordDialog::ApplyAccessKeys()
{
    for (const SAccessKey& key : kAccessKeys)
    {
        QWidget* pControl = findChild<QWidget*>(QString::fromLatin1(key.pszName));
        const QString text = QString::fromLatin1(key.pszText);
        if (auto* pButton = qobject_cast<QAbstractButton*>(pControl))
            pButton->setText(text);
        else if (auto* pGroup = qobject_cast<QGroupBox*>(pControl))
            pGroup->setTitle(text);
        else if (auto* pLabel = qobject_cast<QLabel*>(pControl))
            pLabel->setText(text);
    }
    findChild<QLabel*>(QStringLiteral("passwordLabel"))->setBuddy(m_pPasswordBox);
    findChild<QLabel*>(QStringLiteral("confirmLabel"))->setBuddy(m_pConfirmBox);
}

void CPasswordDialog::ApplyTabOrder()
{
    // Down the left-hand column as the controls are placed, then OK and Cancel; of the level
    // buttons only the one chosen is in the chain (the arrow keys move between them), so Tab
    // lands on it.
    QRadioButton* pLevel = m_pStrong->isChecked() ? m_pStrong
                           : m_pHigh->isChecked() ? m_pHigh
                                                  : m_pModerate;
    for (QRadioButton* pButton : {m_pModerate, m_pHigh, m_pStrong})
        pButton->setFocusPolicy(pButton == pLevel ? Qt::StrongFocus : Qt::ClickFocus);
    QWidget* const chain[] = {m_pPasswordBox, m_pConfirmBox,        m_pShowPassword,
                              pLevel,         m_pRemember,          m_pCamouflage,
                              m_pWipe,        Control(kDialogIdOk), Control(kDialogIdCancel)};
    for (size_t i = 1; i < std::size(chain); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void CPasswordDialog::UpdateOkButton()
{
    // A new Strong password shorter than the rule cannot be taken: OK waits for it.
    bool bEnabled = true;
    if (m_entry.ShowsStrength())
    {
        const CSecretString typed = BoxText(*m_pPasswordBox);
        bEnabled = AssessStrongPassword(typed.str()).bLongEnough;
    }
    Control(kDialogIdOk)->setEnabled(bEnabled);
}

void CPasswordDialog::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    if (!m_bInitialised)
    {
        m_bInitialised = true;
        OnInitDialog();
    }
}

void CPasswordDialog::OnInitDialog()
{
    const CPasswordOpening opening = m_entry.Open();
    (opening.bStrongSelected ? m_pStrong
     : opening.bHighSelected ? m_pHigh
                             : m_pModerate)
        ->setChecked(true);
    for (QRadioButton* pLevel : {m_pModerate, m_pHigh, m_pStrong})
        pLevel->setEnabled(opening.bLevelEnabled);
    ApplyBoxLimit();
    m_pConfirmBox->setEnabled(opening.bConfirmEnabled);
    m_pRemember->setVisible(opening.bRememberVisible);
    // Hidden boxes still carry the run's choices, so they come back unchanged on OK.
    m_pCamouflage->setChecked(m_entry.GetCamouflage());
    m_pWipe->setChecked(m_entry.GetWipe());
    m_pCamouflage->setVisible(opening.bBinaryOptionsVisible);
    m_pWipe->setVisible(opening.bBinaryOptionsVisible);
    m_pRemember->setChecked(opening.bRememberChecked);
    SetBoxText(*m_pPasswordBox, m_entry.Password());
    SetBoxText(*m_pConfirmBox, m_entry.Confirmation());
    m_bPrefillShown = !m_entry.Prefill().empty();
    m_pShowPassword->setChecked(false);
    Relayout();
    FocusPasswordBox();
}

void CPasswordDialog::ChooseLevel(ELevel level)
{
    m_entry.SetLevel(level);
    ShowPrefill();
    ApplyBoxLimit();
    Relayout();
}

void CPasswordDialog::ShowPrefill()
{
    // The remembered password never goes to another level unless the user types it there.
    const CSecretString prefill = m_entry.PrefillAt(m_entry.Level());
    if (m_bPrefillShown && prefill.empty())
    {
        ClearBoxes();
        m_bPrefillShown = false;
        m_entry.WithdrawRememberedOffer();
        m_pRemember->setChecked(false);
    }
    else if (!prefill.empty() && m_pPasswordBox->text().isEmpty() &&
             m_pConfirmBox->text().isEmpty() && !m_pRemember->isChecked())
    {
        SetBoxText(*m_pPasswordBox, prefill);
        SetBoxText(*m_pConfirmBox, prefill);
        m_bPrefillShown = m_entry.OfferRemembered(m_entry.Level());
        m_pRemember->setChecked(m_bPrefillShown);
    }
}

ELevel CPasswordDialog::CheckedLevel() const
{
    return m_pStrong->isChecked() ? ELevel::Strong
           : m_pHigh->isChecked() ? ELevel::High
                                  : ELevel::Moderate;
}

void CPasswordDialog::OnLevelToggled()
{
    // The arrow keys move between the level buttons without a click: the level follows them.
    const bool bChecked = m_pLevelGroup->checkedButton() != nullptr;
    if (m_bInitialised && bChecked && CheckedLevel() != m_entry.Level())
        ChooseLevel(CheckedLevel());
    ApplyTabOrder();
}

void CPasswordDialog::Relayout()
{
    const CDialogUnits units(font());
    const bool bStrength = m_entry.ShowsStrength();
    m_pLimitsLabel->setText(QString::fromLatin1(m_entry.LimitsText()));
    m_pStrengthBar->setVisible(bStrength);
    m_pStrengthFeedback->setVisible(bStrength);
    int nBottom = 0;
    // The band's own controls stay where they are; the template's move below them.
    auto place = [&](QWidget* pWidget, const CDialogControl& control, bool bMoves = true)
    {
        const int y = control.y + (control.y >= kShowPasswordTop ? kShowPasswordBand : 0) +
                      (bMoves && bStrength && control.y >= kStrengthTop ? kStrengthBand : 0);
        pWidget->setGeometry(units.Rect(control.x, y, control.cx, control.cy));
        if (!pWidget->isHidden())
            nBottom = std::max(nBottom, y + control.cy);
    };
    for (const CDialogControl& control : kControls)
        place(findChild<QWidget*>(QString::fromLatin1(control.pszName)), control);
    place(m_pStrengthBar, kStrengthBar, false);
    place(m_pStrengthFeedback, kStrengthFeedback, false);
    // The check box's own row: placed where the template's band starts, not below it.
    m_pShowPassword->setGeometry(
        units.Rect(kShowPassword.x, kShowPassword.y, kShowPassword.cx, kShowPassword.cy));
    // The dialog ends below its lowest shown control: no empty band where hidden ones sit. One
    // already shown (centred over its window) grows or shrinks about its centre.
    const bool bPlaced = isVisible();
    const QPoint centre = geometry().center();
    setFixedSize(units.Size(kDialogWidth, nBottom + kBottomMargin));
    if (bPlaced)
    {
        QRect placed(QPoint(0, 0), size());
        placed.moveCenter(centre);
        setGeometry(placed);
    }
    ShowStrength();
    UpdateOkButton();
    ApplyTabOrder();
}

void CPasswordDialog::ShowStrength()
{
    if (!m_entry.ShowsStrength())
        return;
    const CSecretString typed = BoxText(*m_pPasswordBox);
    const CStrongPasswordVerdict verdict = AssessStrongPassword(typed.str());
    m_pStrengthBar->setValue(typed.empty() ? 0 : VerdictBars(verdict));
    QPalette palette = m_pStrengthBar->palette();
    palette.setColor(QPalette::Highlight, StrengthColour(VerdictColour(verdict)));
    m_pStrengthBar->setPalette(palette);
    m_pStrengthBar->setFormat(
        typed.empty()
            ? QStringLiteral("Strength")
            : QStringLiteral("Strength: %1").arg(QString::fromLatin1(VerdictName(verdict))));
    m_pStrengthFeedback->setText(typed.empty() ? QString()
                                               : QString::fromStdString(verdict.strFeedback));
}

void CPasswordDialog::ApplyBoxLimit()
{
    const int nLimit = PasswordBoxLimit(m_entry.PasswordLevel());
    // A shorter limit would cut the boxes' texts, both alike, so that they still match: a
    // password the user never typed. Both boxes are emptied instead, to be typed again.
    if (m_pPasswordBox->text().size() > nLimit || m_pConfirmBox->text().size() > nLimit)
        ClearBoxes();
    m_pPasswordBox->setMaxLength(nLimit);
    m_pConfirmBox->setMaxLength(nLimit);
}

void CPasswordDialog::FocusPasswordBox()
{
    m_pPasswordBox->setFocus(Qt::OtherFocusReason);
}

void CPasswordDialog::OnOk()
{
    m_entry.SetCamouflage(m_pCamouflage->isChecked());
    m_entry.SetWipe(m_pWipe->isChecked());
    m_entry.SetRememberPassword(m_pRemember->isChecked());
    const CSecretString strPassword = BoxText(*m_pPasswordBox);
    const CSecretString strConfirm = BoxText(*m_pConfirmBox);
    const CPasswordOkResult result = m_entry.OnOk(strPassword.str(), strConfirm.str(), m_ui);
    if (result.bAccepted)
    {
        accept();
        return;
    }
    if (result.bClearBoxes)
        ClearBoxes();
    QLineEdit* pFocus = result.eFocus == EPasswordBox::Confirm ? m_pConfirmBox : m_pPasswordBox;
    pFocus->setFocus(Qt::OtherFocusReason);
    if (result.bSelectText)
        pFocus->selectAll();
}

void CPasswordDialog::ClearBoxes()
{
    m_pPasswordBox->clear();
    m_pConfirmBox->clear();
}

void CPasswordDialog::done(int nResult)
{
    // The boxes' copies of the password are not needed once the dialog closes.
    ClearBoxes();
    // Showing the dialog again starts it afresh, as a new window would.
    m_bInitialised = false;
    QDialog::done(nResult);
}
