#include "shell/about_box.h"

#include "shell/about_banner.h"
#include "widgets/link_label.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVariant>

#include <array>

enum class EAboutControlKind
{
    Picture,
    Text,
    Link,
    Button,
};

// One control of the template, in dialog units.
struct CAboutControlTemplate
{
    int nId; // -1 for controls without an id
    EAboutControlKind eKind;
    const char* pszText;
    int x, y, cx, cy;
};

static constexpr int kAboutWidth = 238;
static constexpr int kAboutHeight = 260;

static constexpr std::array<CAboutControlTemplate, 12> kAboutTemplate = {{
    {-1, EAboutControlKind::Picture, "", 7, 7, 224, 50},
    {-1, EAboutControlKind::Text, "Scrivel Version 1.05", 7, 63, 224, 9},
    {-1, EAboutControlKind::Text, "for Win 95,   Win NT 4.0,   Win 98", 7, 73, 224, 9},
    {CAboutBox::kIdNotice, EAboutControlKind::Text, "", 7, 88, 224, 9},
    {-1, EAboutControlKind::Text, "For further products", 7, 106, 224, 9},
    {CAboutBox::kIdWebLink, EAboutControlKind::Link, "", 7, 116, 224, 9},
    {-1, EAboutControlKind::Text, "Email:", 7, 132, 224, 9},
    {CAboutBox::kIdMailLink, EAboutControlKind::Link, "", 7, 142, 224, 9},
    {CAboutBox::kIdFax, EAboutControlKind::Text, "", 7, 156, 224, 9},
    {-1, EAboutControlKind::Text, "Postal Mail:", 7, 174, 224, 9},
    {CAboutBox::kIdAddress, EAboutControlKind::Text, "", 7, 184, 224, 30},
    {1, EAboutControlKind::Button, "OK", 94, 236, 50, 14},
}};

// Dialog units to pixels with the dialog font: x in quarters of the average character width,
// y in eighths of the character height.
static QRect AboutUnitsToPixels(const QFontMetrics& fm, int x, int y, int cx, int cy)
{
    const double dUnitX = fm.averageCharWidth() / 4.0;
    const double dUnitY = fm.height() / 8.0;
    return QRect(qRound(x * dUnitX), qRound(y * dUnitY), qRound(cx * dUnitX), qRound(cy * dUnitY));
}

CAboutBox::CTexts CAboutBox::DefaultTexts()
{
    CTexts texts;
    texts.strNotice = QStringLiteral("Copyright (C) Orvanne Software 1998-99");
    texts.strAddress = QStringLiteral("Orvanne Software\n27 Weaver's Row\nKestlebury KB4 7QD");
    texts.strFax = QStringLiteral("Fax: +44 1632 960 418");
    texts.strWebText = QStringLiteral("scrivel.example.org");
    texts.strWebTarget = QStringLiteral("https://scrivel.example.org/");
    texts.strMailText = QStringLiteral("support@scrivel.example.org");
    texts.strMailTarget = QStringLiteral("mailto:support@scrivel.example.org");
    return texts;
}

CAboutBox::CAboutBox(QWidget* pParent) : CAboutBox(DefaultTexts(), pParent) {}

CAboutBox::CAboutBox(const CTexts& texts, QWidget* pParent)
    : QDialog(pParent), m_strNotice(texts.strNotice), m_strAddress(texts.strAddress),
      m_strFax(texts.strFax)
{
    setWindowTitle(QStringLiteral("About Scrivel"));
    setObjectName(QStringLiteral("aboutBox"));
    BuildControls(texts);
}

QWidget* CAboutBox::Control(int nId) const
{
    for (QWidget* pChild : findChildren<QWidget*>())
    {
        if (pChild->property("controlId").toInt() == nId)
            return pChild;
    }
    return nullptr;
}

void CAboutBox::BuildControls(const CTexts& texts)
{
    const QFontMetrics fm(font());
    setFixedSize(AboutUnitsToPixels(fm, 0, 0, kAboutWidth, kAboutHeight).size());
    for (const CAboutControlTemplate& control : kAboutTemplate)
    {
        const QRect rect = AboutUnitsToPixels(fm, control.x, control.y, control.cx, control.cy);
        QWidget* pWidget = nullptr;
        switch (control.eKind)
        {
        case EAboutControlKind::Picture:
        {
            auto* pPicture = new QLabel(this);
            pPicture->setPixmap(QPixmap::fromImage(CAboutBanner::Draw()));
            pPicture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            pPicture->setObjectName(QStringLiteral("banner"));
            pWidget = pPicture;
            break;
        }
        case EAboutControlKind::Text:
        {
            QString text = QString::fromUtf8(control.pszText);
            if (control.nId == kIdNotice)
                text = m_strNotice;
            else if (control.nId == kIdAddress)
                text = m_strAddress;
            else if (control.nId == kIdFax)
                text = m_strFax;
            auto* pLabel = new QLabel(text, this);
            pLabel->setTextFormat(Qt::PlainText);
            pLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            pWidget = pLabel;
            break;
        }
        case EAboutControlKind::Link:
        {
            auto* pLink = new CLinkLabel(this);
            const bool bWeb = control.nId == kIdWebLink;
            pLink->setText(bWeb ? texts.strWebText : texts.strMailText);
            pLink->SetTarget(bWeb ? texts.strWebTarget : texts.strMailTarget);
            pLink->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            (bWeb ? m_pLinkWeb : m_pLinkMail) = pLink;
            pWidget = pLink;
            break;
        }
        case EAboutControlKind::Button:
        {
            auto* pButton = new QPushButton(QString::fromUtf8(control.pszText), this);
            pButton->setDefault(true);
            connect(pButton, &QPushButton::clicked, this, &CAboutBox::accept);
            pWidget = pButton;
            break;
        }
        }
        pWidget->setGeometry(rect);
        if (control.nId >= 0)
            pWidget->setProperty("controlId", control.nId);
    }
    // The links take their final size from their text once they have their place.
    m_pLinkMail->Attach();
    m_pLinkWeb->Attach();
}

void CAboutBox::accept()
{
    const struct
    {
        const QString& strText;
        int nLimit;
    } checks[] = {
        {m_strNotice, kNoticeLimit}, {m_strAddress, kAddressLimit}, {m_strFax, kFaxLimit}};
    for (const auto& check : checks)
    {
        if (check.strText.size() > check.nLimit)
        {
            ShowLimitMessage(
                QStringLiteral("Please enter no more than %1 characters.").arg(check.nLimit));
            return;
        }
    }
    QDialog::accept();
}

void CAboutBox::ShowLimitMessage(const QString& text)
{
    QMessageBox::warning(this, windowTitle(), text);
}
