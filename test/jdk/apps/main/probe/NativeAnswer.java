package probe;

/**
 * The application's own native library, loaded by name as an application
 * does (System.loadLibrary: on Windows the search includes PATH), and asked
 * for the answer its one function gives.
 */
final class NativeAnswer {
    private NativeAnswer() {
    }

    private static native int answer();

    static String report(String name) {
        try {
            System.loadLibrary(name);
        } catch (UnsatisfiedLinkError e) {
            return "native " + name + " not found";
        }
        return "native " + name + " answer " + answer();
    }
}
