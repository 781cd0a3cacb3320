/*
 * Turns calls by method name into JNI calls on the activity. The constructor finds the player
 * class and keeps it and its current activity as global references, which the destructor gives
 * back. In between, the header's call templates all end in Invoke, which builds the Java signature
 * and the argument array from the boxed values, looks the method up, calls it and copies the
 * result out. A Java exception left pending by a lookup or a call is taken and rethrown as a C++
 * one.
 */
#include "game/Lib/LumioSdk/AndroidVessaPlayerInstance.h"

#include <stdexcept>

#include "engine/jni/Jvm.h"

namespace Zandro {

namespace {
using engine::jni::Jvm;

JNIEnv* EnvOrThrow() {
    JNIEnv* env = Jvm::Env();
    if (!env) throw std::runtime_error("no Java VM");
    return env;
}
void ThrowIfPending(JNIEnv* env) {
    if (auto e = engine::jni::TakeException(env)) throw std::runtime_error(*e);
}
}  // namespace

AndroidVessaPlayerInstance::AndroidVessaPlayerInstance() {
    JNIEnv* env = EnvOrThrow();
    _playerClass = engine::jni::FindClassGlobal(env, ANDROID_JAVE_CLASS_NAME);
    if (!_playerClass)
        throw std::runtime_error(std::string("java.lang.ClassNotFoundException: ") + ANDROID_JAVE_CLASS_NAME);
    jfieldID field = env->GetStaticFieldID(_playerClass, "currentActivity", "Ljava/lang/Object;");
    // Checked after each step, because most JNI functions may not be called while an exception is
    // pending.
    ThrowIfPending(env);
    jobject activity = env->GetStaticObjectField(_playerClass, field);
    ThrowIfPending(env);
    if (!activity) throw std::runtime_error("currentActivity is null");
    // The local reference is good only for this thread and the current native call; Invoke needs
    // the activity later, so a global one is kept.
    _currentActivity = env->NewGlobalRef(activity);
    env->DeleteLocalRef(activity);
}

AndroidVessaPlayerInstance::~AndroidVessaPlayerInstance() {
    // Asks for the environment without EnvOrThrow, since a destructor must not throw; with no VM
    // there is nothing to release.
    if (JNIEnv* env = Jvm::Env()) {
        if (_currentActivity) env->DeleteGlobalRef(_currentActivity);
        if (_playerClass) env->DeleteGlobalRef(_playerClass);
    }
}

void AndroidVessaPlayerInstance::Invoke(bool isStatic, const std::string& method,
                                        const std::vector<Value>& args, char result, Result* out) {
    JNIEnv* env = EnvOrThrow();
    // One local reference per argument, as each text becomes a Java string, and four more that
    // cover the class and a returned string.
    engine::jni::LocalFrame frame(env, static_cast<int>(args.size()) + 4);
    std::string sig = "(";
    std::vector<jvalue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        // The signature letter and the jvalue member must agree for each type. A text and an
        // int32_t with result 'Z' give "(Ljava/lang/String;I)Z".
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::string>) {
                    sig += "Ljava/lang/String;";
                    values[i].l = engine::jni::NewString(env, v);
                } else if constexpr (std::is_same_v<V, bool>) {
                    sig += 'Z';
                    values[i].z = v ? JNI_TRUE : JNI_FALSE;
                } else if constexpr (std::is_same_v<V, int32_t>) {
                    sig += 'I';
                    values[i].i = v;
                } else if constexpr (std::is_same_v<V, int64_t>) {
                    sig += 'J';
                    values[i].j = v;
                } else if constexpr (std::is_same_v<V, float>) {
                    sig += 'F';
                    values[i].f = v;
                } else {
                    sig += 'D';
                    values[i].d = v;
                }
            },
            args[i]);
    }
    sig += ')';
    // 'S' is this class's own code for text; in a JNI signature it would mean short, so it is
    // written out as the String class.
    sig += result == 'S' ? std::string("Ljava/lang/String;") : std::string(1, result);
    jclass cls = env->GetObjectClass(_currentActivity);
    jmethodID id = isStatic ? env->GetStaticMethodID(cls, method.c_str(), sig.c_str())
                            : env->GetMethodID(cls, method.c_str(), sig.c_str());
    // A failed lookup leaves a null id, so it must throw before the id is used.
    ThrowIfPending(env);
    const jvalue* argv = values.empty() ? nullptr : values.data();
    Result r;
    // Static calls come only from CallStatic, with result 'V'.
    if (isStatic) {
        env->CallStaticVoidMethodA(cls, id, argv);
    } else {
        switch (result) {
            case 'Z':
                r.v.z = env->CallBooleanMethodA(_currentActivity, id, argv);
                break;
            case 'I':
                r.v.i = env->CallIntMethodA(_currentActivity, id, argv);
                break;
            case 'J':
                r.v.j = env->CallLongMethodA(_currentActivity, id, argv);
                break;
            case 'F':
                r.v.f = env->CallFloatMethodA(_currentActivity, id, argv);
                break;
            case 'D':
                r.v.d = env->CallDoubleMethodA(_currentActivity, id, argv);
                break;
            case 'S': {
                auto s = static_cast<jstring>(env->CallObjectMethodA(_currentActivity, id, argv));
                // The returned text is converted only if the method did not throw; otherwise the
                // check below reports the exception.
                if (!env->ExceptionCheck()) r.text = engine::jni::ToUtf8(env, s);
                break;
            }
            default:
                env->CallVoidMethodA(_currentActivity, id, argv);
        }
    }
    // Comes before the copy, so a failed call leaves the caller's result untouched.
    ThrowIfPending(env);
    if (out) *out = r;
}

}  // namespace Zandro
