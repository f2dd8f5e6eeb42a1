// The Hungarian user texts that network errors translate to, written out
// here as the user reads them (CR LF between lines), for the tests of the
// translation and of the requests that report it.
#pragma once

#include <string>

#include "NetworkErrorsExpectedTexts.h"

namespace kv::kvlib::testing {

using net::testing::k10053;
using net::testing::k10054;
using net::testing::k10060;
using net::testing::k11001;
using net::testing::k11002;

inline const std::string k500 = "Szerver nem elérhető, próbálja később! (internal server error 500)";
inline const std::string k404Prefix = "A szerver nem elérhető! Kérjük próbálja később. Eredeti hibaüzenet:";

}  // namespace kv::kvlib::testing
