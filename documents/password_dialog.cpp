// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/password_dialog.h"

#include "documents/strong_password_policy.h"
#include "platform/text_bytes.h"
#include "widgets/dialog_template.h"
#include "widgets/dialog_units.h"

#include <QButtonGroup>
#include <QCheckBox>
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
    {kIdOk, EKind::DefaultButton, "OK", 130, 14, 46, 14, "okButton"},
    {kIdCancel, EKind::Button, "Cancel", 130, 32, 46, 14, "cancelButton"},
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
static_assert(kIdOk == kDialogIdOk && kIdCancel == kDialogIdCancel);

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

CPasswordDialog::CPasswordDialog(QWidget* pParent, int nLevel, IUserInteraction& ui)
    : QDialog(pParent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      CPasswordEntry(nLevel), m_ui(ui)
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
    for (QLineEdit* pBox : {m_pPasswordBox, m_pConfirmBox})
        pBox->setMaxLength(PasswordBoxLimit(m_nLevel));
    auto* pIcon = findChild<QLabel*>(QStringLiteral("icon"));
    pIcon->setPixmap(PadlockPixmap(pIcon->size().boundedTo(QSize(32, 32)), palette()));
    m_pCamouflage->setVisible(false);
    m_pWipe->setVisible(false);

    // The strength band, placed by Relayout.
    m_pStrengthBar = MakeStrengthBar(*this);
    m_pStrengthFeedback = MakeStrengthFeedback(*this);

    m_pLevelGroup = new QButtonGroup(this);
    m_pLevelGroup->addButton(m_pModerate, kLevelModerate);
    m_pLevelGroup->addButton(m_pHigh, kLevelHigh);
    m_pLevelGroup->addButton(m_pStrong, kStrongLevel);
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
                    WithdrawRememberedOffer();
                    m_pRemember->setChecked(false);
                });
    connect(m_pModerate, &QRadioButton::clicked, this, [this] { ChooseLevel(kLevelModerate); });
    connect(m_pHigh, &QRadioButton::clicked, this, [this] { ChooseLevel(kLevelHigh); });
    connect(m_pStrong, &QRadioButton::clicked, this, [this] { ChooseLevel(kStrongLevel); });
    for (QAbstractButton* pButton : std::initializer_list<QAbstractButton*>{
             m_pModerate, m_pHigh, m_pStrong, m_pCamouflage, m_pWipe, m_pRemember})
        connect(pButton, &QAbstractButton::clicked, this, &CPasswordDialog::FocusPasswordBox);
    connect(static_cast<QPushButton*>(Control(kIdOk)), &QPushButton::clicked, this,
            &CPasswordDialog::OnOk);
    connect(static_cast<QPushButton*>(Control(kIdCancel)), &QPushButton::clicked, this,
            &QDialog::reject);
    Relayout();
}

QWidget* CPasswordDialog::Control(int nId) const
{
    return DialogControl(*this, nId);
}

int CPasswordDialog::DoModal()
{
    return exec() == QDialog::Accepted ? kIdOk : kIdCancel;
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
    const CPasswordOpening opening = Open();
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
    m_pCamouflage->setChecked(m_bCamouflage);
    m_pWipe->setChecked(m_bWipe);
    m_pCamouflage->setVisible(opening.bBinaryOptionsVisible);
    m_pWipe->setVisible(opening.bBinaryOptionsVisible);
    m_pRemember->setChecked(opening.bRememberChecked);
    SetBoxText(*m_pPasswordBox, m_strPassword);
    SetBoxText(*m_pConfirmBox, m_strConfirm);
    m_bPrefillShown = !m_strPrefill.empty();
    Relayout();
    FocusPasswordBox();
}

void CPasswordDialog::ChooseLevel(int nLevel)
{
    m_nLevel = nLevel;
    ShowPrefill();
    ApplyBoxLimit();
    Relayout();
}

void CPasswordDialog::ShowPrefill()
{
    // The remembered password never goes to another level unless the user types it there.
    const CSecretString prefill = PrefillAt(m_nLevel);
    if (m_bPrefillShown && prefill.empty())
    {
        ClearBoxes();
        m_bPrefillShown = false;
        WithdrawRememberedOffer();
        m_pRemember->setChecked(false);
    }
    else if (!prefill.empty() && m_pPasswordBox->text().isEmpty() &&
             m_pConfirmBox->text().isEmpty() && !m_pRemember->isChecked())
    {
        SetBoxText(*m_pPasswordBox, prefill);
        SetBoxText(*m_pConfirmBox, prefill);
        m_bPrefillShown = OfferRemembered(m_nLevel);
        m_pRemember->setChecked(m_bPrefillShown);
    }
}

void CPasswordDialog::Relayout()
{
    const CDialogUnits units(font());
    const bool bStrength = ShowsStrength();
    m_pLimitsLabel->setText(QString::fromLatin1(LimitsText()));
    m_pStrengthBar->setVisible(bStrength);
    m_pStrengthFeedback->setVisible(bStrength);
    int nBottom = 0;
    // The band's own controls stay where they are; the template's move below them.
    auto place = [&](QWidget* pWidget, const CDialogControl& control, bool bMoves = true)
    {
        const int y =
            control.y + (bMoves && bStrength && control.y >= kStrengthTop ? kStrengthBand : 0);
        pWidget->setGeometry(units.Rect(control.x, y, control.cx, control.cy));
        if (!pWidget->isHidden())
            nBottom = std::max(nBottom, y + control.cy);
    };
    for (const CDialogControl& control : kControls)
        place(findChild<QWidget*>(QString::fromLatin1(control.pszName)), control);
    place(m_pStrengthBar, kStrengthBar, false);
    place(m_pStrengthFeedback, kStrengthFeedback, false);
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
}

void CPasswordDialog::ShowStrength()
{
    if (!ShowsStrength())
        return;
    const CSecretString typed = BoxText(*m_pPasswordBox);
    const CStrongPasswordVerdict verdict = AssessStrongPassword(typed.str());
    m_pStrengthBar->setValue(typed.empty() ? 0 : VerdictBars(verdict));
    m_pStrengthBar->setFormat(
        typed.empty()
            ? QStringLiteral("Strength")
            : QStringLiteral("Strength: %1").arg(QString::fromLatin1(VerdictName(verdict))));
    m_pStrengthFeedback->setText(typed.empty() ? QString()
                                               : QString::fromStdString(verdict.strFeedback));
}

void CPasswordDialog::ApplyBoxLimit()
{
    const int nLimit = PasswordBoxLimit(PasswordLevel());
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
    m_bCamouflage = m_pCamouflage->isChecked();
    m_bWipe = m_pWipe->isChecked();
    m_bRemember = m_pRemember->isChecked() ? 1 : 0;
    const CSecretString strPassword = BoxText(*m_pPasswordBox);
    const CSecretString strConfirm = BoxText(*m_pConfirmBox);
    const CPasswordOkResult result =
        CPasswordEntry::OnOk(strPassword.str(), strConfirm.str(), m_ui);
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
