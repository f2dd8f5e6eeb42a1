/*
 * Builds the drive drop-down from fixed and network drive entries and picks the start drive: the
 * program's own drive, then the remembered drive over it, and the first item if neither is listed.
 * The selection then fills the state's drive and folder fields and their captions. Also names the
 * drive types and formats the /LISTDRIVES report.
 */
#include "Drives.h"

#include "kvBaseNoDbStringFuncs.h"

namespace kv::bootstrap {

std::string getDriveItemByLetter(std::string_view letter) {
  std::string key = kvlib::uppercaseTrim(letter);
  // "d" gives "  D:\"; an empty letter gives "  :\".
  return "  " + key.substr(0, key.empty() ? 0 : 1) + ":\\";
}

std::string driveLetterOf(std::string_view text) {
  std::string key = kvlib::uppercaseTrim(text);
  // Only A to Z count, so a value starting with a digit or a backslash gives empty.
  if (key.empty() || key[0] < 'A' || key[0] > 'Z') return {};
  return key.substr(0, 1);
}

namespace {

void addDrives(TBootstrapState& state, const TStrings& entries, bool network) {
  for (const auto& entry : entries) {
    std::string key = kvlib::uppercaseTrim(entry);
    if (key.empty()) continue;
    std::string item = getDriveItemByLetter(key);
    bool present = false;
    for (int i = 0; i < state.drives.count(); ++i)
      if (kvlib::uppercaseTrim(state.drives.at(i)) == kvlib::uppercaseTrim(item)) present = true;
    if (!present) state.drives.add(item);
    if (network) state.fNetworkDriveLetters.push_back(key.substr(0, 1));
  }
}

}  // namespace

void listFixedOrNetworkDriveLetters(TBootstrapState& state, IBootstrapUi& ui, const TStrings& fixedDrives,
                                    const TStrings& remoteDrives, std::string_view programPath,
                                    std::string_view lastDrive) {
  state.drives.clear();
  state.fNetworkDriveLetters.clear();
  ui.log("ListDrivesOfType - DRIVE_FIXED :\r\n" + kvlib::linesToText(fixedDrives));
  ui.log("ListDrivesOfType - DRIVE_REMOTE :\r\n" + kvlib::linesToText(remoteDrives));
  addDrives(state, fixedDrives, false);
  addDrives(state, remoteDrives, true);
  // An empty list still offers C:.
  if (state.drives.count() == 0) state.drives.add(getDriveItemByLetter("C"));

  // Only the first letter of the program path counts; if that drive is not listed, this step
  // selects nothing.
  for (char c : kvlib::uppercaseTrim(programPath)) {
    if (c >= 'A' && c <= 'Z') {
      int i = state.drives.indexOfLetter(std::string(1, c));
      if (i >= 0) state.drives.select(i);
      break;
    }
  }
  std::string remembered = driveLetterOf(lastDrive);
  if (!remembered.empty()) {
    int i = state.drives.indexOfLetter(remembered);
    if (i >= 0) state.drives.select(i);
  }
  // Falls back to the first item of the sorted list.
  if (state.drives.selected() < 0) state.drives.select(0);
}

TDriveCaptions refreshDriveComboText(TBootstrapState& state) {
  std::string letter = "C";
  // With no valid selection the first item is used; with an empty list the letter stays C.
  if (state.drives.selected() >= 0 && state.drives.selected() < state.drives.count())
    letter = TDriveList::letterOf(state.drives.at(state.drives.selected()));
  else if (state.drives.count() > 0)
    letter = TDriveList::letterOf(state.drives.at(0));
  state.fKelvoraWinDrive = letter;
  // Drive D gives the folder "D:\KELVORA.WIN" and the combo text "D:\".
  state.fKelvoraWinFolder = letter + ":\\KELVORA.WIN";
  return TDriveCaptions{letter + ":\\", std::string(kDescPrefix) + state.fKelvoraWinFolder};
}

std::string driveTypeName(unsigned driveType) {
  switch (driveType) {
    case 0: return "Ismeretlen";
    case 1: return "Érvénytelen";
    case 2: return "Cserélhető";
    case 3: return "Merevlemez";
    case 4: return "Hálózati";
    case 5: return "CD/DVD";
    case 6: return "RAM lemez";
    default: return "Egyéb";
  }
}

std::string listDrivesReport(const std::vector<std::pair<char, unsigned>>& drives) {
  std::string out = "ListDrives.begin\r\n";
  for (const auto& [letter, type] : drives)
    out += "     " + std::string(1, letter) + ":\\   (" + driveTypeName(type) + ")\r\n";
  return out + "ListDrives.end";
}

}  // namespace kv::bootstrap
