#include "engine/jni/JavaMessages.h"

#include <mutex>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Kept.h"
#include "engine/core/Log.h"
#include "engine/jni/Jvm.h"

namespace engine::jni {

namespace {
std::mutex g_mutex;
std::vector<JavaMessages::Message> g_queue;

// The list a thread delivers from: cleared after each batch (its storage stays) and swapped
// with the queue, so the two lists keep the room of the largest batch between them.
Kept<std::vector<JavaMessages::Message>>& Batch() {
    static thread_local Kept<std::vector<JavaMessages::Message>> kept;
    return kept;
}

void JNICALL NativeSendMessage(JNIEnv* env, jclass, jstring object, jstring method, jstring text) {
    JavaMessages::Post({ToUtf8(env, object), ToUtf8(env, method), ToUtf8(env, text)});
}
}  // namespace

namespace detail {
bool RegisterMessageNatives(JNIEnv* env, std::string* error) {
    jclass player = env->FindClass("com/korvane/engine/KorvanePlayer");
    if (!player) {
        if (auto e = TakeException(env)) *error = *e;
        return false;
    }
    JNINativeMethod m{const_cast<char*>("SendMessage"),
                      const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
                      reinterpret_cast<void*>(&NativeSendMessage)};
    const bool ok = env->RegisterNatives(player, &m, 1) == 0;
    if (!ok)
        if (auto e = TakeException(env)) *error = *e;
    env->DeleteLocalRef(player);
    return ok;
}
}  // namespace detail

void JavaMessages::Post(Message m) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_queue.push_back(std::move(m));
}

size_t JavaMessages::Pending() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_queue.size();
}

void JavaMessages::Clear() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_queue.clear();
}

size_t JavaMessages::Deliver() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_queue.empty()) return 0;
    }
    // Delivering takes nothing on this thread but the handlers' own (a delivery from inside a
    // handler has a list of its own).
    Kept<std::vector<Message>>::Lease lease(Batch());
    std::vector<Message>& batch = *lease;
    struct Done {
        std::vector<Message>& batch;
        ~Done() { batch.clear(); }
    } done{batch};
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        batch.swap(g_queue);
    }
    size_t delivered = 0;
    for (Message& m : batch) {
        GameObject* target = GameObject::Find(m.object);
        if (!target) {
            Log::Warning("[Jni] SendMessage: object " + m.object + " not found");
            continue;
        }
        if (target->SendMessage(m.method, MessageArg(std::move(m.text))))
            ++delivered;
        else
            Log::Warning("[Jni] SendMessage: " + m.object + " has no method " + m.method);
    }
    return delivered;
}

void JavaMessages::EnsurePump() {
    Batch();  // made here, not by the first message in play
    if (Engine* e = Engine::Current()) e->GetModule<JavaMessageModule>();
}

}  // namespace engine::jni
