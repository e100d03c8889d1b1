/* The probe application's native library (probe/NativeAnswer.java): its one
 * native method, found by the runtime under its JNI name. One calling
 * convention on x86_64 and ARM64, so no JNI header is needed. */
__declspec(dllexport) int Java_probe_NativeAnswer_answer(void* env, void* cls) {
    (void)env;
    (void)cls;
    return 42;
}
