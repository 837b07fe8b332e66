/*
 * Finds class information by class name at run time. The table is built on first use with the
 * built-in classes already in it, and registering and looking up both take its lock.
 */
#include <map>
#include <mutex>

#include "vcl/classinfo.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/lists.h"
#include "vcl/memo.h"
#include "vcl/stdctrls.h"

namespace {

struct TRegistry {
  std::mutex lock;
  std::map<std::string, const TClassInfo*, std::less<>> classes;

  TRegistry() {
    for (const TClassInfo* info :
         {&TForm::StaticClass(), &TButton::StaticClass(), &TLabel::StaticClass(),
          &TGroupBox::StaticClass(), &TEdit::StaticClass(), &TMemo::StaticClass(),
          &TListBox::StaticClass(), &TComboBox::StaticClass(), &TCheckBox::StaticClass(),
          &TImage::StaticClass()}) {
      classes.emplace(info->Name(), info);
    }
  }
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

void RegisterClass(const TClassInfo& info) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  // Registering a name again replaces the earlier entry. Only the address is kept, so the info
  // must outlive its use here.
  registry.classes.insert_or_assign(info.Name(), &info);
}

const TClassInfo* FindClass(std::string_view name) {
  TRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  // Unlike component names, class names are matched with regard to case.
  auto it = registry.classes.find(name);
  return it == registry.classes.end() ? nullptr : it->second;
}
