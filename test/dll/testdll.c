/* A tiny DLL for the library-loading and error-text tests: it exports one
 * function and carries a message table (testdll.rc) with texts that show
 * how SysError trims a system message. */
__declspec(dllexport) int halyardTestDllAnswer(void) {
    return 42;
}
