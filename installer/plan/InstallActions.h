// What an installing run changes on the machine, action by action, in the
// order the install steps do it: the unpacking step records folders and
// files, the shortcut and registry steps what they create. Each action is
// recorded before it is made; once the run's uninstall log block is begun,
// it goes into the log as it is recorded, and an action the log cannot
// take is not made at all (ActionNotRecorded), so whatever a run ended at
// any moment leaves is in the log an uninstall reads.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// windows.h maps CopyFile to CopyFileW; the engine calls W functions by
// their own names, so the log's action keeps its name in every unit.
#ifdef CopyFile
#undef CopyFile
#endif

namespace kv::installer {

// The kinds as the install steps record them.
enum class InstallActionKind : std::uint8_t {
  MakeDir = 0,
  CopyFile = 1,
  CloneFile = 2,  // part of the log format; this engine records none
  CreateIcon = 3,
  CreateRegKey = 4,
  WriteRegValue = 5,
  // A file the script names that the run found in place and kept (its rule
  // keeps the copy there): this installation uses it, and no uninstall of
  // another one takes it away meanwhile. Readers older than the kind pass
  // over its lines.
  UsedFile = 6,
};

struct TInstallLogRecord {
  InstallActionKind Kind = InstallActionKind::MakeDir;
  // The folder, file or shortcut path; "<root name>;<key>" for a created key,
  // "<root name>;<key>;<value name>" for a written value.
  std::string Text;

  bool operator==(const TInstallLogRecord&) const = default;
};

// The action could not be recorded (the log's words): it must not be made.
class ActionNotRecorded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The run's actions in recording order. A list can pass each action it is
// given on to a recorder first (the uninstall log's writer), so what the run
// is about to put down is written down before; a recorder's failure raises
// ActionNotRecorded and leaves the action out. A copy takes the actions
// only: the recorder stays with the run's own list.
class InstallActionList {
 public:
  using value_type = TInstallLogRecord;
  using const_iterator = std::vector<TInstallLogRecord>::const_iterator;
  using iterator = const_iterator;
  // Answers the failure's words, nothing when the action is recorded.
  using Recorder = std::function<std::optional<std::string>(const TInstallLogRecord&)>;

  InstallActionList() = default;
  InstallActionList(std::initializer_list<TInstallLogRecord> actions) : actions_(actions) {}
  InstallActionList(const InstallActionList& other) : actions_(other.actions_) {}
  InstallActionList& operator=(const InstallActionList& other) {
    actions_ = other.actions_;
    return *this;
  }

  void push_back(TInstallLogRecord action);
  void clear() { actions_.clear(); }
  bool empty() const { return actions_.empty(); }
  std::size_t size() const { return actions_.size(); }
  const TInstallLogRecord& operator[](std::size_t i) const { return actions_[i]; }
  const_iterator begin() const { return actions_.begin(); }
  const_iterator end() const { return actions_.end(); }

  // Every action added from now on also goes to `recorder`; an empty one ends that.
  void RecordTo(Recorder recorder) { recorder_ = std::move(recorder); }

  friend bool operator==(const InstallActionList& a, const InstallActionList& b) { return a.actions_ == b.actions_; }

 private:
  std::vector<TInstallLogRecord> actions_;
  Recorder recorder_;
};

// The folders that making `folder` with all its parents creates: each part of
// its path that does not exist yet, outermost first (the drive root or share
// never). An uninstall removes each one that is empty, so a chain of new
// folders goes whole, and a folder that was there before stays.
std::vector<std::string> MissingFolders(const std::string& folder,
                                        const std::function<bool(const std::string&)>& folderExists);

// Records a Make Dir for each of those folders, before they are made.
void RecordFoldersToMake(const std::vector<std::string>& missing, InstallActionList& actions);

// Records a Make Dir for each of those folders that exists now (made before
// a log could record them).
void RecordMadeFolders(const std::vector<std::string>& missing,
                       const std::function<bool(const std::string&)>& folderExists, InstallActionList& actions);

}  // namespace kv::installer
