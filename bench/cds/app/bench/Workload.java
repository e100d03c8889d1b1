package bench;

import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.StringWriter;
import java.math.BigDecimal;
import java.math.RoundingMode;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.nio.charset.StandardCharsets;
import java.nio.file.spi.FileSystemProvider;
import java.time.Duration;
import java.time.ZoneId;
import java.time.ZonedDateTime;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.ServiceLoader;
import java.util.concurrent.CompletableFuture;
import java.util.logging.Level;
import java.util.logging.Logger;
import java.util.logging.StreamHandler;
import java.util.logging.SimpleFormatter;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.zip.GZIPInputStream;
import java.util.zip.GZIPOutputStream;
import javax.xml.parsers.DocumentBuilderFactory;
import javax.xml.transform.OutputKeys;
import javax.xml.transform.TransformerFactory;
import javax.xml.transform.dom.DOMSource;
import javax.xml.transform.stream.StreamResult;
import org.w3c.dom.Document;
import org.w3c.dom.Element;

/**
 * A start-up workload of a desktop application: logging, time zones and
 * formats, regular expressions, XML parsing and writing, an HTTP client
 * (built, never connected), service loading, compression, streams and
 * futures; a few thousand classes in all. With "hello" it only prints.
 * Prints "work started" when its work begins and "done" at the end, then
 * exits, as a desktop application's last window does: the HTTP client's
 * selector thread would keep the VM alive for a few hundred milliseconds
 * more, which is no start-up time.
 */
public final class Workload {
    public static void main(String[] args) throws Exception {
        System.out.println("work started");
        if (args.length > 0 && args[0].equals("hello")) {
            System.out.println("hello");
            return;
        }
        ByteArrayOutputStream logBytes = new ByteArrayOutputStream();
        Logger logger = Logger.getLogger("bench");
        logger.setUseParentHandlers(false);
        StreamHandler handler = new StreamHandler(logBytes, new SimpleFormatter());
        logger.addHandler(handler);
        logger.log(Level.INFO, "starting {0}", "workload");

        String when = DateTimeFormatter.RFC_1123_DATE_TIME.format(
                ZonedDateTime.of(2024, 5, 6, 7, 8, 9, 0, ZoneId.of("Europe/Berlin")));
        String local = DateTimeFormatter.ofPattern("EEEE d MMMM uuuu", Locale.FRANCE)
                .format(ZonedDateTime.of(2024, 5, 6, 7, 8, 9, 0, ZoneId.of("Asia/Tokyo")));

        Matcher matcher = Pattern.compile("(?<key>\\w+)=(?<value>[^;]*)").matcher("a=1;bb=22;ccc=333");
        List<String> pairs = new ArrayList<>();
        while (matcher.find()) {
            pairs.add(matcher.group("key") + ":" + matcher.group("value"));
        }

        Document document = DocumentBuilderFactory.newInstance().newDocumentBuilder()
                .parse(new ByteArrayInputStream(
                        "<config><entry name=\"a\">1</entry><entry name=\"b\">2</entry></config>"
                                .getBytes(StandardCharsets.UTF_8)));
        Element added = document.createElement("entry");
        added.setAttribute("name", "c");
        added.setTextContent(when);
        document.getDocumentElement().appendChild(added);
        StringWriter xml = new StringWriter();
        var transformer = TransformerFactory.newInstance().newTransformer();
        transformer.setOutputProperty(OutputKeys.INDENT, "yes");
        transformer.transform(new DOMSource(document), new StreamResult(xml));

        // -Dbench.httpClient=false leaves the client out: building one
        // seeds the default SecureRandom, which lists the network
        // interfaces, and Java 21 and later then call a function that
        // Wine 8 lacks (GetAnycastIpAddressTable) and die.
        String version = "none";
        if (Boolean.parseBoolean(System.getProperty("bench.httpClient", "true"))) {
            version = HttpClient.newBuilder().connectTimeout(Duration.ofSeconds(2)).build().version().toString();
        }
        HttpRequest request = HttpRequest.newBuilder(URI.create("http://localhost:9/none"))
                .header("Accept", "application/xml").POST(HttpRequest.BodyPublishers.ofString(xml.toString()))
                .build();

        List<String> providers = new ArrayList<>();
        for (FileSystemProvider provider : ServiceLoader.load(FileSystemProvider.class)) {
            providers.add(provider.getScheme());
        }
        providers.addAll(FileSystemProvider.installedProviders().stream()
                .map(FileSystemProvider::getScheme).collect(Collectors.toList()));

        ByteArrayOutputStream packed = new ByteArrayOutputStream();
        try (GZIPOutputStream gzip = new GZIPOutputStream(packed)) {
            gzip.write(xml.toString().getBytes(StandardCharsets.UTF_8));
        }
        int unpacked;
        try (GZIPInputStream gunzip = new GZIPInputStream(new ByteArrayInputStream(packed.toByteArray()))) {
            unpacked = gunzip.readAllBytes().length;
        }

        BigDecimal total = CompletableFuture.supplyAsync(() -> new BigDecimal("1234.5678"))
                .thenApply(value -> value.multiply(BigDecimal.valueOf(3)).setScale(2, RoundingMode.HALF_EVEN))
                .get();
        handler.flush();
        System.out.println(String.format(Locale.ROOT, "done %s | %s | %s | %d bytes xml | %s %s | %s | %d | %s | %d log bytes",
                when, local, String.join(",", pairs), xml.toString().length(), request.method(),
                version, providers, unpacked, total, logBytes.size()));
        System.exit(0);
    }
}
