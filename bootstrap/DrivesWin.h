// The system's side of the drive choice: the fixed and network drives of this
// computer, the remembered drive under HKCU\Software\Kelvora, and the drive
// report of "/LISTDRIVES".
#pragma once

#include <string>
#include <string_view>

#include "BootstrapState.h"
#include "BootstrapUi.h"

namespace kv::bootstrap {

// The remembered letter, or empty. Errors are logged.
std::string readLastInstallDrive(IBootstrapUi& ui);

// Remembers the drive of `folder` (only under an existing key).
void storeLastInstallDrive(IBootstrapUi& ui, std::string_view folder);

// Builds the drive list from this computer's drives and selects the start drive.
void listFixedOrNetworkDriveLetters(TBootstrapState& state, IBootstrapUi& ui, std::string_view programPath);

// Logs every present drive with its type as one entry.
void listDrives(IBootstrapUi& ui);

}  // namespace kv::bootstrap
