// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class CLinkLabel;
class QLabel;

// Dialog 100, the about box, shown by the About command: version, the ownership notice, and how
// to reach the makers, with the web and mail addresses as links.
class CAboutBox : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 100;
    static constexpr int kIdWebLink = 1017;
    static constexpr int kIdMailLink = 1019;
    static constexpr int kIdFax = 1020;
    static constexpr int kIdAddress = 1021;
    static constexpr int kIdNotice = 1022;
    // Longest texts the box accepts.
    static constexpr int kNoticeLimit = 40;
    static constexpr int kAddressLimit = 60;
    static constexpr int kFaxLimit = 25;

    // The texts and targets of the box; configuration, not fixed by the program's design.
    struct CTexts
    {
        QString strNotice;
        QString strAddress;
        QString strFax;
        QString strWebText;
        QString strWebTarget;
        QString strMailText;
        QString strMailTarget;
    };
    static CTexts DefaultTexts();

    explicit CAboutBox(QWidget* pParent = nullptr);
    CAboutBox(const CTexts& texts, QWidget* pParent = nullptr);

    // The control with that id (the dynamic property "controlId"); null if none.
    [[nodiscard]] QWidget* Control(int nId) const;
    [[nodiscard]] CLinkLabel* WebLink() const { return m_pLinkWeb; }
    [[nodiscard]] CLinkLabel* MailLink() const { return m_pLinkMail; }

    // Keeps the box open, with the framework's message, while a text is longer than its limit.
    void accept() override;

protected:
    // Shows "Please enter no more than N characters."; replaced by tests.
    virtual void ShowLimitMessage(const QString& text);

private:
    void BuildControls(const CTexts& texts);

    CLinkLabel* m_pLinkMail = nullptr;
    CLinkLabel* m_pLinkWeb = nullptr;
    QString m_strNotice;
    QString m_strAddress;
    QString m_strFax;
};
