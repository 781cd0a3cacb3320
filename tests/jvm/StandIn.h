/*
 * Gives tests a C++ handle on the Java class that takes the SDK's place: setters script its
 * answers, Send injects event messages, and the call record shows what the native code asked for.
 * Env starts the VM on demand, and the other methods reach Java through it. Answers may come from
 * Java threads, so PumpUntil keeps the engine's frames going until the awaited effect shows.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/jni/JavaMessages.h"
#include "engine/jni/Jvm.h"

namespace korvane_test {

// Scripts the Java stand-in of the native SDK (com.lumio.sdk.helper.vessa.VessaStandIn).
class StandIn {
public:
    // A JNIEnv belongs to the calling thread, so it is fetched anew for each use and not stored.
    static JNIEnv* Env() {
        EXPECT_TRUE(engine::jni::Jvm::Start()) << engine::jni::Jvm::StartError();
        return engine::jni::Jvm::Env();
    }
    static jclass Class() {
        // A global reference, looked up once per process, since a local one would not stay valid
        // in a static.
        static jclass c = engine::jni::FindClassGlobal(Env(), "com.lumio.sdk.helper.vessa.VessaStandIn");
        return c;
    }
    // A static method of the stand-in with String/int/long/boolean arguments.
    template <typename... A>
    static void Call(const char* method, const char* sig, A... args) {
        // JNI does not check the arguments against `sig`, so their C++ types must fit it: an int
        // for I, a long long for J, a bool for Z. A failed assertion here leaves only Call, not
        // the test.
        JNIEnv* env = Env();
        jmethodID id = env->GetStaticMethodID(Class(), method, sig);
        ASSERT_NE(id, nullptr) << method << sig;
        env->CallStaticVoidMethod(Class(), id, Box(env, args)...);
        auto e = engine::jni::TakeException(env);
        ASSERT_FALSE(e.has_value()) << *e;
    }
    static void Reset() { Call("reset", "()V"); }
    static std::string Calls() {
        JNIEnv* env = Env();
        jmethodID id = env->GetStaticMethodID(Class(), "calls", "()Ljava/lang/String;");
        auto s = static_cast<jstring>(env->CallStaticObjectMethod(Class(), id));
        std::string out = engine::jni::ToUtf8(env, s);
        env->DeleteLocalRef(s);
        return out;
    }
    // Splits the record at newlines. The last call has no newline after it and is added after the
    // loop; an empty record gives no lines.
    static std::vector<std::string> CallLines() {
        std::vector<std::string> lines;
        std::string all = Calls(), cur;
        for (char c : all) {
            if (c == '\n') {
                lines.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.empty()) lines.push_back(cur);
        return lines;
    }
    static bool Called(const std::string& line) {
        for (const auto& l : CallLines())
            if (l == line) return true;
        return false;
    }
    static void ClearCalls() { Call("clearCalls", "()V"); }
    static void FailOn(const char* method, const char* message) {
        Call("failOn", "(Ljava/lang/String;Ljava/lang/String;)V", method, message);
    }
    static void SetAdOutcome(const char* type, const char* outcome) {
        Call("setAdOutcome", "(Ljava/lang/String;Ljava/lang/String;)V", type, outcome);
    }
    static void Send(const std::vector<std::string>& messages) {
        JNIEnv* env = Env();
        jclass str = env->FindClass("java/lang/String");
        jobjectArray arr = env->NewObjectArray(static_cast<jsize>(messages.size()), str, nullptr);
        for (size_t i = 0; i < messages.size(); ++i) {
            jstring s = engine::jni::NewString(env, messages[i]);
            env->SetObjectArrayElement(arr, static_cast<jsize>(i), s);
            // Freed at once, so a long batch does not pile up local references.
            env->DeleteLocalRef(s);
        }
        jmethodID id = env->GetStaticMethodID(Class(), "send", "([Ljava/lang/String;)V");
        env->CallStaticVoidMethod(Class(), id, arr);
        env->DeleteLocalRef(arr);
        env->DeleteLocalRef(str);
    }

    // Runs frames (virtual clock) while waiting in real time for the Java side, until `pred`.
    template <typename P>
    static bool PumpUntil(engine::Engine& e, P&& pred, double realSeconds = 5.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (std::chrono::steady_clock::now() < end) {
            // One frame of virtual time passes per turn of about a millisecond, so the engine's
            // timers can run out long before the real deadline.
            e.Frame(e.FrameSeconds());
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }

private:
    static jstring Box(JNIEnv* env, const char* s) { return s ? engine::jni::NewString(env, s) : nullptr; }
    static jint Box(JNIEnv*, int v) { return v; }
    static jlong Box(JNIEnv*, long long v) { return v; }
    static jboolean Box(JNIEnv*, bool v) { return v ? JNI_TRUE : JNI_FALSE; }
};

}  // namespace korvane_test
