// The application of the MSI tests: says which version runs, from where,
// and what it was given; also into the file HELLO_MSI_OUT names, for a
// start through the shell, whose output goes nowhere.
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;

public class Hello {
    public static void main(String[] args) throws Exception {
        StringBuilder text = new StringBuilder();
        text.append("hello-msi version=").append(System.getProperty("hello.version"))
            .append(" java=").append(System.getProperty("java.version")).append('\n');
        text.append("launcher=").append(System.getProperty("orvane.app-path")).append('\n');
        for (String arg : args) {
            text.append("arg=").append(arg).append('\n');
        }
        System.out.print(text);
        String out = System.getenv("HELLO_MSI_OUT");
        if (out != null) {
            Files.write(Paths.get(out), text.toString().getBytes(StandardCharsets.UTF_8),
                        StandardOpenOption.CREATE, StandardOpenOption.APPEND);
        }
    }
}
