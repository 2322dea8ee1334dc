// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/document_prompts.h"

#include <optional>

class CPasswordRunState;
class CScrivelDoc;
class IUserInteraction;
class QWidget;

// Encrypt Text and Decrypt Text of an edit view: their checks in order, each with its notice,
// the password dialog set up for the command, and the document doing the work under the wait
// cursor. `pDialogOwner` is the window that owns the password dialog.
void EncryptDocumentText(CScrivelDoc& doc, QWidget* pDialogOwner);
void DecryptDocumentText(CScrivelDoc& doc, QWidget* pDialogOwner);

// Opening a .vlt in one step: the password dialog for the document just opened, at its level.
// With the right password the document shows its text and Save writes the .vlt again with it;
// Cancel leaves the noise (Decrypt Text still works then). A Strong password found wrong is told
// and asked for again.
void DecryptOpenedDocument(CScrivelDoc& doc, QWidget* pDialogOwner);

// The encryption dialog for a new password, starting at `level`; nullopt when cancelled.
std::optional<IDocumentPrompts::SNewPassword> AskPasswordToEncrypt(QWidget* pDialogOwner,
                                                                   CPasswordRunState& run,
                                                                   ELevel level,
                                                                   IUserInteraction& ui);
