// The library's entry point: the class object of the connector control.
#include "VORNIC2Lib_TLB/IVornic.h"
#include "com/classfactory.h"
#include "component/vornic.h"

VORNIC_INPROC_SERVER_ENTRY {
  return GetClassObjectFor<connector::TVornic>(CLSID_Vornic, clsid, riid, object);
}
