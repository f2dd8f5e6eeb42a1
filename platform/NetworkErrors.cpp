/*
 * Maps socket error numbers to Hungarian advice texts for users, and reads those numbers back out
 * of "Socket Error # n" lines. The table pairs five codes with texts that joinCrLf builds from
 * shared advice lines. SocketErrorLine makes the line form, and SocketErrorLineUserText parses it
 * without regard to case before looking up the text.
 */
#include "NetworkErrors.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "DelphiFormat.h"
#include "TextEncoding.h"

namespace kv::net {
namespace {

// The advice lines repeated in several texts.
constexpr std::string_view kProxyAdvice =
    "A számítógépe proxy-kiszolgálón keresztül csatlakozik az internethez ( Ellenőrizze a Kelvora főmenüben a "
    "\"Beállítások\" - \"Internetkapcsolat\" adatait )";
constexpr std::string_view kNoInternet = "Nincs internetkapcsolata";
constexpr std::string_view kFirewall = "A tűzfala nem enged internethozzáférést a programunknak";
constexpr std::string_view kRetry = "Egyedi hiba történt a kommunikáció során (próbálja újra)";

// Puts CR LF between lines but not after the last. An empty entry gives a blank line in the text,
// as in the 11002 entry.
std::string joinCrLf(std::initializer_list<std::string_view> lines) {
  std::string out;
  bool first = true;
  for (std::string_view line : lines) {
    if (!first) out += "\r\n";
    out += line;
    first = false;
  }
  return out;
}

struct SocketErrorText {
  int code;
  std::string text;
};

const std::array<SocketErrorText, 5>& socketErrorTexts() {
  // As a function-local static, the table is built on the first call, not during static
  // initialisation.
  static const std::array<SocketErrorText, 5> table = {{
      {10053, joinCrLf({"A kapcsolatot az Ön hálózata megszakította. Lehetséges okai:",
                        "A tűzfala vagy víruskereső programja megszakította az adatátvitelt", kRetry})},
      {10054, joinCrLf({"A kapcsolatot az Ön hálózata megszakította. Lehetséges okai:", kNoInternet, kFirewall,
                        kProxyAdvice, kRetry})},
      {10060, joinCrLf({"Nem sikerült kapcsolatba lépni a szerverrel a megadott határidőn belül ( time out ). "
                        "Lehetséges okai:",
                        kNoInternet, kFirewall, kProxyAdvice})},
      {11001, "Nem sikerült kapcsolatba lépni a szerverrel, lehetséges, hogy a hálózati kártya le van tiltva."},
      {11002, joinCrLf({"Az Ön számítógépe DNS- vagy Proxy szerver hibát érzékelt. Lehetséges okai:", "", kProxyAdvice,
                        "A számítógépén beállított DNS kiszolgáló nem érhető el. ( Ellenőrizze, hogy "
                        "internetböngészőjébe egy beírt weboldal megjelenik-e )",
                        kRetry})},
  }};
  return table;
}

}  // namespace

std::string SocketErrorLine(int socketError) { return "Socket Error # " + std::to_string(socketError); }

std::optional<std::string> SocketErrorUserText(int socketError) {
  for (const auto& entry : socketErrorTexts()) {
    if (entry.code == socketError) return entry.text;
  }
  return std::nullopt;
}

std::optional<std::string> SocketErrorLineUserText(std::string_view line) {
  const std::string u = text::AsciiUpper(text::Trim(line));
  const std::size_t hash = u.find('#');
  // The trimmed text before "#" must be "SOCKET ERROR". With no "#", the whole line is compared
  // and the digits stay empty.
  if (text::Trim(std::string_view(u).substr(0, hash)) != "SOCKET ERROR") return std::nullopt;
  std::string digits = hash == std::string::npos ? std::string() : u.substr(hash + 1);
  // Every non-digit is dropped, the minus sign included, so "# 10054." reads as 10054.
  digits.erase(std::remove_if(digits.begin(), digits.end(), [](char c) { return c < '0' || c > '9'; }),
               digits.end());
  // Empty digits read as 0, which no entry has, so the result is nullopt.
  return SocketErrorUserText(delphi::StrToIntDef(digits, 0));
}

}  // namespace kv::net
