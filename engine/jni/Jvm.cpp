/*
 * Loads the Java VM library at run time, creates the process's one VM, and gives the rest of the
 * program thread environments, class handles, exception texts and string conversion. Start tries
 * the library candidates in order, passes the option list to JNI_CreateJavaVM and registers the
 * native message method; its outcome is kept in file-level variables, with a mutex guarding the VM
 * pointer. Env reads that pointer and attaches the calling thread if needed, so it gives null
 * until Start has succeeded. The free functions work on the environment they are handed and clear
 * the Java exceptions they meet, so none stays pending for the caller's next JNI call.
 */
#include "engine/jni/Jvm.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Strings.h"

namespace engine::jni {

namespace detail {
bool RegisterMessageNatives(JNIEnv* env, std::string* error);
}

namespace {
using CreateVmFn = jint (*)(JavaVM**, void**, void*);

std::mutex g_startMutex;
JavaVM* g_vm = nullptr;
bool g_tried = false;
std::string g_error;
double g_startMs = 0;

// A variable that is set but empty counts as unset.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// An explicit library path is the only candidate, so a wrong one makes the start fail instead of
// quietly picking another VM. Otherwise the last entry, a bare file name, leaves the search to the
// dynamic loader.
std::vector<std::string> LibraryCandidates() {
    if (const char* lib = std::getenv("KORVANE_JVM_LIB")) return {lib};
    std::vector<std::string> out;
    if (const char* home = std::getenv("JAVA_HOME"); home && *home)
        out.push_back(std::string(home) + "/lib/server/libjvm.so");
    out.push_back(std::string(KORVANE_JAVA_HOME) + "/lib/server/libjvm.so");
    out.emplace_back("libjvm.so");
    return out;
}

}  // namespace

std::vector<std::string> Jvm::Options() {
    // Small and lean: the Java side only relays calls and events, so it is interpreted, with a
    // small heap, the serial collector and no performance-data file. KORVANE_JVM_OPTIONS
    // (space-separated) is appended; a later option wins.
    std::vector<std::string> out = {"-Djava.class.path=" + EnvOr("KORVANE_JAVA_CLASSPATH", KORVANE_JAVA_JAR),
                                    "-Xrs",
                                    "-Xms2m",
                                    "-Xmx16m",
                                    "-Xss256k",
                                    "-XX:+UseSerialGC",
                                    "-Xint",
                                    "-XX:ReservedCodeCacheSize=3m",
                                    "-XX:MaxMetaspaceSize=24m",
                                    "-XX:-UsePerfData",
                                    "-XX:+DisableAttachMechanism",
                                    "-Djava.awt.headless=true"};
    const std::string extra = EnvOr("KORVANE_JVM_OPTIONS", "");
    size_t i = 0;
    while (i < extra.size()) {
        // Splits at each space and drops the empty pieces that double spaces leave: "-Xmx32m", two
        // spaces and "-Xint" give a piece up to index 7, an empty piece at 8, then "-Xint" from 9.
        // There is no quoting, so one option cannot contain a space.
        const size_t j = extra.find(' ', i);
        const std::string opt = extra.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (!opt.empty()) out.push_back(opt);
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return out;
}

// The tried flag is set before any work, so a failed start is final for the process and later
// calls just report it. The lock is held throughout: a second caller waits for the outcome, and
// code called from here must not use Env or IsRunning, which take the same non-recursive mutex.
bool Jvm::Start() {
    std::lock_guard<std::mutex> lock(g_startMutex);
    if (g_tried) return g_vm != nullptr;
    g_tried = true;
    const auto t0 = std::chrono::steady_clock::now();

    void* lib = nullptr;
    std::string tried;
    for (const std::string& path : LibraryCandidates()) {
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (lib) break;
        tried += (tried.empty() ? "" : ", ") + path;
    }
    if (!lib) {
        g_error = "no Java VM library (tried " + tried + ")";
        return false;
    }
    auto create = reinterpret_cast<CreateVmFn>(dlsym(lib, "JNI_CreateJavaVM"));
    if (!create) {
        g_error = "JNI_CreateJavaVM not found in the Java VM library";
        return false;
    }
    const std::vector<std::string> texts = Options();
    std::vector<JavaVMOption> options(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // The options only point at these strings, so the list of texts has to outlive the create
        // call.
        options[i].optionString = const_cast<char*>(texts[i].c_str());
        options[i].extraInfo = nullptr;
    }
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    // An option the VM does not know makes the start fail rather than being skipped; this includes
    // options appended through the environment.
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    const jint rc = create(&g_vm, reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK || !g_vm) {
        // IsRunning and Env judge by this pointer alone, so it must not keep a value from a failed
        // creation.
        g_vm = nullptr;
        g_error = "JNI_CreateJavaVM failed (" + std::to_string(rc) + ")";
        return false;
    }
    std::string regError;
    // A failed registration only costs the messages from Java; the VM stays usable and the start
    // still counts as a success.
    if (!detail::RegisterMessageNatives(env, &regError))
        Log::Warning("[Jni] messages from Java cannot reach the game: " + regError);
    g_startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    Log::Info("[Jni] Java VM started in " + std::to_string(static_cast<int>(g_startMs)) + " ms");
    return true;
}

bool Jvm::IsRunning() {
    std::lock_guard<std::mutex> lock(g_startMutex);
    return g_vm != nullptr;
}

const std::string& Jvm::StartError() {
    return g_error;
}

double Jvm::StartMilliseconds() {
    return g_startMs;
}

// The pointer is copied under the lock, and the JNI calls are made after releasing it. An
// environment belongs to one thread, so each thread must ask for its own and not pass it on.
// Attaching as a daemon keeps the thread from holding up the VM's shutdown.
JNIEnv* Jvm::Env() {
    JavaVM* vm = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_startMutex);
        vm = g_vm;
    }
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    const jint rc = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8);
    if (rc == JNI_OK) return env;
    if (rc == JNI_EDETACHED &&
        vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) == JNI_OK)
        return env;
    return nullptr;
}

// JNI wants "java/lang/String" where callers write "java.lang.String". The local reference is
// released at once; the global one stays valid across threads and calls.
jclass FindClassGlobal(JNIEnv* env, std::string_view dottedName) {
    if (!env) return nullptr;
    std::string slashed(dottedName);
    for (char& c : slashed)
        if (c == '.') c = '/';
    jclass local = env->FindClass(slashed.c_str());
    if (!local) {
        TakeException(env);
        return nullptr;
    }
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

std::optional<std::string> TakeException(JNIEnv* env) {
    if (!env || !env->ExceptionCheck()) return std::nullopt;
    jthrowable t = env->ExceptionOccurred();
    // Cleared before the text is fetched, because calling Java methods with an exception pending
    // is not allowed. If toString is missing or throws in turn, that second exception is cleared
    // too and the generic class name is returned.
    env->ExceptionClear();
    std::string text = "java.lang.Throwable";
    if (t) {
        jclass cls = env->GetObjectClass(t);
        jmethodID toString = cls ? env->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
        if (toString) {
            auto s = static_cast<jstring>(env->CallObjectMethod(t, toString));
            if (env->ExceptionCheck())
                env->ExceptionClear();
            else
                text = ToUtf8(env, s);
            if (s) env->DeleteLocalRef(s);
        } else {
            env->ExceptionClear();
        }
        if (cls) env->DeleteLocalRef(cls);
        env->DeleteLocalRef(t);
    }
    return text;
}

namespace {
// The UTF-16 text of one conversion; its room is kept, so a conversion takes nothing once warm.
std::u16string& Utf16Scratch() {
    thread_local std::u16string buffer;
    return buffer;
}
}  // namespace

std::string ToUtf8(JNIEnv* env, jstring s) {
    if (!env || !s) return {};
    const jsize n = env->GetStringLength(s);
    // Copied into a kept buffer: GetStringChars would allocate a copy of a compact string.
    std::u16string& buffer = Utf16Scratch();
    buffer.resize(static_cast<size_t>(n));
    env->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(buffer.data()));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return {};
    }
    const char16_t* chars = buffer.data();
    std::string out;
    out.reserve(static_cast<size_t>(n));
    for (jsize i = 0; i < n; ++i) {
        uint32_t c = chars[i];
        // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
        // = 0x1F600. The bound on i + 1 keeps a high surrogate at the very end from reading past
        // the text; it is then treated as a lone one.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
        }
        AppendUtf8(out, c);
    }
    return out;
}

jstring NewString(JNIEnv* env, std::string_view utf8) {
    if (!env) return nullptr;
    std::u16string& u = Utf16Scratch();
    u.clear();
    // Enough for any input: sequences of one to three bytes give one UTF-16 unit, and four bytes
    // give two.
    u.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        const unsigned char b = p[i];
        // Tests that a byte exists and has the form 10xxxxxx. A truncated sequence fails here, so
        // only its first byte is consumed as U+FFFD and decoding resumes at the next byte.
        auto cont = [&](size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0 && cont(1)) {
            cp = ((b & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
            len = 2;
            // Rejects overlong forms: C0 80 decodes to 0, which fits in one byte, so both bytes
            // together become one U+FFFD. The longer forms below get the same check, along with
            // surrogates and values above 10FFFF.
            if (cp < 0x80) cp = 0xFFFD;
        } else if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
            cp = ((b & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            len = 3;
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        } else if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
            cp = ((b & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                 (p[i + 3] & 0x3Fu);
            len = 4;
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
        }
        i += len;
        // The reverse of the pairing in ToUtf8: 0x1F600 less 0x10000 is 0xF600, whose upper bits
        // 0x3D give D83D and lower ten bits 0x200 give DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            u += static_cast<char16_t>(0xD800 + (cp >> 10));
            u += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            u += static_cast<char16_t>(cp);
        }
    }
    jstring s = env->NewString(reinterpret_cast<const jchar*>(u.data()), static_cast<jsize>(u.size()));
    if (!s) env->ExceptionClear();
    return s;
}

}  // namespace engine::jni
