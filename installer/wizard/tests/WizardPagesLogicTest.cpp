/*
 * Checks the wizard pages' decision functions without any window. It covers how install and
 * uninstall kind lists are read from a script and which entry starts selected, and how
 * command-line switches pick a year or a destination drive. It also covers how byte counts become
 * megabyte texts, which database-server steps are due, what the summary page lists, and what the
 * copy page counts, says and runs. Script cases write a small file through ScriptFile and open it
 * with TExtIniFile before calling the reader; the other cases call plain functions with literal
 * inputs.
 */
#include "ScratchFolder.h"
#include "WizardPagesLogic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ExtIniFiles.h"
#include "InstallModules.h"
#include "TextEncoding.h"

namespace kv::installer {
namespace {

namespace fs = std::filesystem;

// A script file for the readers (written in the engine's code page, as
// scripts are) in a scratch folder of its own.
class ScriptFile {
 public:
  // The body is given as UTF-8 and converted to code page 1250 before writing, so the readers see
  // the bytes a real script holds; binary mode keeps the \r\n line ends unchanged.
  explicit ScriptFile(const std::string& body) {
    std::ofstream(path_, std::ios::binary) << text::Utf8ToCp1250(body);
  }
  std::string Path() const { return path_.string(); }

 private:
  // folder_ is declared before path_, so it is constructed first and path_ can be built from it;
  // swapping the two declarations would read a folder that does not exist yet.
  testkit::ScratchFolder folder_{"kv-pages"};
  fs::path path_ = folder_ / "setup.inf";
};

// Prepends the section header so each case supplies only its keys; the ScriptFile lives until the
// function returns, which is after ReadInstallKinds has read it.
InstallKindList Kinds(const std::string& body, bool standard) {
  ScriptFile file("[Install Type Page]\r\n" + body);
  TExtIniFile script(file.Path(), false);
  return ReadInstallKinds(script, standard);
}

// Parameter 0 is the program itself, so the switches under test always start at index 1, as on a
// real command line.
std::vector<std::string> Params(std::vector<std::string> rest) {
  rest.insert(rest.begin(), "Installer.exe");
  return rest;
}

TEST(InstallKindPage, ListHoldsTheOfferedKindsWithTheirIndices) {
  // CompactInfo holds a literal backslash-n, which the reader turns into \r\n in the description,
  // as the asserts after the loop check; Compact, Full and Typical carry no enable flag of their
  // own.
  const std::string keys =
      "Compact=Kompakt\r\nCompactInfo=Els\xC5\x91\\nm\xC3\xA1sodik\r\nFull=Teljes\r\nTypical=Tipikus\r\n"
      "Custom=Egyedi\r\nWebUpdate=Web\r\nWebUpdateInfo=Friss\r\nDefaultSelected=1\r\n";
  const struct {
    std::string flags;
    bool standard;
    std::vector<std::string> titles;
    // custom and web are the expected positions of those kinds in the title list, or -1 when the
    // kind is not offered.
    int custom, web;
  } cases[] = {
      {"CustomEnabled=1\r\nWebUpdateEnabled=1\r\n", true, {"Kompakt", "Teljes", "Tipikus", "Egyedi", "Web"}, 3, 4},
      {"WebUpdateEnabled=1\r\n", true, {"Kompakt", "Teljes", "Tipikus", "Web"}, -1, 3},
      {"CustomEnabled=1\r\n", true, {"Kompakt", "Teljes", "Tipikus", "Egyedi"}, 3, -1},
      // An unattended run without "installMode=" is offered the web update only.
      {"CustomEnabled=1\r\nWebUpdateEnabled=1\r\n", false, {"Web"}, -1, 0},
      {"CustomEnabled=1\r\n", false, {}, -1, -1},
  };
  for (const auto& c : cases) {
    // Each case appends its enable flags to the shared keys; when standard kinds are not offered
    // only the web update survives, so its index drops to 0.
    const InstallKindList kinds = Kinds(keys + c.flags, c.standard);
    std::vector<std::string> titles;
    for (const auto& item : kinds.items) titles.push_back(InstallKindTitle(item));
    EXPECT_EQ(titles, c.titles) << c.flags;
    EXPECT_EQ(kinds.customIndex, c.custom) << c.flags;
    EXPECT_EQ(kinds.webUpdateIndex, c.web) << c.flags;
    // DefaultSelected is passed through as written whatever is offered, so even the empty list in
    // the last case keeps 1.
    EXPECT_EQ(kinds.defaultSelected, 1);
  }
  const InstallKindList kinds = Kinds(keys, true);
  // An item is "title;description": InstallKindTitle takes the part before the semicolon and
  // InstallKindDescription the rest, which is empty for Full because it has no Info key.
  EXPECT_EQ(kinds.items[0], "Kompakt;Els\xC5\x91\r\nm\xC3\xA1sodik");
  EXPECT_EQ(InstallKindDescription(kinds.items[0]), "Els\xC5\x91\r\nm\xC3\xA1sodik");
  EXPECT_EQ(InstallKindDescription(kinds.items[1]), "");
}

TEST(InstallKindPage, StandardKindsNeedPackagesInteractivelyOrAnInstallMode) {
  EXPECT_TRUE(StandardKindsOffered(true, false, ""));
  EXPECT_FALSE(StandardKindsOffered(true, true, ""));
  EXPECT_FALSE(StandardKindsOffered(false, false, "  "));
  EXPECT_TRUE(StandardKindsOffered(false, true, "minimal"));
}

TEST(InstallKindPage, UninstallKindsFollowTheirSwitches) {
  ScriptFile file("[unInstall Type Page]\r\nRepairEnabled=1\r\nRollbackEnabled=1\r\nRollback=Vissza\r\n");
  TExtIniFile script(file.Path(), false);
  // Full Uninstall is always listed, and a kind without a title key gets a built-in English title,
  // as Repair does here; Rollback takes the script's Rollback text.
  const InstallKindList all = ReadUninstallKinds(script, true);
  ASSERT_EQ(all.items.size(), 3u);
  EXPECT_EQ(InstallKindTitle(all.items[0]), "Full Uninstall");
  EXPECT_EQ(InstallKindTitle(all.items[1]), "Repair last install");
  EXPECT_EQ(InstallKindTitle(all.items[2]), "Vissza");
  EXPECT_EQ(all.defaultSelected, 0);
  // Repair needs the packages.
  EXPECT_EQ(ReadUninstallKinds(script, false).items.size(), 2u);
}

TEST(InstallKindPage, InitialSelection) {
  const struct {
    // remembered is -1 when no earlier choice is kept; count is the number of list entries.
    int remembered, count, defaultSelected, expected;
  } cases[] = {
      {-1, 5, 2, 2}, {3, 5, 2, 3}, {-1, 1, 2, 0}, {-1, 5, 7, -1}, {-1, 0, 2, -1}, {-1, 5, -1, -1},
  };
  // Per these cases, a remembered index wins over the default; otherwise the default counts only
  // inside the list, so 7 of 5 or an empty list gives -1, while a one-entry list selects entry 0
  // even though the default 2 lies outside it.
  for (const auto& c : cases) {
    EXPECT_EQ(InitialKindSelection(c.remembered, c.count, c.defaultSelected), c.expected)
        << c.remembered << " " << c.count << " " << c.defaultSelected;
  }
}

TEST(InstallKindPage, InstallModePicksTheKindTheListHolds) {
  InstallKindList withCustom;
  // The items carry only titles; customIndex and webUpdateIndex tell InstallModeSelection where
  // those two kinds sit.
  withCustom.items = {"a;", "b;", "c;", "d;", "e;"};
  withCustom.customIndex = 3;
  withCustom.webUpdateIndex = 4;
  InstallKindList noCustom;
  noCustom.items = {"a;", "b;", "c;", "w;"};
  noCustom.webUpdateIndex = 3;
  InstallKindList webOnly;
  webOnly.items = {"w;"};
  webOnly.webUpdateIndex = 0;

  const struct {
    const char* mode;
    // A reference to the lists declared above, which outlive the array.
    const InstallKindList& kinds;
    int expected;
  } cases[] = {
      {"minimal", withCustom, 0},  {" full ", withCustom, 1},   {"typical", withCustom, 2},
      {"custom", withCustom, 3},   {"wwwupdate", withCustom, 4}, {"wwwupdate", noCustom, 3},
      {"custom", noCustom, 2},     {"Minimal", withCustom, 2},   {"other", withCustom, 2},
      {"minimal", webOnly, 2},     {"wwwupdate", webOnly, 0},
  };
  // Modes are trimmed but matched case-sensitively: " full " gives 1, while "Minimal", "other",
  // custom on a list without it and minimal on the web-only list give the fallback 2 passed as the
  // third argument; wwwupdate follows webUpdateIndex wherever it sits.
  for (const auto& c : cases) EXPECT_EQ(InstallModeSelection(c.mode, c.kinds, 2), c.expected) << c.mode;
}

TEST(InstallKindPage, YearFromTheCommandLine) {
  const std::vector<std::string> years{"2025", "2024", "2019"};
  // The four characters after /y or -y, with either case of the letter, are looked up in the list:
  // a hit gives its index, an unknown or missing year gives -1, and no year switch at all gives
  // nullopt.
  EXPECT_EQ(YearParamSelection(Params({"/y2019"}), years), 2);
  EXPECT_EQ(YearParamSelection(Params({"/Y2024"}), years), 1);
  EXPECT_EQ(YearParamSelection(Params({"-y2025"}), years), 0);
  EXPECT_EQ(YearParamSelection(Params({"/y1999"}), years), -1);
  EXPECT_EQ(YearParamSelection(Params({"/y"}), years), -1);
  // Only the four characters after the switch are the year.
  EXPECT_EQ(YearParamSelection(Params({"/y20195"}), years), 2);
  // "/y" is looked for before "-y".
  EXPECT_EQ(YearParamSelection(Params({"-y2025", "/y2024"}), years), 1);
  EXPECT_EQ(YearParamSelection(Params({"/silent"}), years), std::nullopt);
}

TEST(InstallKindPage, OldYearsAndTheOperatingSystem) {
  EXPECT_TRUE(YearBefore("2012", "2013"));
  EXPECT_FALSE(YearBefore("2013", "2013"));
  // An empty year counts as before any year.
  EXPECT_TRUE(YearBefore("", "2013"));
  EXPECT_TRUE(OpSystemChoiceOpen("2007"));
  // The operating-system choice stays open up to 2007 and closes from 2008 on.
  EXPECT_FALSE(OpSystemChoiceOpen("2008"));
}

TEST(InstallKindPage, WebUpdateTarget) {
  // The year becomes a folder of the base URL, the destination is lower-cased, and the icon page
  // is dropped for 2012 but kept for 2013.
  const WebUpdateTarget windows2012 = WebUpdateTargetFor("http://upd/", "2012", true, "D:\\KELVORA.WIN");
  EXPECT_EQ(windows2012.baseUrl, "http://upd/2012/");
  EXPECT_EQ(windows2012.destination, "D:\\kelvora.win");
  EXPECT_TRUE(windows2012.removeIconPage);
  EXPECT_FALSE(WebUpdateTargetFor("http://upd/", "2013", true, "D:\\X").removeIconPage);
  // With the third argument false, a dos/ folder is added to the URL, the destination's .WIN
  // ending becomes .ins, and the icon page is dropped whatever the year.
  const WebUpdateTarget dos = WebUpdateTargetFor("http://upd/", "2020", false, "C:\\KELVORA.WIN");
  EXPECT_EQ(dos.baseUrl, "http://upd/2020/dos/");
  EXPECT_EQ(dos.destination, "C:\\kelvora.ins");
  EXPECT_TRUE(dos.removeIconPage);
}

TEST(DestinationPage, DriveSwitch) {
  const struct {
    std::vector<std::string> params;
    std::optional<char> expected;
  } cases[] = {
      {{"/dx"}, 'X'},
      {{"-dD:"}, 'D'},
      {{"/dE:\\"}, 'E'},
      {{"/devel"}, std::nullopt},
      // A switch that merely begins with "d" does not move the destination.
      {{"/debuginfo", "/dF"}, 'F'},
      {{"/debuginfo"}, std::nullopt},
      {{"/d"}, std::nullopt},
      {{"/d1"}, std::nullopt},
      {{"-dG", "/dH"}, 'H'},
  };
  // The drive letter is upper-cased, and it may be followed by a colon or a colon and backslash;
  // "/devel" and "/d1" give none, and with "-dG" and "/dH" both given, H is taken.
  for (const auto& c : cases) EXPECT_EQ(DriveSwitchLetter(Params(c.params)), c.expected) << c.params[0];
  // Only the drive letter changes; an empty destination becomes the drive's root.
  EXPECT_EQ(DestinationOnDrive("C:\\KELVORA.WIN", 'X'), "X:\\KELVORA.WIN");
  EXPECT_EQ(DestinationOnDrive("", 'X'), "X:\\");
}

TEST(DestinationPage, DriveRowsInMegabytes) {
  // Sizes are divided by 1048576 and printed to two decimals: 5 x 1073741824 gives 5120.00, and
  // 1572864 gives 1.50.
  const DriveRow row = MakeDriveRow('C', "Rendszer", 1073741824LL * 5, 1572864, 0);
  EXPECT_EQ(row.caption, "C: (Rendszer)");
  EXPECT_EQ(row.total, "5120.00 MB");
  EXPECT_EQ(row.free, "1.50 MB");
  EXPECT_EQ(row.required, "0.00 MB");
  // 3 x 1048576 + 5243 is 3.0050001 MB, which rounds up to 3.01.
  EXPECT_EQ(MegabytesText(1048576LL * 3 + 5243), "3.01 MB");
}

TEST(ComponentsPage, SumsOfTheCheckedComponentsPass2GB) {
  // Two 1500000000-byte components add up to 3000000000, more than a 32-bit int holds, so the sums
  // are checked as long long.
  std::vector<TComponentRecord> components(3);
  components[0].Name = "Morvel 2025";
  components[0].Size = 1500000000;
  components[0].PackSize = 1500000000;
  components[1].Name = "Sablonok";
  components[1].Size = 1500000000;
  components[1].PackSize = 1500000000;
  components[2].Name = "Dokumentumok";
  components[2].Size = 7;
  components[2].Selected = true;
  std::vector<ComponentListItem> items(3);
  items[0].Caption = "Morvel 2025";
  items[0].Checked = true;
  items[1].Caption = "Sablonok";
  items[1].Checked = true;
  items[2].Caption = "Dokumentumok";

  const ComponentSums sums = SumCheckedComponents(components, items);
  EXPECT_EQ(sums.required, 3000000000LL);
  EXPECT_EQ(sums.download, 3000000000LL);
  EXPECT_TRUE(sums.anyChecked);
  // 3000000000 / 1048576 = 2861.0229, printed with a space between the thousands and two decimals.
  EXPECT_EQ(MegabytesGroupedText(sums.required), "2 861.02 MB");
  EXPECT_TRUE(components[0].Selected);
  EXPECT_FALSE(components[2].Selected);  // follows its unchecked item

  for (auto& item : items) item.Checked = false;
  const ComponentSums none = SumCheckedComponents(components, items);
  EXPECT_EQ(none.required, 0);
  EXPECT_FALSE(none.anyChecked);
  EXPECT_EQ(MegabytesGroupedText(none.required), "0.00 MB");
}

TEST(DestinationPage, SelectedDriveRowMovesTheDestination) {
  const std::string script = "C:\\KELVORA.WIN";
  // A local drive keeps the script's folder on the new letter; for a network drive the result
  // depends on the share path, letter case included, as these four cases fix.
  EXPECT_EQ(DestinationForDriveRow('D', false, std::nullopt, script), "D:\\KELVORA.WIN");
  EXPECT_EQ(DestinationForDriveRow('N', true, std::string("\\\\srv\\kelvora.win"), script), "N:\\");
  EXPECT_EQ(DestinationForDriveRow('N', true, std::nullopt, script), "N:\\");
  EXPECT_EQ(DestinationForDriveRow('N', true, std::string("\\\\srv\\KELVORA.WIN"), script), "N:\\KELVORA.WIN");
  EXPECT_EQ(DestinationForDriveRow('N', true, std::string("\\\\srv\\adat"), script), "N:\\KELVORA.WIN");
}

TEST(DestinationPage, EarlierInstallationElsewhere) {
  // Paths are compared without regard to letter case or a trailing backslash.
  EXPECT_FALSE(ShortcutPointsElsewhere("C:\\KELVORA.WIN\\2025", "c:\\kelvora.win\\2025\\"));
  EXPECT_TRUE(ShortcutPointsElsewhere("D:\\KELVORA.WIN\\2025", "C:\\KELVORA.WIN\\2025"));
  // Both paths appear lower-cased in the question, accented capitals too, and the destination
  // loses its trailing backslash.
  EXPECT_EQ(InstallPlaceChangedQuestion("D:\\Régi", "C:\\ÚJ\\"),
            "A megadott célhely és a korábbi telepítés útvonala eltér egymástól!\r\n\r\n"
            "A korábbi telepítés útvonala: d:\\régi\r\nA megadott célhely: c:\\új\r\n\r\n"
            "Ha a korábbi telepítéstől eltérő helyre telepíti a programot, akkor minden beállítást újra meg kell "
            "adnia és vissza kell töltenie az összes adatot.\r\n\r\n"
            "Biztosan új helyre akarja telepíteni a programot?");
}

TEST(DestinationPage, DatabaseServerDecisions) {
  // Per these cases, a fresh database configuration needs the first and third flags true and the
  // fourth and fifth false; flipping any one of these turns it off, and the second flag is never
  // varied.
  EXPECT_TRUE(FreshDatabaseConfigDue(true, true, true, false, false));
  EXPECT_FALSE(FreshDatabaseConfigDue(false, true, true, false, false));
  EXPECT_FALSE(FreshDatabaseConfigDue(true, true, true, true, false));
  EXPECT_FALSE(FreshDatabaseConfigDue(true, true, true, false, true));
  EXPECT_FALSE(FreshDatabaseConfigDue(true, true, false, false, false));

  // These cases fit a rule where the first flag is needed along with either the second or the
  // third flag.
  EXPECT_TRUE(InstallFirebird25Due(true, true, false, false));
  EXPECT_TRUE(InstallFirebird25Due(true, false, true, true));
  EXPECT_FALSE(InstallFirebird25Due(true, false, false, true));
  EXPECT_FALSE(InstallFirebird25Due(false, true, true, true));
}

TEST(IconPages, ShortcutsOnlyWithExactlyTrue) {
  // Only the trimmed value "true" accepts shortcuts; the match is case-sensitive, and an empty
  // value refuses them.
  EXPECT_FALSE(ShortcutsRefused("true"));
  EXPECT_FALSE(ShortcutsRefused(" true "));
  EXPECT_TRUE(ShortcutsRefused("TRUE"));
  EXPECT_TRUE(ShortcutsRefused(""));
}

TEST(SummaryPage, LinesFollowThePagesOfTheRun) {
  const SummaryTexts texts{"Telep\xC3\xADtend\xC5\x91:", "Mappa:", "Felhaszn\xC3\xA1l\xC3\xB3:", "N\xC3\xA9v",
                           "C\xC3\xA9g", "Sorozatsz\xC3\xA1m", "T\xC3\xADpus:", "\xC3\x96sszetev\xC5\x91k:",
                           "Ikonok:"};
  SummaryInputs in;
  // The trailing semicolon leaves an empty description; only the title is listed.
  in.applicationName = "Morvel;";
  in.destination = "C:\\KELVORA.WIN";
  // With no other page shown, only the application and folder blocks appear; each block is an
  // empty line, a tab-indented heading and double-tab values.
  EXPECT_EQ(SummaryLines(texts, in),
            (std::vector<std::string>{"", "\tTelep\xC3\xADtend\xC5\x91:", "\t\tMorvel", "", "\tMappa:",
                                      "\t\tC:\\KELVORA.WIN"}));

  // The database server line is placed before the application in the same block.
  in.installFirebird25 = true;
  in.serialPageShown = true;
  in.userName = "Kiss";
  in.userOrg = "Kft";
  in.userSerial = "123";
  in.kindPageShown = true;
  in.kindItem = "Egyedi;le\xC3\xADr\xC3\xA1s";
  in.listsComponents = true;
  in.checkedComponents = {"Morvel", "Saldor"};
  in.iconPageShown = true;
  in.iconFolder = "Kelvora";
  EXPECT_EQ(SummaryLines(texts, in),
            (std::vector<std::string>{"",
                                      "\tTelep\xC3\xADtend\xC5\x91:",
                                      "\t\tFireBird 2.5.4.26856 kiszolg\xC3\xA1l\xC3\xB3 alkalmaz\xC3\xA1s",
                                      "\t\tMorvel",
                                      "",
                                      "\tMappa:",
                                      "\t\tC:\\KELVORA.WIN",
                                      "",
                                      "\tFelhaszn\xC3\xA1l\xC3\xB3:",
                                      "\t\tN\xC3\xA9v: Kiss",
                                      "\t\tC\xC3\xA9g: Kft",
                                      "\t\tSorozatsz\xC3\xA1m: 123",
                                      "",
                                      "\tT\xC3\xADpus:",
                                      "\t\tEgyedi",
                                      "",
                                      "\t\xC3\x96sszetev\xC5\x91k:",
                                      "\t\tMorvel",
                                      "\t\tSaldor",
                                      "",
                                      "\tIkonok:",
                                      "\t\tKelvora"}));
  // Dropping the components block (4 lines), the icon block (3 lines) and the serial line from the
  // 22 lines above leaves 14, with the kind's title last.
  in.iconsRefused = true;
  in.listsComponents = false;
  in.userSerial.reset();
  const auto lines = SummaryLines(texts, in);
  EXPECT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines.back(), "\t\tEgyedi");
}

TEST(CopyPage, FileListProgressMaxCountsTheEntriesTheListsRead) {
  // One step per file (and per component when those are read too); a
  // missing entry is not read, so it is no step.
  ScriptFile file("[Files]\r\nCount=2000000000\r\nFile1.SourceFile=a\r\nFile7.SourceFile=b\r\n"
                  "[Components]\r\nCount=2\r\nComponent2.PackName=data1\r\nComponent3.PackName=beyond\r\n");
  // The Count of 2000000000 does not become the step count: with true only File1 and File7 count,
  // giving 2; with false, Component2 adds one, and Component3 lies past the components' Count of
  // 2.
  TExtIniFile script(file.Path(), false);
  EXPECT_EQ(FileListProgressMax(script, true), 2);
  EXPECT_EQ(FileListProgressMax(script, false), 3);
}

TEST(CopyPage, LockedFilesMessage) {
  // Each locked path gets a line of its own between blank lines, and the URL argument is appended
  // at the very end.
  EXPECT_EQ(LockedFilesMessage({"C:\\KELVORA.WIN\\2025\\velt2025.exe", "C:\\KELVORA.WIN\\2025\\a.dll"}, "URL"),
            "Egy vagy t\xC3\xB6" "bb friss\xC3\xADtend\xC5\x91 f\xC3\xA1jl z\xC3\xA1rolva van.\r\n\r\n"
            "C:\\KELVORA.WIN\\2025\\velt2025.exe\r\nC:\\KELVORA.WIN\\2025\\a.dll\r\n\r\n"
            "K\xC3\xA9rj\xC3\xBCk gy\xC5\x91z\xC3\xB6" "dj\xC3\xB6n meg arr\xC3\xB3l, hogy minden "
            "munka\xC3\xA1llom\xC3\xA1son kil\xC3\xA9ptek az \xC3\xB6sszes Kelvora programb\xC3\xB3l, "
            "miel\xC5\x91tt \xC3\xBAjraind\xC3\xADtja a Telep\xC3\xADt\xC5\x91t!\r\n\r\n"
            "K\xC3\xA9rj\xC3\xBCk olvassa el t\xC3\xA1j\xC3\xA9koztat\xC3\xB3nkat a hiba\xC3\xBCzenettel "
            "kapcsolatban a k\xC3\xB6vetkez\xC5\x91 Internetc\xC3\xADmen: URL");
  // Only the article's path is checked, not the host.
  EXPECT_NE(LockedFilesArticleUrl().find("/egy-vagy-tobb-frissitendo-fajl-zarolva-van-2"), std::string::npos);
}

TEST(CopyPage, DatabaseServerSetupCommand) {
  // The $TempFolder$ variable is returned unexpanded; the flag picks the x64 or the Win32 setup
  // program.
  EXPECT_EQ(FirebirdSetupProgram(true), "$TempFolder$\\Firebird-2.5.4.26856_0_x64.exe");
  EXPECT_EQ(FirebirdSetupProgram(false), "$TempFolder$\\Firebird-2.5.4.26856_0_Win32.exe");
  // The log path is built from the destination; false selects the super-server component list and
  // true the classic-server one.
  EXPECT_EQ(FirebirdSetupArguments("C:\\KELVORA.WIN", false),
            "/SP- /VERYSILENT /SUPPRESSMSGBOXES /LOG=\"C:\\KELVORA.WIN\\fbsetup.log%\" /NOCANCEL /NORESTART "
            "/RESTARTEXITCODE=32767 /FORCE /TASKS=\"UseGuardianTask,UseApplicationTask,InstallCPLAppletTask,"
            "MenuGroupTask,CopyFbClientAsGds32Task,CopyFbClientToSysTask\" /COMPONENTS=\"ServerComponent\\"
            "SuperServerComponent,ServerComponent,DevAdminComponent,ClientComponent\"");
  EXPECT_NE(FirebirdSetupArguments("X", true).find("/COMPONENTS=\"ServerComponent\\ClassicServerComponent,"),
            std::string::npos);
  // 32767 counts as success, the same value the arguments pass as /RESTARTEXITCODE.
  EXPECT_TRUE(FirebirdSetupSucceeded(0));
  EXPECT_TRUE(FirebirdSetupSucceeded(32767));
  EXPECT_FALSE(FirebirdSetupSucceeded(1));
}

}  // namespace
}  // namespace kv::installer
