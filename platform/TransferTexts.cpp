/*
 * Builds the messages for a transfer that ends without its file, each putting its byte counts or
 * status into fixed text with std::to_string.
 */
#include "TransferTexts.h"

namespace kv::net {

std::string MoreThanExpectedText(std::int64_t ceiling) {
  return "A kiszolgáló több adatot küldött, mint amennyi a fájl lehet: " + std::to_string(ceiling) +
         " bájtnál többet.";
}

std::string AnnouncedTooMuchText(std::int64_t announced, std::int64_t ceiling) {
  return "A kiszolgáló " + std::to_string(announced) + " bájtos választ jelentett be, a fájl legfeljebb " +
         std::to_string(ceiling) + " bájt lehet.";
}

// The status appears as the number the caller passes, whatever its value.
std::string NoContentText(int status) {
  return "A kiszolgáló a fájl helyett " + std::to_string(status) + " (tartalom nélküli) választ adott.";
}

std::string ShortBodyText(std::int64_t received, std::int64_t announced) {
  return "A kiszolgáló " + std::to_string(announced) + " bájtot jelentett be, de a kapcsolat " +
         std::to_string(received) + " bájt után véget ért.";
}

}  // namespace kv::net
