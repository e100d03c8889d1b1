package winux;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

// The application of the real-runtime scenarios. Its first argument says
// what to do:
//   report FILE [ARG...]  writes what it received to FILE (UTF-8, one
//                         "key=value" line each), the arguments to standard
//                         output too, a line to standard error, and returns
//   throw                 throws out of main
//   fail CODE             writes a line to standard error, exits with CODE
public final class RealMain {
    private RealMain() {}

    public static void main(String[] args) throws IOException {
        switch (args.length == 0 ? "" : args[0]) {
            case "report":
                report(args);
                return;
            case "throw":
                throw new IllegalStateException("thrown out of main");
            case "fail":
                System.err.println("failing on purpose");
                System.exit(Integer.parseInt(args[1]));
                return;
            default:
                System.err.println("unknown mode");
                System.exit(2);
        }
    }

    private static void report(String[] args) throws IOException {
        List<String> lines = new ArrayList<>();
        for (int i = 2; i < args.length; ++i) {
            lines.add("arg=" + args[i]);
        }
        for (String name : new String[] {"java.class.path", "orvane.app-path",
                "sun.jnu.encoding", "file.encoding", "native.encoding",
                "stdout.encoding", "java.version"}) {
            lines.add(name + "=" + System.getProperty(name, "(unset)"));
        }
        Files.write(Paths.get(args[1]), lines, StandardCharsets.UTF_8);
        for (int i = 2; i < args.length; ++i) {
            System.out.println("arg=" + args[i]);
        }
        System.err.println("report written");
    }
}
