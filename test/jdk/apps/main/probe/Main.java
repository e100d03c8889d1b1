package probe;

import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import probe.text.Report;

/**
 * Prints what the application received: its arguments, the launcher's and
 * the test's system properties, and the module it runs in; to standard
 * output, or to the file probe.out names, where nothing else the runtime
 * writes can come between. With probe.echo set it also prints each argument
 * through System.out, in the encoding the runtime chose for standard output.
 * Then it ends as the property probe.end asks: "return" (the default),
 * "exit:N" for System.exit(N) or "throw" for an uncaught exception, after
 * writing probe.stderr, if set, as a line to standard error; probe.sleep (in
 * milliseconds) keeps it alive first, e.g. while a splash image is shown.
 * probe.native names a native library to load and call first.
 */
public final class Main {
    private static final String[] PROPERTIES = {
        "orvane.app-path", "java.class.path", "jdk.module.path", "java.home", "java.version",
        "sun.jnu.encoding",
    };

    public static void main(String[] args) throws InterruptedException, IOException {
        String file = System.getProperty("probe.out");
        Report report = new Report(
                file == null ? new FileOutputStream(FileDescriptor.out) : new FileOutputStream(file));
        report.line("args " + args.length);
        for (int i = 0; i < args.length; i++) {
            report.line("arg " + i + " " + Report.quoted(args[i]));
        }
        List<String> names = new ArrayList<>(List.of(PROPERTIES));
        System.getProperties().stringPropertyNames().stream()
                .filter(name -> name.startsWith("probe."))
                .sorted()
                .forEach(names::add);
        for (String name : names) {
            String value = System.getProperty(name);
            report.line("prop " + name + " " + (value == null ? "unset" : Report.quoted(value)));
        }
        Module module = Main.class.getModule();
        report.line("module " + (module.isNamed() ? module.getName() : "unnamed"));
        String library = System.getProperty("probe.native");
        if (library != null) {
            report.line(NativeAnswer.report(library));
        }
        report.flush();
        if (System.getProperty("probe.echo") != null) {
            for (String arg : args) {
                System.out.println("echo " + arg);
            }
        }

        long sleep = Long.getLong("probe.sleep", 0L);
        if (sleep > 0) {
            Thread.sleep(sleep);
        }
        String stderr = System.getProperty("probe.stderr");
        if (stderr != null) {
            System.err.println(stderr);
        }
        String end = System.getProperty("probe.end", "return");
        if (end.startsWith("exit:")) {
            System.exit(Integer.parseInt(end.substring("exit:".length())));
        }
        if (end.equals("throw")) {
            throw new IllegalStateException("probe asked to fail");
        }
    }
}
