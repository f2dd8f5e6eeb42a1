// The publishing folder changed all or nothing: the new package, the new
// installer list and the new upload batch are first written beside what is
// there under temporary names and checked (the package by its digest), then
// put in place with the list last. A failure at any step takes back what was
// already put in place, so the folder always holds a list and the package
// whose digest it names, and an older upload batch never uploads a pair that
// does not belong together.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "FileCopy.h"

namespace kv::bootstrap {

struct TPublishPlan {
  std::string packageSource;  // empty: the package already lies at packageTarget
  std::string packageTarget;
  std::string packageMd5;     // the digest the copy must have (hex, any case)
  std::string listTarget;
  std::string listBytes;
  std::string batchTarget;    // empty: no batch is written
  std::string batchBytes;
  // Called between the package taking its place and the list taking its own.
  std::function<void()> beforeList;
};

// Carries the plan out; the words of the failure (what failed, on which
// path, the system's reason), none when everything is in place. `leftover`
// names the previous package when it stayed beside the new one under
// previousNameFor (it could not be deleted), else it is emptied.
std::optional<std::string> publishAllOrNothing(const TPublishPlan& plan, files::FileCopySystem& system,
                                               std::string& leftover);

// The name the previous package keeps while the new one takes its place.
std::string previousNameFor(const std::string& target);

// A publish ended from outside (the run killed between its renames) leaves
// the new files beside the published ones (`.new`) and the previous package
// set aside (`.old`), and can leave the new package with the previous list.
// The next publish into the folder first finishes such a publish when the new
// list and the package it names check out (the package's digest is the one
// the list names), the list last; otherwise it takes it back: the previous
// package returns to its place and the new files go.
struct TPublishRecovery {
  enum class Outcome { NothingLeft, Finished, TakenBack, Failed };
  Outcome outcome = Outcome::NothingLeft;
  std::string words;  // what was found and done, or what failed and why
};

// `folder` ends with "\"; `listName` is the list's file name; the package's
// name comes from the new list, else `packageName`.
TPublishRecovery recoverHalfDonePublish(const std::string& folder, const std::string& listName,
                                        const std::string& packageName, files::FileCopySystem& system);

}  // namespace kv::bootstrap
