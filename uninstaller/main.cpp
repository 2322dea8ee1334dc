// SPDX-License-Identifier: GPL-3.0-or-later
#include "uninstaller/uninstall_app.h"

int main(int argc, char** argv)
{
    CUninstallApp app(argc, argv);
    // InitInstance's result is the exit code; no event loop follows.
    return app.InitInstance();
}
