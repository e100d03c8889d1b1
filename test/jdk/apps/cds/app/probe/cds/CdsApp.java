package probe.cds;

import java.time.LocalDate;
import java.time.format.DateTimeFormatter;
import java.util.logging.Logger;
import java.util.regex.Pattern;
import probe.cds.lib.Version;

/**
 * The application of the class-data archive tests: prints a line when its
 * work starts, uses a little of the class library, prints the text of the
 * library jar it found and its arguments, then ends as its first argument
 * asks: "exit:N" for System.exit(N), "sleep:MS" to wait first (to be
 * killed), anything else returns from main.
 */
public final class CdsApp {
    public static void main(String[] args) throws InterruptedException {
        System.out.println("work started");
        Logger.getLogger("probe.cds").fine("not shown");
        String date = DateTimeFormatter.ISO_LOCAL_DATE.format(LocalDate.of(2020, 1, 2));
        boolean matched = Pattern.compile("a+b").matcher("aab").matches();
        System.out.println("library " + Version.text() + " " + date + " " + matched);
        System.out.println("args " + String.join("|", args));
        String order = args.length > 0 ? args[0] : "";
        if (order.startsWith("sleep:")) {
            Thread.sleep(Long.parseLong(order.substring(6)));
        }
        if (order.startsWith("exit:")) {
            System.exit(Integer.parseInt(order.substring(5)));
        }
    }
}
