package com.korvane.engine;

import java.io.File;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * Desktop stand-in of the activity: the few members platform code reaches by name. Every call is
 * recorded so that tests can see what arrived.
 */
public class KorvaneActivity {
    private static final List<String> calls = Collections.synchronizedList(new ArrayList<>());
    private static volatile String assetsRoot = System.getProperty("korvane.assetsRoot", "");

    public static String calls() {
        synchronized (calls) {
            return String.join("\n", calls);
        }
    }

    public static void clearCalls() {
        calls.clear();
    }

    public static void setAssetsRoot(String dir) {
        assetsRoot = dir == null ? "" : dir;
    }

    public static void describe(String what) {
        calls.add("static describe(" + what + ")");
    }

    public Object getApplicationContext() {
        calls.add("getApplicationContext()");
        return this;
    }

    public Assets getAssets() {
        calls.add("getAssets()");
        return new Assets();
    }

    public String getPackageName() {
        calls.add("getPackageName()");
        return "com.korvane.game";
    }

    public void setTitle(String title) {
        calls.add("setTitle(" + title + ")");
    }

    public int addNumbers(int a, int b) {
        calls.add("addNumbers(" + a + "," + b + ")");
        return a + b;
    }

    /** Listing of the packaged assets, backed by a folder on the desktop. */
    public static class Assets {
        public String[] list(String dir) {
            calls.add("list(" + dir + ")");
            File f = new File(assetsRoot, dir == null ? "" : dir);
            String[] names = f.list();
            if (names == null) return new String[0];
            java.util.Arrays.sort(names);
            return names;
        }
    }
}
