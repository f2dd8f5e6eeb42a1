// setup.inf as the engine reads it: any bytes must load, answer look-ups and
// integer (32 and 64 bits)/date readings, and normalise to a form that loads
// back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "DelphiFormat.h"
#include "IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kv::ini::IniFile ini{std::string(text)};
  const std::string normalised = ini.ToText();
  if (kv::ini::IniFile(normalised).ToText() != normalised) std::abort();

  const auto& hu = kv::delphi::HungarianFormatSettings();
  for (const char* section : {"Configuration", "Welcome Page", ""}) {
    for (const std::string& line : ini.ReadSectionValues(section)) {
      const std::string key = line.substr(0, line.find('='));
      ini.ReadInteger(section, key, 0);
      ini.ReadInt64(section, key, 0);
      ini.ReadBool(section, key, true);
      const double when = ini.ReadDateTime(section, key, 0, hu);
      kv::delphi::FormatDateTime("yyyy.mm.dd hh:nn:ss.zzz", when, hu);
    }
  }
  return 0;
}
