// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/recovery_offer_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Adds one list row per entry of `rows`, in order and all checked, so index i of Marked() matches
// `rows[i]`.
CRecoveryOfferDialog::CRecoveryOfferDialog(const std::vector<SRecoveryRow>& rows, QWidget* parent)
    : QDialog(parent), m_pList(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("recoveryOfferDialog"));
    setWindowTitle(tr("Recover Unsaved Work"));
    auto* pText = new QLabel(
        tr("Scrivel did not end properly last time. These documents had changes that were not "
           "saved; they were kept encrypted.\n\nThe documents checked are restored as unsaved "
           "documents; the others are discarded."),
        this);
    pText->setWordWrap(true);
    m_pList->setObjectName(QStringLiteral("recoveryList"));
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels({tr("Document"), tr("Kept at"), tr("Size")});
    for (const SRecoveryRow& row : rows)
    {
        // Column 2 holds the size and is right-aligned so the numbers line up.
        auto* pItem = new QTreeWidgetItem(m_pList, {row.strName, row.strSaved, row.strSize});
        pItem->setCheckState(0, Qt::Checked);
        pItem->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The Document column takes the spare width; the time and size columns only fit their content.
    m_pList->header()->setStretchLastSection(false);
    m_pList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_pList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_pList->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    auto* pButtons = new QDialogButtonBox(this);
    QPushButton* pRestore = pButtons->addButton(tr("&Restore"), QDialogButtonBox::AcceptRole);
    pRestore->setObjectName(QStringLiteral("restoreButton"));
    QPushButton* pDiscard =
        pButtons->addButton(tr("&Discard All"), QDialogButtonBox::DestructiveRole);
    pDiscard->setObjectName(QStringLiteral("discardButton"));
    QPushButton* pLater = pButtons->addButton(tr("Decide &Later"), QDialogButtonBox::RejectRole);
    pLater->setObjectName(QStringLiteral("laterButton"));
    // Restore is the default button, so Enter restores the marked documents.
    pRestore->setDefault(true);
    // Restore and Discard All both accept, so the caller tells them apart by Choice(). Decide
    // Later and closing the window reject and leave `m_eChoice` at Later.
    connect(pRestore, &QPushButton::clicked, this,
            [this]
            {
                m_eChoice = CDocumentRecovery::EChoice::Restore;
                accept();
            });
    connect(pDiscard, &QPushButton::clicked, this,
            [this]
            {
                m_eChoice = CDocumentRecovery::EChoice::DiscardAll;
                accept();
            });
    connect(pLater, &QPushButton::clicked, this, &QDialog::reject);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pText);
    pLayout->addWidget(m_pList);
    pLayout->addWidget(pButtons);
    // The starting size is about 80 average characters wide and 18 lines high, so it scales with
    // the font.
    resize(fontMetrics().averageCharWidth() * 80, fontMetrics().height() * 18);
}

// Example: three rows with only the second unchecked give {true, false, true}.
std::vector<bool> CRecoveryOfferDialog::Marked() const
{
    std::vector<bool> marked;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        marked.push_back(m_pList->topLevelItem(i)->checkState(0) == Qt::Checked);
    return marked;
}
