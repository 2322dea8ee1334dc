// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/document_recovery.h"

#include <QDialog>

#include <vector>

class QTreeWidget;

// The offer at start after a crash: every document an editor that is gone had unsaved, with its
// name, when it was last kept and the size of its text, each marked to be restored. Restore puts
// back the marked ones and discards the others; Discard All discards them all; Decide Later (or
// closing the dialog) keeps them for the next start.
class CRecoveryOfferDialog : public QDialog
{
    Q_OBJECT

public:
    CRecoveryOfferDialog(const std::vector<SRecoveryRow>& rows, QWidget* parent = nullptr);

    [[nodiscard]] CDocumentRecovery::EChoice Choice() const { return m_eChoice; }
    // Which rows are marked to be restored.
    [[nodiscard]] std::vector<bool> Marked() const;

private:
    QTreeWidget* m_pList;
    CDocumentRecovery::EChoice m_eChoice = CDocumentRecovery::EChoice::Later;
};
