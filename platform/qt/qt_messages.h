// Qt's messages as they reach the terminal: all of them, but the font-shaping warning that a
// face has no OpenType tables for a script ("OpenType support missing for ..."). Qt gives it
// (in its default category, so no logging rule can single it out) once per face and script,
// which on binary data in the memo makes hundreds of lines; the first is shown with a note,
// the rest are left out.
#pragma once

#include <QtGlobal>

class TQtMessageFilter {
 public:
  // Puts the filter in front of the handler installed before; the destructor puts that
  // handler back.
  TQtMessageFilter();
  ~TQtMessageFilter();
  TQtMessageFilter(const TQtMessageFilter&) = delete;
  TQtMessageFilter& operator=(const TQtMessageFilter&) = delete;

 private:
  QtMessageHandler previous_;
};
