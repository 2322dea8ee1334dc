// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/password_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

// What the user does in the next password dialog.
struct CDialogAnswer
{
    QString strPassword; // typed into the password box (after clearing it) unless bAsOpened
    QString strConfirm;  // typed into the confirmation box when it is enabled
    bool bModerate = false;
    bool bStrong = false;
    bool bRemember = false; // Remember ticked at OK
    bool bForget = false;   // Remember unticked at OK
    bool bAsOpened = false; // OK with the boxes as the dialog opened them
    bool bCancel = false;

    // The password typed twice (the confirmation box is skipped when it is disabled).
    static CDialogAnswer Typed(const QString& strPassword, bool bModerate = false,
                               bool bRemember = false)
    {
        CDialogAnswer answer;
        answer.strPassword = strPassword;
        answer.strConfirm = strPassword;
        answer.bModerate = bModerate;
        answer.bRemember = bRemember;
        return answer;
    }
    // The password typed twice with Strong chosen.
    static CDialogAnswer TypedStrong(const QString& strPassword, bool bRemember = false)
    {
        CDialogAnswer answer = Typed(strPassword, false, bRemember);
        answer.bStrong = true;
        return answer;
    }
    static CDialogAnswer AsOpened()
    {
        CDialogAnswer answer;
        answer.bAsOpened = true;
        return answer;
    }
    static CDialogAnswer Cancel()
    {
        CDialogAnswer answer;
        answer.bCancel = true;
        return answer;
    }
};

// How a password dialog looked when it opened.
struct CDialogSeen
{
    bool bConfirmEnabled = false;
    bool bLevelEnabled = false;
    bool bHighSelected = false;
    bool bStrongSelected = false;
    bool bRememberVisible = false;
    bool bRememberChecked = false;
    QString strPassword;
    QString strConfirm;
};

// Answers the modal password dialogs that commands open, in order, as a user would: typing key by
// key and clicking. A dialog that comes when no answer is left is recorded and cancelled, so a
// test never hangs. The poller belongs to `pOwner`, which the test deletes in cleanup().
class CPasswordDialogDriver
{
public:
    explicit CPasswordDialogDriver(QObject* pOwner) : m_pOwner(pOwner) {}

    void Answer(QList<CDialogAnswer> answers)
    {
        m_answers = std::move(answers);
        if (m_pTimer)
            return;
        m_pTimer = new QTimer(m_pOwner);
        QObject::connect(m_pTimer, &QTimer::timeout, m_pTimer, [this] { Poll(); });
        m_pTimer->start(10);
    }

    const QList<CDialogSeen>& Seen() const { return m_seen; }
    int AnswersLeft() const { return static_cast<int>(m_answers.size()); }
    int Refused() const { return m_nRefused; }

    // Characters outside ASCII go as key events that carry only their text.
    static void TypeText(QWidget* pWidget, const QString& strText)
    {
        for (const QChar ch : strText)
        {
            if (ch.unicode() < 0x80)
                QTest::keyClick(pWidget, static_cast<char>(ch.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, pWidget, Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
        }
    }

private:
    void Poll()
    {
        auto* pDialog = qobject_cast<CPasswordDialog*>(QApplication::activeModalWidget());
        if (!pDialog || !pDialog->isVisible() || pDialog->property("answered").toBool())
            return;
        pDialog->setProperty("answered", true);
        auto* pPassword = static_cast<QLineEdit*>(pDialog->Control(kIdPasswordBox));
        auto* pConfirm = static_cast<QLineEdit*>(pDialog->Control(kIdConfirmBox));
        auto* pHigh = static_cast<QRadioButton*>(pDialog->Control(kIdHigh));
        m_seen.append(CDialogSeen{
            .bConfirmEnabled = pConfirm->isEnabled(),
            .bLevelEnabled = pHigh->isEnabled(),
            .bHighSelected = pHigh->isChecked(),
            .bStrongSelected = static_cast<QRadioButton*>(pDialog->Control(kIdStrong))->isChecked(),
            .bRememberVisible = pDialog->Control(kIdRemember)->isVisible(),
            .bRememberChecked =
                static_cast<QAbstractButton*>(pDialog->Control(kIdRemember))->isChecked(),
            .strPassword = pPassword->text(),
            .strConfirm = pConfirm->text(),
        });
        const CDialogAnswer answer =
            m_answers.isEmpty() ? CDialogAnswer::Cancel() : m_answers.takeFirst();
        if (answer.bCancel)
        {
            QTest::mouseClick(pDialog->Control(kDialogIdCancel), Qt::LeftButton);
            return;
        }
        // The level first: choosing it sets how much the boxes take.
        if (answer.bModerate)
            QTest::mouseClick(pDialog->Control(kIdModerate), Qt::LeftButton);
        if (answer.bStrong)
            QTest::mouseClick(pDialog->Control(kIdStrong), Qt::LeftButton);
        if (!answer.bAsOpened)
        {
            pPassword->clear();
            TypeText(pPassword, answer.strPassword);
            if (pConfirm->isEnabled())
            {
                pConfirm->clear();
                TypeText(pConfirm, answer.strConfirm);
            }
        }
        auto* pRemember = static_cast<QAbstractButton*>(pDialog->Control(kIdRemember));
        if ((answer.bRemember && !pRemember->isChecked()) ||
            (answer.bForget && pRemember->isChecked()))
            QTest::mouseClick(pRemember, Qt::LeftButton);
        QTest::mouseClick(pDialog->Control(kDialogIdOk), Qt::LeftButton);
        // A refused password keeps the dialog open; the test sees that and the dialog goes.
        if (pDialog->isVisible())
        {
            ++m_nRefused;
            QTest::mouseClick(pDialog->Control(kDialogIdCancel), Qt::LeftButton);
        }
    }

    QObject* m_pOwner;
    QTimer* m_pTimer = nullptr;
    QList<CDialogAnswer> m_answers;
    QList<CDialogSeen> m_seen;
    int m_nRefused = 0;
};
