// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/mime_package.h"

#include "install/install_paths.h"

std::string CMimePackage::Compose()
{
    std::string text;
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    text += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    text += std::string("  <mime-type type=\"") + CInstallPaths::kMimeType + "\">\n";
    text += "    <comment>Scrivel Document</comment>\n";
    // The document's icon in the icon theme (named after the type, as the desktop would guess).
    text += "    <icon name=\"application-x-scrivel-document\"/>\n";
    // The editor takes ".vlt" in that case only; a ".VLT" file is not its document.
    text += "    <glob pattern=\"*.vlt\" case-sensitive=\"true\"/>\n";
    text += "  </mime-type>\n";
    text += "</mime-info>\n";
    return text;
}
