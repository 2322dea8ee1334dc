// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class CScrivelDoc;
class QWidget;

// Encrypt Text and Decrypt Text of an edit view: their checks in order, each with its notice,
// the password dialog set up for the command, and the document doing the work under the wait
// cursor. `pDialogOwner` is the window that owns the password dialog.
void EncryptDocumentText(CScrivelDoc& doc, QWidget* pDialogOwner);
void DecryptDocumentText(CScrivelDoc& doc, QWidget* pDialogOwner);
