// The Hungarian user texts of the socket errors, written out here as the user
// reads them (CR LF between lines), for the tests of the lookup and of the
// clients and requests that report them.
#pragma once

#include <string>

namespace kv::net::testing {

inline const std::string k10053 =
    "A kapcsolatot az Ön hálózata megszakította. Lehetséges okai:\r\n"
    "A tűzfala vagy víruskereső programja megszakította az adatátvitelt\r\n"
    "Egyedi hiba történt a kommunikáció során (próbálja újra)";
inline const std::string k10054 =
    "A kapcsolatot az Ön hálózata megszakította. Lehetséges okai:\r\n"
    "Nincs internetkapcsolata\r\n"
    "A tűzfala nem enged internethozzáférést a programunknak\r\n"
    "A számítógépe proxy-kiszolgálón keresztül csatlakozik az internethez ( Ellenőrizze a Kelvora főmenüben a "
    "\"Beállítások\" - \"Internetkapcsolat\" adatait )\r\n"
    "Egyedi hiba történt a kommunikáció során (próbálja újra)";
inline const std::string k10060 =
    "Nem sikerült kapcsolatba lépni a szerverrel a megadott határidőn belül ( time out ). Lehetséges okai:\r\n"
    "Nincs internetkapcsolata\r\n"
    "A tűzfala nem enged internethozzáférést a programunknak\r\n"
    "A számítógépe proxy-kiszolgálón keresztül csatlakozik az internethez ( Ellenőrizze a Kelvora főmenüben a "
    "\"Beállítások\" - \"Internetkapcsolat\" adatait )";
inline const std::string k11001 =
    "Nem sikerült kapcsolatba lépni a szerverrel, lehetséges, hogy a hálózati kártya le van tiltva.";
inline const std::string k11002 =
    "Az Ön számítógépe DNS- vagy Proxy szerver hibát érzékelt. Lehetséges okai:\r\n"
    "\r\n"
    "A számítógépe proxy-kiszolgálón keresztül csatlakozik az internethez ( Ellenőrizze a Kelvora főmenüben a "
    "\"Beállítások\" - \"Internetkapcsolat\" adatait )\r\n"
    "A számítógépén beállított DNS kiszolgáló nem érhető el. ( Ellenőrizze, hogy internetböngészőjébe egy beírt "
    "weboldal megjelenik-e )\r\n"
    "Egyedi hiba történt a kommunikáció során (próbálja újra)";
}  // namespace kv::net::testing
