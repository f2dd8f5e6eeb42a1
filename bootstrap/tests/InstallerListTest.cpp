// Reading installers.json into the year list, the per-year settings and the
// package settings, and the fetch around it.
#include <gtest/gtest.h>

#include "FakeBootstrap.h"
#include "InstallerList.h"

namespace kv::bootstrap {
namespace {

// Every Fill reads into the same state, so a test can check what an earlier fill left behind. Log
// lines land in noLog through the fake UI.
class InstallerListTest : public ::testing::Test {
 protected:
  // The last argument is the reference day, as eight digits, against which each defaultExpiration
  // is compared.
  void Fill(const std::string& json) { fillInstallerSettingsByJsonStr(state, ui, json, "20250615"); }
  // Renders the year list from top to bottom, each text followed by "+" when ticked and then a
  // blank. For example, "2025+ 2024 " means two lines with the top one ticked.
  std::string Lines() const {
    std::string s;
    for (int i = 0; i < state.years.count(); ++i)
      s += state.years.at(i).text + (state.years.at(i).checked ? "+ " : " ");
    return s;
  }
  TBootstrapState state;
  std::string noLog;
  // ui is declared after noLog because it is built with a reference to it, and members are built
  // in declaration order.
  testing::FakeUi ui{noLog};
};

TEST_F(InstallerListTest, LastElementStandsOnTopAndUnexpiredYearsAreTicked) {
  // The last JSON element becomes the top line. 2023 expires before the reference day and stays
  // unticked; the other two expire on it and are ticked. Dots, dashes and a time part are all
  // accepted in dates, installerUrl is trimmed, and files is kept exactly as written.
  Fill(R"({"installerUrl":" installer.zip ","installerMD5":"ABC","installers":[
      {"year":2023,"defaultExpiration":"2025.06.14","files":"a.dat;b.dat"},
      {"year":2024,"defaultExpiration":"2025-06-15"},
      {"year":2025,"defaultExpiration":"2025.06.15 10:00","files":" c.dat "}]})");
  EXPECT_EQ(Lines(), "2025+ 2024+ 2023 ");
  EXPECT_EQ(state.fInstallerSettings.installerUrl, "installer.zip");
  EXPECT_EQ(state.fInstallerSettings.installerMD5, "ABC");
  EXPECT_EQ(state.fWebSettingsDictionary.at(2023).files, "a.dat;b.dat");
  EXPECT_EQ(state.fWebSettingsDictionary.at(2025).files, " c.dat ");
  EXPECT_EQ(state.fWebSettingsDictionary.at(2024).files, "");
}

TEST_F(InstallerListTest, WithoutAQualifyingYearTheTopLineIsTicked) {
  // Entries whose year is text, a fraction or missing are skipped. An expiration that cannot be
  // read does not qualify, and when no year qualifies the top line is ticked anyway.
  Fill(R"({"installers":[{"year":2023,"defaultExpiration":"2020.01.01"},{"year":2024,"defaultExpiration":"nincs"},
                         {"year":"x"},{"year":2022.5},{"files":"z"}]})");
  EXPECT_EQ(Lines(), "2024+ 2023 ");
  // An empty list clears the lines left by the previous fill.
  Fill(R"({"installers":[]})");
  EXPECT_EQ(Lines(), "");
}

TEST_F(InstallerListTest, PackageSettingsAreTakenOnlyAsAPair) {
  state.fInstallerSettings.installerUrl = "old.zip";
  state.fInstallerSettings.installerMD5 = "OLD";
  // A blank MD5 makes the pair incomplete, so neither value replaces the earlier one.
  Fill(R"({"installerUrl":"new.zip","installerMD5":"  ","installers":[]})");
  EXPECT_EQ(state.fInstallerSettings.installerUrl, "old.zip");
  EXPECT_EQ(state.fInstallerSettings.installerMD5, "OLD");
}

TEST_F(InstallerListTest, BadTextsAreLoggedAndStopTheReadingWhereTheyAre) {
  // A top-level array is not the expected object: the error is logged under the function's name
  // and no line is made.
  Fill("[1,2]");
  EXPECT_EQ(Lines(), "");
  EXPECT_TRUE(ui.logged("   ERROR   > fillInstallerSettingsByJsonStr >>> "));
  // One error ends this fill, which leaves the two 2023 lines already inserted. 2024 never appears
  // and no line is ticked. The count of two is one log line for each failed fill.
  Fill(R"({"installers":[{"year":2023,"defaultExpiration":"2020"},{"year":2023},{"year":2024}]})");
  EXPECT_EQ(Lines(), "2023 2023 ");  // the repeated year was inserted; no top-line tick
  EXPECT_EQ(ui.countLogged("fillInstallerSettingsByJsonStr >>> "), 2);
}

TEST_F(InstallerListTest, AListNestedDeeperThanAnyListOfOursIsRefusedWhole) {
  // Twenty thousand brackets in any member: nothing of the list is taken,
  // and the log says why.
  const std::string deep = std::string(20000, '[') + std::string(20000, ']');
  for (const char* member : {"files", "defaultExpiration", "installerUrl", "installerMD5"}) {
    // Each round first fills a one-year list, so the refusal that follows is seen to clear it.
    Fill(R"({"installers":[{"year":2023}]})");
    ASSERT_EQ(Lines(), "2023+ ");
    const std::string list = std::string(R"({"installerUrl":"i.zip","installerMD5":"A","installers":[{"year":2024,")") +
                             member + R"(":)" + deep + "}]}";
    Fill(list);
    // The same text goes to the GUI settings reader, which logs nothing under its own name for it.
    setGuiSettingsByJsonStr(ui, list);
    EXPECT_EQ(Lines(), "") << member;
    EXPECT_TRUE(state.fWebSettingsDictionary.empty()) << member;
    EXPECT_TRUE(state.fInstallerSettings.installerUrl.empty()) << member;
  }
  EXPECT_EQ(ui.countLogged("fillInstallerSettingsByJsonStr >>> a JSON szöveg túl mélyen egymásba ágyazott"), 4);
  EXPECT_EQ(ui.countLogged("setGuiSettingsByJsonStr"), 0);
}

TEST_F(InstallerListTest, AFailedFetchKeepsTheEarlierList) {
  testing::FakeWeb web;
  testing::FakeEngineProcess engine;
  // The context bundles the state, the fake UI, web and engine, and a clock that returns a day
  // number. The only year expires on the clock's day, so it comes out ticked.
  TBootstrapContext ctx{state, ui, web, engine, "", [] { return 45823.5; }};  // 2025.06.15
  web.installers = {true, "http://x/api/installers.json",
                    R"({"installers":[{"year":2025,"defaultExpiration":"2025.06.15"}]})", ""};
  EXPECT_TRUE(getInstallersFromServer(ctx));
  EXPECT_EQ(Lines(), "2025+ ");
  EXPECT_EQ(state.fLastInstallersJsonUrl, "http://x/api/installers.json");
  // The fetch runs with a 65000 ms timeout.
  EXPECT_EQ(web.timeouts.back(), 65000);

  web.installers = {false, "http://x/api/installers.json", "", "\r\ngetInstallers.onAfterHttpGet >> nem érkezett válasz a szervertől."};
  // A failed fetch returns false and keeps the earlier lines, but clears the stored JSON text. The
  // web's error text is both logged and kept as the communication error.
  EXPECT_FALSE(getInstallersFromServer(ctx));
  EXPECT_EQ(Lines(), "2025+ ");
  EXPECT_EQ(state.fLastInstallersJsonText, "");
  EXPECT_TRUE(ui.logged("getInstallersFromServer  >  TesztSzerver = false   >   apiObj.errorMessage: \r\n"));
  EXPECT_EQ(state.fLastGetInstallersCommunicationError, web.installers.errorMessage);
}

}  // namespace
}  // namespace kv::bootstrap
