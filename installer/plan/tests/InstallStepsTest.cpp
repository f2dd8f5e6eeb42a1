/*
 * Exercises the install steps against a temporary folder and test fakes: unpacking packaged
 * archives into a destination, choosing which archives to open and how far the progress bar runs,
 * applying file attributes, and the script-driven steps for folders, fonts, the install log and
 * external installers. The Unpacking fixture builds archives in a pkg folder and points targets at
 * a separate dest folder. Each test calls a step once or more, then reads back the written files,
 * the recorded InstallActionList and what a CopyProgress subclass saw. Actions are expected in
 * recording order, and that order puts each action before the folder or file it makes. Tests that
 * set the global user variables or default destination set them first and clear them at the end,
 * because later tests read the same globals.
 */
#include "InstallSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ArchiveWriter.h"
#include "CopyProgress.h"
#include "ExtIniFiles.h"
#include "InstallerScripts.h"
#include "FileCopy.h"
#include "FileCopyFaults.h"
#include "PlanTestSupport.h"
#include "StepsTestSupport.h"
#include "backup.h"
#include "w32Utils.h"

namespace kv::installer {
namespace {

using namespace testing_support;

// Keeps what the copy page would show, and install.dat as it stood at every
// file label the unpacking showed.
class RecordingProgress : public CopyProgress {
 public:
  explicit RecordingProgress(std::string installDat = {}) : installDat_(std::move(installDat)) {}
  // One entry per Changed call, in order, so a test can follow every step the position takes.
  std::vector<std::int64_t> positions;
  std::vector<std::string> labels, percents, statuses, errors;
  std::vector<std::string> statusFileAtLabel;

  void ShowStatus(const std::string& t) override { statuses.push_back(t); }
  void ShowPercent(const std::string& t) override { percents.push_back(t); }
  void ShowFile(const std::string& t) override {
    labels.push_back(t);
    // Read at the moment the label appears, so each entry shows what the unpacking had written to
    // the status file before it announced that label.
    if (!installDat_.empty()) statusFileAtLabel.push_back(ReadBytes(PathFromUtf8(installDat_)));
  }
  void ShowErrorDialog(const std::string& t) override { errors.push_back(t); }

 protected:
  // Called by CopyProgress whenever it changes; Position() is read here, after the change has been
  // applied.
  void Changed() override { positions.push_back(Position()); }

 private:
  std::string installDat_;
};

// Builds a file-list record that by default asks for an update under the always rule. Passing
// flags 0 or the rule urNever makes a record the unpacking must not write.
TFileRecord File(std::string source, std::string target, std::uint8_t flags = ffNeedsUpdate,
                 std::uint8_t rule = urAlways) {
  TFileRecord f;
  f.SourceFile = std::move(source);
  f.TargetFile = std::move(target);
  f.Flags = flags;
  f.UpdateRule = rule;
  return f;
}

// Builds a component whose size defaults to 10. A size of 0 keeps the component out of the
// progress maximum, as Unsized shows in the first test.
TComponentRecord Component(std::string name, std::string pack, bool selected, std::int32_t size = 10) {
  TComponentRecord c;
  c.Name = std::move(name);
  c.PackName = std::move(pack);
  c.Selected = selected;
  c.Size = size;
  return c;
}

class Unpacking : public TempFolderTest {
 protected:
  // Archives and targets live in sibling folders under the temporary root, so nothing unpacked can
  // be mistaken for a package file.
  void SetUp() override {
    TempFolderTest::SetUp();
    packages = Path("pkg");
    dest = Path("dest");
    fs::create_directories(PathFromUtf8(packages));
    fs::create_directories(PathFromUtf8(dest));
  }
  // Writes a package under the package folder. Every entry gets the same DOS time, so its stored
  // date is fixed, and Finish must run before the archive is read.
  void Archive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    testkit::ArchiveWriter writer(packages + "/" + name);
    for (const auto& [stored, content] : entries)
      writer.AddFile(stored, content, testkit::ArchiveWriter::DosTime(2025, 1, 15, 10, 22, 4));
    writer.Finish();
  }
  std::string packages, dest;
};

TEST_F(Unpacking, TwoComponentsWriteWhatTheListAsksWithProgressInTheStatusFile) {
  // core.dat holds 400 bytes, 100 of them in a.txt, and extra.dat holds 200 bytes, 50 of them in
  // c.txt; these sizes give the positions 25 and 125 checked below.
  Archive("core.dat", {{"a.txt", std::string(100, 'a')}, {"BIN\\b.txt", std::string(300, 'b')}});
  Archive("extra.dat", {{"Data\\c.txt", std::string(50, 'c')},
                        {"never.txt", std::string(50, 'n')},
                        {"unlisted.txt", std::string(100, 'u')}});
  // Sources are matched to stored names in any letter case: A.TXT takes a.txt and bin\b.txt takes
  // BIN\b.txt. Each target folder comes from the record, not from the stored path.
  const std::vector<TFileRecord> files = {
      File("A.TXT", dest + "\\a.txt"),
      File("bin\\b.txt", dest + "\\Bin\\b.txt"),
      File("data\\c.txt", dest + "\\Data\\Sub\\c.txt"),
      File("data\\c.txt", dest + "\\second\\c.txt", 0),  // only the first record decides
      File("never.txt", dest + "\\never.txt", ffNeedsUpdate, urNever),
  };
  // Unsized is neither selected nor sized and has no archive in the package folder; it adds
  // nothing to the maximum and opens nothing.
  const std::vector<TComponentRecord> components = {Component("Core", "core", true), Component("Unsized", "x", false, 0),
                                                    Component("Extra", "extra", true)};
  UnpackSettings settings;
  settings.CopyFilesText = "Fájlok másolása...";
  // Giving a path turns on the status file, which is rewritten as files are written.
  settings.InstallDatPath = dest + "/install.dat";
  settings.StatusPeriod = std::chrono::milliseconds(0);  // every file, to follow each one
  TBackupFile backup;
  InstallActionList actions;
  RecordingProgress progress(settings.InstallDatPath);

  // One call opens core.dat and then extra.dat, each being a component's pack name with .dat under
  // the package folder.
  UpdateFilesAsNeccessary(packages, components, settings, backup, files, actions, progress, files::SystemFileCopy());

  EXPECT_EQ(ReadBytes(PathFromUtf8(dest + "/a.txt")), std::string(100, 'a'));
  EXPECT_EQ(ReadBytes(PathFromUtf8(dest + "/Bin/b.txt")), std::string(300, 'b'));
  EXPECT_EQ(ReadBytes(PathFromUtf8(dest + "/Data/Sub/c.txt")), std::string(50, 'c'));
  // never.txt has the rule urNever and unlisted.txt has no record, so neither is written. The
  // second c.txt record, with flags 0, has no say because the first record for that source already
  // decided.
  EXPECT_FALSE(fs::exists(PathFromUtf8(dest + "/never.txt")));
  EXPECT_FALSE(fs::exists(PathFromUtf8(dest + "/unlisted.txt")));
  EXPECT_FALSE(fs::exists(PathFromUtf8(dest + "/second")));

  // Each before the reader writes: the folders it makes, the target (written
  // in place, as nothing stood there).
  const InstallActionList expected = {
      {InstallActionKind::CopyFile, dest + "\\a.txt"},
      {InstallActionKind::MakeDir, dest + "\\Bin"},
      {InstallActionKind::CopyFile, dest + "\\Bin\\b.txt"},
      {InstallActionKind::MakeDir, dest + "\\Data"},  // every folder the reader makes
      {InstallActionKind::MakeDir, dest + "\\Data\\Sub"},
      {InstallActionKind::CopyFile, dest + "\\Data\\Sub\\c.txt"},
  };
  EXPECT_EQ(actions, expected);

  // Maximum: two components with a size, selected or not counted alike.
  EXPECT_EQ(progress.Max(), 200);
  // Shown once for the whole call, not once per archive.
  EXPECT_EQ(progress.statuses, (std::vector<std::string>{"Fájlok másolása..."}));
  // The reader reports each file after its data and once more as it closes
  // it; every archive ends with an empty label at 100 per cent.
  const std::string a = dest + "\\a.txt", b = dest + "\\Bin\\b.txt", c = dest + "\\Data\\Sub\\c.txt";
  EXPECT_EQ(progress.labels, (std::vector<std::string>{a, a, b, b, "", c, c, ""}));
  // Each sized component spans 100 positions from its base. a.txt ends 100 of 400 bytes into core,
  // so 0 + 100*100/400 = 25; c.txt ends 50 of 200 bytes into extra, so 100 + 100*50/200 = 125. The
  // percent text is the raw position, so it passes 100 once the second archive starts.
  EXPECT_EQ(progress.percents, (std::vector<std::string>{"25%", "25%", "100%", "100%", "100%", "125%", "125%", "200%"}));
  const std::string at25 = "progressBarMax=200\r\nprogressBarPos=25\r\n";
  const std::string at100 = "progressBarMax=200\r\nprogressBarPos=100\r\n";
  const std::string at125 = "progressBarMax=200\r\nprogressBarPos=125\r\n";
  // The status file lags the labels by one file, because it is written once a file is done.
  // a.txt's labels see nothing yet, b.txt's labels see 25, and core's closing empty label sees 100
  // because b.txt was written by then. The last label sees 125, the position after c.txt.
  EXPECT_EQ(progress.statusFileAtLabel, (std::vector<std::string>{"", "", at25, at25, at100, at100, at100, at125}));
  // The file ends at the last file written, 125, not at the maximum of 200: nothing of extra.dat
  // is written after c.txt.
  EXPECT_EQ(ReadBytes(PathFromUtf8(settings.InstallDatPath)), "progressBarMax=200\r\nprogressBarPos=125\r\n");
}

TEST_F(Unpacking, TheStatusFileFollowsTheCopyPagesPaceAndEndsWithTheLastFile) {
  // Five 100-byte files in one archive under a maximum of 100, so each finished file moves the
  // position by 20.
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<TFileRecord> files;
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    entries.push_back({name, std::string(100, 'x')});
    files.push_back(File(name, dest + "\\" + name));
  }
  Archive("data1.dat", entries);
  const std::string installDat = dest + "/install.dat";
  // Each file written takes 100 ms by this clock; the pace is 250 ms.
  auto now = std::chrono::steady_clock::time_point{};
  TBackupFile backup;
  InstallActionList actions;
  CopyProgress progress;
  // The unpacker is built by hand so a fake clock can be passed in. The lambda returns the current
  // reading and then moves it on by 100 ms, so time passes only when the unpacker asks for it.
  PackageUnpacker unpacker(backup, files, actions, progress, installDat, std::chrono::milliseconds(250), [&] {
    const auto at = now;
    now += std::chrono::milliseconds(100);
    return at;
  });
  std::vector<std::string> afterEachFile;
  // The handler in place once the unpacker exists is kept and called first, so the snapshot is
  // taken after whatever it does for the written file.
  const auto record = backup.OnFileWritten;
  backup.OnFileWritten = [&](TBackupFile& sender, const std::string& name) {
    record(sender, name);
    afterEachFile.push_back(ReadBytes(PathFromUtf8(installDat)));
  };
  // Sets the maximum of 100 before the archive is read; here no components exist to derive it
  // from.
  progress.Reset(100);
  ASSERT_TRUE(backup.Restore(packages + "/data1.dat", ""));
  // Writes the position the pace held back; without this call the file would stay at 80.
  unpacker.FlushStatus();

  const auto at = [](int position) { return "progressBarMax=100\r\nprogressBarPos=" + std::to_string(position) + "\r\n"; };
  // Rewritten only after the first file (20) and the fourth (80). At 100 ms per file, the second
  // and third files come less than 250 ms after the first write, and the fifth comes less than 250
  // ms after the fourth.
  EXPECT_EQ(afterEachFile, (std::vector<std::string>{at(20), at(20), at(20), at(80), at(80)}));
  EXPECT_EQ(ReadBytes(PathFromUtf8(installDat)), at(100));
  EXPECT_EQ(actions.size(), 5u);  // every file is recorded, whatever the pace
}

TEST_F(Unpacking, WithoutComponentsTheSingleArchiveIsUnpackedAndTheMaximumIsZero) {
  Archive("data1.dat", {{"a.txt", "x"}});
  TBackupFile backup;
  InstallActionList actions;
  RecordingProgress progress;
  // With no components, the package folder written with a trailing slash still yields the one
  // archive data1.dat, and default settings write no status file.
  UpdateFilesAsNeccessary(packages + "/", {}, {}, backup, {File("a.txt", dest + "\\a.txt")}, actions, progress, files::SystemFileCopy());
  EXPECT_EQ(ReadBytes(PathFromUtf8(dest + "/a.txt")), "x");
  EXPECT_EQ(progress.Max(), 0);
  EXPECT_EQ(actions, (InstallActionList{{InstallActionKind::CopyFile, dest + "\\a.txt"}}));
}

TEST_F(Unpacking, AMissingArchiveIsSkippedAndAnArchiveErrorIsShownWithTheFile) {
  {
    // A single entry whose compressed data is corrupt, so reading it fails partway through.
    testkit::ArchiveWriter writer(packages + "/bad.dat");
    testkit::FileOptions broken;
    broken.fault = testkit::DataFault::CorruptZlib;
    writer.AddFile("a.txt", std::string(1000, 'a'), 0, broken);
    writer.Finish();
  }
  TBackupFile backup;
  InstallActionList actions;
  RecordingProgress progress;
  // gone.dat is absent and adds no error, so bad.dat's read error is the only one shown.
  UpdateFilesAsNeccessary(packages, {Component("Gone", "gone", true), Component("Bad", "bad", true)}, {}, backup,
                          {File("a.txt", dest + "\\a.txt")}, actions, progress, files::SystemFileCopy());
  ASSERT_EQ(progress.errors.size(), 1u);
  // The user reads the engine's words, not the reader's English ones.
  EXPECT_EQ(progress.errors[0], "A csomag adatai s\xC3\xA9r\xC3\xBCltek (kibont\xC3\xA1si hiba)\r\n\nF\xC3\xA1jl: " + dest +
                                    "\\a.txt");
}

TEST_F(Unpacking, AFileIsRecordedBeforeItIsWrittenAndTheStatusFileFollowsOnlyWhatTookItsPlace) {
  Archive("data1.dat", {{"a.txt", "x"}, {"b.txt", "y"}});
  // A folder of the user's stands where a.txt goes: writing it fails.
  fs::create_directories(PathFromUtf8(dest + "/a.txt/keep"));
  UnpackSettings settings;
  settings.InstallDatPath = dest + "/install.dat";
  TBackupFile backup;
  InstallActionList actions;
  RecordingProgress progress;
  // No components and no copy text; only the archive and the status file path matter here.
  UpdateFilesAsNeccessary(packages + "/", {}, settings, backup,
                          {File("a.txt", dest + "\\a.txt"), File("b.txt", dest + "\\b.txt")}, actions, progress, files::SystemFileCopy());
  // b.txt is never recorded, so the failure on a.txt ends the unpacking before the next file is
  // reached.
  EXPECT_EQ(progress.errors.size(), 1u);
  // Recorded before it was tried: the uninstall finds the user's folder
  // there, no file, and leaves it.
  EXPECT_EQ(actions, (InstallActionList{{InstallActionKind::CopyFile, dest + "\\a.txt"}}));
  // The status file is written only after a file is in place, so with the first write failing it
  // never appears.
  EXPECT_FALSE(fs::exists(PathFromUtf8(dest + "/install.dat")));
  EXPECT_TRUE(fs::exists(PathFromUtf8(dest + "/a.txt/keep")));

  // The folder gone, and a file of an earlier run where b.txt goes: a.txt is
  // written in place, b.txt beside its old file first, each recorded before.
  fs::remove_all(PathFromUtf8(dest + "/a.txt"));
  WriteBytes(PathFromUtf8(dest + "/b.txt"), "old");
  // Only this run's actions are compared; the progress object carries over, with its single
  // earlier error.
  actions.clear();
  UpdateFilesAsNeccessary(packages + "/", {}, settings, backup,
                          {File("a.txt", dest + "\\a.txt"), File("b.txt", dest + "\\b.txt")}, actions, progress, files::SystemFileCopy());
  EXPECT_EQ(actions, (InstallActionList{{InstallActionKind::CopyFile, dest + "\\a.txt"},
                                        {InstallActionKind::CopyFile, dest + "\\b.txt.~kv"},
                                        {InstallActionKind::CopyFile, dest + "\\b.txt"}}));
  EXPECT_EQ(ReadBytes(PathFromUtf8(dest + "/b.txt")), "y");
  // With no components the maximum is 0, and the last position written is 100.
  EXPECT_EQ(ReadBytes(PathFromUtf8(settings.InstallDatPath)), "progressBarMax=0\r\nprogressBarPos=100\r\n");
}

TEST_F(Unpacking, OverAStandingFileTheRecordedNameBesideItIsTheOneWritten) {
  Archive("data1.dat", {{"a.txt", "new"}});
  fs::create_directories(PathFromUtf8(dest));
  WriteBytes(PathFromUtf8(dest + "/a.txt"), "old");
  TBackupFile backup;
  InstallActionList actions;
  std::vector<std::string> whileWriting;
  RecordingProgress progress;
  // Runs while the restored data is being written, so the listing shows which names stand side by
  // side during the write.
  backup.OnFileRestored = [&](TBackupFile&, std::string&, std::iostream&) {
    for (const auto& item : fs::directory_iterator(PathFromUtf8(dest))) whileWriting.push_back(Utf8FromPath(item.path().filename()));
    std::sort(whileWriting.begin(), whileWriting.end());
  };
  UpdateFilesAsNeccessary(packages + "/", {}, {}, backup, {File("a.txt", dest + "\\a.txt")}, actions, progress,
                          files::SystemFileCopy());
  EXPECT_EQ(actions, (InstallActionList{{InstallActionKind::CopyFile, dest + "\\a.txt.~kv"},
                                        {InstallActionKind::CopyFile, dest + "\\a.txt"}}));
  // Both names exist during the write: the new data goes to a.txt.~kv beside the old a.txt, and
  // the final check shows it ends up under a.txt.
  EXPECT_EQ(whileWriting, (std::vector<std::string>{"a.txt", "a.txt.~kv"}));
  EXPECT_EQ(ReadBytes(PathFromUtf8(dest + "/a.txt")), "new");
}

TEST_F(Unpacking, TheNextVolumesAreTakenAndACancelledVolumeIsAnError) {
  testkit::ArchiveOptions split;
  // 1500 bytes in 300-byte stored blocks, with volumes of 600 bytes, force the archive over at
  // least three volumes.
  split.volumeSize = 600;
  std::vector<std::string> volumes;
  {
    testkit::ArchiveWriter writer(packages + "/data1.dat", split);
    writer.AddFile("a.txt", std::string(1500, 'a'), 0, testkit::FileOptions{testkit::BlockKind::Stored, 300});
    // Finish returns the volume files it wrote; the last one is removed later.
    volumes = writer.Finish();
  }
  ASSERT_GE(volumes.size(), 3u);
  UnpackSettings settings;
  TBackupFile backup;
  // Answers each volume prompt without a user, by the rule shown in the UnattendedDiskAnswer test.
  backup.AskOkCancelDialog = UnattendedDiskAnswer();
  InstallActionList actions;
  RecordingProgress progress;
  UpdateFilesAsNeccessary(packages + "/", {}, settings, backup, {File("a.txt", dest + "\\a.txt")}, actions, progress, files::SystemFileCopy());
  EXPECT_EQ(ReadBytes(PathFromUtf8(dest + "/a.txt")), std::string(1500, 'a'));
  EXPECT_TRUE(progress.errors.empty());

  // The last volume is gone: asked again for it, the answer is Cancel (an
  // unattended run's, or a user's), and the unpacking fails.
  fs::remove(PathFromUtf8(dest + "/a.txt"));
  // With the last volume gone, the prompt for it repeats and is answered Cancel, so the unpacking
  // fails and a.txt is not written.
  fs::remove(PathFromUtf8(volumes.back()));
  UpdateFilesAsNeccessary(packages + "/", {}, settings, backup, {File("a.txt", dest + "\\a.txt")}, actions, progress, files::SystemFileCopy());
  EXPECT_FALSE(fs::exists(PathFromUtf8(dest + "/a.txt")));
  ASSERT_EQ(progress.errors.size(), 1u);
  const std::string lead = UnpackCancelledText("");
  EXPECT_EQ(progress.errors[0].substr(0, lead.size()), lead);
  // The message ends with the archive's file name; 9 is the length of data1.dat.
  EXPECT_EQ(progress.errors[0].substr(progress.errors[0].size() - 9), "data1.dat");
}

TEST(UnattendedDiskAnswerTest, OkOnceCancelWhenTheSameVolumeIsAskedAgain) {
  // A prompt not seen before is answered Ok, and the same prompt asked again is answered Cancel.
  auto answer = UnattendedDiskAnswer();
  EXPECT_TRUE(answer("Please insert disk 2 and click OK to continue."));
  EXPECT_TRUE(answer("Please insert disk 3 and click OK to continue."));
  EXPECT_FALSE(answer("Please insert disk 3 and click OK to continue."));
}

TEST_F(Unpacking, TheWebUpdatersScriptIsRefreshedFromTheDownloadedOne) {
  // A global that the web-updater step reads; it is cleared at the end of the test.
  SetDefaultDestination(dest);
  // setup.inf is the package's script and download.inf the downloaded one; the downloaded one is
  // preferred when present.
  WriteBytes(PathFromUtf8(packages + "/setup.inf"), "setup");
  WriteBytes(PathFromUtf8(packages + "/download.inf"), "download");
  // The year setting names the web updater's folder under the destination.
  const std::string copy = dest + "/2025/webupdate/setup.inf";
  UnpackSettings settings;
  settings.ProgramYear = "2025";
  TBackupFile backup;
  InstallActionList actions;
  // The temporary the copy writes beside the script is recorded while it is not there yet.
  std::vector<std::string> recordedTemporaries;
  // Runs as each record is made, so it can check whether the named temporary already exists at
  // that moment.
  actions.RecordTo([&](const TInstallLogRecord& record) -> std::optional<std::string> {
    if (record.Text.ends_with(".new") && !fs::exists(PathFromUtf8(record.Text))) recordedTemporaries.push_back(record.Text);
    return std::nullopt;
  });
  RecordingProgress progress;
  // Without the web updater's program, or without the web-update kind, nothing is copied.
  UpdateFilesAsNeccessary(packages, {}, settings, backup, {}, actions, progress, files::SystemFileCopy());
  WriteBytes(PathFromUtf8(dest + "/2025/webupdate/setup.exe"), "MZ");
  // The updater's program is now present, but the web-update kind is still not offered.
  UpdateFilesAsNeccessary(packages, {}, settings, backup, {}, actions, progress, files::SystemFileCopy());
  EXPECT_FALSE(fs::exists(PathFromUtf8(copy)));
  settings.WebUpdateKindOffered = true;
  // Both conditions are met, so the downloaded script is copied.
  UpdateFilesAsNeccessary(packages, {}, settings, backup, {}, actions, progress, files::SystemFileCopy());
  EXPECT_EQ(ReadBytes(PathFromUtf8(copy)), "download");
  fs::remove(PathFromUtf8(packages + "/download.inf"));
  // Without download.inf, the package's own setup.inf is copied instead.
  UpdateFilesAsNeccessary(packages, {}, settings, backup, {}, actions, progress, files::SystemFileCopy());
  EXPECT_EQ(ReadBytes(PathFromUtf8(copy)), "setup");
  EXPECT_TRUE(progress.errors.empty());
  // One temporary recorded per copy made, with backslashes, for two copies in all.
  EXPECT_EQ(recordedTemporaries, std::vector<std::string>(2, dest + "\\2025\\webupdate\\setup.inf.new"));

  // A copy the disk cuts short keeps the web updater's script and fails the
  // unpacking, naming the script.
  WriteBytes(PathFromUtf8(packages + "/download.inf"), "download");
  testkit::FileCopyFaults fullDisk;
  // Every copy through fullDisk is cut short at 4, which is shorter than either script.
  fullDisk.CutCopiesAt(4);
  UpdateFilesAsNeccessary(packages, {}, settings, backup, {}, actions, progress, fullDisk);
  EXPECT_EQ(ReadBytes(PathFromUtf8(copy)), "setup");
  // The cut-short temporary is removed as well, not left beside the script.
  EXPECT_FALSE(fs::exists(PathFromUtf8(copy + ".new")));
  ASSERT_EQ(progress.errors.size(), 1u);
  EXPECT_NE(progress.errors[0].find("2025\\webupdate\\setup.inf"), std::string::npos) << progress.errors[0];
  // Clears the global for later tests.
  SetDefaultDestination("");
}

TEST(UnpackPlan, TheCheckListDecidesInTheCustomAndWebUpdateKinds) {
  // Four sized components, so each counts 100; Kimarad is the only one not selected.
  const std::vector<TComponentRecord> components = {Component("Alap", "alap", true), Component("Extra", "extra", true),
                                                    Component("Kimarad", "kimarad", false),
                                                    Component("Nincs", "nincs", true)};
  UnpackSettings custom;
  custom.Kind = InstallKindChoice::Custom;
  // Check-list entries name components in any letter case, so ALAP matches Alap.
  custom.CheckList = {{0, "ALAP", true, true}, {1, "Extra", false, true}, {2, "Kimarad", true, true}};
  // Each archive carries the position it starts from; entries given no archive keep their place
  // with an empty path.
  const std::vector<UnpackArchive> expected = {{"P:\\alap.dat", 0}, {"", 100}, {"", 200}};
  const auto archives = UnpackArchives("P:", components, custom);
  ASSERT_EQ(archives.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(archives[i].Path, expected[i].Path) << i;
    EXPECT_EQ(archives[i].Base, expected[i].Base) << i;
  }
  EXPECT_EQ(UnpackProgressMax(components, custom), 200);

  UnpackSettings other;
  // Other kinds take the selected components, and the trailing backslash of the folder is not
  // doubled.
  const auto all = UnpackArchives("P:\\", components, other);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].Path, "P:\\extra.dat");
  EXPECT_EQ(all[2].Path, "P:\\nincs.dat");
  // All four sized components count, selected or not: 4 × 100 = 400.
  EXPECT_EQ(UnpackProgressMax(components, other), 400);
}

TEST(FileAttributes, ExactlyTheAskedAttributesAndNothingForRecordsThatAskNone) {
  // These are the Windows attribute bits: 0x01 read-only, 0x02 hidden, 0x04 system and 0x20
  // archive.
  test::FakeFiles files;
  files.Add("C:\\a.exe").attributes = 0x20;
  files.Add("C:\\b.dll").attributes = 0x21;
  files.Add("C:\\c.txt").attributes = 0x01;
  std::vector<TFileRecord> list = {File("a", "C:\\a.exe"), File("b", "C:\\b.dll"), File("c", "C:\\c.txt"),
                                   File("d", "C:\\missing.txt")};
  list[0].ReadOnly = list[0].Hidden = list[0].System = true;
  list[1].Archive = true;
  list[3].ReadOnly = true;
  // Each record's flags replace the file's attributes. a gets 1+2+4 = 7 and loses its archive bit;
  // b gets 0x20 = 32 and loses read-only; c asks for none and keeps 1; the missing file is passed
  // over.
  SetFileAttributes(list, files);
  EXPECT_EQ(files.files["C:\\a.exe"].attributes, 7u);
  EXPECT_EQ(files.files["C:\\b.dll"].attributes, 32u);
  EXPECT_EQ(files.files["C:\\c.txt"].attributes, 1u);
}

class ScriptSteps : public TempFolderTest {
 protected:
  // Writes the script at a fixed name under the temporary root, replacing any earlier one.
  void Script(const std::string& text) { WriteBytes(root / "setup.inf", text); }
  std::string ScriptPath() const { return Path("setup.inf"); }
};

TEST_F(ScriptSteps, FoldersCountFromZeroAndBlankOnesAreSkipped) {
  // Sets the variable used when folders are expanded; it is cleared at the end.
  SetUserVariables({"$Dest$=" + Path("d")});
  // Count=3 reads Folder0 to Folder2: Folder1 is blank and skipped, and Folder3 lies past the
  // count.
  Script("[Folders]\r\nCount=3\r\nFolder0=$Dest$\\Adat\r\nFolder1=  \r\nFolder2=$Dest$\\Ment\xE9s\r\nFolder3=never\r\n");
  const auto folders = ReadFolders(ScriptPath());
  // Read as written, with $Dest$ still unexpanded.
  EXPECT_EQ(folders, (std::vector<std::string>{"$Dest$\\Adat", "$Dest$\\Mentés"}));
  // Adat already exists, so only the other folder is forced and recorded.
  fs::create_directories(root / "d" / "Adat");
  std::vector<std::string> forced;
  InstallStepsSystem system;
  system.ForceFolder = [&](const std::string& f) {
    forced.push_back(f);
    return true;
  };
  InstallActionList actions;
  CreateAdditionalFolders(folders, system, actions);
  EXPECT_EQ(forced, (std::vector<std::string>{Path("d") + "\\Mentés"}));
  // Recorded before it is made (by ForceFolder).
  EXPECT_EQ(actions, (InstallActionList{{InstallActionKind::MakeDir, Path("d") + "\\Mentés"}}));
  // A folder that could not be made fails the step, naming the folder.
  system.ForceFolder = [](const std::string&) { return false; };
  // The same list again, now with a ForceFolder that fails.
  try {
    CreateAdditionalFolders(folders, system, actions);
    ADD_FAILURE() << "no error";
  } catch (const FolderCreateError& error) {
    EXPECT_NE(std::string(error.what()).find(Path("d") + "\\Mentés"), std::string::npos) << error.what();
  }
  // Clears the variables for later tests.
  SetUserVariables({});
}

TEST(FolderTexts, AFolderIsNamedWithoutADoubledOrClosingSeparator) {
  // The expected message is this head followed by the folder as named.
  const std::string head = "A mappa nem hozhat\xC3\xB3 l\xC3\xA9tre: ";
  const struct {
    const char* folder;
    const char* named;
  } cases[] = {
      {"C:\\KELVORA.WIN\\2025", "C:\\KELVORA.WIN\\2025"},
      {"C:\\KELVORA.WIN\\2025\\", "C:\\KELVORA.WIN\\2025"},
      {"C:\\KELVORA.WIN\\\\2025\\\\Ment\xC3\xA9s\\", "C:\\KELVORA.WIN\\2025\\Ment\xC3\xA9s"},
      {"\\\\szerver\\megosztas\\\\2025", "\\\\szerver\\megosztas\\2025"},
      {"C:\\", "C:\\"},
  };
  // Doubled separators collapse and a closing one is dropped, but a share's leading pair stays,
  // and so does a drive root's only separator.
  for (const auto& c : cases) EXPECT_EQ(FolderNotCreatedText(c.folder), head + c.named) << c.folder;
}

TEST_F(ScriptSteps, EveryFolderTheScriptsFoldersMakeIsRecordedOutermostFirst) {
  SetUserVariables({"$Dest$=" + Path("d")});
  fs::create_directories(root / "d");
  InstallStepsSystem system;
  // Real folder creation, so each level exists by the time the next one is checked.
  system.ForceFolder = [&](const std::string& f) { return fs::create_directories(ToFsPath(f)); };
  InstallActionList actions;
  // The first level is missing for both folders but is recorded only once, for the first folder.
  CreateAdditionalFolders({"$Dest$\\\xC3\x9Aj\\Adat\\Ment\xC3\xA9s", "$Dest$\\\xC3\x9Aj\\Napl\xC3\xB3"}, system, actions);
  const InstallActionList expected = {
      {InstallActionKind::MakeDir, Path("d") + "\\\xC3\x9Aj"},
      {InstallActionKind::MakeDir, Path("d") + "\\\xC3\x9Aj\\Adat"},
      {InstallActionKind::MakeDir, Path("d") + "\\\xC3\x9Aj\\Adat\\Ment\xC3\xA9s"},
      {InstallActionKind::MakeDir, Path("d") + "\\\xC3\x9Aj\\Napl\xC3\xB3"},
  };
  EXPECT_EQ(actions, expected);
  SetUserVariables({});
}

TEST(MissingFolders, AreThePartsOfThePathThatDoNotExistOutermostFirst) {
  // Only these two count as present; every other folder is missing.
  const std::set<std::string> existing = {"C:\\K", "\\\\srv\\share\\a"};
  const auto exists = [&](const std::string& f) { return existing.count(f) > 0; };
  struct Case {
    std::string folder;
    std::vector<std::string> missing;
  };
  const Case cases[] = {
      {"C:\\K\\2025\\Bin\\", {"C:\\K\\2025", "C:\\K\\2025\\Bin"}},
      {"C:\\K\\2025/Sub", {"C:\\K\\2025", "C:\\K\\2025/Sub"}},
      {"D:\\New\\Tree", {"D:\\New", "D:\\New\\Tree"}},  // never the drive root
      {"C:\\K", {}},
      {"C:\\", {}},
      {"\\\\srv\\share\\a\\b", {"\\\\srv\\share\\a\\b"}},
      {"\\\\srv\\other\\x", {"\\\\srv\\other\\x"}},  // never the share
  };
  // Walks up to the first existing ancestor, stopping at the drive root or share. A trailing
  // separator is dropped, and a forward slash stays as written.
  for (const auto& c : cases) EXPECT_EQ(MissingFolders(c.folder, exists), c.missing) << c.folder;
}

TEST_F(ScriptSteps, FoldersAndFontsFollowCountWhateverLinesTheSectionHas) {
  // Folders reads only Folder2 of Count=3. The font count is huge, yet only the indexes that
  // appear come back, in index order, and Font0 without a file gives an empty file.
  Script("[Folders]\r\nCount=3\r\nFolder2=C:\\Adat\r\n"
         "[Fonts]\r\nCount=2000000000\r\nFont1999999999.FontName=Late\r\nFont1999999999.FontFile=C:\\late.ttf\r\n"
         "Font0.FontName=Early\r\n");
  EXPECT_EQ(ReadFolders(ScriptPath()), (std::vector<std::string>{"C:\\Adat"}));
  EXPECT_EQ(ReadFonts(ScriptPath()),
            (std::vector<TFontRecord>{{"Early", ""}, {"Late", "C:\\late.ttf"}}));
}

TEST_F(ScriptSteps, EachMissingFaceIsInstalledFromAllItsFilesOnce) {
  // Three of the five fonts name files that exist; Arial.ttf and Missing.ttf do not.
  WriteBytes(root / "OpenSans.ttf", "x");
  WriteBytes(root / "OpenSans-Bold.ttf", "x");
  WriteBytes(root / "Sans.ttf", "x");
  SetUserVariables({"$Fonts$=" + Utf8FromPath(root)});
  Script(
      "[Fonts]\r\nCount=5\r\n"
      "Font0.FontName=Open Sans\r\nFont0.FontFile=$Fonts$/OpenSans.ttf\r\n"
      "Font1.FontName=Open Sans\r\nFont1.FontFile=$Fonts$/OpenSans-Bold.ttf\r\n"
      "Font2.FontName=Sans\r\nFont2.FontFile=$Fonts$/Sans.ttf\r\n"
      "Font3.FontName=Arial\r\nFont3.FontFile=$Fonts$/Arial.ttf\r\n"
      "Font4.FontName=Open Sans\r\nFont4.FontFile=$Fonts$/Missing.ttf\r\n");
  const auto fonts = ReadFonts(ScriptPath());
  ASSERT_EQ(fonts.size(), 5u);
  // File paths come back with $Fonts$ expanded.
  EXPECT_EQ(fonts[1], (TFontRecord{"Open Sans", Utf8FromPath(root) + "/OpenSans-Bold.ttf"}));
  std::vector<std::string> installed;
  InstallStepsSystem system;
  // Arial counts as installed already, so it is skipped whatever its file.
  system.FontInstalled = [](const std::string& face) { return face == "Arial"; };
  system.InstallFont = [&](const std::string& file, const std::string& face) {
    // Keeps only the part after the last forward slash, for a compact comparison.
    installed.push_back(face + "=" + file.substr(file.rfind('/') + 1));
  };
  // Open Sans is missing, so each of its existing files is installed once for it; Missing.ttf is
  // absent and is not installed.
  InstallNewFonts(fonts, system);
  // "Sans" is a face of its own, not a part of "Open Sans".
  EXPECT_EQ(installed, (std::vector<std::string>{"Open Sans=OpenSans.ttf", "Open Sans=OpenSans-Bold.ttf",
                                                 "Sans=Sans.ttf"}));
  SetUserVariables({});
}

TEST_F(ScriptSteps, TheInstallLogKeepsOldSectionsAndWritesOneSectionPerRelPath) {
  // The log already holds a foreign section, which is kept, and a General section, which is
  // replaced.
  const std::string log = Path("KELVORA.WIN/2025/install.log");
  WriteBytes(PathFromUtf8(log), "[Old]\r\nKept=1\r\n\r\n[General]\r\nLastInstalled=2024.01.01\r\n");
  SetUserVariables({"$Log$=" + log});
  // Four entries. File2 has no RelPath and is left out. File3 and File4 have times 0 and -1, which
  // write no date lines. Rule 2 and no rule give Overwrite=1, rule 1 gives Overwrite=0, and a
  // missing MD5HashInfo gives an empty MD5.
  Script("[Configuration]\r\nInstallLogFile=$Log$\r\nBuildDate=2025.01.20\r\n"
         "[Files]\r\nCount=4\r\n"
         "File1.RelPath=Bin\\App.exe\r\nFile1.MD5HashInfo=0123ABCD\r\nFile1.FileTime=" +
         std::to_string(testkit::ArchiveWriter::DosTime(2025, 1, 15, 10, 22, 4)) +
         "\r\nFile1.FileUpdateRule=2\r\n"
         "File2.RelPath=\r\nFile2.MD5HashInfo=none\r\n"
         "File3.RelPath=Adat\\\xC1LLAT.txt\r\nFile3.FileTime=0\r\nFile3.FileUpdateRule=1\r\n"
         "File4.RelPath=x.dat\r\nFile4.FileTime=-1\r\n");
  delphi::DateTime today = 0;
  // Passed in as today and written as LastInstalled.
  ASSERT_TRUE(delphi::TryEncodeDate(2025, 1, 31, today));
  RecordingProgress progress;
  // Section names are each RelPath in lower case, the script's accented capital byte included.
  CreateInstallLogFile(ScriptPath(), today, progress, "Rendszer frissítése");
  EXPECT_EQ(ReadBytes(PathFromUtf8(log)),
            "[Old]\r\nKept=1\r\n\r\n"
            "[General]\r\nLastInstalled=2025.01.31\r\nLastBuild=2025.01.20\r\n\r\n"
            "[bin\\app.exe]\r\nMD5=0123ABCD\r\nLastModified=2025.01.15\r\nModifiedHourMinute=10:22:04\r\nOverwrite=1\r\n\r\n"
            "[adat\\\xE1llat.txt]\r\nMD5=\r\nOverwrite=0\r\n\r\n"
            "[x.dat]\r\nMD5=\r\nOverwrite=1\r\n\r\n");
  // One step per counted entry, four in all, the skipped File2 included.
  EXPECT_EQ(progress.Max(), 4);
  EXPECT_EQ(progress.Position(), 4);
  EXPECT_EQ(progress.statuses, (std::vector<std::string>{"Rendszer frissítése"}));
  SetUserVariables({});
}

TEST_F(ScriptSteps, TheInstallLogWritesABuildTimeAndTheStartOfTimeForNoBuildDate) {
  const std::string log = Path("install.log");
  SetUserVariables({"$Log$=" + log});
  delphi::DateTime today = 0;
  ASSERT_TRUE(delphi::TryEncodeDate(2025, 1, 31, today));
  RecordingProgress progress;
  // A build date with a time is kept whole. An empty or unparsable date gives day zero of the date
  // type, 1899.12.30.
  for (auto [build, expected] : {std::pair{"2025.01.20 13:45:00", "2025.01.20 13:45:00"},
                                 std::pair{"", "1899.12.30"}, std::pair{"tegnap", "1899.12.30"}}) {
    // Each pass rewrites the same log, so its General section is all there is to compare.
    Script(std::string("[Configuration]\r\nInstallLogFile=$Log$\r\nBuildDate=") + build + "\r\n");
    CreateInstallLogFile(ScriptPath(), today, progress);
    EXPECT_EQ(ReadBytes(PathFromUtf8(log)), std::string("[General]\r\nLastInstalled=2025.01.31\r\nLastBuild=") + expected + "\r\n\r\n")
        << build;
  }
  SetUserVariables({});
}

TEST_F(ScriptSteps, NoInstallLogWithoutANameAndAWriteErrorWhenItsFolderIsMissing) {
  RecordingProgress progress;
  Script("[Configuration]\r\nInstallLogFile=\r\n");
  // An empty InstallLogFile value skips the step without an error.
  EXPECT_NO_THROW(CreateInstallLogFile(ScriptPath(), 0, progress));
  SetUserVariables({"$Log$=" + Path("no/such/folder/install.log")});
  Script("[Configuration]\r\nInstallLogFile=$Log$\r\n");
  // The log's folder does not exist and is not created, so writing the log throws.
  EXPECT_THROW(CreateInstallLogFile(ScriptPath(), 0, progress), FileCreateError);
  SetUserVariables({});
}

TEST_F(ScriptSteps, MsiPackagesRunSilentlyAndGoAndTheComBatchRuns) {
  // The upper-case extension is still taken as an MSI package.
  WriteBytes(root / "a.MSI", "msi");
  const std::string msi = Path("a.MSI");
  std::vector<std::string> runs;
  InstallStepsSystem system;
  // Logs each run and whether the MSI still exists at that moment; the returned exit code is not
  // zero.
  system.RunAndWait = [&](const std::string& program, const std::string& parameters) {
    runs.push_back(program + "|" + parameters + "|" + (fs::exists(PathFromUtf8(msi)) ? "present" : "gone"));
    return 1603;
  };
  RecordingProgress progress;
  // program.exe and not.msi.txt are neither MSI packages nor the COM batch, so they are not run.
  ExecuteExternalInstallerFiles({File("x", msi), File("y", "C:\\K\\Register_COM_Servers.BAT"),
                                 File("z", "C:\\K\\program.exe"), File("w", "C:\\K\\not.msi.txt")},
                                system, progress);
  // The MSI runs through msiexec with /i and /qn while it is present, and it is gone before the
  // batch runs. The batch path is quoted and gets no parameters.
  EXPECT_EQ(runs, (std::vector<std::string>{"msiexec.exe|/i \"" + msi + "\" /qn|present",
                                            "\"C:\\K\\Register_COM_Servers.BAT\"||gone"}));
  EXPECT_FALSE(fs::exists(PathFromUtf8(msi)));
  // Each run shows a label: the msiexec command line, or a fixed text for the batch.
  EXPECT_EQ(progress.labels, (std::vector<std::string>{"Végrehajtás: msiexec.exe /i \"" + msi + "\" /qn",
                                                       "COM kiszolgálók regisztrálása..."}));
}

}  // namespace
}  // namespace kv::installer
