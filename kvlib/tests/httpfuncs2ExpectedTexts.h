// The Hungarian user texts that network errors translate to, written out
// here as the user reads them (CR LF between lines), for the tests of the
// translation and of the requests that report it.
#pragma once

#include <string>

namespace kv::kvlib::testing {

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
inline const std::string k500 = "Szerver nem elérhető, próbálja később! (internal server error 500)";
inline const std::string k404Prefix = "A szerver nem elérhető! Kérjük próbálja később. Eredeti hibaüzenet:";

}  // namespace kv::kvlib::testing
