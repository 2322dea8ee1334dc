#include "documents/password_dialog.h"

#include "documents/strong_password_policy.h"
#include "platform/text_bytes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QRadioButton>
#include <QShowEvent>

#include <array>

namespace
{
enum class EKind
{
    PasswordEdit,
    DefaultButton,
    Button,
    Label,
    CentredLabel,
    Icon,
    GroupBox,
    Radio,
    CheckBox,
};

// One control of the template, in dialog units.
struct CControlTemplate
{
    int nId; // -1 for controls without an id
    EKind eKind;
    const char* pszText;
    int x, y, cx, cy;
    const char* pszName;
};

constexpr int kDialogWidth = 183;
constexpr int kDialogHeight = 146; // with every control shown

// Template order, which is also the tab order of the controls that take the focus.
constexpr std::array<CControlTemplate, 15> kTemplate = {{
    {kIdPasswordBox, EKind::PasswordEdit, "", 34, 14, 90, 12, "passwordBox"},
    {kIdConfirmBox, EKind::PasswordEdit, "", 34, 38, 90, 12, "confirmBox"},
    {kIdOk, EKind::DefaultButton, "OK", 130, 14, 46, 14, "okButton"},
    {kIdCancel, EKind::Button, "Cancel", 130, 32, 46, 14, "cancelButton"},
    {-1, EKind::Label, "Password", 34, 5, 80, 8, "passwordLabel"},
    {-1, EKind::Icon, "", 7, 6, 21, 20, "icon"},
    {kIdLevelGroup, EKind::GroupBox, "Security Level", 7, 62, 100, 47, "levelGroup"},
    {kIdModerate, EKind::Radio, "Moderate (faster)", 13, 72, 90, 10, "moderateButton"},
    {kIdHigh, EKind::Radio, "High  ", 13, 84, 60, 10, "highButton"},
    {kIdStrong, EKind::Radio, "Strong", 13, 96, 60, 10, "strongButton"},
    {kIdCamouflage, EKind::CheckBox, "Generate Camouflaged File Name", 7, 123, 170, 10,
     "camouflageBox"},
    {-1, EKind::Label, "Confirm ", 34, 29, 80, 8, "confirmLabel"},
    {kIdWipe, EKind::CheckBox, "Wipe/Delete source file", 7, 134, 170, 10, "wipeBox"},
    {-1, EKind::CentredLabel, kLegacyLimitsLabel, 3, 52, 152, 8, "limitsLabel"},
    {kIdRemember, EKind::Radio, "  Remember password", 7, 112, 120, 10, "rememberButton"},
}};

// While a new Strong password is typed, a band under the boxes shows its strength; the controls
// from its top down move below it.
constexpr int kStrengthTop = 62;
constexpr int kStrengthBand = 40;
constexpr CControlTemplate kStrengthBar = {-1, EKind::Label, "", 7, 63, 169, 8, "strengthBar"};
constexpr CControlTemplate kStrengthFeedback = {-1, EKind::Label, "", 7,
                                                73, 169,          26, "strengthFeedback"};
// Room below the lowest control that is shown.
constexpr int kBottomMargin = 2;

// Dialog units to pixels with the dialog font: x in quarters of the average character width,
// y in eighths of the character height.
QRect DialogUnitsToPixels(const QFontMetrics& fm, int x, int y, int cx, int cy)
{
    const double dUnitX = fm.averageCharWidth() / 4.0;
    const double dUnitY = fm.height() / 8.0;
    return QRect(qRound(x * dUnitX), qRound(y * dUnitY), qRound(cx * dUnitX), qRound(cy * dUnitY));
}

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
    setWindowTitle(QStringLiteral("Password Entry"));
    setModal(true);
    BuildControls();
}

CPasswordDialog::~CPasswordDialog() = default;

void CPasswordDialog::BuildControls()
{
    const QFontMetrics fm(font());
    setFixedSize(DialogUnitsToPixels(fm, 0, 0, kDialogWidth, kDialogHeight).size());
    m_pStrengthBar = new QProgressBar(this);
    m_pStrengthBar->setObjectName(QString::fromLatin1(kStrengthBar.pszName));
    m_pStrengthBar->setRange(0, 4);
    m_pStrengthBar->setTextVisible(true);
    m_pStrengthFeedback = new QLabel(this);
    m_pStrengthFeedback->setObjectName(QString::fromLatin1(kStrengthFeedback.pszName));
    m_pStrengthFeedback->setWordWrap(true);
    m_pStrengthFeedback->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pLevelGroup = new QButtonGroup(this);
    // Alone in its group: a click selects it and a second click leaves it selected.
    m_pRememberGroup = new QButtonGroup(this);
    m_pRememberGroup->setExclusive(true);

    for (const CControlTemplate& control : kTemplate)
    {
        const QString strText = QString::fromLatin1(control.pszText);
        QWidget* pWidget = nullptr;
        switch (control.eKind)
        {
        case EKind::PasswordEdit:
        {
            auto* pEdit = new QLineEdit(this);
            pEdit->setEchoMode(QLineEdit::Password);
            pEdit->setMaxLength(PasswordBoxLimit(m_nLevel));
            pWidget = pEdit;
            break;
        }
        case EKind::DefaultButton:
        case EKind::Button:
        {
            auto* pButton = new QPushButton(strText, this);
            pButton->setDefault(control.eKind == EKind::DefaultButton);
            pButton->setAutoDefault(control.eKind == EKind::DefaultButton);
            pWidget = pButton;
            break;
        }
        case EKind::Label:
        case EKind::CentredLabel:
        {
            auto* pLabel = new QLabel(strText, this);
            pLabel->setAlignment(control.eKind == EKind::CentredLabel
                                     ? Qt::AlignHCenter | Qt::AlignTop
                                     : Qt::AlignLeft | Qt::AlignTop);
            pWidget = pLabel;
            break;
        }
        case EKind::Icon:
        {
            auto* pLabel = new QLabel(this);
            pWidget = pLabel;
            break;
        }
        case EKind::GroupBox:
            pWidget = new QGroupBox(strText, this);
            break;
        case EKind::Radio:
            pWidget = new QRadioButton(strText, this);
            break;
        case EKind::CheckBox:
            pWidget = new QCheckBox(strText, this);
            break;
        }
        pWidget->setObjectName(QString::fromLatin1(control.pszName));
        pWidget->setProperty("controlId", control.nId);
        pWidget->setGeometry(DialogUnitsToPixels(fm, control.x, control.y, control.cx, control.cy));
        if (control.eKind == EKind::Icon)
            static_cast<QLabel*>(pWidget)->setPixmap(
                PadlockPixmap(pWidget->size().boundedTo(QSize(32, 32)), palette()));
    }

    m_pPasswordBox = static_cast<QLineEdit*>(Control(kIdPasswordBox));
    m_pConfirmBox = static_cast<QLineEdit*>(Control(kIdConfirmBox));
    m_pModerate = static_cast<QRadioButton*>(Control(kIdModerate));
    m_pHigh = static_cast<QRadioButton*>(Control(kIdHigh));
    m_pStrong = static_cast<QRadioButton*>(Control(kIdStrong));
    m_pCamouflage = static_cast<QCheckBox*>(Control(kIdCamouflage));
    m_pWipe = static_cast<QCheckBox*>(Control(kIdWipe));
    m_pRemember = static_cast<QRadioButton*>(Control(kIdRemember));
    m_pLevelGroup->addButton(m_pModerate, kLevelModerate);
    m_pLevelGroup->addButton(m_pHigh, kLevelHigh);
    m_pLevelGroup->addButton(m_pStrong, kStrongLevel);
    m_pRememberGroup->addButton(m_pRemember);
    m_pLimitsLabel = findChild<QLabel*>(QStringLiteral("limitsLabel"));
    m_pCamouflage->setVisible(false);
    m_pWipe->setVisible(false);
    connect(m_pPasswordBox, &QLineEdit::textChanged, this, &CPasswordDialog::ShowStrength);

    connect(m_pModerate, &QRadioButton::clicked, this, [this] { ChooseLevel(kLevelModerate); });
    connect(m_pHigh, &QRadioButton::clicked, this, [this] { ChooseLevel(kLevelHigh); });
    connect(m_pStrong, &QRadioButton::clicked, this, [this] { ChooseLevel(kStrongLevel); });
    for (QAbstractButton* pButton :
         {static_cast<QAbstractButton*>(m_pModerate), static_cast<QAbstractButton*>(m_pHigh),
          static_cast<QAbstractButton*>(m_pStrong), static_cast<QAbstractButton*>(m_pCamouflage),
          static_cast<QAbstractButton*>(m_pWipe), static_cast<QAbstractButton*>(m_pRemember)})
        connect(pButton, &QAbstractButton::clicked, this, &CPasswordDialog::FocusPasswordBox);
    connect(static_cast<QPushButton*>(Control(kIdOk)), &QPushButton::clicked, this,
            &CPasswordDialog::OnOk);
    connect(static_cast<QPushButton*>(Control(kIdCancel)), &QPushButton::clicked, this,
            &QDialog::reject);
    Relayout();
}

QWidget* CPasswordDialog::Control(int nId) const
{
    for (QWidget* pWidget : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    {
        if (pWidget->property("controlId").toInt() == nId)
            return pWidget;
    }
    return nullptr;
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
    // An exclusive group never lets its one button be cleared, except with exclusivity off.
    m_pRememberGroup->setExclusive(false);
    m_pRemember->setChecked(m_bRemember != 0);
    m_pRememberGroup->setExclusive(true);
    SetBoxText(*m_pPasswordBox, m_strPassword);
    SetBoxText(*m_pConfirmBox, m_strConfirm);
    Relayout();
    FocusPasswordBox();
}

void CPasswordDialog::ChooseLevel(int nLevel)
{
    m_nLevel = nLevel;
    ApplyBoxLimit();
    Relayout();
}

void CPasswordDialog::Relayout()
{
    const QFontMetrics fm(font());
    const bool bStrength = ShowsStrength();
    m_pLimitsLabel->setText(QString::fromLatin1(LimitsText()));
    m_pStrengthBar->setVisible(bStrength);
    m_pStrengthFeedback->setVisible(bStrength);
    int nBottom = 0;
    // The band's own controls stay where they are; the template's move below them.
    auto place = [&](QWidget* pWidget, const CControlTemplate& control, bool bMoves = true)
    {
        const int y =
            control.y + (bMoves && bStrength && control.y >= kStrengthTop ? kStrengthBand : 0);
        pWidget->setGeometry(DialogUnitsToPixels(fm, control.x, y, control.cx, control.cy));
        if (!pWidget->isHidden())
            nBottom = std::max(nBottom, y + control.cy);
    };
    for (const CControlTemplate& control : kTemplate)
        place(findChild<QWidget*>(QString::fromLatin1(control.pszName)), control);
    place(m_pStrengthBar, kStrengthBar, false);
    place(m_pStrengthFeedback, kStrengthFeedback, false);
    // The dialog ends below its lowest shown control: no empty band where hidden ones sit. One
    // already shown (centred over its window) grows or shrinks about its centre.
    const bool bPlaced = isVisible();
    const QPoint centre = geometry().center();
    setFixedSize(DialogUnitsToPixels(fm, 0, 0, kDialogWidth, nBottom + kBottomMargin).size());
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
