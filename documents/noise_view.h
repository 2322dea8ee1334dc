// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <vector>

// Shows an encoded document's noise: one paragraph that wraps at the window's edge, drawn row by
// row for the rows in sight only. An edit view would lay out and shape the whole paragraph before
// it could show its first line, which for a long record takes seconds and hundreds of megabytes.
// The noise cannot be edited or selected here: edits to it would change nothing that is saved.
class CNoiseView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit CNoiseView(QWidget* parent = nullptr);

    void SetText(const QString& text);
    [[nodiscard]] const QString& Text() const { return m_strText; }
    // The rows the text wraps into at the current width.
    [[nodiscard]] qsizetype RowCount() const { return static_cast<qsizetype>(m_rowStarts.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Rewrap();
    void UpdateScrollBar();
    double Advance(char16_t ch);
    [[nodiscard]] int RowHeight() const;

    QString m_strText;
    std::vector<size_t> m_rowStarts;
    // Advances of the characters met so far, in the current font (negative: not measured yet).
    std::vector<float> m_advances;
    int m_nWrapWidth = -1;
};
