#include "uninstaller/uninstall_dialog.h"

#include "resources/resources.h"
#include "uninstaller/uninstaller.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

#include <array>

enum class EUninstallControlKind
{
    DefaultButton,
    Button,
    CentredText,
    MainIcon,
    DocumentIcon,
};

// One control of the template, in dialog units.
struct CUninstallControlTemplate
{
    int nId; // -1 for controls without an id
    EUninstallControlKind eKind;
    const char* pszText;
    int x, y, cx, cy;
};

static constexpr int kDialogWidth = 227;
static constexpr int kDialogHeight = 135;

static constexpr std::array<CUninstallControlTemplate, 10> kTemplate = {{
    {CUninstallDialog::kIdYes, EUninstallControlKind::DefaultButton, "&Yes", 54, 112, 50, 14},
    {CUninstallDialog::kIdCancel, EUninstallControlKind::Button, "&Cancel", 123, 112, 50, 14},
    {CUninstallDialog::kIdText, EUninstallControlKind::CentredText, CUninstaller::kConfirmCopyText,
     10, 36, 207, 18},
    {CUninstallDialog::kIdFolder, EUninstallControlKind::CentredText, "", 10, 56, 207, 18},
    {-1, EUninstallControlKind::CentredText, "Are you sure you'd like to uninstall Scrivel?", 10,
     88, 207, 10},
    {-1, EUninstallControlKind::MainIcon, "", 21, 7, 21, 20},
    {-1, EUninstallControlKind::MainIcon, "", 61, 7, 21, 20},
    {-1, EUninstallControlKind::DocumentIcon, "", 103, 7, 21, 20},
    {-1, EUninstallControlKind::MainIcon, "", 145, 7, 21, 20},
    {-1, EUninstallControlKind::MainIcon, "", 185, 7, 21, 20},
}};

// Dialog units to pixels with the dialog font: x in quarters of the average character width,
// y in eighths of the character height.
static QRect DialogUnitsToPixels(const QFontMetrics& fm, int x, int y, int cx, int cy)
{
    const double dUnitX = fm.averageCharWidth() / 4.0;
    const double dUnitY = fm.height() / 8.0;
    return QRect(qRound(x * dUnitX), qRound(y * dUnitY), qRound(cx * dUnitX), qRound(cy * dUnitY));
}

CUninstallDialog::CUninstallDialog(QWidget* pParent) : QDialog(pParent), m_hIcon(MainIcon())
{
    setWindowTitle(QStringLiteral("Uninstalling Scrivel"));
    setObjectName(QStringLiteral("uninstallDialog"));
    BuildControls();
    InitDialog();
}

QWidget* CUninstallDialog::Control(int nId) const
{
    for (QWidget* pChild : findChildren<QWidget*>())
    {
        if (pChild->property("controlId").toInt() == nId)
            return pChild;
    }
    return nullptr;
}

void CUninstallDialog::BuildControls()
{
    const QFontMetrics fm(font());
    const QRect frame = DialogUnitsToPixels(fm, 0, 0, kDialogWidth, kDialogHeight);
    setFixedSize(frame.size());
    for (const CUninstallControlTemplate& control : kTemplate)
    {
        QWidget* pWidget = nullptr;
        const QRect rect = DialogUnitsToPixels(fm, control.x, control.y, control.cx, control.cy);
        switch (control.eKind)
        {
        case EUninstallControlKind::DefaultButton:
        case EUninstallControlKind::Button:
        {
            auto* pButton = new QPushButton(QString::fromUtf8(control.pszText), this);
            const bool bYes = control.eKind == EUninstallControlKind::DefaultButton;
            pButton->setDefault(bYes);
            pButton->setAutoDefault(bYes);
            connect(pButton, &QPushButton::clicked, this,
                    bYes ? &QDialog::accept : &QDialog::reject);
            pWidget = pButton;
            break;
        }
        case EUninstallControlKind::CentredText:
        {
            auto* pLabel = new QLabel(QString::fromUtf8(control.pszText), this);
            pLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            pLabel->setWordWrap(true);
            pWidget = pLabel;
            break;
        }
        case EUninstallControlKind::MainIcon:
        case EUninstallControlKind::DocumentIcon:
        {
            auto* pLabel = new QLabel(this);
            const QIcon icon =
                control.eKind == EUninstallControlKind::MainIcon ? MainIcon() : DocumentIcon();
            const int nSide = qMin(rect.width(), rect.height());
            pLabel->setPixmap(icon.pixmap(QSize(nSide, nSide)));
            pLabel->setAlignment(Qt::AlignCenter);
            pWidget = pLabel;
            break;
        }
        }
        pWidget->setGeometry(rect);
        if (control.nId >= 0)
            pWidget->setProperty("controlId", control.nId);
    }
}

void CUninstallDialog::InitDialog()
{
    setWindowIcon(m_hIcon);
    const std::string programPath = CUninstaller::ReadProgramPath();
    m_strFolder = QString::fromStdString(CUninstaller::FolderShownFor(programPath));
    if (auto* pText = qobject_cast<QLabel*>(Control(kIdText)))
        pText->setText(QString::fromUtf8(CUninstaller::ConfirmationText(programPath)));
    if (auto* pFolder = qobject_cast<QLabel*>(Control(kIdFolder)))
    {
        pFolder->setText(m_strFolder);
        pFolder->setToolTip(m_strFolder);
    }
}
