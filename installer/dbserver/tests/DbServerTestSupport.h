// A machine in tables for the database-server decisions: registry values and
// server files a test writes down instead of installing a server.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "IBFBFuncs.h"
#include "InstallerScripts.h"
#include "TextEncoding.h"

namespace kv::installer::testing {

class TableRegistry : public RegistryReader {
 public:
  void Set(RootKey root, const std::string& key, const std::string& name, const std::string& text) {
    RegistryValue v;
    v.kind = RegistryValue::Kind::String;
    v.text = text;
    values_[{root, text::AsciiUpper(key), text::AsciiUpper(name)}] = v;
  }
  RegistryValue ReadValue(RootKey root, const std::string& key, const std::string& name) const override {
    // Key and value names ignore case, as the registry's do.
    const auto it = values_.find({root, text::AsciiUpper(key), text::AsciiUpper(name)});
    return it == values_.end() ? RegistryValue{} : it->second;
  }

 private:
  std::map<std::tuple<RootKey, std::string, std::string>, RegistryValue> values_;
};

class TableServerFiles : public ServerFiles {
 public:
  // A file with the given product and file version ("" : no version record).
  void AddProgram(const std::string& path, const std::string& product = "", const std::string& file = "") {
    files_.insert(path);
    if (!product.empty()) versions_[path] = Record(product, file.empty() ? product : file);
  }
  // The folder and its subfolders in the order the system would list them.
  void AddFolder(const std::string& folder, std::vector<std::string> subFolders = {}) {
    folders_[folder] = std::move(subFolders);
  }

  bool FileExists(const std::string& path) const override { return files_.count(path) != 0; }
  bool FolderExists(const std::string& path) const override { return folders_.count(path) != 0; }
  std::vector<std::string> SubFolders(const std::string& folder) const override {
    const auto it = folders_.find(folder);
    return it == folders_.end() ? std::vector<std::string>{} : it->second;
  }
  TVersionRecord VersionOf(const std::string& path) const override {
    const auto it = versions_.find(path);
    return it == versions_.end() ? TVersionRecord{} : it->second;
  }

 private:
  static TVersionRecord Record(const std::string& product, const std::string& file) {
    TVersionRecord r;
    r.Valid = true;
    unsigned p[4] = {}, f[4] = {};
    std::sscanf(product.c_str(), "%u.%u.%u.%u", &p[0], &p[1], &p[2], &p[3]);
    std::sscanf(file.c_str(), "%u.%u.%u.%u", &f[0], &f[1], &f[2], &f[3]);
    r.ProductMajor = p[0], r.ProductMinor = p[1], r.ProductRelease = p[2], r.ProductBuild = p[3];
    r.FileMajor = f[0], r.FileMinor = f[1], r.FileRelease = f[2], r.FileBuild = f[3];
    return r;
  }

  std::set<std::string> files_;
  std::map<std::string, std::vector<std::string>> folders_;
  std::map<std::string, TVersionRecord> versions_;
};

}  // namespace kv::installer::testing
