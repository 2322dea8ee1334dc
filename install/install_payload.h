#pragma once

#include "install/installation.h"

// The files the editor carries and writes into its folder at start: resource 172 (the
// uninstaller program as built), 178 (the help file) and 177 (the help contents file). Empty for
// any other id.
CPayloadResource FindInstallPayload(int nResourceId);
