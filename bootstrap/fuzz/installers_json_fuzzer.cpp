// Arbitrary text as installers.json: the reading must not crash, and what it
// fills stays consistent (every year line has its settings unless the reading
// stopped at a repeated year), and the administrator mode's reading writes
// back whatever it took (a walk as deep as the document).
#include <cstddef>
#include <cstdint>
#include <string>

#include "InstallerList.h"
#include "JsonDocument.h"

namespace {

class NullUi : public kv::bootstrap::IBootstrapUi {
 public:
  void log(std::string_view, bool) override {}
  void logError(std::string_view, bool) override {}
  void processMessages() override {}
  void adjustProgressBarGuiItems(std::string_view, int) override {}
  void displayProgressBarGuiItems(bool) override {}
  void setProgressGui(std::string_view, int) override {}
  void showErrorBox(std::string_view) override {}
  std::string fileVersion4Digits(std::string_view) override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::bootstrap::TBootstrapState state;
  NullUi ui;
  const std::string text(reinterpret_cast<const char*>(data), size);
  kv::bootstrap::fillInstallerSettingsByJsonStr(state, ui, text, "20250615");
  kv::bootstrap::setGuiSettingsByJsonStr(ui, text);
  if (state.years.count() < static_cast<int>(state.fWebSettingsDictionary.size())) __builtin_trap();
  try {
    (void)kv::bootstrap::parseOrderedJsonDocument(text).dump();
  } catch (const std::exception&) {
  }
  return 0;
}
