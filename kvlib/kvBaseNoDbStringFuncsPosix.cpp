// The host half of the base library's text routines, for the native build
// and its sanitizer runs: a random version-4 GUID, the arguments from /proc,
// no locale time separator, and code page 1250 as the "ANSI" code page (the
// one the test bed's Windows runs in).
#include <fstream>
#include <random>

#include "TextEncoding.h"
#include "kvBaseNoDbStringFuncs.h"

namespace kv::kvlib {
namespace {

std::string randomGuid() {
  std::random_device rd;
  unsigned char b[16];
  for (auto& x : b) x = static_cast<unsigned char>(rd());
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789ABCDEF";
  std::string s = "{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[b[i] >> 4];
    s += hex[b[i] & 15];
  }
  return s + "}";
}

}  // namespace

std::string getGuid() {
  try {
    return randomGuid();
  } catch (...) {
    return {};
  }
}

TStrings appArguments() {
  TStrings args;
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

std::string utf8ToSystemAnsi(std::string_view utf8) { return text::Utf8ToCp1250(utf8); }

std::string systemAnsiToUtf8(std::string_view ansi) { return text::Cp1250ToUtf8(ansi); }

char localTimeSeparator(char fallback) { return fallback; }

}  // namespace kv::kvlib
