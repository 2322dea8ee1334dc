// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/find_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Every widget is made a child of the dialog, so Qt frees it with the dialog. The direction starts
// as Down, and Find Next starts disabled because the box starts empty.
CFindDialog::CFindDialog(QWidget* parent)
    : QDialog(parent), m_pEditFind(new QLineEdit(this)),
      m_pCheckMatchCase(new QCheckBox(tr("Match &case"), this)),
      m_pRadioUp(new QRadioButton(tr("&Up"), this)),
      m_pRadioDown(new QRadioButton(tr("&Down"), this)),
      m_pButtonFindNext(new QPushButton(tr("&Find Next"), this))
{
    setWindowTitle(tr("Find"));
    auto* pLabel = new QLabel(tr("Fi&nd what:"), this);
    pLabel->setBuddy(m_pEditFind);
    auto* pDirection = new QGroupBox(tr("Direction"), this);
    auto* pDirectionLayout = new QHBoxLayout(pDirection);
    pDirectionLayout->addWidget(m_pRadioUp);
    pDirectionLayout->addWidget(m_pRadioDown);
    // The two radio buttons share the group box, so they are exclusive: SearchDown is false only
    // while Up is chosen.
    m_pRadioDown->setChecked(true);
    auto* pCancel = new QPushButton(tr("Cancel"), this);
    // As the default button, Find Next is pressed by Enter in the box, but only while the
    // connection below keeps it enabled.
    m_pButtonFindNext->setDefault(true);
    m_pButtonFindNext->setEnabled(false);

    auto* pLayout = new QGridLayout(this);
    pLayout->addWidget(pLabel, 0, 0);
    pLayout->addWidget(m_pEditFind, 0, 1);
    pLayout->addWidget(m_pButtonFindNext, 0, 2);
    pLayout->addWidget(m_pCheckMatchCase, 1, 0, 1, 1);
    pLayout->addWidget(pDirection, 1, 1);
    pLayout->addWidget(pCancel, 1, 2, Qt::AlignTop);

    // This also fires when SetFindText fills the box, so text offered by the caller enables Find
    // Next too.
    connect(m_pEditFind, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_pButtonFindNext->setEnabled(!text.isEmpty()); });
    // The dialog does no searching itself: the receiver of FindNext reads FindText, MatchCase and
    // SearchDown.
    connect(m_pButtonFindNext, &QPushButton::clicked, this, &CFindDialog::FindNext);
    // Cancel only closes the dialog, and the text and options stay in the widgets for the next
    // time it is shown.
    connect(pCancel, &QPushButton::clicked, this, &QDialog::close);
}

void CFindDialog::SetFindText(const QString& text)
{
    m_pEditFind->setText(text);
    // With the offered text selected, the first key the user types replaces it.
    m_pEditFind->selectAll();
}

QString CFindDialog::FindText() const
{
    return m_pEditFind->text();
}

bool CFindDialog::MatchCase() const
{
    return m_pCheckMatchCase->isChecked();
}

bool CFindDialog::SearchDown() const
{
    return m_pRadioDown->isChecked();
}
