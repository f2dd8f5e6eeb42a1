/*
 * Publishes a package, its list file and an optional batch file into a folder so that either all
 * of them change or the old ones stay, and repairs a folder where such a publish stopped halfway.
 * publishAllOrNothing writes every new file under its temporary name and checks it. It then moves
 * the files over the published names in the order batch, package, list, undoing earlier moves when
 * a later one fails; the previous package waits under the .old name until the end.
 * recoverHalfDonePublish looks for temporary and .old leftovers and, by matching the list's MD5
 * against the package, either completes that publish or takes it back. The FileCopySystem calls
 * whose results are checked return 0 on success and an error code otherwise.
 */
#include "PublishFolder.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

#include "JsonDocument.h"
#include "TextEncoding.h"
#include "kvBaseNoDbFileFuncs.h"
#include "kvBaseNoDbStringFuncs.h"
#include "kvMd5Hash.h"

namespace kv::bootstrap {

namespace {

std::string failed(files::FileCopySystem& system, const std::string& what, unsigned long code) {
  // Appends the system's text for the error code, in brackets, after the message.
  return what + " (" + system.ErrorText(code) + ")";
}

std::string md5Of(const std::string& fn) {
  try {
    kvlib::TkvMD5Hash hash;
    hash.getHashForFile(fn);
    // The digest is upper-case hex; a failure to read gives the empty string instead of throwing.
    return text::AsciiUpper(hash.asHex());
  } catch (const std::exception&) {
    return {};
  }
}

// The temporary files of one run: whatever was not put in place goes.
class Staged {
 public:
  explicit Staged(files::FileCopySystem& system) : system_(system) {}
  Staged(const Staged&) = delete;
  Staged& operator=(const Staged&) = delete;
  ~Staged() {
    // This runs on every return. A temporary already moved over its target no longer exists under
    // its temporary name, so only unfinished files are left to remove.
    for (const auto& fn : files_) system_.Remove(fn);
  }
  void add(const std::string& fn) { files_.push_back(fn); }

 private:
  files::FileCopySystem& system_;
  std::vector<std::string> files_;
};

// Writes `bytes` under `temporary` and checks that all of them arrived.
std::optional<std::string> stageBytes(files::FileCopySystem& system, const std::string& temporary,
                                      const std::string& target, const std::string& bytes) {
  if (const unsigned long code = system.Write(temporary, bytes))
    return failed(system, "A f\xC3\xA1jl nem \xC3\xADrhat\xC3\xB3: " + target, code);
  std::uint64_t size = 0;
  if (const unsigned long code = system.Size(temporary, size))
    return failed(system, "A f\xC3\xA1jl m\xC3\xA9rete nem olvashat\xC3\xB3: " + temporary, code);
  if (size != bytes.size())
    return "A f\xC3\xA1jl nem \xC3\xADr\xC3\xB3" "dott ki eg\xC3\xA9szen: " + target + " (" + std::to_string(size) +
           " b\xC3\xA1jt a " + std::to_string(bytes.size()) + " helyett)";
  return std::nullopt;
}

}  // namespace

// This is the name the previous package waits under while the new one moves in, for example
// pkg.exe.old.
std::string previousNameFor(const std::string& target) { return target + ".old"; }

std::optional<std::string> publishAllOrNothing(const TPublishPlan& plan, files::FileCopySystem& system,
                                               std::string& leftover) {
  leftover.clear();
  Staged staged(system);
  // An empty packageSource means only the list (and the batch) change, so every package step is
  // skipped.
  const bool copyPackage = !plan.packageSource.empty();
  const std::string packageTemp = files::TemporaryNameFor(plan.packageTarget);
  const std::string listTemp = files::TemporaryNameFor(plan.listTarget);
  const std::string batchTemp = files::TemporaryNameFor(plan.batchTarget);

  // Everything new is written and checked before anything old is touched.
  if (copyPackage) {
    // The name is registered before the copy, so Staged removes a partial copy when the copy
    // fails.
    staged.add(packageTemp);
    if (const unsigned long code = system.Copy(plan.packageSource, packageTemp))
      return failed(system, "A csomag nem m\xC3\xA1solhat\xC3\xB3: " + plan.packageSource + " -> " + packageTemp, code);
    const std::string copied = md5Of(packageTemp);
    // Only the planned digest is upper-cased here, because md5Of already returns upper case.
    if (copied != text::AsciiUpper(plan.packageMd5))
      return "A csomag m\xC3\xA1solat\xC3\xA1nak MD5 ellen\xC5\x91rz\xC5\x91\xC3\xB6sszege (" +
             (copied.empty() ? std::string("nem olvashat\xC3\xB3") : copied) + ") nem egyezik az eredeti\xC3\xA9vel (" +
             plan.packageMd5 + "): " + packageTemp;
  }
  staged.add(listTemp);
  if (auto problem = stageBytes(system, listTemp, plan.listTarget, plan.listBytes)) return problem;
  const bool withBatch = !plan.batchTarget.empty();
  if (withBatch) {
    staged.add(batchTemp);
    if (auto problem = stageBytes(system, batchTemp, plan.batchTarget, plan.batchBytes)) return problem;
  }

  // Then into place, the list last; each failure takes back what came before.
  if (withBatch) {
    // A failed batch move returns before any published name has changed.
    if (const unsigned long code = system.MoveOver(batchTemp, plan.batchTarget))
      return failed(system, "A f\xC3\xA1jl nem nevezhet\xC5\x91 \xC3\xA1t: " + plan.batchTarget, code);
  }
  const auto takeBackBatch = [&] {
    if (withBatch) system.Remove(plan.batchTarget);
  };
  const std::string previous = previousNameFor(plan.packageTarget);
  bool hadPrevious = false;
  if (copyPackage) {
    std::uint64_t size = 0;
    // An existing package is detected by a successful Size call. Only then is it set aside, so a
    // first publish has nothing to restore.
    hadPrevious = system.Size(plan.packageTarget, size) == 0;
    if (hadPrevious) {
      if (const unsigned long code = system.MoveOver(plan.packageTarget, previous)) {
        takeBackBatch();
        return failed(system, "Az el\xC5\x91z\xC5\x91 csomag nem tehet\xC5\x91 f\xC3\xA9lre: " + plan.packageTarget, code);
      }
    }
    // If the new package cannot take its name, the old one is moved back and the batch is removed.
    // A failed move back is added to the message, so the .old file can be found.
    if (const unsigned long code = system.MoveOver(packageTemp, plan.packageTarget)) {
      std::string words = failed(system, "A csomag nem tehet\xC5\x91 a hely\xC3\xA9re: " + plan.packageTarget, code);
      if (hadPrevious) {
        if (const unsigned long back = system.MoveOver(previous, plan.packageTarget))
          words += "; az el\xC5\x91z\xC5\x91 csomag itt maradt: " + failed(system, previous, back);
      }
      takeBackBatch();
      return words;
    }
  }
  // beforeList, when set, runs between the package move and the list move.
  if (plan.beforeList) plan.beforeList();
  if (const unsigned long code = system.MoveOver(listTemp, plan.listTarget)) {
    std::string words = failed(system, "A lista nem tehet\xC5\x91 a hely\xC3\xA9re: " + plan.listTarget, code);
    if (copyPackage) {
      // If the list cannot take its name, a package that had no predecessor is removed; otherwise
      // the predecessor goes back over it.
      if (!hadPrevious) {
        system.Remove(plan.packageTarget);
      } else if (const unsigned long back = system.MoveOver(previous, plan.packageTarget)) {
        words += "; az el\xC5\x91z\xC5\x91 csomag itt maradt: " + failed(system, previous, back);
      }
    }
    takeBackBatch();
    return words;
  }
  if (hadPrevious) {
    // If the .old file still exists after Remove (its Size succeeds), its name is reported in
    // leftover instead of as an error.
    system.Remove(previous);
    std::uint64_t size = 0;
    if (system.Size(previous, size) == 0) leftover = previous;
  }
  return std::nullopt;
}

namespace {

bool exists(files::FileCopySystem& system, const std::string& fn) {
  std::uint64_t size = 0;
  return system.Size(fn, size) == 0;
}

struct TListedPackage {
  std::string name;  // installerUrl, trimmed
  std::string md5;   // installerMD5, upper case
};

// What a list file names; empty when it cannot be read as a list.
TListedPackage listedPackage(const std::string& listFn) {
  try {
    std::ifstream in(kvlib::fsPath(listFn), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const nlohmann::json doc = parseJsonDocument(text);
    TListedPackage listed;
    if (auto url = doc.find("installerUrl"); url != doc.end() && url->is_string())
      listed.name = kvlib::trimControls(url->get<std::string>());
    if (auto md5 = doc.find("installerMD5"); md5 != doc.end() && md5->is_string())
      listed.md5 = text::AsciiUpper(kvlib::trimControls(md5->get<std::string>()));
    return listed;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

TPublishRecovery recoverHalfDonePublish(const std::string& folder, const std::string& listName,
                                        const std::string& packageName, files::FileCopySystem& system) {
  const std::string list = folder + listName;
  const std::string listNew = files::TemporaryNameFor(list);
  // The new list, if present, names the package being published; otherwise the trimmed packageName
  // is used.
  const TListedPackage newListed = exists(system, listNew) ? listedPackage(listNew) : TListedPackage{};
  const std::string name = newListed.name.empty() ? kvlib::trimControls(packageName) : newListed.name;
  TPublishRecovery result;
  // With no package name there is nothing to match, so the result keeps its default outcome.
  if (name.empty()) return result;
  const std::string package = folder + name;
  const std::string packageNew = files::TemporaryNameFor(package);
  const std::string packageOld = previousNameFor(package);
  kvlib::TStrings batchesNew;
  // The pattern is the batch file pattern with the temporary suffix added, so it finds staged
  // batch files.
  kvlib::fileKereses(folder, "uploadToFtp_*.bat" + files::TemporaryNameFor(""), batchesNew, false, false);
  const bool hasListNew = exists(system, listNew), hasPackageNew = exists(system, packageNew),
             hasPackageOld = exists(system, packageOld);
  // With no leftovers of any kind, the default result is returned.
  if (!hasListNew && !hasPackageNew && !hasPackageOld && batchesNew.empty()) return result;

  // The pair the publish meant: the new files where they are still beside
  // the published ones, else what took the published names.
  const TListedPackage meant = hasListNew ? newListed : listedPackage(list);
  const std::string meantPackage = hasPackageNew ? packageNew : package;
  const std::string digest = exists(system, meantPackage) ? md5Of(meantPackage) : std::string();
  // The publish counts as complete only when the meant list has an MD5, names the same package
  // ignoring case, and that MD5 equals the meant package file's digest. A list naming PKG.EXE with
  // MD5 X matches a staged pkg.exe whose digest is X.
  const bool checksOut = !meant.md5.empty() && text::AsciiUpper(meant.name) == text::AsciiUpper(name) &&
                         digest == meant.md5;
  // Recovery stops at the first failing move and reports it; moves already done stay done.
  const auto fail = [&](const std::string& what, unsigned long code) {
    result.outcome = TPublishRecovery::Outcome::Failed;
    result.words = failed(system, what, code);
    return result;
  };
  if (checksOut) {
    // Completing follows the publish's order: the package first (setting any current one aside as
    // .old), then the batches, then the list.
    if (hasPackageNew) {
      if (exists(system, package)) {
        if (const unsigned long code = system.MoveOver(package, packageOld))
          return fail("Az előző csomag nem tehető félre: " + package, code);
      }
      if (const unsigned long code = system.MoveOver(packageNew, package))
        return fail("A csomag nem tehető a helyére: " + package, code);
    }
    for (const auto& batch : batchesNew) {
      // Each batch's published name is its staged name with the temporary suffix cut off the end.
      const std::string target = batch.substr(0, batch.size() - files::TemporaryNameFor("").size());
      if (const unsigned long code = system.MoveOver(batch, target))
        return fail("A fájl nem nevezhető át: " + target, code);
    }
    if (hasListNew) {
      if (const unsigned long code = system.MoveOver(listNew, list))
        return fail("A lista nem tehető a helyére: " + list, code);
    }
    // The .old package is not needed once the new pair is in place; Remove's result is not
    // checked.
    system.Remove(packageOld);
    result.outcome = TPublishRecovery::Outcome::Finished;
    result.words = "Egy félbemaradt közzététel befejezve: a(z) " + folder + " mappában az új " + listName +
                   " és az általa megnevezett " + name + " (MD5 = " + digest + ") a helyén van.";
    return result;
  }
  // Taking back puts the set-aside package back over whatever took its name, then removes every
  // staged file.
  if (hasPackageOld) {
    if (const unsigned long code = system.MoveOver(packageOld, package))
      return fail("Az előző csomag nem tehető vissza a helyére: " + package, code);
  }
  system.Remove(packageNew);
  system.Remove(listNew);
  for (const auto& batch : batchesNew) system.Remove(batch);
  // The explanation says why the pair failed: an unreadable list when no MD5 was found, otherwise
  // both digests, with a marker for a package that could not be hashed.
  const std::string why = meant.md5.empty()
                              ? std::string("a lista nem olvasható")
                              : "a lista MD5 = " + meant.md5 + ", a csomag MD5 = " + (digest.empty() ? "nincs" : digest);
  result.outcome = TPublishRecovery::Outcome::TakenBack;
  result.words = "Egy félbemaradt közzététel visszavonva: a(z) " + folder +
                 " mappában az új lista és csomag nem illik össze (" + why + "), ezért az előző " + listName + " és " +
                 name + " maradt a helyén.";
  return result;
}

}  // namespace kv::bootstrap
