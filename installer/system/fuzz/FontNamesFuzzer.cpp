// A font file as the font installation reads it: any bytes must give a
// value name, never a read beyond them, and a name that is text (valid
// UTF-8) and ends in the outlines' kind. An empty corpus folder given on the
// command line is first seeded with fonts and a collection made by the test
// kit's writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "FontNames.h"
#include "FontWriter.h"
#include "TextEncoding.h"

namespace {

namespace fs = std::filesystem;

void SeedCorpus(const fs::path& corpus) {
  using namespace kv::testkit;
  const std::string regular = TrueTypeFont("Kvprob Sans", "Regular");
  FontSpec mixed;
  mixed.names = {{3, 1, 0x040E, kFontFullNameId, "Kvpr\xC3\xB3" "ba"}, {0, 3, 0, kFontFullNameId, "Kvprob U"},
                 {1, 0, 0, kFontFullNameId, "Kvprob Mac"}};
  const struct {
    const char* name;
    std::string bytes;
  } seeds[] = {
      {"seed-regular.ttf", regular},
      {"seed-bold.ttf", TrueTypeFont("Kvprob Sans", "Bold")},
      {"seed-mixed.ttf", TrueTypeFont(mixed)},
      {"seed-collection.ttc", TrueTypeCollection({regular, TrueTypeFont("Kvprob Sans", "Italic")})},
  };
  for (const auto& seed : seeds) std::ofstream(corpus / seed.name, std::ios::binary) << seed.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    std::error_code ec;
    if (arg[0] != '-' && fs::is_directory(arg, ec) && fs::is_empty(arg, ec)) SeedCorpus(arg);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes are copied so that the sanitizer sees the exact end of them.
  const std::string file(reinterpret_cast<const char*>(data), size);
  const std::string name = kv::installer::FontRegistryValueName(file, "f.ttf");
  if (!kv::text::IsValidUtf8(name)) std::abort();
  if (!name.ends_with(" (TrueType)") && !name.ends_with(" (OpenType)")) std::abort();
  return 0;
}
