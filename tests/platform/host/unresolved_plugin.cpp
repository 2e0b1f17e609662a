// Modules the host refuses after its file check: with HOST_TEST_OTHER_INTERFACE one built for
// another major version of the plug-in interface; otherwise one the loader refuses, as it calls
// a function that no library defines.
#ifdef HOST_TEST_OTHER_INTERFACE
extern "C" int dnrxEntryPoint(int, void*) {
    return 0;
}
extern "C" int dnrxGetApiVersion() {
    return 0x00020000;
}
#else
extern "C" int hostTestNowhere();

extern "C" int hostTestUnresolved() {
    return hostTestNowhere();
}
#endif
