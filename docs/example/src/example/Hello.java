package example;

// The example application: says what it was started with, so a packager can
// see the configuration and the command line arrive.
public final class Hello {
    public static void main(String[] args) {
        System.out.println("Hello from a halyard image, running on Java " + System.getProperty("java.version"));
        System.out.println("  launcher (orvane.app-path): " + System.getProperty("orvane.app-path"));
        System.out.println("  greeting (from java-options): " + System.getProperty("example.greeting"));
        System.out.println("  " + args.length + " argument(s):");
        for (int i = 0; i < args.length; i++) {
            System.out.println("    [" + i + "] \"" + args[i] + "\"");
        }
    }
}
