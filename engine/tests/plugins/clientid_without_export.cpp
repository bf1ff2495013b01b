// A "clientid.dll" for the tests whose export is not named as the engine looks for it.
extern "C" int GetClientId(int) {
    return 12;
}
