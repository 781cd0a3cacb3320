package com.lumio.sdk.helper.vessa;

import java.io.ByteArrayInputStream;
import java.io.DataInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.URISyntaxException;
import java.net.URL;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Enumeration;
import java.util.List;
import java.util.jar.JarEntry;
import java.util.jar.JarFile;
import java.util.stream.Stream;

/**
 * Readies the bridge's classes before play: each class of the bridge's jar (or class folder), and
 * each class it names, is loaded, and every string constant it holds is interned. The VM
 * otherwise loads a class, and adds a string constant to its string table, the first time a code
 * path reaches it: during play, an allocation in the middle of a frame. No class is initialized
 * and no code of the bridge is run.
 */
final class VessaWarmUp {
    private VessaWarmUp() {}

    // The VM's wait node of the JDK's locks: loaded the first time the main thread waits for the
    // stand-in's event thread.
    private static final String[] JDK_CLASSES = {
        "java.util.concurrent.locks.AbstractQueuedSynchronizer$ExclusiveNode",
    };

    private static boolean done;
    // The interned constants, held: the VM drops an interned string nobody refers to.
    private static final List<String> interned = new ArrayList<>();

    /** Once per process; a failure leaves only the first use of a path slower. */
    static synchronized void run() {
        if (done) return;
        done = true;
        ClassLoader loader = VessaWarmUp.class.getClassLoader();
        try {
            List<String> named = new ArrayList<>();
            for (byte[] classFile : bridgeClassFiles()) readConstants(classFile, named);
            // The bridge's classes and every class they name, through the bridge's loader.
            for (String name : named)
                if (!name.startsWith("[")) load(name.replace('/', '.'), loader);
        } catch (IOException | URISyntaxException | RuntimeException e) {
            // Not a jar or folder this can read: play works the same.
        }
        for (String name : JDK_CLASSES) load(name, null);
    }

    private static void load(String name, ClassLoader loader) {
        try {
            Class<?> c = Class.forName(name, false, loader);
            // A class of another loader (the JDK's) is asked for once more as the bridge's code
            // asks, which also records the bridge's protection domain with it. Such a class is
            // initialized by this (the JDK's are, long before).
            if (loader != null && c.getClassLoader() != loader) Class.forName(name);
        } catch (ClassNotFoundException | LinkageError e) {
            // Absent from this VM or this build: nothing to ready.
        }
    }

    private static List<byte[]> bridgeClassFiles() throws IOException, URISyntaxException {
        List<byte[]> files = new ArrayList<>();
        URL where = VessaWarmUp.class.getProtectionDomain().getCodeSource().getLocation();
        Path root = Paths.get(where.toURI());
        if (Files.isDirectory(root)) {
            try (Stream<Path> all = Files.walk(root)) {
                for (Path p : (Iterable<Path>) all::iterator)
                    if (p.toString().endsWith(".class")) files.add(Files.readAllBytes(p));
            }
            return files;
        }
        try (JarFile jar = new JarFile(root.toFile())) {
            for (Enumeration<JarEntry> e = jar.entries(); e.hasMoreElements();) {
                JarEntry entry = e.nextElement();
                if (!entry.getName().endsWith(".class")) continue;
                try (InputStream in = jar.getInputStream(entry)) {
                    files.add(in.readAllBytes());
                }
            }
        }
        return files;
    }

    /**
     * Interns the string constants of one class file and adds the internal names of the classes
     * it names (itself among them) to {@code named}; false when the file cannot be read.
     */
    static synchronized boolean readConstants(byte[] classFile, List<String> named) {
        try (DataInputStream in = new DataInputStream(new ByteArrayInputStream(classFile))) {
            if (in.readInt() != 0xCAFEBABE) return false;
            in.readUnsignedShort(); // minor version
            in.readUnsignedShort(); // major version
            int count = in.readUnsignedShort();
            String[] utf8 = new String[count];
            int[] strings = new int[count];
            int[] classes = new int[count];
            int stringCount = 0;
            for (int i = 1; i < count; ++i) {
                int tag = in.readUnsignedByte();
                switch (tag) {
                    case 1: // Utf8
                        utf8[i] = in.readUTF();
                        break;
                    case 7: // Class
                        classes[i] = in.readUnsignedShort();
                        break;
                    case 8: // String
                        strings[stringCount++] = in.readUnsignedShort();
                        break;
                    case 16: // MethodType
                    case 19: // Module
                    case 20: // Package
                        in.skipBytes(2);
                        break;
                    case 15: // MethodHandle
                        in.skipBytes(3);
                        break;
                    case 3: // Integer
                    case 4: // Float
                    case 9: // Fieldref
                    case 10: // Methodref
                    case 11: // InterfaceMethodref
                    case 12: // NameAndType
                    case 17: // Dynamic
                    case 18: // InvokeDynamic
                        in.skipBytes(4);
                        break;
                    case 5: // Long
                    case 6: // Double
                        in.skipBytes(8);
                        ++i; // takes two entries
                        break;
                    default:
                        return false;
                }
            }
            for (int k = 0; k < stringCount; ++k)
                if (strings[k] > 0 && strings[k] < count && utf8[strings[k]] != null)
                    interned.add(utf8[strings[k]].intern());
            for (int i = 1; i < count; ++i)
                if (classes[i] > 0 && classes[i] < count && utf8[classes[i]] != null) named.add(utf8[classes[i]]);
            return true;
        } catch (IOException e) {
            return false;
        }
    }
}
