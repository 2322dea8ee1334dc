// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/help_viewer.h"

#include "install/help_contents.h"
#include "install/install_paths.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPalette>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

QPointer<CHelpViewer> CHelpViewer::s_pViewer;

static constexpr int kTopicRole = Qt::UserRole;

CHelpViewer::CHelpViewer(QWidget* pParent) : QWidget(pParent, Qt::Window)
{
    setObjectName(QStringLiteral("helpViewer"));
    setWindowTitle(QStringLiteral("Scrivel Help"));
    auto* pSplitter = new QSplitter(Qt::Horizontal, this);
    m_pTree = new QTreeWidget(pSplitter);
    m_pTree->setObjectName(QStringLiteral("helpContents"));
    m_pTree->setHeaderHidden(true);
    m_pTree->setColumnCount(1);
    m_pBrowser = new QTextBrowser(pSplitter);
    m_pBrowser->setObjectName(QStringLiteral("helpText"));
    // Links out of the help (web, mail) go to the desktop's handlers; links inside it move
    // within the page. The browser shows the pointing hand over every link.
    m_pBrowser->setOpenExternalLinks(true);
    m_pBrowser->setOpenLinks(true);
    pSplitter->addWidget(m_pTree);
    pSplitter->addWidget(m_pBrowser);
    pSplitter->setStretchFactor(0, 0);
    pSplitter->setStretchFactor(1, 1);
    pSplitter->setSizes({280, 620});
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(pSplitter);
    resize(900, 620);

    connect(m_pTree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* pItem) { OnItemActivated(pItem); });
    connect(m_pTree, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* pItem) { OnItemActivated(pItem); });
}

namespace
{
// How far apart two colours are in brightness, as the contrast ratio of the web's accessibility
// rules (1 to 21).
double Contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c)
    {
        auto channel = [](double v)
        { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `base` moved a little towards `text`: a tint for a box on the page.
QColor Tint(const QColor& base, const QColor& text, double share)
{
    return QColor::fromRgbF(
        static_cast<float>(base.redF() + (text.redF() - base.redF()) * share),
        static_cast<float>(base.greenF() + (text.greenF() - base.greenF()) * share),
        static_cast<float>(base.blueF() + (text.blueF() - base.blueF()) * share));
}
} // namespace

QString CHelpViewer::PageStyleSheet(const QPalette& palette)
{
    const QColor page = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // Headings and links in the link colour where it reads well on the page, else in the text
    // colour (links keep their underline).
    QColor heading = palette.color(QPalette::Link);
    if (Contrast(heading, page) < 4.5)
        heading = text;
    const QColor box = Tint(page, text, 0.08);
    const QColor rule = Tint(page, text, 0.25);
    return QStringLiteral("h1, h2, h3, a { color: %1; }\n"
                          "h2 { border-bottom: 1px solid %2; }\n"
                          "pre, p.note { color: %3; background-color: %4; }\n")
        .arg(heading.name(), rule.name(), text.name(), box.name());
}

bool CHelpViewer::Load(const QString& helpPath, const QString& contentsPath)
{
    QFile help(helpPath);
    if (!help.open(QIODevice::ReadOnly))
        return false;
    help.close();
    m_pBrowser->document()->setDefaultStyleSheet(PageStyleSheet(m_pBrowser->palette()));
    m_pBrowser->setSource(QUrl::fromLocalFile(QFileInfo(helpPath).absoluteFilePath()),
                          QTextDocument::HtmlResource);
    FillTree(contentsPath);
    return true;
}

void CHelpViewer::FillTree(const QString& contentsPath)
{
    m_pTree->clear();
    QFile file(contentsPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const CHelpContents contents = CHelpContents::Parse(file.readAll().toStdString());
    if (!contents.Title().empty())
        setWindowTitle(QString::fromStdString(contents.Title()) + QStringLiteral(" Help"));

    // parents[n] is the latest item of level n + 1; an entry hangs below the latest item one
    // level up, or at the top when there is none.
    std::vector<QTreeWidgetItem*> parents;
    for (const CHelpContents::CEntry& entry : contents.Entries())
    {
        const size_t nDepth = static_cast<size_t>(entry.nLevel - 1);
        if (parents.size() > nDepth)
            parents.resize(nDepth);
        QTreeWidgetItem* pItem =
            parents.empty() ? new QTreeWidgetItem(m_pTree) : new QTreeWidgetItem(parents.back());
        pItem->setText(0, QString::fromStdString(entry.strTitle));
        pItem->setData(0, kTopicRole, QString::fromStdString(entry.strTopic));
        pItem->setIcon(0, style()->standardIcon(entry.strTopic.empty() ? QStyle::SP_DirIcon
                                                                       : QStyle::SP_FileIcon));
        while (parents.size() < nDepth)
            parents.push_back(pItem);
        parents.push_back(pItem);
    }
    m_pTree->expandAll();
}

void CHelpViewer::OnItemActivated(QTreeWidgetItem* pItem)
{
    if (pItem == nullptr)
        return;
    const QString topic = pItem->data(0, kTopicRole).toString();
    if (!topic.isEmpty())
        ShowTopic(topic);
}

void CHelpViewer::ShowTopic(const QString& topic)
{
    m_pBrowser->scrollToAnchor(topic);
}

CHelpViewer* CHelpViewer::ShowHelp(const QString& appDir)
{
    const QString helpPath = appDir + QString::fromUtf8(CInstallPaths::kHelpFileName);
    if (!QFileInfo(helpPath).isFile())
        return nullptr;
    if (s_pViewer == nullptr)
    {
        s_pViewer = new CHelpViewer();
        s_pViewer->setAttribute(Qt::WA_DeleteOnClose);
        // Help goes with the program: it alone does not keep it running after Exit.
        s_pViewer->setAttribute(Qt::WA_QuitOnClose, false);
    }
    if (!s_pViewer->Load(helpPath, appDir + QString::fromUtf8(CInstallPaths::kContentsFileName)))
        return nullptr;
    s_pViewer->show();
    s_pViewer->raise();
    s_pViewer->activateWindow();
    return s_pViewer;
}
