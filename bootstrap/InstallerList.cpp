/*
 * Fetches the installer list from the web service and loads it into the shared state. Parsing runs
 * on a worker thread while the calling thread keeps pumping window messages. Each array element
 * with a valid year becomes a year line and a dictionary entry, and years whose expiration is not
 * yet past are ticked. Each fetch records its url, text, error and duration.
 */
#include "InstallerList.h"

#include <chrono>
#include <future>
#include <limits>
#include <stdexcept>

#include "BootstrapTimings.h"
#include "JsonDocument.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::bootstrap {

namespace {

std::string textOf(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  // A missing or null key gives empty text, and a non-string value comes back as its JSON text, so
  // the number 42 reads as "42".
  return it->dump();
}

bool yearOf(const nlohmann::json& element, int& year) {
  if (!element.is_object()) return false;
  auto it = element.find("year");
  if (it == element.end() || !it->is_number_integer()) return false;
  const auto v = it->get<std::int64_t>();
  // Only an integer year that fits in int counts; a string or a fraction makes the caller skip the
  // element.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
  year = static_cast<int>(v);
  return true;
}

// The server decides how long the list is: it is parsed beside the window's
// thread, which goes on handling its messages (the cancel picture, the close
// cross) meanwhile. A parse error reaches the caller.
nlohmann::json parseServingWindow(IBootstrapUi& ui, std::string_view jsonStr) {
  // The lambda holds only a view of jsonStr. The view stays valid because this function waits for
  // the result before returning, and get rethrows any parse error here.
  auto parsed = std::async(std::launch::async, [jsonStr] { return parseJsonDocument(jsonStr); });
  const std::chrono::milliseconds period(Timings().messagePumpMs);
  while (parsed.wait_for(period) != std::future_status::ready) ui.processMessages();
  return parsed.get();
}

}  // namespace

void fillInstallerSettingsByJsonStr(TBootstrapState& state, IBootstrapUi& ui, std::string_view jsonStr,
                                    std::string_view today) {
  state.years.clear();
  state.fWebSettingsDictionary.clear();
  int ticked = 0;
  // The lines in the array's order; each is put above those before it, so
  // the list takes them reversed, in one step also when the reading stops.
  std::vector<TYearItem> bottomUp;
  try {
    const nlohmann::json doc = parseServingWindow(ui, jsonStr);
    if (!doc.is_object()) throw std::runtime_error("a JSON szöveg nem objektum");
    const std::string url = kvlib::trimControls(textOf(doc, "installerUrl"));
    const std::string md5 = kvlib::trimControls(textOf(doc, "installerMD5"));
    // The installer url and digest are replaced only as a pair, so one empty value keeps both
    // earlier ones.
    if (!url.empty() && !md5.empty()) {
      state.fInstallerSettings.installerUrl = url;
      state.fInstallerSettings.installerMD5 = md5;
    }
    auto installers = doc.find("installers");
    if (installers != doc.end() && installers->is_array()) {
      for (const auto& element : *installers) {
        int year = 0;
        if (!yearOf(element, year)) continue;
        bottomUp.push_back(TYearItem{std::to_string(year), false});
        TSettingsFromWeb settings;
        settings.clear();
        settings.defaultExpiration = textOf(element, "defaultExpiration");
        settings.files = textOf(element, "files");
        // A year seen twice throws, and the catch below still puts the lines gathered so far into
        // the list.
        if (!state.fWebSettingsDictionary.emplace(year, settings).second)
          throw std::runtime_error("Duplicates not allowed: " + std::to_string(year));
        // An element without defaultExpiration is never ticked. One whose digits compare, as
        // strings, not less than today's yyyymmdd text is ticked and counted.
        if (element.contains("defaultExpiration") &&
            !(kvlib::OnlyNumbers(settings.defaultExpiration) < std::string(today))) {
          bottomUp.back().checked = true;
          ++ticked;
        }
      }
    }
    state.years.setFromBottom(bottomUp);
    // When nothing was ticked, the list's first line is ticked, so at least one year is chosen.
    if (state.years.count() > 0 && ticked == 0) state.years.at(0).checked = true;
  } catch (const std::exception& e) {
    state.years.setFromBottom(bottomUp);
    ui.logError("fillInstallerSettingsByJsonStr >>> " + kvlib::utf8OrSystemAnsiToUtf8(e.what()));
  }
}

void setGuiSettingsByJsonStr(IBootstrapUi& ui, std::string_view jsonStr) {
  // Text that cannot be read was already reported by the first reading.
  nlohmann::json doc;
  try {
    doc = parseServingWindow(ui, jsonStr);
  } catch (const std::exception&) {
    return;
  }
  if (!doc.is_object()) ui.logError("setGuiSettingsByJsonStr >>> a JSON szöveg nem objektum");
}

bool getInstallersFromServer(TBootstrapContext& ctx) {
  TBootstrapState& state = ctx.state;
  // The last url and text are cleared first, so an exception leaves them empty rather than holding
  // an earlier attempt's values.
  state.fLastInstallersJsonUrl.clear();
  state.fLastInstallersJsonText.clear();
  ctx.ui.log("getInstallersFromServer");
  const auto start = std::chrono::steady_clock::now();
  bool result = false;
  try {
    const TGetInstallersAnswer answer =
        ctx.web.getInstallers(state.fWebUpdate2ApiCommonSettings, state.fTeszt, kvlib::kInstallersListTimeoutMs,
                              [&state] { return state.fAllInstallationAborted; });
    if (answer.success) {
      fillInstallerSettingsByJsonStr(state, ctx.ui, answer.text,
                                     delphi::FormatDateTime("yyyymmdd", ctx.now(), delphi::DefaultFormatSettings()));
      setGuiSettingsByJsonStr(ctx.ui, answer.text);
      result = true;
    } else {
      ctx.ui.logError(std::string("getInstallersFromServer  >  TesztSzerver = ") + (state.fTeszt ? "true" : "false") +
                          "   >   apiObj.errorMessage: " + answer.errorMessage,
                      true);
    }
    state.fLastInstallersJsonUrl = answer.url;
    // The url is kept on failure too, but the text only on success.
    state.fLastInstallersJsonText = answer.success ? answer.text : std::string();
    state.fLastGetInstallersCommunicationError = answer.errorMessage;
  } catch (const std::exception& e) {
    ctx.ui.logError("getInstallersFromServer >>> " + kvlib::utf8OrSystemAnsiToUtf8(e.what()), true);
    result = false;
  }
  // The duration is recorded after the try, so also after an exception, and is cut to whole
  // seconds: 2.9 s is stored as 2.
  state.fLastGetInstallersCommunicationSeconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count());
  return result;
}

}  // namespace kv::bootstrap
