package probe.text;

import java.io.OutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

/**
 * Writes the probe's report as UTF-8 whatever the runtime's locale, one
 * record per line. Texts are quoted and followed by their code points in
 * hex, so blanks, empty texts and non-ASCII characters are unambiguous.
 */
public final class Report {
    private final PrintStream out;

    public Report(OutputStream to) {
        out = new PrintStream(to, false, StandardCharsets.UTF_8);
    }

    public void line(String text) {
        out.print(text);
        out.print('\n');
    }

    public static String quoted(String text) {
        StringBuilder codes = new StringBuilder();
        text.codePoints().forEach(c -> codes.append(' ').append(Integer.toHexString(c)));
        return "\"" + text + "\" [" + codes.toString().trim() + "]";
    }

    public void flush() {
        out.flush();
    }
}
