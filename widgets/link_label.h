// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QString>

#include <memory>
#include <optional>

class CLinkOpener;

// A static text that looks and behaves like a hyperlink: coloured and underlined, a hand cursor,
// a tool tip with its target, and a click that opens the target.
class CLinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CLinkLabel(QWidget* pParent = nullptr);
    ~CLinkLabel() override;

    // Set-up once the label has its dialog text, font and place: takes the text as target (or
    // shows the target as text), applies the underline, sizes itself to its text, sets the
    // cursor and the tool tip.
    void Attach();

    void SetTarget(const QString& target);
    [[nodiscard]] QString GetTarget() const { return m_strTarget; }
    // An invalid `hover` colour stands for the system's highlight colour.
    void SetLinkColours(const QColor& link, const QColor& visited, const QColor& hover);
    [[nodiscard]] QColor GetLinkColour() const { return m_clrLink; }
    [[nodiscard]] QColor GetVisitedColour() const { return m_clrVisited; }
    [[nodiscard]] QColor GetHoverColour() const;
    void SetVisited(bool bVisited);
    [[nodiscard]] bool GetVisited() const { return m_bVisited; }
    // No cursor stands for the hand cursor.
    void SetCursorHandle(std::optional<QCursor> cursor);
    [[nodiscard]] std::optional<QCursor> GetCursorHandle() const { return m_hCursor; }
    void SetUnderline(bool bUnderline);
    [[nodiscard]] bool GetUnderline() const { return m_bUnderline; }
    void SetSizeToText(bool bSizeToText);
    [[nodiscard]] bool GetSizeToText() const { return m_bSizeToText; }

    // The colour the text is drawn in now.
    [[nodiscard]] QColor TextColour() const;
    [[nodiscard]] bool IsMouseOver() const { return m_bMouseOver; }
    // Replaces how targets are opened (tests); the label owns it.
    void SetOpener(std::unique_ptr<CLinkOpener> pOpener);

    // The link's clicks: opens the target, marks the link visited on success, beeps otherwise.
    void Click();

protected:
    void enterEvent(QEnterEvent* pEvent) override;
    void leaveEvent(QEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
    void ResizeToText();
    void ApplyColour();
    void ApplyFont();
    void ApplyCursor();
    void SetMouseOver(bool bOver);

    QColor m_clrLink{0, 0, 181};
    QColor m_clrVisited{119, 36, 193};
    QColor m_clrHover; // invalid: the system's highlight colour
    bool m_bMouseOver = false;
    bool m_bVisited = false;
    bool m_bUnderline = true;
    bool m_bSizeToText = true;
    QString m_strTarget;
    QFont m_fontLink;
    std::optional<QCursor> m_hCursor;
    bool m_bAttached = false;
    std::unique_ptr<CLinkOpener> m_pOpener;
};
