// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The shared-mime-info package that gives "*.vlt" files the document type of the editor.
class CMimePackage
{
public:
    static std::string Compose();
};
