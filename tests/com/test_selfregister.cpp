// An in-process server fixture whose loading calls back into the component model: its
// static constructor registers a class object, as some libraries do.
#include "com/classfactory.h"
#include "com/persist.h"
#include "test_server.h"

namespace {

template <const CLSID& Id>
class TFixtureObject final : public TComObject<IPersist> {
 public:
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = Id;
    return S_OK;
  }
};

struct TRegisterOnLoad {
  TRegisterOnLoad() {
    auto factory = MakeObject<TClassFactory<TFixtureObject<kRegisteredOnLoadClsid>>>();
    DWORD cookie = 0;
    CoRegisterClassObject(kRegisteredOnLoadClsid, factory->Identity(), CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &cookie);
  }
} registerOnLoad;

}  // namespace

VORNIC_INPROC_SERVER_ENTRY {
  return GetClassObjectFor<TFixtureObject<kSelfRegisteringClsid>>(kSelfRegisteringClsid, clsid,
                                                                  riid, object);
}
