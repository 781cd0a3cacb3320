#pragma once

#include <jni.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::jni {

// The process's one Java VM, started on demand. libjvm is opened at run time: from
// KORVANE_JVM_LIB when set, else $JAVA_HOME's, else the JDK the build used. The class path is
// KORVANE_JAVA_CLASSPATH, or the project's jar. The VM runs with a small heap and the serial
// collector and leaves SIGINT/SIGTERM to the host (-Xrs); it still owns SIGSEGV.
class Jvm {
public:
    // Starts the VM once per process; later calls answer the first outcome. Main thread.
    static bool Start();
    static bool IsRunning();
    // Why the start failed ("" while running or not tried).
    static const std::string& StartError();
    // The calling thread's JNI environment (attached as a daemon when needed); null without a VM.
    static JNIEnv* Env();
    // Milliseconds the start took (0 before it ran).
    static double StartMilliseconds();
    // The options the VM is started with (the class path first).
    static std::vector<std::string> Options();
};

// A global reference that lives as long as the process (JNI class handles are cached this way).
// Returns null when the class cannot be found; the pending Java exception is cleared.
jclass FindClassGlobal(JNIEnv* env, std::string_view dottedName);

// Clears a pending Java exception and returns its text ("java.lang.X: message"), or nullopt.
std::optional<std::string> TakeException(JNIEnv* env);

// Java strings as UTF-8 (not JNI's modified UTF-8); null becomes "".
std::string ToUtf8(JNIEnv* env, jstring s);
// A new local Java string from UTF-8; invalid bytes become U+FFFD.
jstring NewString(JNIEnv* env, std::string_view utf8);

// Frees the local references made inside its scope.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env, int capacity = 16) : env_(env) {
        ok_ = env_ && env_->PushLocalFrame(capacity) == 0;
    }
    ~LocalFrame() {
        if (ok_) env_->PopLocalFrame(nullptr);
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env_;
    bool ok_ = false;
};

}  // namespace engine::jni
