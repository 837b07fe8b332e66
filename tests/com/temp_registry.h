// A registration folder of its own for a test: a fresh temporary folder named by
// VORNIC_COM_REGISTRY while the object lives, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

#include "com/guid.h"
#include "com/registry.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

class TTempRegistry {
 public:
  TTempRegistry() = default;
  TTempRegistry(const TTempRegistry&) = delete;
  TTempRegistry& operator=(const TTempRegistry&) = delete;

  std::filesystem::path Folder() const { return folder_.Path(); }

  // Writes a file into the folder (or a subfolder) and returns its path.
  std::filesystem::path Write(const std::filesystem::path& name, const std::string& content) {
    return folder_.Write(name, content);
  }
  // Writes the entry of a class.
  std::filesystem::path Register(const CLSID& clsid, const std::string& content) {
    return Write(ClassRegistrationFileName(clsid), content);
  }

 private:
  TTempDir folder_;
  TScopedEnv registry_{"VORNIC_COM_REGISTRY", folder_.Path()};
};
