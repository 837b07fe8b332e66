// The work the benchmarks measure: what the window does with each data event. A chunk of
// received text goes to the end of the memo, the caret follows it, and the event loop runs
// before the next event, as it does between the control's posts; the status list gets one
// line per event.
#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <cstddef>
#include <string>

#include "com/text.h"
#include "qt/list_view.h"
#include "qt/memo_view.h"
#include "qt/qt_backend.h"
#include "qt/qt_handles.h"
#include "vcl/forms.h"
#include "vcl/lists.h"
#include "vcl/memo.h"
#include "vcl/stdctrls.h"

namespace bench {

// The memo's and the list's sizes and positions in the window.
inline void PlaceMemo(TMemoView& memo) {
  memo.setGeometry(16, 96, 369, 73);
}
inline void PlaceList(TListBoxView& list) {
  list.setGeometry(400, 40, 97, 129);
  list.SetItemHeight(13);
}

// The memo's text for event `index`: the event's counts, then 100 bytes of data with blanks
// and now and then a character of two or three bytes.
inline std::string Chunk(std::size_t index) {
  std::string data;
  static const char* const kWords[] = {"sensor",   "42.7", "\xC3\xA9tat", "ok",  "\xE2\x82\xAC",
                                       "value=19", "ACK",  "t",           "0x1F"};
  for (std::size_t word = index; data.size() < 100; ++word) {
    data += kWords[word % std::size(kWords)];
    data += ' ';
  }
  data.resize(100);
  // Do not end inside a multi-byte character.
  while (!data.empty() && (static_cast<unsigned char>(data.back()) & 0xC0) == 0x80) {
    data.pop_back();
  }
  if (!data.empty() && static_cast<unsigned char>(data.back()) >= 0xC0) {
    data.pop_back();
  }
  return "(100/" + std::to_string(data.size()) + ") Bytes: " + data;
}

inline QString Widen(const std::string& narrow) {
  const std::u16string wide = NarrowToWide(narrow);
  return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

// One data event: append, caret to the end, let the loop draw.
inline void AppendChunk(TMemoView& memo, const std::string& chunk) {
  memo.AppendText(Widen(chunk));
  memo.SetSelection(memo.PositionOfNarrow(memo.NarrowLength()), 0);
  QCoreApplication::processEvents();
}

inline void AddRow(TListBoxView& list, std::size_t index) {
  list.AddItem(index % 3 == 0 ? QStringLiteral("- - - - - - - - -")
                              : QStringLiteral("Status %1: connected").arg(index));
  QCoreApplication::processEvents();
}

// The same through vcl: the window's group box with its memo and status list, drawn by the
// Qt backend, so that the controls' own bookkeeping and the peers count too.
struct TVclWindow {
  TVclWindow() {
    form = CreateComponent<TForm>(&owner);
    form->SetBounds(238, 176, 546, 514);
    auto* group = new TGroupBox(form);
    group->SetParent(form);
    group->SetBounds(8, 224, 513, 185);
    memo = new TMemo(form);
    memo->SetParent(group);
    memo->SetBounds(16, 96, 369, 73);
    memo->SetReadOnly(true);
    memo->SetScrollBars(ssVertical);
    list = new TListBox(form);
    list->SetParent(group);
    list->SetBounds(400, 40, 97, 129);
    list->SetItemHeight(13);
    form->Show();
    Exposed = QTest::qWaitForWindowExposed(QtWidgetOf(form->Handle()));
  }

  TQtBackend backend{1.0};
  TComponent owner{nullptr};
  TForm* form = nullptr;
  TMemo* memo = nullptr;
  TListBox* list = nullptr;
  bool Exposed = false;
};

// One data event as the window's handler has it: the text goes after the end, the caret
// follows it, the separator line goes to the list, and the loop runs.
inline void AppendChunk(TVclWindow& window, const std::string& chunk) {
  TMemo& memo = *window.memo;
  memo.SetSelStart(static_cast<int>(memo.Text().size()));
  memo.SetSelText(chunk);
  memo.SetSelStart(static_cast<int>(memo.Text().size()));
  QCoreApplication::processEvents();
}

inline void AddRow(TVclWindow& window, std::size_t index) {
  window.list->Items().Add(index % 3 == 0 ? "- - - - - - - - -"
                                          : "Status " + std::to_string(index) + ": connected");
  QCoreApplication::processEvents();
}

// Runs headless unless the caller chose a platform.
inline void UseOffscreenByDefault() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
}

}  // namespace bench
