// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/user_interaction.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What every harness shares: a private folder per process, the input written into it, and the
// checks that nothing was written outside it and that no failure went unsaid.

// Records what a file operation tells the user.
class CFuzzUi : public IUserInteraction
{
public:
    void ShowNotice(const std::string& text) override { m_nSaid += !text.empty(); }
    void ShowMessage(const std::string& text) override { m_nSaid += !text.empty(); }
    void SetStatusText(const std::string&) override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}

    int m_nSaid = 0;
};

// The process's private folder: "<root>/work" is where inputs go, "<root>/data" is
// XDG_DATA_HOME (the Trash). Made on first use.
const std::string& FuzzRoot();
std::string FuzzWork();

// Empties the work folder and writes `data` to it as `name`; the input's path.
std::string PutInput(const std::string& name, const uint8_t* data, size_t size);

// Names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder);

// Stops the run with a message (libFuzzer reports it as a crash with this input).
[[noreturn]] void FuzzFail(const std::string& what);

// Fails unless the root holds only "work" and "data", and "data" holds nothing but a Trash.
void CheckNothingOutside();

// The Strong password of the seed files (tests/data/strong/vectors.txt).
extern const std::string kSeedStrongPassword;

// True for a Strong header that asks a dearer key derivation than the seeds': such inputs are
// passed over, as they would only slow the run.
bool AsksDearerKeyDerivation(const uint8_t* data, size_t size);
