// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

// The program's help window: the help file (HTML) on the right, the contents tree read from the
// contents file on the left. A click on a page of the tree shows its topic.
class CHelpViewer : public QWidget
{
    Q_OBJECT

public:
    explicit CHelpViewer(QWidget* pParent = nullptr);

    // Loads the help file and, if it exists, the contents file. False when the help file cannot
    // be read.
    [[nodiscard]] bool Load(const QString& helpPath, const QString& contentsPath);
    void ShowTopic(const QString& topic);

    // The Help command: shows "Scrivel.hlp" of `appDir` (the program's folder with its final
    // '/') in the one help window of the run, which it makes when needed. Nothing happens when
    // the help file is missing; returns the window or null.
    static CHelpViewer* ShowHelp(const QString& appDir);

    // The colours of headings, examples and notes, from the palette the page is shown with, so
    // that the page reads as well on a dark desktop as on a light one.
    static QString PageStyleSheet(const QPalette& palette);

    [[nodiscard]] QTreeWidget* ContentsTree() const { return m_pTree; }
    [[nodiscard]] QTextBrowser* Browser() const { return m_pBrowser; }

private:
    void FillTree(const QString& contentsPath);
    void OnItemActivated(QTreeWidgetItem* pItem);

    QTreeWidget* m_pTree = nullptr;
    QTextBrowser* m_pBrowser = nullptr;
    static QPointer<CHelpViewer> s_pViewer;
};
