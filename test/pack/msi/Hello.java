// The application of the MSI tests: says which version runs, from where,
// and what it was given.
public class Hello {
    public static void main(String[] args) {
        System.out.println("hello-msi version=" + System.getProperty("hello.version")
                + " java=" + System.getProperty("java.version"));
        System.out.println("launcher=" + System.getProperty("orvane.app-path"));
        for (String arg : args) {
            System.out.println("arg=" + arg);
        }
    }
}
