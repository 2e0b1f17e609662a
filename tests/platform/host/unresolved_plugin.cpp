// A module the loader refuses to load: it calls a function that no library defines.
extern "C" int hostTestNowhere();

extern "C" int hostTestUnresolved() {
    return hostTestNowhere();
}
