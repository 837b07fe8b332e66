#include "qt/accessible_factory.h"

#include <QAccessible>
#include <mutex>

#include "qt/list_accessible.h"
#include "qt/list_view.h"
#include "qt/memo_accessible.h"
#include "qt/memo_view.h"

namespace {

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
  return nullptr;
}

}  // namespace

void InstallAccessibleFactory() {
  static std::once_flag once;
  std::call_once(once, [] { QAccessible::installFactory(CreateAccessible); });
}
