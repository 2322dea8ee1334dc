// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/about_box.h"

#include "shell/about_banner.h"
#include "widgets/dialog_template.h"
#include "widgets/link_label.h"

#include <QLabel>
#include <QMessageBox>
#include <QPixmap>

namespace
{
// Each entry gives an id, a kind, a fixed text and a position and size; entries with their own id
// start with no text and receive it in BuildControls, and the picture is found later by its object
// name banner.
constexpr CDialogControl kControls[] = {
    {kDialogIdNone, EDialogControl::Picture, "", 7, 7, 224, 50, "banner"},
    // This build's version and the platform it was built for (CMake's project version).
    {kDialogIdNone, EDialogControl::CentredLabel, "Scrivel Version " SCRIVEL_VERSION, 7, 63, 224,
     9},
    {kDialogIdNone, EDialogControl::CentredLabel, "for " SCRIVEL_PLATFORM, 7, 73, 224, 9},
    {CAboutBox::kIdNotice, EDialogControl::CentredLabel, "", 7, 88, 224, 9},
    {kDialogIdNone, EDialogControl::CentredLabel, "For further products", 7, 106, 224, 9},
    {CAboutBox::kIdWebLink, EDialogControl::Link, "", 7, 116, 224, 9},
    {kDialogIdNone, EDialogControl::CentredLabel, "Email:", 7, 132, 224, 9},
    {CAboutBox::kIdMailLink, EDialogControl::Link, "", 7, 142, 224, 9},
    {CAboutBox::kIdFax, EDialogControl::CentredLabel, "", 7, 156, 224, 9},
    {kDialogIdNone, EDialogControl::CentredLabel, "Postal Mail:", 7, 174, 224, 9},
    {CAboutBox::kIdAddress, EDialogControl::CentredLabel, "", 7, 184, 224, 30},
    {kDialogIdOk, EDialogControl::DefaultButton, "OK", 94, 236, 50, 14},
};
// The labels span 7 to 231 of the width 238, a margin of 7 on each side; the OK button at 94 with
// width 50 is centred, since (238 - 50) / 2 = 94.
constexpr CDialogTemplate kTemplate = {"About Scrivel", 238, 260, kControls};
} // namespace

CAboutBox::CTexts CAboutBox::DefaultTexts()
{
    CTexts texts;
    texts.strNotice = QStringLiteral("Copyright (C) Orvanne Software 1998-2026");
    texts.strAddress = QStringLiteral("Orvanne Software\n27 Weaver's Row\nKestlebury KB4 7QD");
    texts.strFax = QStringLiteral("Fax: +44 1632 960 418");
    texts.strWebText = QStringLiteral("scrivel.example.org");
    texts.strWebTarget = QStringLiteral("https://scrivel.example.org/");
    texts.strMailText = QStringLiteral("support@scrivel.example.org");
    texts.strMailTarget = QStringLiteral("mailto:support@scrivel.example.org");
    return texts;
}

// The parent-only constructor shows the built-in texts of DefaultTexts.
CAboutBox::CAboutBox(QWidget* pParent) : CAboutBox(DefaultTexts(), pParent) {}

// Notice, address and fax are kept as members because accept checks their lengths; the link texts
// and targets go only to the link controls.
CAboutBox::CAboutBox(const CTexts& texts, QWidget* pParent)
    : QDialog(pParent), m_strNotice(texts.strNotice), m_strAddress(texts.strAddress),
      m_strFax(texts.strFax)
{
    setObjectName(QStringLiteral("aboutBox"));
    BuildControls(texts);
}

QWidget* CAboutBox::Control(int nId) const
{
    return DialogControl(*this, nId);
}

void CAboutBox::BuildControls(const CTexts& texts)
{
    BuildDialogTemplate(*this, kTemplate);
    ConnectOkCancel(*this);
    // The lookup relies on the object name banner that the template gives the picture entry.
    auto* pBanner = findChild<QLabel*>(QStringLiteral("banner"));
    pBanner->setPixmap(QPixmap::fromImage(CAboutBanner::Draw()));
    pBanner->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The entries hold references to the members, so each label shows the very text accept checks
    // later; the casts rely on these ids being CentredLabel entries of the table.
    const struct
    {
        int nId;
        const QString& strText;
    } configured[] = {{kIdNotice, m_strNotice}, {kIdAddress, m_strAddress}, {kIdFax, m_strFax}};
    for (const auto& text : configured)
        static_cast<QLabel*>(Control(text.nId))->setText(text.strText);

    m_pLinkWeb = static_cast<CLinkLabel*>(Control(kIdWebLink));
    m_pLinkWeb->setText(texts.strWebText);
    m_pLinkWeb->SetTarget(texts.strWebTarget);
    m_pLinkMail = static_cast<CLinkLabel*>(Control(kIdMailLink));
    m_pLinkMail->setText(texts.strMailText);
    m_pLinkMail->SetTarget(texts.strMailTarget);
    // The links take their final size from their text once they have their place.
    m_pLinkMail->Attach();
    m_pLinkWeb->Attach();
}

// Closing with OK first checks notice, address and fax in that order; the first text over its
// limit shows a warning and returns, leaving the dialog open. A text exactly at its limit passes,
// since only a size greater than the limit is refused; sizes count QString UTF-16 units.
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
    // Reached only when all three texts are within their limits.
    QDialog::accept();
}

void CAboutBox::ShowLimitMessage(const QString& text)
{
    // The warning is modal, parented to the box and titled with its window title, About Scrivel.
    QMessageBox::warning(this, windowTitle(), text);
}
