// An in-process server fixture: a shared library exporting DllGetClassObject, loaded by
// the tests through a registration entry.
#include <stdexcept>

#include "com/classfactory.h"
#include "com/persist.h"
#include "test_server.h"

namespace {

class TObjectOfServerClass final : public TComObject<IPersist> {
 public:
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = kTestServerClsid;
    return S_OK;
  }
};

// A class of its own rather than a second use of the one above, so that GetClassID answers with
// the ID the object was requested under.
class TObjectOfBuildClass final : public TComObject<IPersist> {
 public:
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = kTestServerBuildClsid;
    return S_OK;
  }
};

class TThrowingObject final : public TComObject<IPersist> {
 public:
  // Throws before an object exists, so a caller never gets one to ask for its class ID.
  TThrowingObject() { throw std::runtime_error(kTestServerThrowMessage); }
  HRESULT GetClassID(CLSID*) override { return E_UNEXPECTED; }
};

}  // namespace

// Requests for other IDs, kTestUnknownClsid included, also reach the last line; GetClassObjectFor
// gets both the offered and the requested ID there and can tell them apart.
VORNIC_INPROC_SERVER_ENTRY {
  if (clsid == kTestServerClsid) {
    return GetClassObjectFor<TObjectOfServerClass>(kTestServerClsid, clsid, riid, object);
  }
  if (clsid == kTestServerBuildClsid) {
    return GetClassObjectFor<TObjectOfBuildClass>(kTestServerBuildClsid, clsid, riid, object);
  }
  return GetClassObjectFor<TThrowingObject>(kTestServerThrowingClsid, clsid, riid, object);
}
