// A shared library that loads but is no in-process server: it exports no DllGetClassObject.
extern "C" __attribute__((visibility("default"))) int VornicFixtureWithoutEntry() {
  return 1;
}
