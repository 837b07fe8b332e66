/*
 * Chooses the accessibility object for a memo, a list or a form window when Qt asks for one. The
 * installed function compares the class name it is given, then checks the object's real type
 * before it builds the matching interface.
 */
#include "qt/accessible_factory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <mutex>

#include "qt/list_accessible.h"
#include "qt/list_view.h"
#include "qt/memo_accessible.h"
#include "qt/memo_view.h"
#include "qt/qt_form_peer.h"

namespace {

// A form is a frame while it runs modeless and a dialog while it runs modal, whatever Qt
// class draws it.
class TFormAccessible final : public QAccessibleWidget {
 public:
  explicit TFormAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
  // Worked out at each query, because the same window can be shown modeless at one time and modal
  // at another.
  QAccessible::Role role() const override {
    return widget()->windowModality() == Qt::NonModal ? QAccessible::Window : QAccessible::Dialog;
  }
};

QAccessibleInterface* CreateAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String(TMemoView::staticMetaObject.className())) {
    if (auto* memo = qobject_cast<TMemoView*>(object)) {
      return new TMemoAccessible(memo);
    }
  }
  if (className == QLatin1String(TListBoxView::staticMetaObject.className())) {
    if (auto* list = qobject_cast<TListBoxView*>(object)) {
      return new TListAccessible(list);
    }
  }
  if (className == QLatin1String(TFormWindow::staticMetaObject.className())) {
    if (auto* window = qobject_cast<TFormWindow*>(object)) {
      return new TFormAccessible(window);
    }
  }
  // Null tells Qt that this factory has no interface for the class, so Qt goes on looking
  // elsewhere.
  return nullptr;
}

}  // namespace

void InstallAccessibleFactory() {
  static std::once_flag once;
  std::call_once(once, [] { QAccessible::installFactory(CreateAccessible); });
}
