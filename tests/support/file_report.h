// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One file through the file commands' reporting (batch/file_notices): what the user is told
// lands in the fixture's recording user.
#include "batch/file_notices.h"
#include "tests/support/file_job_fixture.h"

// Encrypts as the commands do (notices through ctx.m_ui): true when the .vbn was written, even if
// the source asked to be wiped was kept.
inline bool EncryptAndReport(const std::string& path, const CEncryptOptions& options,
                             std::string_view password, const CFileJobContext& ctx)
{
    return EncryptFileAndReport(path, options, password, ctx) != EFileOutcome::Failed;
}
