#include "PublishFolder.h"

#include <exception>
#include <vector>

#include "TextEncoding.h"
#include "kvMd5Hash.h"

namespace kv::bootstrap {

namespace {

std::string failed(files::FileCopySystem& system, const std::string& what, unsigned long code) {
  return what + " (" + system.ErrorText(code) + ")";
}

std::string md5Of(const std::string& fn) {
  try {
    kvlib::TkvMD5Hash hash;
    hash.getHashForFile(fn);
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

std::string previousNameFor(const std::string& target) { return target + ".old"; }

std::optional<std::string> publishAllOrNothing(const TPublishPlan& plan, files::FileCopySystem& system,
                                               std::string& leftover) {
  leftover.clear();
  Staged staged(system);
  const bool copyPackage = !plan.packageSource.empty();
  const std::string packageTemp = files::TemporaryNameFor(plan.packageTarget);
  const std::string listTemp = files::TemporaryNameFor(plan.listTarget);
  const std::string batchTemp = files::TemporaryNameFor(plan.batchTarget);

  // Everything new is written and checked before anything old is touched.
  if (copyPackage) {
    staged.add(packageTemp);
    if (const unsigned long code = system.Copy(plan.packageSource, packageTemp))
      return failed(system, "A csomag nem m\xC3\xA1solhat\xC3\xB3: " + plan.packageSource + " -> " + packageTemp, code);
    const std::string copied = md5Of(packageTemp);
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
    hadPrevious = system.Size(plan.packageTarget, size) == 0;
    if (hadPrevious) {
      if (const unsigned long code = system.MoveOver(plan.packageTarget, previous)) {
        takeBackBatch();
        return failed(system, "Az el\xC5\x91z\xC5\x91 csomag nem tehet\xC5\x91 f\xC3\xA9lre: " + plan.packageTarget, code);
      }
    }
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
  if (const unsigned long code = system.MoveOver(listTemp, plan.listTarget)) {
    std::string words = failed(system, "A lista nem tehet\xC5\x91 a hely\xC3\xA9re: " + plan.listTarget, code);
    if (copyPackage) {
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
    system.Remove(previous);
    std::uint64_t size = 0;
    if (system.Size(previous, size) == 0) leftover = previous;
  }
  return std::nullopt;
}

}  // namespace kv::bootstrap
