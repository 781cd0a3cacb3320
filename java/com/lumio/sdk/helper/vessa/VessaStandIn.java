package com.lumio.sdk.helper.vessa;

import com.korvane.engine.KorvanePlayer;
import java.io.File;
import java.util.ArrayList;
import java.util.Collections;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.TimeUnit;

/**
 * The desktop stand-in's state and its scripting hook. It records every call of the entry class,
 * answers queries, and sends the native events back from its own Java thread after a delay. Tests
 * (and system properties "vessa.*") script failures, delays, malformed payloads and silence.
 */
public final class VessaStandIn {
    private VessaStandIn() {}

    private static final List<String> calls = Collections.synchronizedList(new ArrayList<>());
    private static final Map<String, String> failures = Collections.synchronizedMap(new HashMap<>());
    private static final Map<String, Boolean> ready = Collections.synchronizedMap(new HashMap<>());
    private static final Map<String, String> adOutcome = Collections.synchronizedMap(new HashMap<>());
    private static final ScheduledExecutorService events =
            Executors.newSingleThreadScheduledExecutor(r -> {
                Thread t = new Thread(r, "vessa-events");
                t.setDaemon(true);
                return t;
            });

    static volatile String targetObject = "LumioSdkBridge";
    static volatile String targetMethod = "OnNativeEvent";
    static volatile long adMillis = Long.getLong("vessa.adMillis", 2000L);
    static volatile long answerMillis = Long.getLong("vessa.answerMillis", 50L);
    static volatile String remoteConfig = System.getProperty("vessa.remoteConfig", "{}");
    static volatile String remoteMode = System.getProperty("vessa.remoteMode", "fetch");
    static volatile String displayMetrics = System.getProperty("vessa.displayMetrics", "");
    static volatile String signInState = System.getProperty("vessa.signInState", "SIGNED_IN");
    static volatile String playerId = System.getProperty("vessa.playerId", "");
    static volatile String playerName = System.getProperty("vessa.playerName", "");
    static volatile String campaignName = System.getProperty("vessa.campaignName", "organic");
    static volatile String gaid = System.getProperty("vessa.gaid", "00000000-0000-0000-0000-000000000000");
    static volatile String packRoot = System.getProperty("vessa.packRoot", "");
    static volatile boolean packLocalPath = true;
    static volatile boolean internet = true;
    static volatile boolean privacyRequired = false;
    static volatile boolean malformed = false;

    // ------------------------------------------------------------------ the scripting hook

    /** Back to the defaults of a fresh run (calls, failures and scripted answers cleared). */
    public static void reset() {
        calls.clear();
        failures.clear();
        ready.clear();
        adOutcome.clear();
        targetObject = "LumioSdkBridge";
        targetMethod = "OnNativeEvent";
        adMillis = 20;
        answerMillis = 0;
        remoteConfig = "{}";
        remoteMode = "fetch";
        displayMetrics = "";
        signInState = "SIGNED_IN";
        playerId = "";
        playerName = "";
        campaignName = "organic";
        gaid = "00000000-0000-0000-0000-000000000000";
        packRoot = "";
        packLocalPath = true;
        internet = true;
        privacyRequired = false;
        malformed = false;
    }

    /** Every call so far, one "method(arg,arg)" line each. */
    public static String calls() {
        synchronized (calls) {
            return String.join("\n", calls);
        }
    }

    public static void clearCalls() {
        calls.clear();
    }

    /** The method throws an IllegalStateException with this message until cleared (null). */
    public static void failOn(String method, String message) {
        if (message == null) failures.remove(method);
        else failures.put(method, message);
    }

    public static void setReady(String type, boolean value) {
        ready.put(type, value);
    }

    /** What a show of this kind answers: "reward", "skip", "fail", "limit" or "never". */
    public static void setAdOutcome(String type, String outcome) {
        adOutcome.put(type, outcome);
    }

    public static void setAdMillis(long ms) {
        adMillis = ms;
    }

    /** "fetch" (remote.onFetch), "fail" (remote.onFail) or "never". */
    public static void setRemote(String mode, String configJson) {
        remoteMode = mode;
        remoteConfig = configJson;
    }

    public static void setDisplayMetrics(String json) {
        displayMetrics = json;
    }

    public static void setPlayGames(String state, String id, String name) {
        signInState = state;
        playerId = id;
        playerName = name;
    }

    public static void setCampaignName(String name) {
        campaignName = name;
    }

    public static void setGaid(String value) {
        gaid = value;
    }

    /** Asset packs live in folders named after their Java name below this folder. */
    public static void setPackRoot(String dir, boolean reportLocalPath) {
        packRoot = dir;
        packLocalPath = reportLocalPath;
    }

    public static void setInternet(boolean value) {
        internet = value;
    }

    public static void setPrivacyRequired(boolean value) {
        privacyRequired = value;
    }

    /** Ad and remote events are sent with payloads that do not fit their records. */
    public static void setMalformed(boolean value) {
        malformed = value;
    }

    /** Sends these messages, in order, from the stand-in's event thread. */
    public static void send(String[] messages) {
        final String[] copy = messages.clone();
        events.execute(() -> {
            for (String m : copy) deliver(m);
        });
    }

    /** Waits until every event sent or scheduled before this call has been handed over. */
    public static void drain(long timeoutMs) {
        try {
            events.schedule(() -> {}, adMillis + answerMillis + 1, TimeUnit.MILLISECONDS)
                    .get(timeoutMs, TimeUnit.MILLISECONDS);
        } catch (Exception e) {
            // A time-out leaves later events to arrive when they will.
        }
    }

    // ------------------------------------------------------------------ used by VessaHelper

    static void record(String method, Object... args) {
        StringBuilder sb = new StringBuilder(method).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) sb.append(',');
            sb.append(args[i] == null ? "<null>" : String.valueOf(args[i]));
        }
        calls.add(sb.append(')').toString());
        String failure = failures.get(method);
        if (failure != null) throw new IllegalStateException(failure);
    }

    static boolean isReady(String type) {
        Boolean r = ready.get(type);
        return r == null || r;
    }

    static String outcomeOf(String type) {
        String o = adOutcome.get(type);
        return o == null ? "reward" : o;
    }

    static void later(long delayMs, String... messages) {
        final String[] copy = messages.clone();
        events.schedule(() -> {
            for (String m : copy) deliver(m);
        }, Math.max(0, delayMs), TimeUnit.MILLISECONDS);
    }

    static void answer(String... messages) {
        later(answerMillis, messages);
    }

    static void deliver(String message) {
        try {
            KorvanePlayer.SendMessage(targetObject, targetMethod, message);
        } catch (Throwable t) {
            System.err.println("[VessaStandIn] event not delivered: " + t);
        }
    }

    static String packDir(String javaName) {
        if (packRoot == null || packRoot.isEmpty()) return "";
        File f = new File(packRoot, javaName);
        return f.isDirectory() ? f.getPath() : "";
    }

    // ------------------------------------------------------------------ JSON text

    static String event(String name, String payloadJson) {
        return "{\"event\":" + quote(name) + ",\"payload\":" + payloadJson + "}";
    }

    static String quote(String s) {
        if (s == null) return "null";
        StringBuilder sb = new StringBuilder("\"");
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            switch (c) {
                case '"': sb.append("\\\""); break;
                case '\\': sb.append("\\\\"); break;
                case '\n': sb.append("\\n"); break;
                case '\r': sb.append("\\r"); break;
                case '\t': sb.append("\\t"); break;
                default:
                    if (c < 0x20) sb.append(String.format("\\u%04x", (int) c));
                    else sb.append(c);
            }
        }
        return sb.append('"').toString();
    }

    static String error(String category, int code, String message) {
        return "{\"error\":{\"category\":" + quote(category) + ",\"code\":" + code + ",\"message\":"
                + quote(message) + "}}";
    }
}
