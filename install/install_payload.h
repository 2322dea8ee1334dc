// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "install/installation.h"

// The files the editor carries and writes into its folder at start, by the ids CInstallation
// names: kUninstallerResource (the uninstaller program as built), kHelpResource (the help file)
// and kContentsResource (the help contents file). Empty for any other id.
CPayloadResource FindInstallPayload(int nResourceId);
