package com.lumio.sdk.helper.vessa;

import static com.lumio.sdk.helper.vessa.VessaStandIn.answer;
import static com.lumio.sdk.helper.vessa.VessaStandIn.error;
import static com.lumio.sdk.helper.vessa.VessaStandIn.event;
import static com.lumio.sdk.helper.vessa.VessaStandIn.later;
import static com.lumio.sdk.helper.vessa.VessaStandIn.quote;
import static com.lumio.sdk.helper.vessa.VessaStandIn.record;

import java.io.File;

/**
 * The native SDK's entry class, as a desktop stand-in: the same static methods, answered locally.
 * Ads "play" for {@code vessa.adMillis} and then report their outcome; remote configuration, the
 * advertising identifier, attribution, Play Games and asset packs answer from the stand-in's
 * scripted state (see {@link VessaStandIn}).
 */
public final class VessaHelper {
    private VessaHelper() {}

    static {
        VessaWarmUp.run();
    }

    public static void setCallbackTarget(String objectName, String methodName) {
        record("setCallbackTarget", objectName, methodName);
        VessaStandIn.targetObject = objectName;
        VessaStandIn.targetMethod = methodName;
    }

    public static void notifyGameReady() {
        record("notifyGameReady");
    }

    public static void requestGaid() {
        record("requestGaid");
        answer(event("install.onGaid",
                "{\"gaid\":" + quote(VessaStandIn.gaid) + ",\"limitAdTracking\":false}"));
    }

    // ------------------------------------------------------------------ ads

    public static void showBanner(String position) {
        record("showBanner", position);
    }

    public static void hideBanner() {
        record("hideBanner");
    }

    public static boolean isAdReady(String type) {
        record("isAdReady", type);
        return VessaStandIn.isReady(type);
    }

    public static boolean isCanShow(String type) {
        record("isCanShow", type);
        return VessaStandIn.isReady(type);
    }

    public static void showInterstitial(String scene, String extraJson) {
        record("showInterstitial", scene, extraJson);
        play("interstitial", scene);
    }

    public static void showRewarded(String scene, String extraJson) {
        record("showRewarded", scene, extraJson);
        play("rewarded", scene);
    }

    public static void showNativeAd(String scene, String extraJson) {
        record("showNativeAd", scene, extraJson);
        play("native", scene);
    }

    public static void hideNativeAd() {
        record("hideNativeAd");
    }

    public static void showNativePatchAd(String scene, String extraJson) {
        record("showNativePatchAd", scene, extraJson);
    }

    public static void hideNativePatchAd() {
        record("hideNativePatchAd");
    }

    private static void play(String type, String scene) {
        String ad = "{\"scene\":" + quote(scene) + ",\"requestedType\":" + quote(type)
                + ",\"displayedType\":" + quote(type) + "}";
        if (VessaStandIn.malformed) {
            answer(event("ad.onShown", "[1,2]"), "{\"event\":\"ad.onClosed\",\"payload\":", "not json");
            return;
        }
        String outcome = VessaStandIn.outcomeOf(type);
        switch (outcome) {
            case "never":
                return;
            case "fail":
                answer(event("ad.onFailed", "{\"scene\":" + quote(scene) + ",\"requestedType\":" + quote(type)
                        + ",\"error\":{\"category\":\"ad\",\"code\":3,\"message\":\"no fill\"}}"));
                return;
            case "limit":
                answer(event("ad.onLimit", ad));
                return;
            case "skip":
                answer(event("ad.onShown", ad));
                later(VessaStandIn.adMillis, event("ad.onClosed", ad));
                return;
            default:
                answer(event("ad.onShown", ad));
                // The payload travels as JSON text here, as some SDK versions send it.
                later(VessaStandIn.adMillis, event("ad.onRewarded", ad), event("ad.onClosed", quote(ad)));
        }
    }

    public static String getDisplayMetrics() {
        record("getDisplayMetrics");
        return VessaStandIn.displayMetrics;
    }

    // ------------------------------------------------------------------ analytics, remote config

    public static void reportEvent(String name, String paramsJson) {
        record("reportEvent", name, paramsJson);
    }

    public static void setUserProperty(String key, String value) {
        record("setUserProperty", key, value);
    }

    public static void fetchRemoteConfig() {
        record("fetchRemoteConfig");
        switch (VessaStandIn.remoteMode) {
            case "never":
                return;
            case "fail":
                answer(event("remote.onFail", error("remote", 7, "fetch failed")));
                return;
            default:
                if (VessaStandIn.malformed) answer(event("remote.onFetch", "\"{broken\""));
                else answer(event("remote.onFetch", "{\"activated\":true}"));
        }
    }

    public static String getAllRemoteConfig() {
        record("getAllRemoteConfig");
        return VessaStandIn.remoteConfig;
    }

    public static String getRemoteConfig(String key, String def) {
        record("getRemoteConfig", key, def);
        return null;
    }

    public static void requestAttributionInfo() {
        record("requestAttributionInfo");
        String name = VessaStandIn.campaignName;
        if (name == null) answer(event("attribution.onFail", error("attribution", 1, null)));
        else answer(event("attribution.onInfo", "{\"campaign_name\":" + quote(name) + ",\"media_source\":\"desktop\"}"));
    }

    // ------------------------------------------------------------------ privacy, Play Games

    public static void showPrivacyOptions() {
        record("showPrivacyOptions");
    }

    public static boolean isPrivacyOptionsRequired() {
        record("isPrivacyOptionsRequired");
        return VessaStandIn.privacyRequired;
    }

    public static void getCurrentPlayer() {
        record("getCurrentPlayer");
        if ("SIGNED_IN".equals(VessaStandIn.signInState))
            answer(event("pgs.onPlayer", "{\"playerId\":" + quote(VessaStandIn.playerId) + ",\"displayName\":"
                    + quote(VessaStandIn.playerName) + "}"));
        else
            answer(event("pgs.onFail", error("pgs", 4, "not signed in")));
    }

    public static boolean isPlayGamesSignedIn() {
        record("isPlayGamesSignedIn");
        return "SIGNED_IN".equals(VessaStandIn.signInState);
    }

    public static String getPlayGamesSignInState() {
        record("getPlayGamesSignInState");
        return VessaStandIn.signInState;
    }

    public static String getPlayGamesSignInInfo() {
        record("getPlayGamesSignInInfo");
        return "{\"state\":" + quote(VessaStandIn.signInState) + "}";
    }

    public static void showAchievementsUI() {
        record("showAchievementsUI");
    }

    public static void submitScore(String leaderboardId, long score) {
        record("submitScore", leaderboardId, score);
    }

    // ------------------------------------------------------------------ asset packs

    public static void fetchAssetPack(String assetPackName) {
        record("fetchAssetPack", assetPackName);
        String dir = VessaStandIn.packDir(assetPackName);
        String name = quote(assetPackName);
        if (dir.isEmpty()) {
            answer(event("pad.onFail", "{\"assetPackName\":" + name
                    + ",\"error\":{\"category\":\"pad\",\"code\":-2,\"message\":\"pack not found\"}}"));
            return;
        }
        long total = size(new File(dir));
        String local = VessaStandIn.packLocalPath ? dir : "";
        answer(event("pad.onProgress", "{\"assetPackName\":" + name + ",\"bytesDownloaded\":" + (total / 2)
                        + ",\"totalBytes\":" + total + "}"),
                event("pad.onProgress", "{\"assetPackName\":" + name + ",\"bytesDownloaded\":" + total
                        + ",\"totalBytes\":" + total + "}"),
                event("pad.onComplete", "{\"assetPackName\":" + name + ",\"localPath\":" + quote(local) + "}"));
    }

    public static String getAssetPackPath(String assetPackName) {
        record("getAssetPackPath", assetPackName);
        String dir = VessaStandIn.packDir(assetPackName);
        return dir.isEmpty() ? null : dir;
    }

    public static int getAssetPackStatus(String assetPackName) {
        record("getAssetPackStatus", assetPackName);
        return VessaStandIn.packDir(assetPackName).isEmpty() ? 8 : 4;
    }

    public static void cancelAssetPack(String assetPackName) {
        record("cancelAssetPack", assetPackName);
        answer(event("pad.onCancelled", "{\"assetPackName\":" + quote(assetPackName) + "}"));
    }

    private static long size(File f) {
        if (f.isFile()) return f.length();
        long n = 0;
        File[] children = f.listFiles();
        if (children != null)
            for (File c : children) n += size(c);
        return n;
    }

    // ------------------------------------------------------------------ device, haptics, review

    public static String getDeviceInfo() {
        record("getDeviceInfo");
        Runtime rt = Runtime.getRuntime();
        return "{\"GAID\":\"java-side\",\"gaid\":\"java-side\",\"availRuntimeMemory\":" + (rt.freeMemory() / 1048576.0)
                + ",\"systemRuntimeMemory\":" + quote(String.valueOf(rt.maxMemory() / 1048576))
                + ",\"gameVersion\":\"1.0.0\",\"gameCode\":1,\"gamePackage\":\"com.korvane.game\""
                + ",\"gameSHA1\":\"\",\"country\":\"US\"}";
    }

    public static boolean isInternetAvailable() {
        record("isInternetAvailable");
        return VessaStandIn.internet;
    }

    public static void triggerHapticPreset(String type) {
        record("triggerHapticPreset", type);
    }

    public static void vibrateHapticCustom(int durationMs, int amplitude) {
        record("vibrateHapticCustom", durationMs, amplitude);
    }

    public static void requestInAppReview() {
        record("requestInAppReview");
    }

    public static void openPlayStore(String packageName) {
        record("openPlayStore", packageName);
    }
}
