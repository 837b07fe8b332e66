/*
 * Maps HWND tokens to widgets and back. RegisterHandle fills both maps, ReleaseHandle clears both,
 * and each lookup reads one. Tokens are counter values, not addresses, and the table has no lock.
 */
#include "qt/qt_handles.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <unordered_map>

namespace {

// Key still finds the reverse entry once Widget has become null because the widget was deleted; it
// must not be dereferenced.
struct TEntry {
  const QWidget* Key;
  QPointer<QWidget> Widget;
};

struct THandleTable {
  std::unordered_map<HWND, TEntry> widgets;
  std::unordered_map<const QWidget*, HWND> handles;
  // Tokens are never reused, so a stale handle finds nothing instead of another widget.
  std::uintptr_t next = 0x10000;
};

THandleTable& Table() {
  static THandleTable table;
  return table;
}

}  // namespace

HWND RegisterHandle(QWidget* widget) {
  THandleTable& table = Table();
  auto* handle = reinterpret_cast<HWND>(table.next);
  table.next += 0x10;
  table.widgets.emplace(handle, TEntry{widget, widget});
  table.handles[widget] = handle;
  return handle;
}

void ReleaseHandle(HWND handle) {
  THandleTable& table = Table();
  auto it = table.widgets.find(handle);
  if (it == table.widgets.end()) {
    return;
  }
  // A new widget may have taken a deleted one's address; the reverse entry is then the newer
  // handle's and stays.
  auto back = table.handles.find(it->second.Key);
  if (back != table.handles.end() && back->second == handle) {
    table.handles.erase(back);
  }
  table.widgets.erase(it);
}

QWidget* QtWidgetOf(HWND handle) {
  THandleTable& table = Table();
  auto it = table.widgets.find(handle);
  return it == table.widgets.end() ? nullptr : it->second.Widget.data();
}

HWND QtHandleOf(const QWidget* widget) {
  THandleTable& table = Table();
  auto it = table.handles.find(widget);
  return it == table.handles.end() ? nullptr : it->second;
}
