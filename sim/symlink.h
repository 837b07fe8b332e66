// A symbolic link this program made, removed at the end of its scope if it still points
// where it was made to point (so a link someone else put there since is left alone).
#pragma once

#include <string>

class TSymlink {
 public:
  // Makes `path` point at `target`. An existing symbolic link at `path` is replaced;
  // anything else there is refused with an error.
  TSymlink(std::string path, const std::string& target);
  TSymlink(const TSymlink&) = delete;
  TSymlink& operator=(const TSymlink&) = delete;
  ~TSymlink();

  // Points the link at a new target in one step, so it never dangles in between.
  void Retarget(const std::string& target);

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string target_;
};
