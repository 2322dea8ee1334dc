// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/file_result.h"

#include <cstdint>

// What a batch of single-file operations came to: files handed to the operation, files that
// succeeded, and whether the user stopped it.
struct CFileCounts
{
    int32_t m_nAttempted = 0;
    int32_t m_nSucceeded = 0;
    bool m_bStopped = false;    // the user asked to stop; files after that were left alone
    int32_t m_nSourcesKept = 0; // encrypted, but the source asked to be wiped was not

    // Adds the counts of another part of the same batch.
    void Add(const CFileCounts& part)
    {
        m_nAttempted += part.m_nAttempted;
        m_nSucceeded += part.m_nSucceeded;
        m_nSourcesKept += part.m_nSourcesKept;
        m_bStopped = m_bStopped || part.m_bStopped;
    }

    // Counts one file handed on that ended with `outcome`.
    void Add(EFileOutcome outcome)
    {
        ++m_nAttempted;
        if (outcome != EFileOutcome::Failed)
            ++m_nSucceeded;
        if (outcome == EFileOutcome::SourceKept)
            ++m_nSourcesKept;
    }
};
