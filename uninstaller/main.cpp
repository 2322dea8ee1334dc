#include "uninstaller/uninstall_app.h"

int main(int argc, char** argv)
{
    CUninstallApp app(argc, argv);
    return app.InitInstance();
}
