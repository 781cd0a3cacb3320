package com.korvane.engine;

/**
 * The engine's player class as the Java side sees it: the current activity and the road back to
 * the game. {@link #SendMessage} is implemented natively by the engine; it queues the message for
 * the scene object {@code objectName} and delivers it on the game's main thread.
 */
public final class KorvanePlayer {
    /** The activity the game runs in (a desktop stand-in here). */
    public static Object currentActivity = new KorvaneActivity();

    private KorvanePlayer() {}

    public static native void SendMessage(String objectName, String methodName, String message);
}
