#pragma once

#include "output_file.h"
#include "user_interaction.h"

// What a file operation needs besides its arguments: the user (notices, wait cursor), an
// optional progress display with its stop request, and where the output goes.
struct CFileCipherContext
{
    IUserInteraction& m_ui;
    IProgress* m_pProgress = nullptr;
    // Empty: atomic files on disk.
    OutputFileMaker m_makeOutput;
};
