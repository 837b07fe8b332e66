// Sets or unsets an environment variable for the length of a scope and puts back what was
// there before, also when the scope is left by an exception or a failed assertion.
//
//   TScopedEnv registry("VORNIC_COM_REGISTRY", folder);   // set
//   TScopedEnv none("XDG_CONFIG_HOME", std::nullopt);      // unset (as does a null value)
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class TScopedEnv {
 public:
  TScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
      previous_ = old;
    }
    Set(value);
  }
  TScopedEnv(std::string name, const std::string& value)
      : TScopedEnv(std::move(name), value.c_str()) {}
  TScopedEnv(std::string name, std::nullopt_t) : TScopedEnv(std::move(name), nullptr) {}
  ~TScopedEnv() { Set(previous_ ? previous_->c_str() : nullptr); }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  void Set(const char* value) const {
    if (value != nullptr) {
      ::setenv(name_.c_str(), value, 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> previous_;
};
