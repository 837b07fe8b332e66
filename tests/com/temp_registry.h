// A registration folder of its own for a test: a fresh temporary folder named by
// VORNIC_COM_REGISTRY while the object lives, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "com/guid.h"
#include "com/registry.h"

class TTempRegistry {
 public:
  TTempRegistry() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vornic-com-registry-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a temporary folder";
    }
    folder_ = pattern;
    if (const char* old = std::getenv("VORNIC_COM_REGISTRY")) {
      previous_ = old;
    }
    ::setenv("VORNIC_COM_REGISTRY", folder_.c_str(), 1);
  }
  ~TTempRegistry() {
    if (previous_) {
      ::setenv("VORNIC_COM_REGISTRY", previous_->c_str(), 1);
    } else {
      ::unsetenv("VORNIC_COM_REGISTRY");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TTempRegistry(const TTempRegistry&) = delete;
  TTempRegistry& operator=(const TTempRegistry&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }

  // Writes a file into the folder (or a subfolder) and returns its path.
  std::filesystem::path Write(const std::filesystem::path& name, const std::string& content) {
    std::filesystem::path path = folder_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Writes the entry of a class.
  std::filesystem::path Register(const CLSID& clsid, const std::string& content) {
    return Write(ClassRegistrationFileName(clsid), content);
  }

 private:
  std::filesystem::path folder_;
  std::optional<std::string> previous_;
};
