// Qt ends the program with abort() and a hint to reinstall it when no display can be
// opened. While a TDisplayOpening lives (around making the QApplication), that end is one
// line instead, naming the display variables, and exit status 1. Qt's other messages of
// that time are held back and passed on when it ends, so that a failure is not buried.
#pragma once

#include <string>

class TDisplayOpening {
 public:
  TDisplayOpening();
  ~TDisplayOpening();
  TDisplayOpening(const TDisplayOpening&) = delete;
  TDisplayOpening& operator=(const TDisplayOpening&) = delete;
};

// The line said when no display could be opened; `qtSaid` is Qt's first message of the
// attempt, or empty.
std::string NoDisplayText(const std::string& qtSaid);
