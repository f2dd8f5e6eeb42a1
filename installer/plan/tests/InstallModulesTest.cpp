// Modules and components of the run's plan: which modules take part, what
// the Components page lists, and the package and space questions asked of
// the bare sections.
#include "InstallModules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>

#include "InstallerScripts.h"
#include "PlanTestSupport.h"

namespace kv::installer {
namespace {

using test::FakeFiles;
using test::PlanFolder;
using test::WriteScript;

// Package files are faked under C:\Setup\. The server question is answered from serverInstalled,
// and every time it is asked, serverQuestions is counted.
class PlanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.SetupInfPath = folder.File("setup.inf");
    settings.ProgramDir = "C:\\Setup\\";
    settings.Params = {"C:\\Setup\\Installer.exe"};
    settings.DatabaseServerInstalled = [this] {
      ++serverQuestions;
      return serverInstalled;
    };
  }
  // SpecialComponentsFollowTheRunsDecisions sets user variables, so they are emptied after every
  // test.
  void TearDown() override { SetUserVariables({}); }

  void Script(const std::vector<std::string>& lines) { WriteScript(settings.SetupInfPath, lines); }
  // Registers ProgramDir + name in the fake file set, which is where ReadInstallModules and
  // ReadComponents look for packages.
  void Package(const std::string& name) { files.Add(settings.ProgramDir + name); }

  std::vector<std::string> SelectedModules() const {
    std::vector<std::string> names;
    for (const auto& m : plan.ModuleList)
      if (m.Selected) names.push_back(m.Name);
    return names;
  }

  PlanFolder folder;
  PlanSettings settings;
  FakeFiles files;
  InstallPlan plan;
  bool installFirebird25 = false;
  bool serverInstalled = true;
  int serverQuestions = 0;
};

// The leftover record is dropped: reading rebuilds the list from scratch, even when the script has
// no module section at all.
TEST_F(PlanTest, AScriptWithoutModulesHasOnlyTheSelectedDefaultModule) {
  Script({"[Components]", "Count=0"});
  plan.ModuleList.push_back({"left over", true, true, false, true});
  plan.ReadInstallModules(settings, installFirebird25, files);
  ASSERT_EQ(plan.ModuleList.size(), 1u);
  const TInstallModuleRecord& m = plan.ModuleList[0];
  EXPECT_EQ(m.Name, "");
  EXPECT_TRUE(m.PackExists);
  EXPECT_TRUE(m.ParamGiven);
  EXPECT_FALSE(m.ParamRequired);
  EXPECT_TRUE(m.Selected);
}

TEST_F(PlanTest, ModulesAreSelectedByPackageAndSwitch) {
  // Eight numbers give seven records plus the nameless default in front. The switch "/modX"
  // matches "/MODX" regardless of case, and a required switch selects only together with an
  // existing package.
  Script({"[Install Modules]", "Count=8",
          "Name1=Plain", "PackName1=plain.dat",
          "Name2=NoPackage", "PackName2=missing.dat",
          "Name3=   ", "PackName3=plain.dat",
          "Name4=Switched", "PackName4=sw.dat", "Parameter4=/MODX", "ParamRq4=1",
          "Name5=Prefixed", "PackName5=sw.dat", "Parameter5=/mod", "ParamRq5=1",
          "Name6=SwitchNoPackage", "PackName6=missing.dat", "Parameter6=/MODX", "ParamRq6=1",
          "Name7=Unnamed package",
          "Name8=Optional switch", "PackName8=sw.dat", "Parameter8=/other", "ParamRq8=0"});
  Package("plain.dat");
  Package("sw.dat");
  settings.Params = {"C:\\Setup\\Installer.exe", "/modX", "/silent"};
  plan.ReadInstallModules(settings, installFirebird25, files);

  // The blank name skips its number without a record.
  ASSERT_EQ(plan.ModuleList.size(), 8u);
  struct Expect {
    const char* name;
    bool packExists, paramGiven, paramRequired, selected;
  };
  const Expect expected[] = {
      {"", true, true, false, true},
      {"Plain", true, false, false, true},
      {"NoPackage", false, false, false, false},
      {"Switched", true, true, true, true},
      {"Prefixed", true, false, true, false},  // "/modX" merely begins with "/mod"
      {"SwitchNoPackage", false, true, true, false},
      {"Unnamed package", false, false, false, false},  // "C:\Setup\" names no file
      {"Optional switch", true, false, false, true},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto& m = plan.ModuleList[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(m.Name, expected[i].name);
    EXPECT_EQ(m.PackExists, expected[i].packExists);
    EXPECT_EQ(m.ParamGiven, expected[i].paramGiven);
    EXPECT_EQ(m.ParamRequired, expected[i].paramRequired);
    EXPECT_EQ(m.Selected, expected[i].selected);
  }
  // The nameless default and every unselected module are left out, and each selected name ends
  // with ";".
  EXPECT_EQ(GetSelectedModuleNames(plan.ModuleList), "Plain;Switched;Optional switch;");
}

TEST_F(PlanTest, TheServerModuleFollowsTheDatabaseFlagsAlone) {
  // Only the exact name FireBird is special: it is selected when the 2.5 server is due or a
  // database ini will be written. Its package existing is not enough on its own, as the first case
  // shows.
  Script({"[Install Modules]", "Count=1", "Name1=FireBird", "PackName1=fb.dat"});
  struct Case {
    bool packExists, install25, writeIni, selected;
  };
  for (const Case c : {Case{true, false, false, false}, Case{false, true, false, true},
                       Case{false, false, true, true}, Case{true, true, true, true}}) {
    files.files.clear();
    if (c.packExists) Package("fb.dat");
    installFirebird25 = c.install25;
    settings.WriteDatabaseIni = c.writeIni;
    plan.ReadInstallModules(settings, installFirebird25, files);
    ASSERT_EQ(plan.ModuleList.size(), 2u);
    EXPECT_EQ(plan.ModuleList[1].Selected, c.selected) << c.packExists << c.install25 << c.writeIni;
  }
  // A server module that does not match the name exactly is an ordinary one.
  Script({"[Install Modules]", "Count=1", "Name1=Firebird", "PackName1=fb.dat"});
  files.files.clear();
  installFirebird25 = true;
  plan.ReadInstallModules(settings, installFirebird25, files);
  EXPECT_FALSE(plan.ModuleList[1].Selected);
}

TEST_F(PlanTest, TheHaulageModulePullsInTheServerWhereNoneIsInstalled) {
  // Three named modules plus the default make four records, with FireBird at indexes 1 and 3. Only
  // the third module's package fb2.dat is ever provided.
  Script({"[Install Modules]", "Count=3", "Name1=FireBird", "PackName1=fb.dat", "Name2=RAZAVOZ",
          "PackName2=raz.dat", "Name3=FireBird", "PackName3=fb2.dat"});
  struct Case {
    const char* what;
    bool razPackage, fbPackage, serverInstalled, install25;
    bool selected, install25After;
    int questions;
  };
  // The server question is asked only when the haulage module and the server package are both
  // present, and even when the 2.5 set-up is already due. A selected haulage module on a machine
  // without a server selects FireBird and turns installFirebird25 on.
  const Case cases[] = {
      {"no server on the machine", true, true, false, false, true, true, 1},
      {"a server is installed", true, true, true, false, false, false, 1},
      {"the 2.5 set-up already due", true, true, true, true, true, true, 1},
      {"haulage not selected", false, true, false, false, false, false, 0},
      {"no server package", true, false, false, false, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files.files.clear();
    if (c.razPackage) Package("raz.dat");
    // The last module of a name decides; its record is copied to the others.
    if (c.fbPackage) Package("fb2.dat");
    serverInstalled = c.serverInstalled;
    installFirebird25 = c.install25;
    serverQuestions = 0;
    plan.ReadInstallModules(settings, installFirebird25, files);
    ASSERT_EQ(plan.ModuleList.size(), 4u);
    EXPECT_EQ(plan.ModuleList[1].Selected, c.selected);
    EXPECT_EQ(plan.ModuleList[3].Selected, c.selected);
    // Index 1 has no fb.dat of its own, so its PackExists following fbPackage shows it carries the
    // last FireBird record.
    EXPECT_EQ(plan.ModuleList[1].PackExists, c.fbPackage);
    EXPECT_EQ(installFirebird25, c.install25After);
    EXPECT_EQ(serverQuestions, c.questions);
  }
}

TEST_F(PlanTest, SelectedModuleNamesEndEachNameWithASemicolon) {
  // Only A and B are selected; the nameless default never contributes a name, so a list holding
  // only that record gives "".
  std::vector<TInstallModuleRecord> modules = {
      {"", true, true, false, true}, {"A", true, false, false, true}, {"C", true, false, false, false},
      {"B", true, false, false, true}};
  EXPECT_EQ(GetSelectedModuleNames(modules), "A;B;");
  EXPECT_EQ(GetSelectedModuleNames({{"", true, true, false, true}}), "");
}

// ---- components ------------------------------------------------------------

const std::vector<std::string> kTwoModuleScript = {
    "[Install Modules]", "Count=2", "Name1=Extra", "PackName1=extra.pkg", "Name2=Off", "PackName2=off.pkg",
    "[Components]", "Count=2",
    "Component1.Name=Alapprogram", "Component1.PackName=data1", "Component1.Size=1000",
    "Component1.PackSize=400", "Component1.Checked=1", "Component1.Enabled=1", "Component1.AlwaysUpdate=1",
    "Component1.PackMD5Checksum=0cc175b9c0f1b6a831c399e269772661",
    "Component2.Name=S\xC3\xBAg\xC3\xB3", "Component2.PackName=help", "Component2.Size=200",
    "Component2.Checked=1", "Component2.Enabled=1",
    "[Extra.Components]", "Count=1",
    "Component1.Name=Extra modul", "Component1.PackName=extra", "Component1.Size=50", "Component1.Checked=1",
    "[Off.Components]", "Count=1", "Component1.Name=Never", "Component1.PackName=off", "Component1.Size=5"};

// extra.pkg exists and off.pkg does not, so only the [Extra.Components] section joins the bare
// one. A component's package is its PackName with ".dat" added.
TEST_F(PlanTest, ComponentsComeFromTheSelectedModulesInOrder) {
  Script(kTwoModuleScript);
  Package("extra.pkg");
  Package("data1.dat");
  Package("extra.dat");
  plan.ReadInstallModules(settings, installFirebird25, files);
  int entries = 0;
  settings.EntryDone = [&] { ++entries; };
  plan.ReadComponents(settings.SetupInfPath, settings, files);

  ASSERT_EQ(plan.ComponentList.size(), 3u);
  // EntryDone is called once for each component read, across both sections.
  EXPECT_EQ(entries, 3);
  const TComponentRecord& base = plan.ComponentList[0];
  EXPECT_EQ(base.Index, 1);
  EXPECT_EQ(base.Name, "Alapprogram");
  EXPECT_EQ(base.PackName, "data1");
  EXPECT_EQ(base.Size, 1000);
  EXPECT_EQ(base.PackSize, 400);
  EXPECT_TRUE(base.Checked && base.Enabled && base.AlwaysUpdate && base.Selected && base.Download);
  EXPECT_TRUE(base.PackExists);
  EXPECT_EQ(base.PackMD5Checksum, "0cc175b9c0f1b6a831c399e269772661");

  // A missing package can neither be chosen nor installed.
  const TComponentRecord& help = plan.ComponentList[1];
  EXPECT_EQ(help.Name, "S\xC3\xBAg\xC3\xB3");
  EXPECT_FALSE(help.PackExists || help.Checked || help.Enabled || help.Selected);

  const TComponentRecord& extra = plan.ComponentList[2];
  // Index counts within a component's own section, so the first Extra component is 1 again.
  EXPECT_EQ(extra.Index, 1);
  EXPECT_EQ(extra.Name, "Extra modul");
  EXPECT_TRUE(extra.Checked && extra.Selected);
  // The Extra component has no Enabled key, so it stays disabled even though it is checked.
  EXPECT_FALSE(extra.Enabled);
}

// Sizes at and beyond 2^31, including the hex 0x100000000, are read into 64 bits. The list's total
// counts every listed item, whether checked or not: 3000000000 + 4294967296 + 12 = 7294967308.
TEST_F(PlanTest, AComponentOf2GiBAndMoreKeepsItsSizesAndStaysInTheCustomList) {
  Script({"[Components]", "Count=3",
          "Component1.Name=Adatok", "Component1.PackName=data1", "Component1.Size=3000000000",
          "Component1.PackSize=2500000000", "Component1.Checked=1", "Component1.Enabled=1",
          "Component2.Name=Minta", "Component2.PackName=data1", "Component2.Size=0x100000000",
          "Component3.Name=Súgó", "Component3.PackName=data1", "Component3.Size=12"});
  Package("data1.dat");
  settings.Kind = InstallKindChoice::Custom;
  plan.ReadInstallModules(settings, installFirebird25, files);
  plan.ReadComponents(settings.SetupInfPath, settings, files);
  ASSERT_EQ(plan.ComponentList.size(), 3u);
  EXPECT_EQ(plan.ComponentList[0].Size, 3000000000LL);
  EXPECT_EQ(plan.ComponentList[0].PackSize, 2500000000LL);
  EXPECT_EQ(plan.ComponentList[1].Size, 4294967296LL);

  const ComponentChecklist list = plan.FillComponentList(settings);
  ASSERT_EQ(list.Items.size(), 3u);
  EXPECT_EQ(list.Items[0].Caption, "Adatok");
  EXPECT_TRUE(list.Items[0].Checked);
  EXPECT_EQ(list.Items[1].Caption, "Minta");
  EXPECT_EQ(list.TotalSize, 7294967308LL);
}

// AddSizes saturates instead of wrapping: kMax + 1 stays kMax and kMin - 1 stays kMin, while sums
// of mixed signs, such as kMax + kMin = -1, are exact.
TEST(PlanSizes, SumsHoldAtTheEndsOf64BitsInsteadOfWrapping) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    std::int64_t total, size, sum;
  } cases[] = {
      {0, 3000000000LL, 3000000000LL}, {3000000000LL, 3000000000LL, 6000000000LL}, {kMax, 1, kMax},
      {kMax - 1, kMax, kMax},          {kMin, -1, kMin},                          {kMax, kMin, -1},
      {10, -4, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(AddSizes(c.total, c.size), c.sum) << c.total << " + " << c.size;
}

// No package files at all: the Extra module drops out, and the bare components are kept even
// though their packages are missing.
TEST_F(PlanTest, AWebUpdateKeepsComponentsWhosePackageIsStillToBeDownloaded) {
  Script(kTwoModuleScript);
  settings.Kind = InstallKindChoice::WebUpdate;
  plan.ReadInstallModules(settings, installFirebird25, files);
  plan.ReadComponents(settings.SetupInfPath, settings, files);
  ASSERT_EQ(plan.ComponentList.size(), 2u);
  // No update check is wired: the script's states stand.
  EXPECT_TRUE(plan.ComponentList[1].Checked && plan.ComponentList[1].Enabled);
  EXPECT_FALSE(plan.ComponentList[1].PackExists);
}

// Three enabled or checked mixes, each with its package present. The callback builds the
// per-component check once per pass and records which indexes it is asked about.
TEST_F(PlanTest, TheUpdateCheckDecidesEnabledComponentsOfTheCustomAndWebKinds) {
  Script({"[Components]", "Count=3",
          "Component1.PackName=a", "Component1.Size=1", "Component1.Enabled=1", "Component1.Checked=1",
          "Component2.PackName=b", "Component2.Size=1", "Component2.Enabled=1",
          "Component3.PackName=c", "Component3.Size=1", "Component3.Checked=1"});
  Package("a.dat");
  Package("b.dat");
  Package("c.dat");
  std::vector<int> asked;
  int passes = 0;
  settings.ComponentNeedsUpdate = [&](const TExtIniFile& script) -> ComponentUpdateCheck {
    EXPECT_EQ(script.FileName(), settings.SetupInfPath);
    ++passes;
    // Index 1 gets an answer with empty text and false in its last field; every other index gets
    // description text and true.
    return [&](int index) {
      asked.push_back(index);
      if (index == 1) return ComponentUpdateAnswer{false, "", false};
      return ComponentUpdateAnswer{false, "b.exe\r\nOldVerP=1.0\r\n", true};
    };
  };

  settings.Kind = InstallKindChoice::Other;
  plan.ReadInstallModules(settings, installFirebird25, files);
  plan.ReadComponents(settings.SetupInfPath, settings, files);
  // For the Other kind the check is never built or asked.
  EXPECT_TRUE(asked.empty());

  settings.Kind = InstallKindChoice::Custom;
  plan.ReadComponents(settings.SetupInfPath, settings, files);
  // Only the enabled components, 1 and 2, are asked; component 3 has no Enabled key.
  EXPECT_EQ(asked, (std::vector<int>{1, 2}));
  EXPECT_EQ(passes, 1) << "the script is prepared once per pass, not per component";
  ASSERT_EQ(plan.ComponentList.size(), 3u);
  const auto& a = plan.ComponentList[0];
  // Component a was checked in the script, and the answer for index 1 clears both its check and
  // its selection while it stays enabled.
  EXPECT_FALSE(a.Checked || a.Selected);
  EXPECT_TRUE(a.Enabled);
  // Forced: checked, fixed and always updated.
  const auto& b = plan.ComponentList[1];
  EXPECT_TRUE(b.Checked && b.AlwaysUpdate);
  EXPECT_FALSE(b.Enabled);
  EXPECT_EQ(b.Description, "b.exe\r\nOldVerP=1.0\r\n");
  const auto& c = plan.ComponentList[2];
  // Component c was never asked, so it keeps its script check and an empty description.
  EXPECT_TRUE(c.Checked);
  EXPECT_EQ(c.Description, "");
}

// $varProgramYear$ expands inside Component2.TargetDir, which later becomes the path of the
// restart command.
TEST_F(PlanTest, SpecialComponentsFollowTheRunsDecisions) {
  SetUserVariables({"$varProgramYear$=2025"});
  Script({"[Install Modules]", "Count=1", "Name1=FireBird", "PackName1=fb.pkg",
          "[Components]", "Count=3",
          "Component1.PackName=data1", "Component1.Size=1", "Component1.Enabled=1", "Component1.Checked=1",
          "Component2.PackName=websetup", "Component2.Size=1", "Component2.Enabled=1",
          "Component2.TargetDir=C:\\KELVORA.WIN\\$varProgramYear$\\webupdate",
          "Component3.PackName=FireBird40", "Component3.Size=1", "Component3.Enabled=1",
          "[FireBird.Components]", "Count=1", "Component1.PackName=fbsrv", "Component1.Size=1",
          "Component1.Enabled=1"});
  for (const char* p : {"data1.dat", "websetup.dat", "FireBird40.dat", "fbsrv.dat"}) Package(p);

  // A fresh database configuration: the server module and its components are forced.
  settings.WriteDatabaseIni = true;
  settings.InstallFirebird40Checked = true;
  plan.ReadInstallModules(settings, installFirebird25, files);
  plan.ReadComponents(settings.SetupInfPath, settings, files);
  ASSERT_EQ(plan.ComponentList.size(), 4u);
  EXPECT_TRUE(plan.ComponentList[0].Checked && plan.ComponentList[0].Enabled);
  EXPECT_TRUE(plan.ComponentList[2].Checked);   // firebird40 follows the check box
  EXPECT_FALSE(plan.ComponentList[2].Enabled);
  EXPECT_TRUE(plan.ComponentList[3].Checked && plan.ComponentList[3].Selected);
  EXPECT_FALSE(plan.ComponentList[3].Enabled);
  EXPECT_EQ(plan.RunAfterCommand, "");

  // The engine must update itself: only its update remains.
  settings.InstallerUpdateRequired = true;
  settings.InstallFirebird40Checked = false;
  // ReadComponents is run again without rereading the modules, so FireBird stays selected and the
  // list still has four entries.
  plan.ReadComponents(settings.SetupInfPath, settings, files);
  ASSERT_EQ(plan.ComponentList.size(), 4u);
  EXPECT_FALSE(plan.ComponentList[0].Checked || plan.ComponentList[0].Enabled);
  EXPECT_TRUE(plan.ComponentList[1].Checked);
  EXPECT_FALSE(plan.ComponentList[1].Enabled);
  // The command is the websetup component's expanded TargetDir followed by \setup.exe /restart.
  EXPECT_EQ(plan.RunAfterCommand, "C:\\KELVORA.WIN\\2025\\webupdate\\setup.exe /restart");
  EXPECT_FALSE(plan.ComponentList[2].Checked || plan.ComponentList[2].Enabled);
  EXPECT_FALSE(plan.ComponentList[3].Checked || plan.ComponentList[3].Enabled);
  // Selected is the check state before the update and firebird40 rules.
  EXPECT_TRUE(plan.ComponentList[0].Selected);
  EXPECT_FALSE(plan.ComponentList[1].Selected);
}

// ---- the Components page's list -------------------------------------------

TComponentRecord Component(const char* name, std::int32_t size, bool exists, bool checked, bool enabled,
                           bool alwaysUpdate = false, const char* packName = "pkg") {
  // Builds a record with only these fields set, leaving the rest at their defaults.
  TComponentRecord c;
  c.Name = name;
  c.Size = size;
  c.PackExists = exists;
  c.Checked = checked;
  c.Enabled = enabled;
  c.AlwaysUpdate = alwaysUpdate;
  c.PackName = packName;
  return c;
}

TEST_F(PlanTest, TheCheckListShowsComponentsWithASizeAndAPackage) {
  // Each record tests one listing rule. Zero size always hides a component, a missing package
  // hides it except in a web update, and the two fb40 entries differ only in the case of their
  // package name.
  plan.ComponentList = {
      Component("zero size", 0, true, true, true),
      Component("missing", 10, false, true, true),
      Component("checked fixed", 100, true, true, false),
      Component("unchecked fixed", 20, true, false, false),
      Component("always", 3, true, true, true, true),
      Component("fb40", 4, true, false, false, false, "firebird40"),
      Component("FB40", 5, true, false, false, false, "FireBird40"),
  };
  struct Case {
    const char* what;
    InstallKindChoice kind;
    bool all, updateRequired;
    std::vector<std::tuple<std::string, bool, bool>> items;  // caption, checked, enabled
    std::int64_t total;
  };
  // Each of these cases shows one rule. Only the lower-case firebird40 package shows as checked
  // without being checked in its record. A checked fixed item stays disabled outside Custom and
  // WebUpdate. An unchecked fixed item is offered enabled. AlwaysUpdate is locked in Custom and
  // WebUpdate. An engine update shows every record's own state. Totals sum every listed size: 100
  // + 20 + 3 + 4 + 5 = 132, plus 10 for the missing package in a web update.
  const Case cases[] = {
      {"typical", InstallKindChoice::Other, false, false,
       {{"checked fixed", true, false}, {"unchecked fixed", false, true}, {"always", true, true},
        {"fb40", true, true}, {"FB40", false, true}}, 132},
      {"custom", InstallKindChoice::Custom, false, false,
       {{"checked fixed", true, true}, {"unchecked fixed", false, true}, {"always", true, false},
        {"fb40", true, true}, {"FB40", false, true}}, 132},
      {"web update lists missing packages", InstallKindChoice::WebUpdate, false, false,
       {{"missing", true, true}, {"checked fixed", true, true}, {"unchecked fixed", false, true},
        {"always", true, false}, {"fb40", true, true}, {"FB40", false, true}}, 142},
      {"/all checks the fixed ones too", InstallKindChoice::Other, true, false,
       {{"checked fixed", true, false}, {"unchecked fixed", true, true}, {"always", true, true},
        {"fb40", true, true}, {"FB40", true, true}}, 132},
      {"engine update keeps every state", InstallKindChoice::Other, false, true,
       {{"checked fixed", true, false}, {"unchecked fixed", false, false}, {"always", true, true},
        {"fb40", true, false}, {"FB40", false, false}}, 132},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.Kind = c.kind;
    settings.AllComponentsSwitch = c.all;
    settings.InstallerUpdateRequired = c.updateRequired;
    const ComponentChecklist list = plan.FillComponentList(settings);
    ASSERT_EQ(list.Items.size(), c.items.size());
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const auto& item = list.Items[i];
      EXPECT_EQ(item.Caption, std::get<0>(c.items[i]));
      // Component is the item's index back into ComponentList, and the caption is that record's
      // name.
      EXPECT_EQ(plan.ComponentList[item.Component].Name, item.Caption);
      EXPECT_EQ(item.Checked, std::get<1>(c.items[i])) << item.Caption;
      EXPECT_EQ(item.Enabled, std::get<2>(c.items[i])) << item.Caption;
    }
    EXPECT_EQ(list.TotalSize, c.total);
  }
}

// ---- the bare sections -------------------------------------------------------

TEST(PlanScript, PackagesArePresentWhenASizedComponentsPackageLiesBeside) {
  PlanFolder folder;
  const std::string script = folder.File("setup.inf");
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool present;
  };
  // True only when the bare [Components] section, within its Count, holds a component with a
  // nonzero Size whose PackName.dat lies in the folder. Named module sections never count.
  const Case cases[] = {
      {"no section", {"[Configuration]", "Language=11"}, false},
      {"empty section", {"[Components]", "Count=0", "Component1.PackName=data1", "Component1.Size=5"}, false},
      {"sized and present", {"[Components]", "Count=2", "Component1.PackName=gone", "Component1.Size=5",
                             "Component2.PackName=data1", "Component2.Size=5"}, true},
      {"present but of size 0", {"[Components]", "Count=1", "Component1.PackName=data1"}, false},
      {"present and of 3 GB", {"[Components]", "Count=1", "Component1.PackName=data1",
                               "Component1.Size=3000000000"}, true},
      {"only a named module's", {"[Extra.Components]", "Count=1", "Component1.PackName=data1",
                                 "Component1.Size=5"}, false},
  };
  folder.Put("data1.dat", "x");
  for (const Case& c : cases) {
    WriteScript(script, c.lines);
    EXPECT_EQ(PackagesPresent(script, folder.Dir()), c.present) << c.what;
  }
  // A missing script answers false, and asking does not create it.
  EXPECT_FALSE(PackagesPresent(folder.File("missing.inf"), folder.Dir()));
  EXPECT_FALSE(test::Exists(folder.File("missing.inf")));
}

TEST(PlanScript, RequiredSpaceSumsTheBareFileSizesBeyond2GiB) {
  PlanFolder folder;
  const std::string script = folder.File("setup.inf");
  // Only bare [Files] sizes count: 2000000000 + 2000000000 + 147483648 = 4147483648. The 99 in
  // [Extra.Files] is ignored. Hex values, a saturating sum at the 64-bit maximum, missing entries
  // (counted as 0) and a section without Count (giving 0) are checked next.
  WriteScript(script, {"[Files]", "Count=3", "File1.FileSize=2000000000", "File2.FileSize=2000000000",
                       "File3.FileSize=147483648", "[Extra.Files]", "Count=1", "File1.FileSize=99"});
  EXPECT_EQ(GetRequiredSpace(script), 4147483648LL);
  WriteScript(script, {"[Files]", "Count=2", "File1.FileSize=3000000000", "File2.FileSize=0x100000000"});
  EXPECT_EQ(GetRequiredSpace(script), 7294967296LL);
  WriteScript(script, {"[Files]", "Count=2", "File1.FileSize=9223372036854775807", "File2.FileSize=5"});
  EXPECT_EQ(GetRequiredSpace(script), std::numeric_limits<std::int64_t>::max());
  WriteScript(script, {"[Files]", "Count=2", "File1.FileSize=10"});
  EXPECT_EQ(GetRequiredSpace(script), 10);
  WriteScript(script, {"[Files]"});
  EXPECT_EQ(GetRequiredSpace(script), 0);
}

TEST(PlanScript, ADamagedCountCannotMakeTheReadersRunThroughBillionsOfEntries) {
  PlanFolder folder;
  const std::string script = folder.File("setup.inf");
  // Counts near the 32-bit limit still reach their first and last entries, so 7 + 8 = 15, and the
  // single component at index 1999999999 with its x.dat package is found.
  WriteScript(script, {"[Files]", "Count=2147483647", "File1.FileSize=7", "File2147483647.FileSize=8",
                       "[Components]", "Count=2000000000", "Component1999999999.PackName=x",
                       "Component1999999999.Size=5"});
  folder.Put("x.dat", "EC2");
  EXPECT_EQ(GetRequiredSpace(script), 15);
  EXPECT_TRUE(PackagesPresent(script, folder.Dir()));
}

TEST_F(PlanTest, ListsFollowTheirCountAndSkipMissingEntriesWhateverTheLinesAre) {
  // Only the last entry of each list is there; the sections hold fewer
  // lines than their Count.
  Script({"[Install Modules]", "Count=3", "Name3=Extra", "PackName3=extra.dat",
          "[Components]", "Count=3", "Component3.PackName=core", "Component3.Size=10", "Component3.Checked=1",
          "[Extra.Components]", "Count=2", "Component2.PackName=extra", "Component2.Size=20",
          "[Files]", "Count=4", "File4.FileSize=100"});
  Package("extra.dat");
  Package("core.dat");
  plan.ReadInstallModules(settings, installFirebird25, files);
  EXPECT_EQ(SelectedModules(), (std::vector<std::string>{"", "Extra"}));
  plan.ReadComponents(settings.SetupInfPath, settings, files);
  ASSERT_EQ(plan.ComponentList.size(), 2u);
  EXPECT_EQ(plan.ComponentList[0].Index, 3);
  EXPECT_EQ(plan.ComponentList[0].PackName, "core");
  EXPECT_EQ(plan.ComponentList[1].Index, 2);
  EXPECT_EQ(GetRequiredSpace(settings.SetupInfPath), 100);
}

}  // namespace
}  // namespace kv::installer
