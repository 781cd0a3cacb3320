#pragma once

#include <jni.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace Zandro {

// Calls Java methods by name on the activity the engine runs in. Arguments are boxed by their
// own types (text, bool, 32/64-bit integers, float, double); results are converted to T (void,
// bool, int32_t, int64_t, float, double, std::string). Nothing is caught: a JNI failure (no such
// method, a Java exception) is thrown as std::runtime_error with the Java exception's text.
class AndroidVessaPlayerInstance {
public:
    static constexpr const char* ANDROID_JAVE_CLASS_NAME = "com.korvane.engine.KorvanePlayer";
    using Value = std::variant<std::string, bool, int32_t, int64_t, float, double>;

    // Takes the player class and its static "currentActivity"; throws when either is missing.
    AndroidVessaPlayerInstance();
    ~AndroidVessaPlayerInstance();
    AndroidVessaPlayerInstance(const AndroidVessaPlayerInstance&) = delete;
    AndroidVessaPlayerInstance& operator=(const AndroidVessaPlayerInstance&) = delete;

    template <typename... P>
    void Call(const std::string& methodName, const P&... params) {
        static_assert(sizeof...(P) <= 5);
        Invoke(false, methodName, {Box(params)...}, 'V', nullptr);
    }
    template <typename T, typename... P>
    T CallReturn(const std::string& methodName, const P&... params) {
        static_assert(sizeof...(P) <= 2);
        Result r;
        Invoke(false, methodName, {Box(params)...}, Code<T>(), &r);
        return Unbox<T>(r);
    }
    // Static methods of the activity object's own class.
    template <typename... P>
    void CallStatic(const std::string& methodName, const P&... params) {
        static_assert(sizeof...(P) <= 3);
        Invoke(true, methodName, {Box(params)...}, 'V', nullptr);
    }

private:
    struct Result {
        jvalue v{};
        std::string text;
    };
    template <typename P>
    static Value Box(const P& p) {
        if constexpr (std::is_same_v<P, bool>)
            return Value(p);
        else if constexpr (std::is_same_v<P, int32_t>)
            return Value(p);
        else if constexpr (std::is_same_v<P, int64_t>)
            return Value(p);
        else if constexpr (std::is_same_v<P, float>)
            return Value(p);
        else if constexpr (std::is_same_v<P, double>)
            return Value(p);
        else
            return Value(std::string(p));
    }
    template <typename T>
    static char Code() {
        if constexpr (std::is_same_v<T, bool>) return 'Z';
        if constexpr (std::is_same_v<T, int32_t>) return 'I';
        if constexpr (std::is_same_v<T, int64_t>) return 'J';
        if constexpr (std::is_same_v<T, float>) return 'F';
        if constexpr (std::is_same_v<T, double>) return 'D';
        if constexpr (std::is_same_v<T, std::string>) return 'S';
        return 'V';
    }
    template <typename T>
    static T Unbox(const Result& r) {
        if constexpr (std::is_same_v<T, bool>) return r.v.z == JNI_TRUE;
        if constexpr (std::is_same_v<T, int32_t>) return r.v.i;
        if constexpr (std::is_same_v<T, int64_t>) return r.v.j;
        if constexpr (std::is_same_v<T, float>) return r.v.f;
        if constexpr (std::is_same_v<T, double>) return r.v.d;
        if constexpr (std::is_same_v<T, std::string>) return r.text;
    }
    void Invoke(bool isStatic, const std::string& method, const std::vector<Value>& args, char result,
                Result* out);

    jclass _playerClass = nullptr;
    jobject _currentActivity = nullptr;
};

}  // namespace Zandro
