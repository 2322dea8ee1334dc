// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/replace_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Every child widget is parented to the dialog, so Qt deletes them with it.
CReplaceDialog::CReplaceDialog(QWidget* parent)
    : QDialog(parent), m_pEditFind(new QLineEdit(this)), m_pEditReplace(new QLineEdit(this)),
      m_pCheckMatchCase(new QCheckBox(tr("Match &case"), this)),
      m_pCheckWholeWord(new QCheckBox(tr("Match &whole word only"), this)),
      m_pButtonFindNext(new QPushButton(tr("&Find Next"), this)),
      m_pButtonReplace(new QPushButton(tr("&Replace"), this)),
      m_pButtonReplaceAll(new QPushButton(tr("Replace &All"), this))
{
    setWindowTitle(tr("Replace"));
    // The object names let tests find each control.
    setObjectName(QStringLiteral("replaceDialog"));
    m_pEditFind->setObjectName(QStringLiteral("findEdit"));
    m_pEditReplace->setObjectName(QStringLiteral("replaceEdit"));
    m_pCheckMatchCase->setObjectName(QStringLiteral("matchCaseBox"));
    m_pCheckWholeWord->setObjectName(QStringLiteral("wholeWordBox"));
    m_pButtonFindNext->setObjectName(QStringLiteral("findNextButton"));
    m_pButtonReplace->setObjectName(QStringLiteral("replaceButton"));
    m_pButtonReplaceAll->setObjectName(QStringLiteral("replaceAllButton"));
    // The buddy links make each label's mnemonic (Alt+N, Alt+P) move focus to its edit.
    auto* pFindLabel = new QLabel(tr("Fi&nd what:"), this);
    pFindLabel->setBuddy(m_pEditFind);
    auto* pReplaceLabel = new QLabel(tr("Re&place with:"), this);
    pReplaceLabel->setBuddy(m_pEditReplace);
    auto* pCancel = new QPushButton(tr("Cancel"), this);
    // As the default button, Find Next is triggered by Enter in either edit.
    m_pButtonFindNext->setDefault(true);

    // The buttons are stacked in one column; the stretch keeps them together at the top.
    auto* pButtons = new QVBoxLayout;
    for (QPushButton* pButton : {m_pButtonFindNext, m_pButtonReplace, m_pButtonReplaceAll, pCancel})
        pButtons->addWidget(pButton);
    pButtons->addStretch();
    auto* pLayout = new QGridLayout(this);
    pLayout->addWidget(pFindLabel, 0, 0);
    pLayout->addWidget(m_pEditFind, 0, 1);
    pLayout->addWidget(pReplaceLabel, 1, 0);
    pLayout->addWidget(m_pEditReplace, 1, 1);
    // The check boxes span the label and edit columns.
    pLayout->addWidget(m_pCheckMatchCase, 2, 0, 1, 2);
    pLayout->addWidget(m_pCheckWholeWord, 3, 0, 1, 2);
    // The button column spans rows 0 to 4 beside everything else; row 4 is empty, and stretching
    // it takes up extra height so the rows above stay compact.
    pLayout->addLayout(pButtons, 0, 2, 5, 1);
    pLayout->setRowStretch(4, 1);
    // Keeps the edits at least about 28 average characters wide.
    pLayout->setColumnMinimumWidth(1, fontMetrics().averageCharWidth() * 28);

    // Tab order as the controls read: the boxes, the choices, then the buttons.
    setTabOrder(m_pEditFind, m_pEditReplace);
    setTabOrder(m_pEditReplace, m_pCheckMatchCase);
    setTabOrder(m_pCheckMatchCase, m_pCheckWholeWord);
    setTabOrder(m_pCheckWholeWord, m_pButtonFindNext);
    setTabOrder(m_pButtonFindNext, m_pButtonReplace);
    setTabOrder(m_pButtonReplace, m_pButtonReplaceAll);
    setTabOrder(m_pButtonReplaceAll, pCancel);

    // Only the find text decides whether the buttons work; an empty replace text is allowed and
    // replaces matches with nothing.
    auto enable = [this](const QString& text)
    {
        for (QPushButton* pButton : {m_pButtonFindNext, m_pButtonReplace, m_pButtonReplaceAll})
            pButton->setEnabled(!text.isEmpty());
    };
    // The find edit starts empty, so all three buttons start disabled. textChanged keeps them in
    // step, and SetFindText also triggers it.
    enable(QString());
    connect(m_pEditFind, &QLineEdit::textChanged, this, enable);
    // The buttons only emit the dialog's signals; the receiver reads FindText, ReplaceText and
    // Options itself.
    connect(m_pButtonFindNext, &QPushButton::clicked, this, &CReplaceDialog::FindNext);
    connect(m_pButtonReplace, &QPushButton::clicked, this, &CReplaceDialog::Replace);
    connect(m_pButtonReplaceAll, &QPushButton::clicked, this, &CReplaceDialog::ReplaceAll);
    connect(pCancel, &QPushButton::clicked, this, &QDialog::close);
}

// Selecting the whole text and focusing the edit lets the user type over the proposed text at
// once.
void CReplaceDialog::SetFindText(const QString& text)
{
    m_pEditFind->setText(text);
    m_pEditFind->selectAll();
    m_pEditFind->setFocus(Qt::OtherFocusReason);
}

QString CReplaceDialog::FindText() const
{
    return m_pEditFind->text();
}

QString CReplaceDialog::ReplaceText() const
{
    return m_pEditReplace->text();
}

// Only match case and whole word are set from the dialog; any other CSearchOptions fields keep
// their defaults.
CSearchOptions CReplaceDialog::Options() const
{
    CSearchOptions options;
    options.bMatchCase = m_pCheckMatchCase->isChecked();
    options.bWholeWord = m_pCheckWholeWord->isChecked();
    return options;
}
