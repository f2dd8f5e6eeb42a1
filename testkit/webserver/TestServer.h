// The local web-update server (kv_update_server.py, started by ctest before
// the HTTP tests under Wine) as a test sees it: where it listens, its request
// log, the proxy's credentials and the bytes of generated bodies.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kv::testkit {

// The same as start.sh.
inline constexpr const char* kProxyUser = "kelvora-proxy";
inline constexpr const char* kProxyPassword = "Proxy-Titok-2025";

// generated_byte of kv_update_server.py.
inline unsigned char generatedByte(std::uint64_t i) {
  return static_cast<unsigned char>((i * 131 + (i >> 8) + (i >> 16) * 7) & 0xFF);
}

class TestServer {
 public:
  // The server's state folder as a Windows path (Wine shows the host's root
  // as Z:).
  static std::string stateFolder() {
    const char* state = std::getenv("KV_WEBSERVER_STATE");
    if (!state || !*state) return {};
    std::string path = std::string("Z:") + state;
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
    return path + "\\";
  }

  static int port(const char* name) {
    std::ifstream in(stateFolder() + name + ".port");
    int value = 0;
    in >> value;
    return value;
  }
  static int sitePort() { return port("site"); }
  static int proxyPort() { return port("proxy"); }
  static std::string siteHost() { return "127.0.0.1:" + std::to_string(sitePort()); }
  static std::string url(const std::string& path) { return "http://" + siteHost() + path; }

  // The request log lines written so far.
  static std::vector<nlohmann::json> requests(const char* name = "site") {
    std::vector<nlohmann::json> entries;
    std::ifstream in(stateFolder() + name + "-requests.jsonl", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty()) entries.push_back(nlohmann::json::parse(line));
    }
    return entries;
  }

  // The entries whose path holds `marker`.
  static std::vector<nlohmann::json> requestsWith(const std::string& marker, const char* name = "site") {
    std::vector<nlohmann::json> found;
    for (auto& entry : requests(name)) {
      if (entry["path"].get<std::string>().find(marker) != std::string::npos) found.push_back(entry);
    }
    return found;
  }

  static std::string header(const nlohmann::json& entry, const std::string& name) {
    for (auto it = entry["headers"].begin(); it != entry["headers"].end(); ++it) {
      if (_stricmp(it.key().c_str(), name.c_str()) == 0) return it.value().get<std::string>();
    }
    return {};
  }
};

// Every HTTP test needs the server; without it the run is misconfigured.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(TestServer::stateFolder().empty()) << "KV_WEBSERVER_STATE is not set (ctest sets it)";
    ASSERT_GT(TestServer::sitePort(), 0) << "no port file in " << TestServer::stateFolder();
  }
};

// A unique query marker per request, so a test finds its own log entries.
inline std::string marker(const std::string& name) {
  static int counter = 0;
  return "t=" + name + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
}

}  // namespace kv::testkit
